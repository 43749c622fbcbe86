// Outside-ship weighing from the console: the button, the selection screen and the first
// weighing on the second-site service and the main back office, its refusals and the take-over
// of a line the site service already holds.
#include "CardScreenStation.h"

#include <QDate>
#include <QPushButton>

#include "UFrmHalden2_ShipOutside.h"
#include "UNfcTileList.h"

namespace {
// Weighs trucks serving outside ships from the console's button and checks both back offices. For
// a first weighing the button opens the selection screen, where the fixture's script picks the
// first delivery and starts the weighing; the site service gets its line first, and the line's id
// is then stored on the main record. A second weighing skips the screen and goes through the
// business weighing, using that stored id to find the site's line. The other tests cover refused
// deliveries, a lane that is already busy and a line the site already holds.
const QString kPlate = QStringLiteral("闽A12345");

// The defaults describe a delivery that can be weighed: flag "1" is open and mark "2" is an
// outside ship. The refusal test varies one of them at a time.
QJsonObject Delivery(const QString &flag = QStringLiteral("1"), const QString &mark = QStringLiteral("2"))
{
    return QJsonObject{{"id", "D1"}, {"deliverNo", "FH-1"}, {"carNumber", "外船1"}, {"goodsId", "G1"},
                       {"goodsName", "矿石"}, {"flag", flag}, {"mark", mark}};
}
} // namespace

class ShipOutside : public CardScreenStation {
protected:
    void SetUp() override
    {
        CardScreenStation::SetUp();
        laneReady(kPlate);
        openWeighing({});
        hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page({Delivery()}));
        s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                       FakeReply::json(R"({"code":0,"data":{"id":"W9","arriveNo":"N1","tFlag":"1"}})"));
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        // The selection screen: the first tile, then "外船首次过磅".
        drive = [this](QDialog &d) {
            auto &screen = static_cast<TFrmHalden2_ShipOutside &>(d);
            // The click goes to the viewport because visualItemRect answers in viewport
            // coordinates and item views take their mouse events there. The queued page must hold
            // a delivery, or there is no item 0 to click.
            QTest::mouseClick(screen.AdvLV1->viewport(), Qt::LeftButton, {},
                              screen.AdvLV1->visualItemRect(screen.AdvLV1->item(0)).center());
            screen.BtnNFCMaterialCar->click();
            // Read while the screen is still open, since the reference is only good inside this
            // callback.
            selectionText = screen.edt_msgNfc->text();
            selectionDone = screen.weighDone;
        };
    }
    // Gives the first save since the requests were last cleared, or an empty object when nothing
    // was saved.
    QJsonObject saved() const
    { return s.office.requestsTo(QStringLiteral("api/sys/saveBaseWeight")).value(0).json(); }

    // Written only when the selection screen opens, so after a click that opens none these two
    // still hold the values of the opening before.
    QString selectionText;
    bool selectionDone = false;
};

TEST_F(ShipOutside, FirstWeighingThroughTheSelectionScreenOnBothServices)
{
    hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"0","data":{"id":"L7"}})"));
    w->BtnShipOutside2->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("TFrmHalden2_ShipOutside")});
    EXPECT_TRUE(selectionDone);
    const QJsonObject arrival = hl2.requestsTo(QStringLiteral("api/sys/arrive_weigh")).value(0).json();
    EXPECT_EQ(arrival.value("deliverId").toString(), QStringLiteral("D1"));
    EXPECT_EQ(arrival.value("carNo").toString(), kPlate);
    EXPECT_EQ(arrival.value("grossWeight").toString(), QStringLiteral("18"));
    EXPECT_EQ(arrival.value("weighPerson").toString(), QStringLiteral("DB01"));
    const QJsonObject first = saved();
    EXPECT_EQ(first.value("arriveType").toString(), QStringLiteral("40外船过磅"));
    EXPECT_EQ(first.value("tFlag").toString(), QStringLiteral("1"));
    EXPECT_EQ(first.value("carNo").toString(), kPlate);
    // The request spells this key with a small w in "weigh", while the records answered by the
    // back office use arriveWeighAmount. Checking the other spelling here would compare with an
    // empty string.
    EXPECT_EQ(first.value("arriveweighAmount").toString(), QStringLiteral("18"));
    EXPECT_EQ(first.value("loadometerNo1").toString(), QStringLiteral("DB01"));
    // L7 comes from the site's arrival answer and reaches the main record through this separate
    // request, not through the save.
    EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/updateExternalCode")).value(0).json().value("externalCode").toString(),
              QStringLiteral("L7"));
    EXPECT_TRUE(w->weighedA);
    EXPECT_EQ(w->lbl_inputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(w->lastWeighingA.externalCode, QStringLiteral("L7"));
    EXPECT_TRUE(office.state().hasCall(QStringLiteral("printOut"))); // the gross ticket
    // The screen asked for the drive-off: a weighed truck is let off the scale.
    EXPECT_TRUE(s.memoHas(QStringLiteral("请拿小票下磅,没有则联系管理员补打")));
    // The button and the busy flag have to be released once the weighing ends, or the lane could
    // not start another.
    EXPECT_TRUE(w->BtnShipOutside2->isEnabled());
    EXPECT_FALSE(w->weighBusyA);
}

TEST_F(ShipOutside, SiteLineOfTodayWithTheSameGrossIsTakenOver)
{
    // Code "5" is the site's refusal of a repeated weighing. It sends the console to look up the
    // line already held instead of giving up at once.
    hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"5","msg":"重复过磅"})"));
    // The page supplies only the id L5; gross, start date and delivery come from the detail reply
    // queued for each case.
    hl2.reply(QStringLiteral("api/sys/getWhDeliverDetailPage"), Page({QJsonObject{{"id", "L5"}}}));
    // Taken from the clock because the lane compares the line's date with the current day; a fixed
    // date would turn the first case into a refusal.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The scale shows 18. A line with 18 from today is this same weighing and is adopted; 17
    // today, or 18 from yesterday, belongs to some other run and is refused.
    const struct {
        const char *name;
        QString gross, start;
        bool taken;
    } cases[] = {
        {"same gross today", "18", today + " 07:00:00", true},
        {"another gross", "17", today + " 07:00:00", false},
        {"yesterday", "18", QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 07:00:00", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below look at the first request or at a count of zero, so requests of the
        // case before must not remain.
        s.office.clearRequests();
        w->weighedA = false;
        w->lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        const QJsonObject line{{"id", "L5"}, {"carNo", kPlate}, {"deliverId", "D1"}, {"grossWeight", c.gross},
                               {"planStartDate", c.start}, {"flag", "1"},
                               {"whDeliver", QJsonObject{{"mark", "2"}, {"carNumber", "外船1"}}}};
        hl2.reply(QStringLiteral("api/sys/getWhDeliverDetail"), FakeReply::ok(line));
        w->BtnShipOutside2->click();
        EXPECT_EQ(selectionDone, c.taken);
        if (c.taken) {
            EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/updateExternalCode")).value(0).json().value("externalCode").toString(),
                      QStringLiteral("L5"));
        } else {
            // A refused take-over leaves the main back office untouched, so no weighing arises
            // there without a site line to go with it.
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
            EXPECT_EQ(selectionText, QStringLiteral("外船过磅 称毛重失败？ 2期系统已有一条毛重记录"));
        }
    }
}

TEST_F(ShipOutside, DeliveriesThatCannotBeWeighedAreRefused)
{
    // Only a usable flag lets a delivery through: "0", an empty flag and the non-numeric "x" all
    // end in the same refusal. Mark "1" fails for a different reason, the ship not being an
    // outside one.
    const struct {
        const char *name;
        QJsonObject delivery;
        QString told;
        // A pointer to member, so one table can name either busy flag. It stays null for the cases
        // where the delivery itself is the reason.
        bool TFrmMain_publicWeight::*busy = nullptr; // a flag of the lane's running weighing
    } cases[] = {
        {"stopped", Delivery("0"), QStringLiteral("外船1未开启或已停运 不能再 进场过磅")},
        {"no flag", Delivery(""), QStringLiteral("外船1未开启或已停运 不能再 进场过磅")},
        {"flag no number", Delivery("x"), QStringLiteral("外船1未开启或已停运 不能再 进场过磅")},
        {"inside ship", Delivery("1", "1"), QStringLiteral("外船1不是外部船运 不能再 进场过磅")},
        // The screen stays open while the console runs: a weighing of the lane started meanwhile
        // keeps this one out.
        {"a weighing of the lane runs", Delivery(), QStringLiteral("正在称重,请等称重完成再下磅"),
         &TFrmMain_publicWeight::weighBusyA},
        {"the ID-card tick runs", Delivery(), QStringLiteral("正在称重,请等称重完成再下磅"),
         &TFrmMain_publicWeight::inputTimerBusy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page({c.delivery}));
        w->lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        // Leaves an older message on the lane, so a screen that merely copied the text standing
        // there would fail the comparison in the busy cases.
        w->edt_msg->setText(QStringLiteral("上一辆车的提示"));
        if (c.busy)
            w->*c.busy = true;
        w->BtnShipOutside2->click();
        EXPECT_FALSE(selectionDone);
        if (c.busy) {
            // The refused weighing did not set the flag, so it must not clear it either: doing so
            // would open the lane while the real owner is still weighing.
            EXPECT_TRUE(w->*c.busy) << "the flag stays its owner's";
            w->*c.busy = false;
            EXPECT_EQ(selectionText, c.told); // the screen shows the refusal, not the earlier text
        } else {
            EXPECT_TRUE(s.memoHas(c.told));
        }
    }
    // Requests are not cleared between the cases, so these zero counts cover all of them together.
    EXPECT_EQ(hl2.count(QStringLiteral("api/sys/arrive_weigh")), 0);
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
    EXPECT_FALSE(w->weighedA);
}

TEST_F(ShipOutside, OpenWeighingDecidesTheButton)
{
    // An open purchase weighing belongs to another kind, so the button only explains itself and
    // turns the label to exit; neither the screen nor a weighing starts.
    openWeighing(QJsonObject{{"id", "W1"}, {"arriveType", "05采购收货"}, {"tFlag", "1"}});
    w->BtnShipOutside2->click();
    EXPECT_TRUE(s.memoHas(QStringLiteral("进场过磅非外船过磅,出场按钮无效,请点击称重")));
    EXPECT_EQ(w->lbl_inputPlate->text(), QStringLiteral("出场过磅"));
    EXPECT_TRUE(weighs.empty());
    EXPECT_TRUE(shown.isEmpty());

    // Same id and tFlag as before; only arriveType differs, and that alone turns the refusal into
    // a second weighing.
    openWeighing(QJsonObject{{"id", "W1"}, {"arriveType", "40外船过磅"}, {"tFlag", "1"}});
    w->BtnShipOutside2->click();
    ASSERT_EQ(weighs.size(), 1u); // the second weighing goes through the business weighing
    EXPECT_FALSE(weighs[0].hadCard);
    EXPECT_TRUE(weighs[0].strict);
    EXPECT_TRUE(weighs[0].cardId.isEmpty());
}

TEST_F(ShipOutside, SecondWeighingThroughTheButtonAndTheBusinessWeighing)
{
    w->cardWeighHook = nullptr; // the real business weighing
    QStringList tickets;
    w->businessTicketHook = [&](const QString &kind, TPWBaseWeight &) {
        tickets << kind;
        return true;
    };
    ASSERT_TRUE(s.settle(9000));
    s.office.reply(QStringLiteral("api/sys/getBaseWeightDetailPage"), Page({}));
    s.office.reply(QStringLiteral("api/sys/updateBaseWeight"),
                   FakeReply::ok(QJsonObject{{"id", "W9"}, {"leaveWeighTime", "2026-12-16 09:00:00"}}));
    hl2.reply(QStringLiteral("api/sys/leave_weigh"), FakeReply::json(R"({"code":"0"})"));
    // With line flag "1" the scale's 9000 is sent to the site as "9" and saved as 9. With flag "5"
    // the site already has its tare, so its 8.8 is saved instead of the scale's 9 and nothing is
    // sent, which keeps both offices on the same weight.
    const struct {
        const char *name;
        QString lineFlag;
        int leaves;
        QString leaveWeight; // saved on the main back office
    } cases[] = {
        {"site tare still open: the scale's weight is sent", "1", 1, "9"},
        {"site tare recorded: its weight is taken, nothing sent", "5", 0, "8.8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hl2.clearRequests();
        s.office.clearRequests();
        tickets.clear();
        // The previous case left the lane weighed, so it is set back to an exit weighing before
        // the same open record is queued again.
        w->weighedA = false;
        w->lbl_inputPlate->setText(QStringLiteral("出场过磅"));
        // externalCode L7 links this record to the site's line: the detail reply carries the same
        // id, and the leave request has to name it as detailId.
        openWeighing(QJsonObject{{"id", "W9"}, {"carNo", kPlate}, {"arriveType", "40外船过磅"}, {"arriveWeighAmount", "18"},
                                 {"externalCode", "L7"}, {"tFlag", "1"}});
        hl2.reply(QStringLiteral("api/sys/getWhDeliverDetail"),
                  FakeReply::ok(QJsonObject{{"id", "L7"}, {"carNo", kPlate}, {"deliverId", "D1"}, {"grossWeight", "18"},
                                            {"tareWeight", "8.8"}, {"flag", c.lineFlag},
                                            {"whDeliver", QJsonObject{{"mark", "2"}, {"carNumber", "外船1"}}}}));
        w->BtnShipOutside2->click();
        EXPECT_TRUE(shown.isEmpty());
        // Asserted rather than expected, because first() below needs a request in the list.
        ASSERT_EQ(hl2.count(QStringLiteral("api/sys/leave_weigh")), c.leaves);
        if (c.leaves) {
            const QJsonObject leave = hl2.requestsTo(QStringLiteral("api/sys/leave_weigh")).first().json();
            EXPECT_EQ(leave.value("detailId").toString(), QStringLiteral("L7"));
            EXPECT_EQ(leave.value("tareWeight").toString(), QStringLiteral("9"));
        }
        ASSERT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), 1);
        // The tare saved here follows the case: 9 from the scale or 8.8 from the site. This key,
        // too, has a small w in the request.
        EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/updateBaseWeight")).first().json().value("leaveweighAmount").toString(),
                  c.leaveWeight);
        EXPECT_EQ(tickets, QStringList{QStringLiteral("OutsideShip")});
        EXPECT_TRUE(w->weighedA);
    }
}
