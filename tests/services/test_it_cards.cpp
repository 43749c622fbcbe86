// NFC card bindings, in-load goods and shift tares of the internal-transfer service, against
// the fake back office on loopback.
#include "test_it_fixture.h"

#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitInternalTransfer_NfcMaterial.h"

namespace {

// Adds nothing to the base; it gives the card, goods and shift-tare tests a common suite name.
class ItCards : public EndpointTest {};

// Each constant wraps one service function for its record type, so that a table row can name the
// call to make.
constexpr auto ByNfcId = ByResult<TITNFCMaterial, ITNFCMaterial_GetByNfcId>;
constexpr auto AllNfc = ByResult<TITNFCMaterial, ITNFCMaterial_GetAllNfc>;
constexpr auto AddCar = ByResult<TITNFCMaterial, ITNFCMaterial_AddCar>;
constexpr auto FlagUsed = ByResult<TITNFCMaterial, ITNFCMaterial_SetFlagUsed>;

// A row reads: name, record before, call, path, request body, reply, then the result, code,
// message and record fields afterwards. Rows with an empty path are calls that must stop before
// sending anything.
TEST_F(ItCards, CardBindings)
{
    // The request spells the key nfcid while the record and the replies use NFCId; the service
    // functions have to translate between the two.
    const QJsonObject listBody = J(R"({"pageNumber":1,"pageSize":100,"nfcid":"00AB12CD"})");
    // The id has 19 digits, more than a double can hold exactly (whole numbers are exact up to
    // 2^53, about 9.007e15). Reading it as a JSON double would change the last digits, so the row
    // below expects the complete text.
    const QByteArray binding =
        R"({"code":"0","result":{"list":[{"id":1234567890123456789,"NFCId":"00AB12CD","goodsName":"废钢","loadName2":"二号库","carType":"1","project":""}]}})";
    // The two lookups treat an empty project differently: the lookup by card turns "" into 一期,
    // while the search over all cards leaves it empty. They also differ in what they accept, as a
    // serial number alone is enough for the first but not for the second. Binding a card sends
    // carType, isTare and flag as "0" when unset and leaves out blank texts such as the remark.
    // Marking a binding sends flag "1" whatever the record held.
    run(QList<EndpointCase<TITNFCMaterial>>{
        {"card found; no phase given means phase one", J(R"({"NFCId":"00AB12CD","goodsName":"old"})"), ByNfcId,
         "api/nfc/getNFCList", listBody, binding, true, 0, "",
         J(R"({"id":"1234567890123456789","NFCId":"00AB12CD","goodsName":"废钢","loadName2":"二号库","carType":"1","project":"一期"})")},
        {"card found by its serial number only", J(R"({"serialNumber":" S9 "})"), ByNfcId, "api/nfc/getNFCList",
         J(R"({"pageNumber":1,"pageSize":100,"serialNumber":"S9"})"),
         R"({"code":"0","result":{"list":[{"id":"B3","project":"二期"}]}})", true, 0, "", J(R"({"project":"二期"})")},
        {"card unknown", J(R"({"NFCId":"00AB12CD"})"), ByNfcId, "api/nfc/getNFCList", listBody,
         R"({"code":"0","result":{"list":[]}})", false, 0, "uuid不存在", J(R"({"id":""})")},
        {"card lookup refused", J(R"({"NFCId":"00AB12CD"})"), ByNfcId, "api/nfc/getNFCList", listBody,
         R"({"code":"2","msg":"token失效"})", false, -1, "token失效", {}},
        {"card lookup without number or serial asks nothing", J(R"({"NFCId":" ","serialNumber":""})"), ByNfcId, "", {}, {},
         false, -1, "", {}},
        {"all cards: binding found, phase left as given", J(R"({"NFCId":"00AB12CD","flag":"0"})"), AllNfc,
         "api/nfc/getAllNFC", J(R"({"flag":"0","nfcid":"00AB12CD"})"),
         R"({"code":"0","result":[{"id":"B2","NFCId":"00AB12CD","project":""}]})", true, 0, "",
         J(R"({"id":"B2","project":""})")},
        {"all cards: not bound", J(R"({"NFCId":"00AB12CD"})"), AllNfc, "api/nfc/getAllNFC", J(R"({"nfcid":"00AB12CD"})"),
         R"({"code":"0","result":[]})", false, 0, "nfc未绑定商品", {}},
        {"all cards without a number asks nothing", J(R"({"serialNumber":"S9"})"), AllNfc, "", {}, {}, false, -1, "", {}},
        {"bind a card without goods or places", J(R"({"NFCId":"00AB12CD","id":"old"})"), AddCar, "api/nfc/add",
         J(R"({"carType":"0","isTare":"0","flag":"0","nfcid":"00AB12CD"})"), R"({"code":"0"})", true, 0, "成功",
         J(R"({"id":""})")},
        {"bind a card to goods at a load place",
         J(R"({"NFCId":"00AB12CD","loadId1":"L1","loadName1":"一号场","goodsId":"G1","goodsName":"废钢","remark":" "})"),
         AddCar, "api/nfc/add",
         J(R"({"carType":"0","isTare":"0","flag":"0","nfcid":"00AB12CD","loadId1":"L1","loadName1":"一号场","goodsId":"G1","goodsName":"废钢"})"),
         R"({"code":"0"})", true, 0, "成功", {}},
        {"binding refused", J(R"({"NFCId":"00AB12CD"})"), AddCar, "api/nfc/add",
         J(R"({"carType":"0","isTare":"0","flag":"0","nfcid":"00AB12CD"})"), R"({"code":"5","msg":"已绑定"})", false, -1,
         "已绑定", {}},
        {"mark a binding used", J(R"({"id":"B1","flag":"0"})"), FlagUsed, "api/nfc/update", J(R"({"id":"B1","flag":"1"})"),
         R"({"code":"0"})", true, 0, "修改成功", {}},
        {"marking refused", J(R"({"id":"B1"})"), FlagUsed, "api/nfc/update", J(R"({"id":"B1","flag":"1"})"),
         R"({"code":"1","msg":"不存在"})", false, -1, "不存在", {}},
        {"marking without a binding asks nothing", {}, FlagUsed, "", {}, {}, false, -1, "", {}},
    });
    // Read after the whole table has run, since the wanted exchange may come from any of its rows.
    EXPECT_TRUE(LogTextOf("ITNFCMaterial_addCar").contains(R"({"code":"0"})"));
    EXPECT_TRUE(LogTextOf("ITNFCMaterial_ALLNFC").contains(R"("result":[])"));
    EXPECT_TRUE(LogTextOf("ITNFCMaterial_2").contains(R"("nfcid":"00AB12CD")"));
}

// This function hands the answer back as text, so its rows end with one more column: whether that
// text is the answer or empty.
constexpr auto GoodsByLoad = ByResponse<TITBaseInLoadGood, ITBaseInLoadGood_GetByLoadId>;

// The outcome is in the result and the response text. The record's code stays -1 even when goods
// are found, so it must not be used to judge this call.
TEST_F(ItCards, InLoadGoods)
{
    const QJsonObject body = J(R"({"loadId":"L2"})");
    // The count is pasted into the JSON as it stands: 12 becomes a number, while a text has to
    // bring its own quotes.
    auto answer = [](const char *count) {
        return QByteArray(R"({"code":"0","result":[{"id":"I1","loadId":"L2","goodsName":"废钢","loadGoodCount":)") + count
               + "}]}";
    };
    // The count must be a whole number in full: 12 gives "12", but "3.0" and a word give "0". In
    // the NUL row the escape becomes a real NUL character when parsed; a reader that stopped there
    // would see "1", so "0" shows that the entire text is checked. When the place has no goods the
    // id is cleared but the goods name stays.
    run(QList<EndpointCase<TITBaseInLoadGood>>{
        {"count 12", J(R"({"loadId":" L2 "})"), GoodsByLoad, "api/inloadgood/getInLoadGoodByLoadId", body, answer("12"),
         true, -1, "", J(R"({"id":"I1","goodsName":"废钢","loadGoodCount":"12"})"), Response::Answer},
        {"count given as a fraction", J(R"({"loadId":"L2"})"), GoodsByLoad, "api/inloadgood/getInLoadGoodByLoadId", body,
         answer(R"("3.0")"), true, -1, "", J(R"({"loadGoodCount":"0"})"), Response::Answer},
        {"count given as a word", J(R"({"loadId":"L2"})"), GoodsByLoad, "api/inloadgood/getInLoadGoodByLoadId", body,
         answer(R"("很多")"), true, -1, "", J(R"({"loadGoodCount":"0"})"), Response::Answer},
        {"count with an embedded NUL", J(R"({"loadId":"L2"})"), GoodsByLoad, "api/inloadgood/getInLoadGoodByLoadId",
         body, answer(R"("1\u0000x")"), true, -1, "", J(R"({"loadGoodCount":"0"})"), Response::Answer},
        {"no goods at the place", J(R"({"loadId":"L2","id":"old","goodsName":"keep"})"), GoodsByLoad,
         "api/inloadgood/getInLoadGoodByLoadId", body, R"({"code":"0","result":[]})", false, -1, "",
         J(R"({"id":"","goodsName":"keep"})"), Response::Empty},
        {"refused", J(R"({"loadId":"L2"})"), GoodsByLoad, "api/inloadgood/getInLoadGoodByLoadId", body,
         R"({"code":"9","msg":"x"})", false, -1, "", {}, Response::Empty},
        {"no place asks nothing", {}, GoodsByLoad, "", {}, {}, false, -1, "", {}, Response::Empty},
    });

    struct CountCase {
        QByteArray answer;
        // True when the answer is handed to the caller, false when the response must come back
        // empty.
        bool kept;
    } counts[] = {
        {R"({"code":"0","result":[{"loadId":"L2","count":3}]})", true},
        {R"({"code":"0","result":[]})", false},
        {R"({"code":"1","msg":"no"})", false},
    };
    for (const CountCase &c : counts) {
        office.clearRequests();
        // Scripted by hand because this function takes no record and returns no result, which the
        // table rows need.
        office.replyOnce("api/inloadgood/getInLoadGoodCount", FakeReply::json(c.answer));
        // Old text has to vanish in the empty and refused cases too, or the caller would read it
        // as a fresh count.
        QString response = "stale";
        ITBaseInLoadGood_GetCount(response);
        EXPECT_EQ(response.isEmpty(), !c.kept) << c.answer.toStdString();
        // An assertion that ends the test, because the next line takes the first request and there
        // must be one.
        ASSERT_EQ(endpointRequests().size(), 1);
        EXPECT_EQ(endpointRequests().first().body, "{}");
    }
}

// The first two read the truck's tare and the shift's window; the last two write a tare and count
// its use.
constexpr auto SelectCar = ByResult<TITBaseClassWeigh, ITBaseClassWeigh_SelectCar>;
constexpr auto ClassTime = ByResult<TITBaseClassWeigh, ITBaseClassWeigh_GetClassTime>;
constexpr auto AddTare = ByResult<TITBaseClassWeigh, ITBaseClassWeigh_Add>;
constexpr auto UseCount = ByResult<TITBaseClassWeigh, ITBaseClassWeigh_UpdateUseCount>;

// Having no shift tare is a normal outcome, not an error: the lookup returns true with tare "0"
// and no id. A refusal returns false and leaves the tare empty, so "0" and "" mean different
// things to the caller.
TEST_F(ItCards, ShiftTares)
{
    const QJsonObject car = J(R"({"carNumber":"车A"})");
    // Filled with old values so that each answer must clear what it does not supply; otherwise an
    // earlier shift's tare could be used for this truck.
    const char *stale = R"({"carNumber":"车A","id":"old","className":"old","tareWeigh":"9","startTime":"old"})";
    // A tare has to be above zero to count: with 0 or "-3" the id and class name are dropped as
    // well, even though the answer has them. "15.20" is stored as "15.2" and the id " T1 " is
    // trimmed. A blank plate stops before the record is touched, so tare "9" stays. The shift
    // window query clears the plate and tare it was given, so callers that still need them must
    // keep their own copy.
    run(QList<EndpointCase<TITBaseClassWeigh>>{
        {"the truck has a shift tare", J(stale), SelectCar, "api/class/weigh/select_car", car,
         R"({"code":"0","result":{"id":" T1 ","tareWeigh":"15.20","useCount":2,"createTime":"2026-12-16 08:00:00","className":"白班","startTime":"2026-12-16 08:00:00","endTime":"2026-12-16 20:00:00"}})",
         true, 0, "",
         J(R"({"id":"T1","tareWeigh":"15.2","useCount":"2","className":"白班","startTime":"2026-12-16 08:00:00","endTime":"2026-12-16 20:00:00"})")},
        {"no shift tare", J(stale), SelectCar, "api/class/weigh/select_car", car, R"({"code":"0","result":null})", true, 0,
         "", J(R"({"id":"","tareWeigh":"0","className":"","startTime":"","useCount":""})")},
        {"a tare of zero counts as none", J(stale), SelectCar, "api/class/weigh/select_car", car,
         R"({"code":"0","result":{"id":"T1","tareWeigh":0,"className":"白班"}})", true, 0, "",
         J(R"({"id":"","tareWeigh":"0","className":""})")},
        {"a negative tare counts as none", J(stale), SelectCar, "api/class/weigh/select_car", car,
         R"({"code":"0","result":{"id":"T1","tareWeigh":"-3"}})", true, 0, "", J(R"({"id":"","tareWeigh":"0"})")},
        {"lookup refused", J(stale), SelectCar, "api/class/weigh/select_car", car, R"({"code":"3","msg":"无此车"})",
         false, -1, "无此车", J(R"({"id":"","tareWeigh":""})")},
        {"no plate asks nothing", J(R"({"carNumber":" ","tareWeigh":"9"})"), SelectCar, "", {}, {}, false, -1, "",
         J(R"({"tareWeigh":"9"})")},
        {"shift window", J(R"({"carNumber":"车A","tareWeigh":"9"})"), ClassTime, "api/base/class/class_time", {},
         R"({"code":"0","result":{"startDateTime":"2026-12-16 08:00:00","endDateTime":"2026-12-16 20:00:00","startDateClass":"早","endDateClass":"晚"}})",
         true, 0, "",
         J(R"({"carNumber":"","tareWeigh":"","startTime":"2026-12-16 08:00:00","endTime":"2026-12-16 20:00:00","startDateClass":"早","endDateClass":"晚"})")},
        {"shift window missing", {}, ClassTime, "api/base/class/class_time", {}, R"({"code":"0","msg":"无班次"})", false,
         -1, "无班次", {}},
        {"record a shift tare", J(R"({"carNumber":"车A","tareWeigh":"15.2"})"), AddTare, "api/class/weigh/add",
         J(R"({"carNumber":"车A","tareWeigh":"15.2"})"), R"({"code":"0"})", true, 0, "", {}},
        {"an empty tare is not sent", J(R"({"carNumber":"车A","tareWeigh":" "})"), AddTare, "", {}, {}, false, -1, "",
         {}},
        {"count a use", J(R"({"id":"T1","useCount":"3"})"), UseCount, "api/class/weigh/update",
         J(R"({"id":"T1","useCount":"3"})"), R"({"code":"0"})", true, 0, "", {}},
        {"count refused", J(R"({"id":"T1","useCount":"3"})"), UseCount, "api/class/weigh/update",
         J(R"({"id":"T1","useCount":"3"})"), R"({"code":"8","msg":"已过期"})", false, -1, "已过期", {}},
    });
    // The refused truck lookup has to leave the service's reason in the log.
    EXPECT_TRUE(LogTextOf("BaseClassWeigh").contains("无此车"));
}

} // namespace
