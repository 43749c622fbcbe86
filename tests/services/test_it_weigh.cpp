// Truck weighings, consignor schedules and gradings of the internal-transfer service, against
// the fake back office on loopback.
#include "test_it_fixture.h"

#include "UnitInternalTransfer_WhAccess.h"
#include "UnitInternalTransfer_WhWeigh.h"

namespace {

using WeighCase = EndpointCase<TITWhWeigh>;

// Checks how truck weighings, consignor schedules and gradings turn a record into a request and an
// answer back into the record. The weighing and schedule rows go through run(), which allows
// exactly one request per row, or none. The consignor fallback needs two requests and the grading
// needs nested lines, so those tests loop over their own cases, script the office themselves and
// reset its requests on each pass. The lookup by delivery reports through its response text, the
// weighings through their result.
constexpr auto ByDeliverId = ByResponse<TITWhWeigh, ITWhWeigh_GetByDeliverId>;
constexpr auto Arrive = ByResult<TITWhWeigh, ITWhWeigh_Arrive>;
constexpr auto Leave = ByResult<TITWhWeigh, ITWhWeigh_Leave>;

class ItWeigh : public EndpointTest {};

TEST_F(ItWeigh, WeighingRoutines)
{
    // The id is a bare 19-digit number that a double could not hold exactly, so it must come back
    // digit for digit. "23.45000" becomes "23.45", the number 12.5 becomes "12.5", and the empty
    // netWeigh and the absent leaveWeigh both read as "0".
    const QByteArray found =
        R"({"code":"0","result":{"list":[{"deliverId":"D1","id":1234567890123456789,"weighNo":"W1","arriveWeigh":"23.45000","netWeigh":"","Impurities":12.5,"carNumber":"车A"}]}})";
    // Both weighings send their weight under the key weigh, taken from arriveWeigh or leaveWeigh,
    // with outer blanks removed: " D1 " goes out as "D1" and " 12.3 " as "12.3". Both also clear
    // the old id. When the gross weighing is accepted but its number cannot be read, the result is
    // true and code is -1: the result says the load was recorded, the code that id and weighNo are
    // missing. Callers that look at code alone would take a recorded load for a failed one.
    const QList<WeighCase> cases = {
        {"lookup finds the weighing: weights re-formatted, 19-digit id exact", J(R"({"deliverId":"D1"})"), ByDeliverId,
         "api/weigh/list", J(R"({"pageNumber":1,"pageSize":100,"deliverId":"D1"})"), found, true, 0, "",
         J(R"({"id":"1234567890123456789","weighNo":"W1","arriveWeigh":"23.45","netWeigh":"0","leaveWeigh":"0","Impurities":"12.5","carNumber":"车A"})"),
         Response::Answer},
        {"lookup of a delivery without a weighing", J(R"({"deliverId":"D2","id":"old"})"), ByDeliverId, "api/weigh/list",
         J(R"({"pageNumber":1,"pageSize":100,"deliverId":"D2"})"), R"({"code":"0","result":{"list":[]}})", false, 0, "",
         J(R"({"id":"","deliverId":"D2"})"), Response::Empty},
        {"lookup refused", J(R"({"deliverId":"D3"})"), ByDeliverId, "api/weigh/list",
         J(R"({"pageNumber":1,"pageSize":100,"deliverId":"D3"})"), R"({"code":"7","msg":"无权限"})", false, -1, "无权限",
         {}, Response::Empty},
        {"lookup answered without result", J(R"({"deliverId":"D4","carNumber":"keep"})"), ByDeliverId,
         "api/weigh/list", J(R"({"pageNumber":1,"pageSize":100,"deliverId":"D4"})"), R"({"code":"0"})", false, -1, "",
         J(R"({"carNumber":"keep"})"), Response::Empty},
        {"lookup with a blank delivery asks nothing", J(R"({"deliverId":"  ","id":"old"})"), ByDeliverId, "", {}, {},
         false, -1, "", J(R"({"id":""})"), Response::Empty},
        {"gross weighing", J(R"({"deliverId":" D1 ","deliverNo":"N1","carNumber":"车A","arriveWeigh":"30.5","goodsId":"G1"})"),
         Arrive, "api/weigh/arrive_weigh",
         J(R"({"deliverId":"D1","deliverNo":"N1","supplierId":"","supplierName":"","consignorId":"","consignorName":"","carNumber":"车A","weigh":"30.5","goodsId":"G1","goodsName":"","goodsName2":"","gpsPicture":""})"),
         R"({"code":"0","result":{"id":9007199254740993123,"weighNo":"W9"}})", true, 0, "",
         J(R"({"id":"9007199254740993123","weighNo":"W9"})")},
        {"gross weighing without a plate sends nothing", J(R"({"deliverId":"D1","arriveWeigh":"30.5","id":"x"})"), Arrive,
         "", {}, {}, false, -1, "", J(R"({"id":""})")},
        {"gross weighing refused", J(R"({"deliverId":"D1","carNumber":"车A","arriveWeigh":"30.5"})"), Arrive,
         "api/weigh/arrive_weigh",
         J(R"({"deliverId":"D1","deliverNo":"","supplierId":"","supplierName":"","consignorId":"","consignorName":"","carNumber":"车A","weigh":"30.5","goodsId":"","goodsName":"","goodsName2":"","gpsPicture":""})"),
         R"({"code":"1","msg":"重复过磅"})", false, -1, "重复过磅", {}},
        {"gross weighing recorded but its number unreadable", J(R"({"deliverId":"D1","carNumber":"车A","arriveWeigh":"1"})"),
         Arrive, "api/weigh/arrive_weigh",
         J(R"({"deliverId":"D1","deliverNo":"","supplierId":"","supplierName":"","consignorId":"","consignorName":"","carNumber":"车A","weigh":"1","goodsId":"","goodsName":"","goodsName2":"","gpsPicture":""})"),
         R"({"code":"0"})", true, -1, "应答缺少对象 result", J(R"({"id":"","weighNo":""})")},
        {"tare weighing", J(R"({"deliverId":"D1","leaveWeigh":" 12.3 ","placeId":"P1","id":"x"})"), Leave,
         "api/weigh/leave_weigh", J(R"({"deliverId":"D1","weigh":"12.3","placeId":"P1","placeName":""})"),
         R"({"code":"0"})", true, 0, "", J(R"({"id":""})")},
        {"tare weighing without a weight sends nothing", J(R"({"deliverId":"D1"})"), Leave, "", {}, {}, false, -1, "", {}},
        {"tare weighing refused", J(R"({"deliverId":"D1","leaveWeigh":"2"})"), Leave, "api/weigh/leave_weigh",
         J(R"({"deliverId":"D1","weigh":"2","placeId":"","placeName":""})"), R"({"code":"3","msg":"未进场"})", false, -1,
         "未进场", {}},
    };
    run(cases);
    // The empty list appears only in a scripted answer, so this shows that the lookup logs what
    // came back even when nothing was found.
    EXPECT_TRUE(LogTextOf("ITWhWeigh_deliverId").contains(R"("list":[])"));
    EXPECT_TRUE(LogTextOf("FailLog").contains("重复过磅"));
    EXPECT_TRUE(LogTextOf("ITWhWeigh_arrive").contains("应答缺少对象 result"));
}

constexpr auto RowClass = ByResult<TITBaseConsignorRowClass, ITBaseConsignorRowClass_Get>;

TEST_F(ItWeigh, ConsignorFromTheSchedule)
{
    // The body is compared as an object whose keys QJsonObject keeps sorted, so the order they are
    // written in here does not matter; names, values and their types do, such as pageSize being a
    // number.
    const QJsonObject body = J(R"({"pageSize":120,"pageNumber":1,"supplierId":"S1","duringDay":"2026-12-16"})");
    // Code stays -1 and msg stays empty in all four rows, the successful one included, so the
    // returned bool is the only sign of success. As run() accepts just one request, the rows also
    // show that a refused or incomplete schedule does not lead to the second question tested
    // below; only an empty list does.
    run(QList<EndpointCase<TITBaseConsignorRowClass>>{
        {"schedule row", J(R"({"supplierId":"S1","duringDay":"2026-12-16"})"), RowClass, "api/consignor/row_class/list",
         body,
         R"({"code":0,"result":{"list":[{"supplierId":"S1","supplierName":"供方","consignorId":"C1","consignorName":"收方"}]}})",
         true, -1, "", J(R"({"consignorId":"C1","consignorName":"收方","supplierName":"供方"})")},
        {"refused", J(R"({"supplierId":"S1","duringDay":"2026-12-16"})"), RowClass, "api/consignor/row_class/list", body,
         R"({"code":"9","msg":"x"})", false, -1, "", {}},
        {"answer without code passes the integer test, then lacks result",
         J(R"({"supplierId":"S1","duringDay":"2026-12-16","consignorId":"old"})"), RowClass,
         "api/consignor/row_class/list", body, R"({"msg":"?"})", false, -1, "", J(R"({"consignorId":"old"})")},
        {"no day sends nothing", J(R"({"supplierId":"S1"})"), RowClass, "", {}, {}, false, -1, "", {}},
    });
}

TEST_F(ItWeigh, ConsignorFallsBackToTheServicesChoice)
{
    // The last two cases expect the values the record started with: a fallback that brings no
    // consignor must not wipe the one already there.
    struct Case {
        const char *name;
        QByteArray choice;
        bool result;
        QString consignorId, consignorName;
    } cases[] = {
        {"the service chooses", R"({"code":"0","result":[{"consignorId":"C2","consignorName":"二号"}]})", true, "C2", "二号"},
        {"the service has none either", R"({"code":"0","result":[]})", false, "old", "旧"},
        {"the choice refused", R"({"code":"4","msg":"no"})", false, "old", "旧"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The script is not cleared here, unlike in run(), so the login answers from SetUp stay
        // valid. The two one-time answers below are used up by the two requests of each pass.
        office.clearRequests();
        // The accepted but empty schedule is what sends the routine on to the service's own
        // choice.
        office.replyOnce("api/consignor/row_class/list", FakeReply::json(R"({"code":"0","result":{"list":[]}})"));
        office.replyOnce("api/weigh/select_consignor", FakeReply::json(c.choice));
        TITBaseConsignorRowClass rec;
        rec.supplierId = "S1";
        rec.duringDay = "2026-12-16";
        rec.consignorId = "old";
        rec.consignorName = "旧";
        EXPECT_EQ(ITBaseConsignorRowClass_Get(rec), c.result);
        EXPECT_EQ(rec.consignorId, c.consignorId);
        EXPECT_EQ(rec.consignorName, c.consignorName);
        const QList<RecordedRequest> sent = endpointRequests();
        // Has to be an ASSERT, since at(1) below needs the second request to exist.
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.at(1).path(), "api/weigh/select_consignor");
        // The fallback asks by supplier alone; the day that the schedule needed is not sent.
        EXPECT_EQ(sent.at(1).json(), J(R"({"supplierId":"S1"})"));
    }
}

// Makes each line recognisable by its ord, a JSON number equal to its position. The trailing zeros
// in proportion and priceAdjust are there to be stripped on reading, giving "0.5" and "-10".
QJsonObject GradeLine(int i)
{
    return QJsonObject{{"accessId", "A1"}, {"ord", i}, {"rankId", "R"}, {"wLevel", "L"}, {"wRank", "K"},
                       {"grade", "一级"}, {"proportion", "0.50000"}, {"priceAdjust", "-10.00"}};
}

TEST_F(ItWeigh, GradingWithItsLines)
{
    // The cases separate an empty detailList from an absent one. An empty list is a valid grading
    // and removes the earlier line, giving count 0. An absent list rejects the whole answer, so
    // the record keeps its accessNo "earlier" and its one old line.
    struct Case {
        const char *name;
        int lines;           // -1: no detailList at all
        int detailCount;
        int code;
        QString accessNo;    // afterwards
    } cases[] = {
        {"three lines", 3, 3, 0, "Q1"},
        {"no lines", 0, 0, 0, "Q1"},
        {"more lines than the ticket holds", 130, kITWhAccessMaxDetails, 0, "Q1"},
        {"no detailList: the grading is not taken", -1, 1, -1, "earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        office.clearRequests();
        QJsonObject item{{"deliverId", "D1"}, {"id", "G1"}, {"accessNo", "Q1"}, {"carNumber", "车A"}};
        // With -1 the key is left out altogether, while 0 still inserts an empty array.
        if (c.lines >= 0) {
            QJsonArray lines;
            for (int i = 0; i < c.lines; ++i)
                lines.append(GradeLine(i));
            item.insert("detailList", lines);
        }
        office.replyOnce("api/access/list",
                         FakeReply::json(QJsonObject{{"code", "0"}, {"result", QJsonObject{{"list", QJsonArray{item}}}}}));
        // A record that held an earlier grading: a new read replaces its lines.
        TITWhAccess rec;
        rec.deliverId = "D1";
        rec.accessNo = "earlier";
        rec.details.append(TITWhAccessDetail());
        // Set by hand to match the line appended above, since detailCount and the size of details
        // must agree, as checked after the call.
        rec.detailCount = 1;
        QString response;
        ITWhAccess_GetByDeliverId(rec, response);
        EXPECT_EQ(rec.code, c.code);
        EXPECT_EQ(rec.accessNo, c.accessNo);
        EXPECT_EQ(rec.detailCount, c.detailCount);
        EXPECT_EQ(rec.details.size(), c.detailCount);
        // The response text is filled exactly when the grading was taken, so a rejected answer is
        // not handed on.
        EXPECT_EQ(response.isEmpty(), c.code != 0);
        ASSERT_EQ(endpointRequests().size(), 1);
        EXPECT_EQ(endpointRequests().first().json(), J(R"({"pageNumber":1,"pageSize":100,"deliverId":"D1"})"));
        // Skips the case without lines, where at(-1) would be out of range, and the rejected one,
        // whose single line is the blank one from before.
        if (c.lines > 0) {
            const TITWhAccessDetail &last = rec.details.at(c.detailCount - 1);
            // Ties the kept lines to the front of the list: with three lines the last ord is "2",
            // and with 130 it is "127", so the surplus is cut from the end.
            EXPECT_EQ(last.ord, QString::number(c.detailCount - 1));
            EXPECT_EQ(last.proportion, "0.5");
            EXPECT_EQ(last.priceAdjust, "-10");
            EXPECT_EQ(last.grade, "一级");
        }
    }
    const QString errors = LogTextOf("ErrorLog");
    // 130 lines were sent and 128 fit, which leaves 2 to be reported as dropped.
    EXPECT_TRUE(errors.contains("舍弃2条")) << errors.toStdString();
    // Positions run from 0 to 129, so this is the very last line: dropped lines are logged with
    // their content, not just counted.
    EXPECT_TRUE(errors.contains(R"("ord":129)"));
    // The grading lookup itself logs nothing under a tag.
    EXPECT_TRUE(LogTextOf("ITWhAccess").isEmpty());
}

TEST_F(ItWeigh, GradingLookupWithoutDeliveryAsksNothing)
{
    TITWhAccess rec;
    rec.deliverId = " ";
    // Preset to success so that the -1 below must have been written by the call.
    rec.code = 0;
    QString response = "stale";
    ITWhAccess_GetByDeliverId(rec, response);
    EXPECT_EQ(rec.code, -1);
    EXPECT_TRUE(response.isEmpty());
    // Logins are filtered out of this list, so it shows that no grading was asked for, not that
    // the office stayed untouched.
    EXPECT_TRUE(endpointRequests().isEmpty());
}

} // namespace
