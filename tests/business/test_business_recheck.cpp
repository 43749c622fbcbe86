// The loaded-truck re-weighing from BtnRepeat: the source transfer on the main back office, the
// tolerance window, the one-pass save and the receipt sale on the second site.
#include "BusinessStation.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");

// A transfer as the first scale left it. The truck arrived empty and left loaded, so
// leaveWeighAmount is the gross that the new weighing is held against and arriveWeighAmount the
// tare. The default scale DB02 differs from the station's own DB01, since a source weighed on the
// same scale is refused.
QJsonObject Source(const QString &scale = QStringLiteral("DB02"), const QString &gross = QStringLiteral("30"))
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("T9")},
                       {QStringLiteral("arriveNo"), QStringLiteral("RK9")},
                       {QStringLiteral("arriveWeighAmount"), QStringLiteral("15")},
                       {QStringLiteral("leaveWeighAmount"), gross},
                       {QStringLiteral("leaveTime"), QStringLiteral("2026-12-15 17:30:00")},
                       {QStringLiteral("loadometerNo2"), scale},
                       {QStringLiteral("loadometerName2"), QStringLiteral("二号地磅")}};
}

// A station made ready for the re-weighing button: limits, own scale number and accepting back
// offices. The truck and, where the mode looks for a source, the pages are still to be set by the
// test before it clicks.
class Recheck {
public:
    // The mode as the tests show it: 0 looks for no source, 1 refuses a weight outside the window,
    // and 2 lets the operator's password accept it.
    explicit Recheck(const QString &mode)
    {
        w = &s.begin();
        PWBaseConfigs[TPWConfigKey::enableCarRepeat].configName = mode;
        // The limits are kilograms around the source's gross, unlike the rates of a pickup: for 30
        // t the window is 30 - 0.02 = 29.98 to 30 + 0.02 = 30.02. The unreadable upper limit must
        // fall back to its default and not to zero, which would refuse 30.01.
        PWBaseConfigs[TPWConfigKey::enableCarRepeat].configValue2 = QStringLiteral("-20");
        PWBaseConfigs[TPWConfigKey::enableCarRepeat].configValue3 = QStringLiteral("x"); // not a number: +20
        PWLoadometer.selfLoadometerNo = QStringLiteral("DB01");
        // One save opens and closes the weighing, so its answer brings an arrival number and a
        // leave number together.
        s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                       FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("R1")},
                                                 {QStringLiteral("arriveNo"), QStringLiteral("RK1")},
                                                 {QStringLiteral("leaveNo"), QStringLiteral("CK1")},
                                                 {QStringLiteral("arriveWeighTime"), QStringLiteral("2026-12-16 10:00:00")}}));
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
        // No goods lines unless a test scripts its own afterwards.
        s.detailLines(QJsonArray{});
    }
    // The source page, then the page of earlier re-weighings.
    void pages(const QJsonObject &source, const QJsonArray &earlier = QJsonArray())
    {
        // Both questions go to the same address, so the answers are told apart by order alone: the
        // source is asked for first, the earlier re-weighings second. An empty second page means
        // the transfer has not been re-weighed yet.
        s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"),
                           FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{source}}}));
        s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"),
                           FakeReply::ok(QJsonObject{{QStringLiteral("list"), earlier}}));
    }
    BusinessStation s;
    TFrmMain_publicWeight *w = nullptr;
};

// The edges belong to the window: 30020 kg passes and 30025 kg does not. Mode 2 announces the same
// text as mode 1, and the answer to the password then decides whether the weighing is saved.
TEST(CarRecheck, ToleranceWindowTable)
{
    struct Case {
        const char *name;
        QString mode;
        // As the scale gives it; the announced text shows tonnes, so 29970 reads 29.97.
        double kilograms;
        bool password;
        QString announced; // empty: saved without a text
        bool saved;
        QString gross = QStringLiteral("30"); // the source's gross
    } cases[] = {
        {"above, refused", "1", 30025, false, "毛重30.025超过 复磅重量30的【29.98~30.02】 ", false},
        {"below, refused", "1", 29970, false, "毛重29.97低于 复磅重量30的【29.98~30.02】 ", false},
        {"upper edge", "1", 30020, false, "", true},
        {"lower edge", "1", 29980, false, "", true},
        {"above, password refused", "2", 30025, false, "毛重30.025超过 复磅重量30的【29.98~30.02】 ", false},
        {"above, password given", "2", 30025, true, "毛重30.025超过 复磅重量30的【29.98~30.02】 ", true},
        // On the edge at six decimals while the raw doubles lie a last bit beyond it
        // (19.9 + 0.02 < 19.92, 18.6 - 0.02 > 18.58).
        {"upper edge at six decimals, above it as raw doubles", "1", 19920, false, "", true, "19.9"},
        {"lower edge at six decimals, below it as raw doubles", "1", 18580, false, "", true, "18.6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recheck r(c.mode);
        ASSERT_TRUE(r.s.truckOn(kPlate, c.kilograms));
        // Answers the password question with the row's choice. In mode 1 a violation is refused
        // whatever would be answered here.
        r.w->passwordDialogHook = [&](const QString &) { return c.password; };
        // A text left over in the message field must not find its way into the remark, which is
        // compared in full below.
        r.w->edt_msg->setText(QStringLiteral("stale"));
        r.pages(Source(QStringLiteral("DB02"), c.gross));
        r.w->BtnRepeat->click();
        if (!c.announced.isEmpty()) {
            EXPECT_TRUE(r.s.memoHas(c.announced));
        }
        EXPECT_EQ(r.s.office.count(QStringLiteral("api/sys/saveBaseWeight")), c.saved ? 1 : 0);
        EXPECT_EQ(r.w->weighedA, c.saved);
        // This picks the one row saved by password. Its violation text must reach the receipt sale
        // as well as the memo, with 密码补打 in front.
        if (c.saved && c.password) {
            EXPECT_EQ(r.s.lastBody(QStringLiteral("api/sys/saveBaseWeight")).value(QStringLiteral("note")).toString(),
                      QStringLiteral("密码"));
            const QJsonObject doc = r.s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).first().json();
            EXPECT_EQ(doc.value(QStringLiteral("remark")).toString(), QStringLiteral("密码补打,") + c.announced);
        }
    }
}

TEST(CarRecheck, SavedOnePassWithTheSourceLinkAndTheReceipt)
{
    Recheck r(QStringLiteral("1"));
    ASSERT_TRUE(r.s.truckOn(kPlate, 30010));
    r.pages(Source());
    // Two lines with different habits: 10000 kg and a bare 5 add up to 15 t, as a line without a
    // unit counts as tonnes. CK1 and ck1 are one order despite their case, so its 50 kg are
    // deducted once, giving 0.05 and not 0.1.
    r.s.detailLines(QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")}, {QStringLiteral("weight"), QStringLiteral("10000")},
                    {QStringLiteral("goodsUnit"), QStringLiteral("kg")}, {QStringLiteral("goodsName2"), QStringLiteral("螺纹钢")},
                    {QStringLiteral("outOrderNo"), QStringLiteral("CK1")}, {QStringLiteral("richardWeight"), QStringLiteral("50")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("L2")}, {QStringLiteral("weight"), QStringLiteral("5")},
                    {QStringLiteral("goodsName2"), QStringLiteral("螺纹钢")}, {QStringLiteral("outOrderNo"), QStringLiteral("ck1")},
                    {QStringLiteral("richardWeight"), QStringLiteral("50")}}});
    r.w->BtnRepeat->click();

    // The first question looks for the truck's transfers by plate. The second looks for
    // re-weighings whose externalCode is the id of the transfer just found, which is why it cannot
    // be asked earlier.
    const auto pages = r.s.office.requestsTo(QStringLiteral("api/sys/getBaseWeightPage"));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].json().value(QStringLiteral("arriveType")).toString(), QStringLiteral("32仓库调拨"));
    EXPECT_EQ(pages[0].json().value(QStringLiteral("carNo")).toString(), kPlate);
    EXPECT_EQ(pages[1].json().value(QStringLiteral("arriveType")).toString(), QStringLiteral("02重车复磅"));
    EXPECT_EQ(pages[1].json().value(QStringLiteral("externalCode")).toString(), QStringLiteral("T9"));
    const QJsonObject saved = r.s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("02重车复磅"));
    EXPECT_EQ(saved.value(QStringLiteral("tFlag")).toString(), QStringLiteral("2"));
    // The fresh weight is saved as the arrival and the source's tare of 15 as the leave weight, so
    // one pass makes a complete record. Mind the spelling of the two keys: a QJsonObject looks
    // them up case-sensitively.
    EXPECT_EQ(saved.value(QStringLiteral("arriveweighAmount")).toString(), QStringLiteral("30.01"));
    EXPECT_EQ(saved.value(QStringLiteral("leaveWeighAmount")).toString(), QStringLiteral("15"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveSerial")).toString(), saved.value(QStringLiteral("leaveSerial")).toString());
    // The link to the source goes out in a request of its own. Without it the next re-weighing
    // would not find this one, and the same transfer could be re-weighed again.
    EXPECT_EQ(r.s.lastBody(QStringLiteral("api/sys/updateExternalCode")).value(QStringLiteral("externalCode")).toString(),
              QStringLiteral("T9"));
    const QJsonObject doc = r.s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).first().json();
    EXPECT_EQ(doc.value(QStringLiteral("ttype")).toString(), QStringLiteral("12"));
    // The receipt keeps the source's figures, 30 - 15 = 15, and carries the fresh weight of 30.01
    // in impurities beside them.
    EXPECT_EQ(doc.value(QStringLiteral("grossWeight")).toString(), QStringLiteral("30"));
    EXPECT_EQ(doc.value(QStringLiteral("tareWeight")).toString(), QStringLiteral("15"));
    EXPECT_EQ(doc.value(QStringLiteral("netWeight")).toString(), QStringLiteral("15"));
    EXPECT_EQ(doc.value(QStringLiteral("impurities")).toString(), QStringLiteral("30.01"));
    EXPECT_EQ(doc.value(QStringLiteral("totalWeigh")).toString(), QStringLiteral("15"));
    EXPECT_EQ(doc.value(QStringLiteral("assistWeight")).toString(), QStringLiteral("0.05")); // one order, once
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNo1")).toString(), QStringLiteral("DB02"));
    // The arrival number is that of the new record, RK1, not the source's RK9, although the scale
    // in loadometerNo1 is the source's.
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNumber1")).toString(), QStringLiteral("RK1"));
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNumber2")).toString(), QStringLiteral("CK1"));
    // Two lines with the same goods give one name, while numberCases still counts both lines.
    EXPECT_EQ(doc.value(QStringLiteral("goodName")).toString(), QStringLiteral("螺纹钢"));
    EXPECT_EQ(doc.value(QStringLiteral("numberCases")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(r.w->weighedA);
    EXPECT_EQ(r.w->lbl_inputPlate->text(), QStringLiteral("已完成"));
    ASSERT_EQ(r.s.businessTickets.size(), 1u);
    EXPECT_EQ(r.s.businessTickets[0].kind, QStringLiteral("Recheck"));
    // The ticket shows the time the back office answered with the save, not the clock of the
    // station.
    EXPECT_EQ(r.s.businessTickets[0].rec.printTime, QStringLiteral("2026-12-16 10:00:00"));
    EXPECT_TRUE(r.s.memoHas(QStringLiteral("重车复磅成功且已打印,请拿小票后下磅")));
    EXPECT_EQ(r.s.gatesOf(cidARight), 1);

    // The lane is done: the button does nothing more.
    r.s.office.clearRequests();
    // A second click must send no request at all, or one truck would get two records and two
    // receipts.
    r.w->BtnRepeat->click();
    EXPECT_TRUE(r.s.office.requests().isEmpty());
}

TEST(CarRecheck, LineWeightsByUnitAndTheReceiptAnswer)
{
    const auto line = [](const char *weight, const char *unit) {
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")},
                           {QStringLiteral("weight"), QString::fromUtf8(weight)},
                           {QStringLiteral("goodsUnit"), QString::fromUtf8(unit)}};
    };
    // The unit is compared without regard to case or surrounding blanks, so " kg " divides by 1000
    // like 公斤 and KG. Other units and an empty one are taken as tonnes: 10 + 5 + 3 = 18.
    struct Case {
        const char *name;
        QJsonArray lines;
        QString total;
        QString receiptAnswer = QStringLiteral(R"({"code":0})");
        QString told = {}; // the memo and error-log line of a refused receipt
    } cases[] = {
        {"kilograms in 公斤 and KG", QJsonArray{line("10000", "公斤"), line("8000", "KG")}, "18"},
        {"tonnes, pieces and no unit", QJsonArray{line("10", "吨"), line("5", "支"), line("3", "")}, "18"},
        {"refused receipt is told, the re-weighing stands", QJsonArray{line("10000", " kg ")}, "10",
         R"({"code":"1","msg":"单据重复"})", "车号:闽A12345 二期收发货单生成失败 单据重复"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recheck r(QStringLiteral("1"));
        ASSERT_TRUE(r.s.truckOn(kPlate, 30010));
        r.pages(Source());
        r.s.detailLines(c.lines);
        // Takes the place of the accepting answer scripted by the constructor. It has to come
        // before the click, as the receipt is sent within it.
        r.s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(c.receiptAnswer.toUtf8()));
        r.w->BtnRepeat->click();
        // value(0) answers an empty request when none was sent, so a missing receipt fails the
        // comparison below, where first() on an empty list would be undefined.
        const QJsonObject doc = r.s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).value(0).json();
        EXPECT_EQ(doc.value(QStringLiteral("totalWeigh")).toString(), c.total);
        EXPECT_TRUE(r.w->weighedA);
        EXPECT_TRUE(r.s.memoHas(QStringLiteral("重车复磅成功且已打印,请拿小票后下磅")));
        if (c.told.isEmpty()) {
            EXPECT_FALSE(r.s.memoHas(QStringLiteral("生成失败")));
        } else {
            EXPECT_TRUE(r.s.memoHas(c.told));
            EXPECT_TRUE(ReadLogText(QStringLiteral("ErrorLog")).contains(c.told));
        }
    }
}

// The announcements shorten what the office holds: 2026-12-15 17:30:00 is shown as 26-12-15 17,
// and a weight of 30.0100 as 30.01. The source's scale is given as db01 to show that the match
// with the own number DB01 ignores case.
TEST(CarRecheck, SourceRefusals)
{
    struct Case {
        const char *name;
        QJsonObject source;
        QJsonArray earlier;
        QString announced;
    } cases[] = {
        {"this scale", Source(QStringLiteral("db01")), {}, "闽A12345在26-12-15 17 二号地磅过磅的毛重30 (同地磅 不能复磅)"},
        {"already re-weighed", Source(),
         QJsonArray{QJsonObject{{QStringLiteral("leaveTime"), QStringLiteral("2026-12-16 08:10:00")},
                                {QStringLiteral("loadometerName2"), QStringLiteral("三号地磅")},
                                {QStringLiteral("arriveWeighAmount"), QStringLiteral("30.0100")}}},
         "闽A12345在26-12-16 08 三号地磅已重车复磅的毛重30.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recheck r(QStringLiteral("1"));
        ASSERT_TRUE(r.s.truckOn(kPlate, 30000));
        r.pages(c.source, c.earlier);
        r.w->BtnRepeat->click();
        EXPECT_TRUE(r.s.memoHas(c.announced));
        // A refused source stops the button before the save, so the lane stays open and the truck
        // can still be weighed in another way.
        EXPECT_EQ(r.s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
        EXPECT_FALSE(r.w->weighedA);
    }
    // No transfer within a day.
    Recheck r(QStringLiteral("1"));
    ASSERT_TRUE(r.s.truckOn(kPlate, 30000));
    // Here pages() is left out, so the search for a transfer has no source to find.
    r.s.openWeighing();
    r.w->BtnRepeat->click();
    EXPECT_TRUE(r.s.memoHas(QStringLiteral("闽A12345查询不到仓库调拨的单据(24小时内)")));
    EXPECT_EQ(r.s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
}

// In mode 0 the weight is saved on its own, without a search and without a window. With no source
// to take them from, the tare is 0 and the receipt names the station's own scale DB01.
TEST(CarRecheck, WithoutModeNoSourceAndTareZero)
{
    Recheck r(QStringLiteral("0"));
    ASSERT_TRUE(r.s.truckOn(kPlate, 30000));
    r.w->BtnRepeat->click();
    EXPECT_EQ(r.s.office.count(QStringLiteral("api/sys/getBaseWeightPage")), 0);
    const QJsonObject saved = r.s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("leaveWeighAmount")).toString(), QStringLiteral("0"));
    const QJsonObject doc = r.s.hl2.requestsTo(QStringLiteral("api/sys/saveReceiptSale")).first().json();
    EXPECT_EQ(doc.value(QStringLiteral("loadometerNo1")).toString(), QStringLiteral("DB01"));
    EXPECT_EQ(doc.value(QStringLiteral("numberCases")).toString(), QStringLiteral("0"));
    // A missing key and an empty text both pass this check; numberCases, which must read 0, is the
    // stricter one.
    EXPECT_EQ(doc.value(QStringLiteral("goodName")).toString(), QString());
    EXPECT_TRUE(r.w->weighedA);
}

} // namespace
