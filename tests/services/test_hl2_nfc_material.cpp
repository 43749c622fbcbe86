// NFC card bindings of the second-site service against the fake back office: the card lookup
// and its "not found" meaning, the page filter and the used mark.
#include "test_hl2_fixture.h"

#include "UnitHalden2_NfcMaterial.h"

namespace {

const QString kPage = QStringLiteral("api/sys/getNfcMaterialPage");
const QString kUpdate = QStringLiteral("api/sys/updateNfcMaterial");

using Hl2NfcMaterial = Hl2Endpoint;

// The first list element wins: with cards 11 and 12 in the answer, the record gets id 11. A
// project that is empty or missing in the answer becomes "二期", while "一期" is kept. An unknown card
// returns false with code 0 and its own message; a refusal or an unreadable element gives -1. Each
// failing row leaves project and goodsName at "old".
TEST_F(Hl2NfcMaterial, LookupTable)
{
    struct Case {
        const char *name;
        QString nfcId, serialNumber;
        QByteArray reply;        // empty: nothing may be sent
        QJsonObject filter;      // keys sent beside the paging keys
        bool result;
        int code;
        QString msg, project, goodsName;
    } cases[] = {
        {"card found", " 00A1B2C3 ", "",
         PageAnswer({R"({"id":11,"nfcSequence":"00A1B2C3","goodsName":"铁矿石","project":"","carType":"1"})",
                     R"({"id":12,"nfcSequence":"other"})"}),
         {{"nfcSequence", "00A1B2C3"}}, true, 0, "", "二期", "铁矿石"},
        {"phase kept", "00A1B2C3", "", PageAnswer({R"({"id":11,"nfcSequence":"00A1B2C3","project":"一期"})"}),
         {{"nfcSequence", "00A1B2C3"}}, true, 0, "", "一期", ""},
        {"by serial number", "", "SN-7", PageAnswer({R"({"id":11,"nfcSequence":"00A1B2C3"})"}),
         {{"serialNumber", "SN-7"}}, true, 0, "", "二期", ""},
        {"unknown card", "00A1B2C3", "", PageAnswer({}), {{"nfcSequence", "00A1B2C3"}}, false, 0, "uuid不存在",
         "old", "old"},
        {"refused", "00A1B2C3", "", R"({"code":"500","msg":"服务忙"})", {{"nfcSequence", "00A1B2C3"}}, false, -1,
         "服务忙", "old", "old"},
        {"list element unreadable", "00A1B2C3", "", R"({"code":"0","data":{"list":[7]}})",
         {{"nfcSequence", "00A1B2C3"}}, false, -1, "", "old", "old"},
        {"no keys", "  ", "", "", {}, false, -1, "卡号为空", "old", "old"},
    };
    for (const Case &c : cases) {
        office.clearRequests();
        // No reply is scripted for the row without keys, since that call must stop before sending.
        if (!c.reply.isEmpty())
            answer(kPage, c.reply);
        THL2NFCMaterial rec;
        rec.nfcId = c.nfcId;
        rec.serialNumber = c.serialNumber;
        rec.project = QStringLiteral("old");
        rec.goodsName = QStringLiteral("old");
        rec.msg = QStringLiteral("old");
        // The card number is set in nfcId but travels under the key nfcSequence, trimmed.
        EXPECT_EQ(HL2NFCMaterial_GetByNfcSequence(rec), c.result) << c.name;
        EXPECT_EQ(rec.code, c.code) << c.name;
        EXPECT_EQ(rec.msg, c.msg) << c.name;
        EXPECT_EQ(rec.project, c.project) << c.name;
        EXPECT_EQ(rec.goodsName, c.goodsName) << c.name;
        if (c.reply.isEmpty()) {
            EXPECT_EQ(office.count(kPage), 0) << c.name;
            // sent() would report a failure here, as it expects one request.
            continue;
        }
        EXPECT_EQ(sent(kPage), FirstPageQuery(c.filter)) << c.name;
        if (c.result) {
            // The answer's card number lands in both fields.
            EXPECT_EQ(rec.nfcSequence, "00A1B2C3") << c.name;
            // In the serial number row nfcId started empty, so its value can come only from the
            // answer.
            EXPECT_EQ(rec.nfcId, "00A1B2C3") << c.name;
            // The service sends the id as the number 11; the record holds it as text.
            EXPECT_EQ(rec.id, "11") << c.name;
        }
    }
}

// With both card fields filled, only nfcSequence is used, trimmed, and "ID-1" appears nowhere in
// the body. The blank goodsId is left out as well.
TEST_F(Hl2NfcMaterial, PageQueryPrefersTheSequenceAndLogsTheBody)
{
    THL2NFCMaterial filter;
    filter.nfcSequence = QStringLiteral(" SEQ-1 ");
    filter.nfcId = QStringLiteral("ID-1");
    filter.flag = QStringLiteral("0");
    filter.goodsId = QStringLiteral("  ");
    // Starts at 0 so that the -1 below is visibly written by the call, even though the service
    // answered normally.
    filter.code = 0;
    answer(kPage, PageAnswer({}));
    QString response;
    // Page -3 and size 0 are out of range and go out as page 1 and size 100.
    HL2NFCMaterial_QueryPage(filter, -3, 0, response);
    EXPECT_EQ(sent(kPage), JsonObj(R"({"pageNum":1,"pageSize":100,"flag":"0","nfcSequence":"SEQ-1"})"));
    EXPECT_EQ(filter.code, -1);
    EXPECT_EQ(JsonObj(response).value("data").toObject().value("total").toInt(), 0);
    // Here the body is logged although the query was answered without an error.
    EXPECT_TRUE(LogTextOf("HL2NFCMaterial_").contains(R"("nfcSequence":"SEQ-1")"));
}

TEST_F(Hl2NfcMaterial, SetFlagUsed)
{
    THL2NFCMaterial blank;
    blank.id = QStringLiteral(" ");
    // An arbitrary value that must survive: a blank id returns false without touching the code or
    // sending anything.
    blank.code = 3;
    EXPECT_FALSE(HL2NFCMaterial_SetFlagUsed(blank));
    EXPECT_EQ(blank.code, 3);
    EXPECT_EQ(office.count(kUpdate), 0);

    THL2NFCMaterial rec;
    rec.id = QStringLiteral("11");
    answer(kUpdate, R"({"code":"0","msg":"ok"})");
    EXPECT_TRUE(HL2NFCMaterial_SetFlagUsed(rec));
    // Only the id and the flag are sent, so the card's other fields stay out of the update.
    EXPECT_EQ(sent(kUpdate), JsonObj(R"({"id":"11","flag":"1"})"));
    EXPECT_EQ(rec.code, 0);
    // The success text is the client's own; the service's "ok" goes to the log instead.
    EXPECT_EQ(rec.msg, QStringLiteral("修改成功"));
    EXPECT_TRUE(LogTextOf("HL2NFCMaterial_flag_").contains(R"("msg":"ok")"));

    // The success above left 0 here; after the refusal the code has to read -1, not the service's
    // 4.
    rec.code = -1;
    answer(kUpdate, R"({"code":"4","msg":"记录已使用"})");
    EXPECT_FALSE(HL2NFCMaterial_SetFlagUsed(rec));
    EXPECT_EQ(rec.code, -1);
    EXPECT_EQ(rec.msg, QStringLiteral("记录已使用"));

    // The connection ends without an answer, so there is no service text to compare and only a
    // non-empty message is required.
    answer(kUpdate, FakeReply::hangUp());
    EXPECT_FALSE(HL2NFCMaterial_SetFlagUsed(rec));
    EXPECT_FALSE(rec.msg.isEmpty());
}

} // namespace
