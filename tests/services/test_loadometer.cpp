// The scale device record and the configuration slots of the main back office.
#include "ServiceTestSupport.h"

#include <QJsonArray>

namespace {

using Loadometer = MainOfficeTest;

// The id is a bare 19-digit number, far above 2^53, so a reader that went through a double would
// round it; the test wants it back digit for digit. The spaces around loadometerNo, loginUser,
// loginPassword and reprintPassword are there to be trimmed, while the space inside commReadByte
// has to stay.
const QByteArray kDevice = R"({"code":0,"data":{"id":1234567890123456789,"loadometerNo":" S01 ","loadometerName":"East",
 "loadometerPhone":"123","loginUser":" site ","loginPassword":" sitepass ","reprintPassword":" 0123456789abcdef0123456789abcdef ",
 "tFlag":"1","tMark":"2","commPort":"1","commRate":"9600","commParity":"0.5","commStopBits":"0","commByteSize":"8",
 "commFlag":"x","commReadByte":"S02, S03"}})";

// The steps share the globals PWLoadometer and PWOperatePassword, and each one starts from what
// the step before left behind, so they can't be reordered or split without setting that state up
// again.
TEST_F(Loadometer, FetchReadsTheRecordAndTheSiblings)
{
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::printMode].configName, "PrintOut");
    const QString startDigest = PWOperatePassword;
    // The padding is trimmed for the request only: the body carries "dev-1", and the record still
    // holds " dev-1 " at the end of the refusal step.
    PWLoadometer.code = " dev-1 ";
    PWLoadometer.msg = "kept";
    PWLoadometer.siblingLoadometerNo5 = "stale";
    office.reply("api/sys/base/getBaseLoadometerDeliver", FakeReply::json(kDevice));
    ASSERT_TRUE(BaseLoadometer_GetDeliver(PWLoadometer));
    EXPECT_EQ(sentBody("api/sys/base/getBaseLoadometerDeliver").value("code").toString(), "dev-1");
    EXPECT_EQ(office.requests().value(0).header("token"), "tok");
    const TPWBaseLoadometer &r = PWLoadometer;
    EXPECT_EQ(r.id, "1234567890123456789");
    EXPECT_EQ(r.loadometerNo, "S01");
    EXPECT_EQ(r.selfLoadometerNo, "S01");
    EXPECT_EQ(r.loginUser, "site");
    EXPECT_EQ(r.loginPassword, "sitepass");
    EXPECT_EQ(r.commParity, "0.5");
    EXPECT_EQ(r.commReadByte, "S02, S03");
    EXPECT_EQ(r.siblingLoadometerNo1, "S02");
    EXPECT_EQ(r.siblingLoadometerNo2, "S03");
    EXPECT_EQ(r.siblingLoadometerNo5, "");
    EXPECT_EQ(r.msg, "kept");
    EXPECT_EQ(PWOperatePassword, "0123456789abcdef0123456789abcdef");
    EXPECT_NE(PWOperatePassword, startDigest);

    // An empty reprint password leaves the digest of the earlier fetch.
    office.reply("api/sys/base/getBaseLoadometerDeliver",
                 FakeReply::json(R"({"code":0,"data":{"loadometerNo":"S01","reprintPassword":""}})"));
    ASSERT_TRUE(BaseLoadometer_GetDeliver(PWLoadometer));
    EXPECT_EQ(PWOperatePassword, "0123456789abcdef0123456789abcdef");
    // The shorter answer lacks loginUser, and a key that is absent empties its field.
    // PWOperatePassword lies outside the record, which is why it can outlive the same fetch.
    EXPECT_EQ(r.loginUser, "");

    // A refusal leaves the record emptied but for its code: the station counts as not connected.
    office.reply("api/sys/base/getBaseLoadometerDeliver",
                 FakeReply::json(R"({"code":1,"msg":"unknown","data":{"loginPassword":"hidden-pass"}})"));
    // The data that comes along with a refusal must not reach the logs, so hidden-pass is looked
    // for in all of them.
    EXPECT_FALSE(BaseLoadometer_GetDeliver(PWLoadometer));
    EXPECT_EQ(r.code, " dev-1 ");
    EXPECT_EQ(r.loadometerNo, "");
    EXPECT_TRUE(LogTextOf("FailLog_").contains("设备档案接口失败"));
    EXPECT_FALSE(AllLogText().contains("hidden-pass"));

    // A success without data is a reading failure.
    office.reply("api/sys/base/getBaseLoadometerDeliver", FakeReply::json(R"({"code":0})"));
    EXPECT_FALSE(BaseLoadometer_GetDeliver(PWLoadometer));
    EXPECT_TRUE(LogTextOf("ErrorLog_").contains("设备档案接口报错"));

    office.clearRequests();
    PWLoadometer.code = "   ";
    EXPECT_FALSE(BaseLoadometer_GetDeliver(PWLoadometer));
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST(LoadometerSplit, SiblingScaleTable)
{
    // Commas and blanks both separate, and a comma with a blank after it counts once: "S02, S03"
    // gives two entries. Two commas in a row give an empty entry between them, quotes protect a
    // blank or comma inside a name, and entries after the eighth are dropped, so 9 and 10 vanish
    // from the list of ten.
    struct Case {
        QString text;
        QStringList siblings; // expected 1..8
    } cases[] = {
        {"S02,S03", {"S02", "S03"}},
        {"S02, S03", {"S02", "S03"}},
        {"S02 S03", {"S02", "S03"}},
        {"1,2,3,4,5,6,7,8,9,10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {R"("S 2",S03)", {"S 2", "S03"}},
        {R"("a,b", c)", {"a,b", "c"}},
        {"S02,,S03", {"S02", "", "S03"}},
        {"S02,", {"S02", ""}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        TPWBaseLoadometer rec;
        rec.commReadByte = c.text;
        // The outcome is read from the eight slots; the return value is false in each row, also
        // where siblings were found.
        EXPECT_FALSE(BaseLoadometer_SplitReadBytes(rec));
        const QStringList got = {rec.siblingLoadometerNo1, rec.siblingLoadometerNo2, rec.siblingLoadometerNo3,
                                 rec.siblingLoadometerNo4, rec.siblingLoadometerNo5, rec.siblingLoadometerNo6,
                                 rec.siblingLoadometerNo7, rec.siblingLoadometerNo8};
        // Rows list only the leading slots and are padded to eight here. In Qt a null and an empty
        // QString compare equal, so "S02," with its explicit empty second entry checks out like a
        // padded slot.
        QStringList expected = c.siblings;
        while (expected.size() < 8)
            expected.append(QString());
        EXPECT_EQ(got, expected) << c.text.toStdString();
    }
}

TEST_F(Loadometer, ClearKeepsCodeLoginAndMessage)
{
    TPWBaseLoadometer rec;
    // Filling through the field table covers a field added to it later; it is expected to be
    // emptied unless its key joins the list below.
    for (const auto &f : TPWBaseLoadometer::Fields().fields())
        rec.*f.member = QStringLiteral("v");
    rec.status = 0;
    BaseLoadometer_Clear(rec);
    for (const auto &f : TPWBaseLoadometer::Fields().fields()) {
        const bool kept = QByteArray(f.key) == "code" || QByteArray(f.key) == "loginUser"
            || QByteArray(f.key) == "loginPassword" || QByteArray(f.key) == "msg";
        EXPECT_EQ(rec.*f.member, kept ? "v" : "") << f.key;
    }
    // status is left as it was, unlike BaseWeight_Clear for weighing records, which sets it to -1.
    EXPECT_EQ(rec.status, 0);
}

TEST_F(Loadometer, SaveDeviceSendsTheStationPart)
{
    TPWBaseLoadometer rec;
    EXPECT_FALSE(BaseLoadometer_SaveDevice(rec));
    EXPECT_TRUE(office.requests().isEmpty());

    rec.code = " dev-1 ";
    rec.id = "9";
    rec.loadometerNo = " S01 ";
    rec.reprintPassword = "abc";
    rec.commParity = "0.5";
    rec.loginPassword = "never-sent";
    office.replyOnce("api/sys/base/saveBaseLoadometerDevice", FakeReply::json(R"({"code":0})"));
    EXPECT_TRUE(BaseLoadometer_SaveDevice(rec));
    const QJsonObject body = sentBody("api/sys/base/saveBaseLoadometerDevice");
    EXPECT_EQ(body.value("deviceId").toString(), "dev-1");
    EXPECT_EQ(body.value("loadometerNo").toString(), "S01");
    EXPECT_EQ(body.value("commParity").toString(), "0.5");
    EXPECT_EQ(body.keys().size(), 9);
    EXPECT_FALSE(body.contains("loginPassword"));
    EXPECT_EQ(rec.id, "");

    office.replyOnce("api/sys/base/saveBaseLoadometerDevice", FakeReply::json(R"({"code":3,"msg":"scale taken"})"));
    EXPECT_FALSE(BaseLoadometer_SaveDevice(rec));
    EXPECT_EQ(rec.msg, "scale taken");
    // A refusal hands over the service's own message with status -1; after the HTTP 500 below, the
    // message is the client's text and replaces "scale taken".
    EXPECT_EQ(rec.status, -1);
    office.replyOnce("api/sys/base/saveBaseLoadometerDevice", FakeReply::httpStatus(500));
    EXPECT_FALSE(BaseLoadometer_SaveDevice(rec));
    EXPECT_EQ(rec.msg, "服务错误！请稍等后，再测试！");
    EXPECT_TRUE(LogTextOf("ErrorLog_").contains("设备档案接口修改报错"));
}

QByteArray ConfigPage(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject{{"code", "0"}, {"msg", "ok"}, {"data", QJsonObject{{"list", items}}}})
        .toJson(QJsonDocument::Compact);
}

// The items are picked to hit one rule each. DOWNLOAD finds the Download slot despite its case,
// and the slot keeps its own spelling. printMode and queryDays are in the list yet stay "PrintOut"
// and "0", as they are not among the loaded slots. somethingElse matches no slot and is passed
// over.
TEST_F(Loadometer, ConfigurationLoadFillsOnlyTheLoadedSlots)
{
    office.replyOnce("api/sys/base/getBaseConfigPage",
                     FakeReply::json(ConfigPage({
                         QJsonObject{{"id", 1}, {"configNo", "DOWNLOAD"}, {"configName", "http://dl/"},
                                     {"configValue2", "http://ext/"}, {"configValue3", "2.0.4"}},
                         QJsonObject{{"configNo", "printMode"}, {"configName", "Preview"}},
                         QJsonObject{{"configNo", "queryDays"}, {"configName", "7"}},
                         QJsonObject{{"configNo", "internalTransfer"}, {"configName", "http://it-1/"}, {"note", "45"}},
                         QJsonObject{{"configNo", "internalTransfer"}, {"configName", "http://it-2/"}},
                         QJsonObject{{"configNo", "somethingElse"}, {"configName", "x"}},
                     })));
    ASSERT_TRUE(BaseConfig_LoadAll());
    const QJsonObject body = sentBody("api/sys/base/getBaseConfigPage");
    // Compared as QJsonValue so the type counts too: a number 0 would fail.
    EXPECT_EQ(body.value("pageSize"), QJsonValue("0"));
    EXPECT_EQ(body.value("pageNum"), QJsonValue("0"));
    const TPWBaseConfig &dl = PWBaseConfigs[TPWConfigKey::Download];
    EXPECT_EQ(dl.configNo, "Download");
    EXPECT_EQ(dl.id, "1");
    EXPECT_EQ(dl.configName, "http://dl/");
    EXPECT_EQ(dl.configValue3, "2.0.4");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::printMode].configName, "PrintOut");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::queryDays].configName, "0");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::internalTransfer].configName, "http://it-2/"); // the later one wins
    // The second item replaces the whole slot, so the note "45" of the first one goes with it.
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::internalTransfer].note, "");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::enableIdcard].configName, ""); // loaded, and absent from the list
    // Also absent from the list, but not a loaded slot, so its value stays where enableIdcard was
    // emptied.
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::countWeight].configName, "3");
    for (int i = 0; i < TPWBaseConfigSlots::size(); ++i)
        EXPECT_EQ(PWBaseConfigs[i].configNo, PWConfigKeyText(static_cast<TPWConfigKey>(i)));

    // An empty list or a refusal changes no slot.
    office.replyOnce("api/sys/base/getBaseConfigPage", FakeReply::json(ConfigPage({})));
    // Code 0 without a page also counts as a failure, as does the next answer, which has no code
    // at all.
    office.replyOnce("api/sys/base/getBaseConfigPage", FakeReply::json(R"({"code":0,"msg":"no"})"));
    office.replyOnce("api/sys/base/getBaseConfigPage", FakeReply::json(R"({"msg":"no code"})"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(BaseConfig_LoadAll());
        EXPECT_EQ(PWBaseConfigs[TPWConfigKey::Download].configName, "http://dl/");
    }
}

// A list with entries counts as a load even if no key is known, so the loaded slots are emptied; a
// list without entries, in the test above, leaves them alone.
TEST_F(Loadometer, ListWithoutKnownKeysEmptiesTheLoadedSlots)
{
    PWBaseConfigs[TPWConfigKey::Image].configName = "old";
    office.replyOnce("api/sys/base/getBaseConfigPage",
                     FakeReply::json(ConfigPage({QJsonObject{{"configNo", "unknown"}, {"configName", "x"}}})));
    EXPECT_TRUE(BaseConfig_LoadAll());
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::Image].configName, "");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::Image].configNo, "Image");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::enableIdcard].configName, "");
    EXPECT_EQ(PWBaseConfigs[TPWConfigKey::enableSpeech].configName, "1");
}

} // namespace
