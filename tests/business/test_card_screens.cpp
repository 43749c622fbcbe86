// The swipe screens of lane A opened from the console: the card id, the checks of each screen
// against the card services, and the hand-over to the business weighing.
#include "CardScreenStation.h"

#include <QCheckBox>
#include <QPushButton>

#include "UFrmNfc.h"
#include "UFrmNfcCheck.h"
#include "UFrmNfcMaterialCar.h"
#include "UFrmNfcShip.h"
#include "UnitPublicWeight_BaseLoadometer.h"

namespace {
// One plate serves the whole file, so the notices that start with the plate can be built by
// joining it to a fixed tail.
const QString kPlate = QStringLiteral("闽A12345");
const QString kNoShiftTare = QStringLiteral("没有班次皮重，请核对车牌（或修改）再过重车");
} // namespace

// A number is trimmed, read as decimal and written as hex padded to eight digits: 255 gives FF and
// then 000000FF. Eight is a minimum, so 4294967296 (2 to the 32nd) keeps its nine digits as
// 100000000. The largest value taken is 9223372036854775807; one more is refused instead of
// wrapping, and full-width digits are no digits here.
TEST(NfcCardId, DecimalReaderInputBecomesUpperHexOfAtLeastEightDigits)
{
    const struct {
        const char *input;
        const char *id; // nullptr: no card number
    } cases[] = {
        {"255", "000000FF"},      {" 3735928559 ", "DEADBEEF"}, {"4294967296", "100000000"},
        {"0012345678", "00BC614E"}, {"9223372036854775807", "7FFFFFFFFFFFFFFF"},
        // The reader types decimal digits only; what else comes is no card, and card 0 is none.
        {"abc", nullptr},         {"", nullptr},              {"$FF", nullptr},          {"0x1A", nullptr},
        {"A1B2C3D4", nullptr},    {"12345 6789", nullptr},    {"-1", nullptr},           {"+255", nullptr},
        {"0", nullptr},           {"0000000000", nullptr},    {"12345678901234567890", nullptr},
        {"9223372036854775808", nullptr}, {"２５５", nullptr},
    };
    for (const auto &c : cases) {
        // The id starts with an old value so that a refusal has to empty it. Had it been left
        // alone, the caller would go on with the card before.
        QString id = QStringLiteral("old");
        EXPECT_EQ(NfcCardIdFromInput(QString::fromUtf8(c.input), id), c.id != nullptr) << c.input;
        EXPECT_EQ(id, c.id ? QString::fromLatin1(c.id) : QString()) << c.input;
    }
}

using InternalTransferCard = CardScreenStation;

TEST_F(InternalTransferCard, FirstWeighingHandsTheCardToTheBusinessWeighingAndCloses)
{
    // The lane, the card answer and the shift tare are scripted before the button is clicked,
    // because the swipe asks for them while the click is still running.
    laneReady(kPlate);
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
    it.reply(QStringLiteral("api/class/weigh/select_car"),
             ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "15.2"}, {"useCount", 0}}));
    bool weighDone = false;
    // The callback runs on the open screen inside BtnNFCClick, so it must be set before the click.
    // What is needed after the click is copied out to locals such as weighDone.
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFC &>(d);
        EXPECT_EQ(screen.edt_carNo->text(), kPlate);
        EXPECT_TRUE(screen.BtnNFCMaterialCar->isHidden());
        swipe(screen, QStringLiteral("255"));
        weighDone = screen.weighDone;
        // Checked inside the callback: the screen has to be hidden by the time the swipe returns,
        // not merely once the click is over.
        EXPECT_FALSE(screen.isVisible());
    };
    w->BtnNFCClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("TFrmNFC")});
    EXPECT_TRUE(weighDone);
    // This has to stop the test when the count is wrong, since the lines below index the first
    // entry.
    ASSERT_EQ(weighs.size(), 1u);
    EXPECT_EQ(weighs[0].arriveType, QString());
    EXPECT_EQ(weighs[0].cardId, QStringLiteral("000000FF"));
    EXPECT_EQ(weighs[0].cardSerial, QStringLiteral("SN1"));
    EXPECT_EQ(weighs[0].cardIsTare, QStringLiteral("0"));
    EXPECT_TRUE(weighs[0].strict);
    EXPECT_EQ(weighs[0].card.loadName1, QStringLiteral("一号场"));
    // The typed 255 must reach the card service in the same hex form that the weighing receives,
    // otherwise the lookup and the weighing would speak of different cards.
    EXPECT_EQ(it.requestsTo(QStringLiteral("api/nfc/getAllNFC")).first().json().value("nfcid").toString(),
              QStringLiteral("000000FF"));
    EXPECT_EQ(it.requestsTo(QStringLiteral("api/class/weigh/select_car")).first().json().value("carNumber").toString(),
              kPlate);
}

// Each row breaks one condition of the internal-transfer screen and expects that condition's own
// text. The rows share one station, so the loop sets the open weighing, both answers, the lane
// state and the console line anew for each of them.
TEST_F(InternalTransferCard, RefusalsLeaveTheScreenOpenWithItsTextAndAnEmptyInput)
{
    laneReady(kPlate);
    // An empty id with a tare of 0 is the answer for a truck without a shift tare.
    const QJsonObject noTare{{"id", ""}, {"tareWeigh", "0"}};
    const QJsonObject tare{{"id", "T1"}, {"tareWeigh", "15.2"}, {"useCount", 0}};
    // Both marks are needed for the phase-2 ship refusal: the project 二期 and the car type 1. The
    // other fields stay those of an ordinary truck card.
    QJsonObject shipCard2 = truckCard(QStringLiteral("二期"));
    shipCard2["carType"] = "1";
    QJsonObject noSerial = truckCard();
    noSerial["serialNumber"] = "";
    // Card id and serial match the swiped 255, so only the arrive type is left to refuse the card.
    const QJsonObject open15{{"id", "W1"}, {"nfcId", "000000FF"}, {"nfcUuid", "SN1"}, {"arriveType", "15船评铁"}, {"tFlag", "1"}};
    // The type is an internal transfer and the serial matches; the id alone differs, 000000FE
    // against the swiped 000000FF.
    const QJsonObject openOther{{"id", "W1"}, {"nfcId", "000000FE"}, {"nfcUuid", "SN1"}, {"arriveType", "01内转称重"}, {"tFlag", "1"}};
    const QJsonObject noCard{{"id", "W1"}, {"nfcId", ""}, {"arriveType", "05采购收货"}, {"tFlag", "1"}};
    const struct Case {
        const char *name;
        QString state;
        QJsonObject open;        // the open weighing of the plate (second weighing)
        QJsonObject card;        // the binding answer of the first weighing
        QJsonObject shiftTare;
        // Sets the shift-tare box before the swipe. Unticked, the tare is not looked up, so the
        // missing shift tare in that row raises no notice.
        bool ticked;
        QString text;
        // Expected requests for the shift tare. Only the row that fails on the tare itself gets as
        // far as asking; the card and open-weighing refusals come before the lookup.
        int shiftTareLookups;
    } cases[] = {
        {"phase-2 ship card", "进场过磅", {}, shipCard2, tare, true,
         QStringLiteral("该卡为二期船绑物料，本页面为内转刷卡【非二期装船】"), 0},
        {"no shift tare", "进场过磅", {}, truckCard(), noTare, true, kPlate + kNoShiftTare, 1},
        {"not ticked: no shift-tare lookup, no serial: no weighing", "进场过磅", {}, noSerial, noTare, false,
         QStringLiteral("上次的结果"), 0},
        {"open ship weighing", "出场过磅", open15, {}, tare, true,
         QStringLiteral("15船评铁 【不是 内转刷卡】 请点船刷卡 或称重"), 0},
        {"another card", "出场过磅", openOther, {}, tare, true,
         QStringLiteral("不是该车牌号称毛重【绑定的nfcid卡号】 请换卡"), 0},
        {"open weighing without card", "出场过磅", noCard, {}, tare, true,
         QStringLiteral("该车牌号称皮重 非内转车辆【请点击称重】"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of shift-tare lookups at the end of the loop would include those
        // of earlier rows.
        it.clearRequests();
        weighs.clear();
        openWeighing(c.open);
        it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({c.card}));
        it.reply(QStringLiteral("api/class/weigh/select_car"), ItResultObject(c.shiftTare));
        // The state label makes the swipe a first weighing (进场过磅) or a second one (出场过磅), and with
        // it decides which checks apply.
        w->lbl_inputPlate->setText(c.state);
        // A leftover console line. The row without a serial number expects exactly this text on
        // the card screen, which shows that the screen takes over the console line when no
        // weighing came about.
        w->edt_msg->setText(QStringLiteral("上次的结果"));
        QString text, input;
        bool open = false, enabled = false;
        drive = [&](QDialog &d) {
            auto &screen = static_cast<TFrmNFC &>(d);
            screen.ckb_tareWeigh->setChecked(c.ticked);
            swipe(screen, QStringLiteral("255"));
            text = screen.edt_msgNfc->text();
            input = screen.edt_nfcIdNew->text();
            enabled = screen.edt_nfcIdNew->isEnabled();
            open = screen.isVisible();
        };
        w->BtnNFCClick();
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(open);
        // The input must be empty and enabled after a refusal, so that the next card can be swiped
        // without touching the screen.
        EXPECT_TRUE(input.isEmpty());
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(weighs.empty());
        EXPECT_EQ(it.count(QStringLiteral("api/class/weigh/select_car")), c.shiftTareLookups);
    }
}

// For an open 44内转发料 weighing the card is read from the second site's material page, and the
// internal-transfer card service is not asked at all.
TEST_F(InternalTransferCard, SecondWeighingOfAnIssueLooksTheCardUpOnTheSecondSite)
{
    laneReady(kPlate, QStringLiteral("出场过磅"));
    // The stored id is in lower case while the swipe gives 000000FF. The weighing must still go
    // through, so the two are compared without regard to case.
    openWeighing(QJsonObject{{"id", "W1"}, {"nfcId", "000000ff"}, {"nfcUuid", "SN1"}, {"arriveType", "44内转发料"}, {"tFlag", "1"}});
    hl2.reply(QStringLiteral("api/sys/getNfcMaterialPage"),
              Page({QJsonObject{{"id", "H1"}, {"nfcSequence", "000000FF"}, {"serialNumber", "SN1"}, {"carType", "0"},
                                {"goodsName", "石灰"}, {"loadName2", "二号库"}, {"flag", "0"}}}));
    drive = [&](QDialog &d) { swipe(static_cast<TFrmNFC &>(d), QStringLiteral("255")); };
    w->BtnNFCClick();
    ASSERT_EQ(weighs.size(), 1u);
    // The scripted answer carries no project; 二期 is filled in because the card was found on the
    // second site.
    EXPECT_EQ(weighs[0].card.project, QStringLiteral("二期"));
    EXPECT_EQ(weighs[0].card.id, QStringLiteral("H1"));
    EXPECT_EQ(weighs[0].card.loadName2, QStringLiteral("二号库"));
    EXPECT_EQ(weighs[0].cardIsTare, QString());
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/getAllNFC")), 0);
}

// Leaving without a swipe makes no weighing, but the operator is asked whether the truck may leave
// unweighed, and the memo records that it could not be weighed.
TEST_F(InternalTransferCard, DriveOffButtonClosesAndSendsTheTruckOff)
{
    laneReady(kPlate);
    drive = [&](QDialog &d) { static_cast<TFrmNFC &>(d).BtnLeave->click(); };
    w->BtnNFCClick();
    EXPECT_TRUE(weighs.empty());
    EXPECT_TRUE(s.f.questions.contains(QStringLiteral("未过磅,确定下地磅吗？")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("无法称重,可先下磅,请联系管理员处理")));
}

TEST_F(InternalTransferCard, RefusedWeighingShowsTheConsoleMessageLine)
{
    laneReady(kPlate);
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
    it.reply(QStringLiteral("api/class/weigh/select_car"), ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "15"}}));
    // The weighing itself is made to fail here, with the text it leaves behind. The card and the
    // tare are good, so the screen's own checks pass.
    weighAnswer = false;
    weighText = QStringLiteral("重量未稳定");
    QString text;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFC &>(d);
        swipe(screen, QStringLiteral("255"));
        text = screen.edt_msgNfc->text();
        EXPECT_FALSE(screen.weighDone);
    };
    w->BtnNFCClick();
    // One attempt proves that the refusal came from the weighing and not from a check before it.
    EXPECT_EQ(weighs.size(), 1u);
    EXPECT_EQ(text, weighText);
}

using ShipCard = CardScreenStation;

// A truck card has to be refused for being a truck card on either weighing, with the same text
// both times.
TEST_F(ShipCard, TruckCardsAreRefusedOnBothWeighings)
{
    laneReady(kPlate);
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
    // The same card is also scripted for the list lookup, whose rows lie one level deeper, under
    // result and list.
    it.reply(QStringLiteral("api/nfc/getNFCList"), FakeReply::json(Json(QJsonObject{
                                                         {"code", "0"}, {"result", QJsonObject{{"list", QJsonArray{truckCard()}}}}})));
    for (const QString &state : {QStringLiteral("进场过磅"), QStringLiteral("出场过磅")}) {
        SCOPED_TRACE(state.toStdString());
        // The open weighing is of a ship type and bound to the swiped card, so on the second
        // weighing only the card's own kind can cause the refusal. The first weighing has no open
        // record.
        openWeighing(state == QStringLiteral("出场过磅")
                         ? QJsonObject{{"id", "W1"}, {"nfcId", "000000FF"}, {"nfcUuid", "SN1"}, {"arriveType", "15船评铁"}}
                         : QJsonObject{});
        w->lbl_inputPlate->setText(state);
        QString text;
        drive = [&](QDialog &d) {
            auto &screen = static_cast<TFrmNFCShip &>(d);
            swipe(screen, QStringLiteral("255"));
            text = screen.edt_msgNfc->text();
        };
        w->BtnNFCShipClick();
        EXPECT_EQ(shown.last(), QStringLiteral("TFrmNFCShip"));
        EXPECT_EQ(text, QStringLiteral("该卡为内转绑物料，本页面为卸船刷卡【非内转】"));
    }
    EXPECT_TRUE(weighs.empty());
}

// First an open internal transfer is refused on the ship screen. Then the lane is turned into a
// first weighing with a valid ship card, and the notice about the reused shift tare is tried for
// three use counts. The callback set for the first part also swipes in the second.
TEST_F(ShipCard, WrongOpenTypeAndShiftTareUseNotices)
{
    laneReady(kPlate, QStringLiteral("出场过磅"));
    openWeighing(QJsonObject{{"id", "W1"}, {"nfcId", "000000FF"}, {"nfcUuid", "SN1"}, {"arriveType", "01内转称重"}});
    QString text;
    drive = [&](QDialog &d) {
        swipe(static_cast<TFrmNFCShip &>(d), QStringLiteral("255"));
        text = static_cast<TFrmNFCShip &>(d).edt_msgNfc->text();
    };
    w->BtnNFCShipClick();
    // The closing space belongs to the expected text.
    EXPECT_EQ(text, QStringLiteral("01内转称重 不是船刷卡 【请点击内转刷卡 或称重】 "));

    QJsonObject shipCard = truckCard(QStringLiteral("二期"));
    shipCard["carType"] = "1";
    shipCard["shipNo"] = "船7";
    shipCard["loadName2"] = "三号泊位";
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({shipCard}));
    openWeighing({});
    // The count is the one before this weighing, and the notice speaks of the use now being made:
    // 2 is reported as the third use, 3 as 【4次】. At 1 nothing is shown.
    const struct {
        int used;
        QString notice;
    } cases[] = {
        {1, QString()},
        {2, kPlate + QStringLiteral("的皮重 15.2已使用三次,卸车后返回先过皮！")},
        {3, kPlate + QStringLiteral("的皮重 15.2已使用【4次】,卸车后返回先过皮！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.used);
        s.f.messages.clear();
        weighs.clear();
        w->lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        it.reply(QStringLiteral("api/class/weigh/select_car"),
                 ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "15.2"}, {"useCount", c.used}}));
        w->BtnNFCShipClick();
        EXPECT_EQ(s.f.messages, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        ASSERT_EQ(weighs.size(), 1u); // the weighing goes on after the notice
        EXPECT_EQ(weighs[0].card.loadName2, QStringLiteral("三号泊位"));
    }
}

using CardScreens = CardScreenStation;

// Each reader screen gets a good card first and then inputs that are no card number. A bad read
// must name the input, ask no service, forget the good card and leave the input ready.
TEST_F(CardScreens, InputsThatAreNoCardNumberAreRefusedInWordsAndNothingIsAsked)
{
    laneReady(kPlate);
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
    // Sums the requests to all three peers, so a stray request to any of them shows as a
    // difference.
    auto requestCount = [&] { return it.requests().size() + hl2.requests().size() + s.office.requests().size(); };
    // The check screen takes 10 characters only: its inputs of that length.
    const QStringList swipeInputs = {QStringLiteral("A1B2C3D4"), QStringLiteral("12345 6789"),
                                     QStringLiteral("12345678901234567890"), QStringLiteral("-1"),
                                     QStringLiteral("0"), QStringLiteral(" 00000000 ")};
    // Each is exactly ten characters long, the signed one by padding with zeros.
    const QStringList checkInputs = {QStringLiteral("12345 6789"), QStringLiteral("A1B2C3D4E5"),
                                     QStringLiteral("0000000000"), QStringLiteral("-000000001")};
    const struct {
        const char *screen;
        std::function<void()> open;
        bool binding;
    } screens[] = {
        {"TFrmNFC", [&] { w->BtnNFCClick(); }, false},
        {"TFrmNFCShip", [&] { w->BtnNFCShipClick(); }, false},
        {"TFrmNFCCheck", [&] { w->BtnNFCCheckClick(); }, false},
        {"TFrmNFCMaterialCar", [&] { w->BtnNFCClick(); }, true},
    };
    for (const auto &sc : screens) {
        SCOPED_TRACE(sc.screen);
        // The same button opens the plain or the binding screen depending on this setting, so it
        // is written for each row, empty where binding is off.
        PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configName = sc.binding ? QStringLiteral("1") : QString();
        const bool check = QLatin1String(sc.screen) == QLatin1String("TFrmNFCCheck");
        drive = [&](QDialog &d) {
            // The reference cast throws if the opened dialog is not a reader screen, so a wrong
            // screen cannot pass unnoticed.
            auto &screen = dynamic_cast<TNfcReaderDialog &>(d);
            // A card swiped before: a garbled read after it leaves no card for the buttons.
            swipe(screen, check ? QStringLiteral("0000000255") : QStringLiteral("255"));
            for (const QString &input : check ? checkInputs : swipeInputs) {
                SCOPED_TRACE(input.toStdString());
                // Taken after the good swipe, whose own requests are allowed and must not be
                // counted.
                const qsizetype before = requestCount();
                swipe(screen, input);
                EXPECT_EQ(requestCount(), before);
                EXPECT_EQ(screen.edt_msgNfc->text(), NfcNotACardText(input));
                EXPECT_TRUE(screen.edt_nfcId->text().isEmpty());
                EXPECT_TRUE(screen.edt_nfcIdNew->text().isEmpty());
                EXPECT_TRUE(screen.edt_nfcIdNew->isEnabled());
            }
            if (sc.binding) {
                // The button must behave as if no card had ever been swiped. If the earlier 255
                // were still held, the goods would be bound to a card that is no longer on the
                // reader.
                static_cast<TFrmNFCMaterialCar &>(d).BtnNFCMaterialCar->click();
                EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("必须先刷卡才能绑定物料!"));
            }
            if (check) {
                static_cast<TFrmNFCCheck &>(d).BtnLeave->click();
                EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("先刷卡判断！"));
            }
        };
        sc.open();
        EXPECT_EQ(shown.last(), QLatin1String(sc.screen));
    }
    // The setting is global and would outlive this test, sending later ones to the binding screen.
    BaseConfig_Clear(PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar]);
    // 00000000 is what card 0 would become after padding, so no request may carry it.
    for (const RecordedRequest &r : it.requests())
        EXPECT_NE(r.json().value("nfcid").toString(), QStringLiteral("00000000")) << r.path().toStdString();
    // Nothing may have been bound or rebound, even though the binding button was clicked.
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/add")), 0);
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/update")), 0);
}
