// Every flow of either lane that waits on a peer or a dialog, with the lane reset and the next truck
// brought onto it inside that wait: whatever the flow does after the wait belongs to the truck it
// began with, so the next truck is not marked weighed, gets no gate, hears and reads nothing of the
// truck before (voice, the lane's boards), and no ticket or reprint record is made for it.
#include "CardScreenStation.h"
#include "../console/LaneBStation.h"

#include <QPushButton>

#include "UFrmBaseClassWeigh.h"
#include "UFrmHalden2_ShipOutside.h"
#include "UFrmNfcMaterialCar.h"
#include "UNfcTileList.h"
#include "UnitPublicWeight_BaseLoadometer.h"

class LaneOverlap;

namespace {

const QString kPlate = QStringLiteral("闽A12345");
const QString kNext = QStringLiteral("闽B67890");

enum class Peer { Main, InternalTransfer, SecondSite, Dialog };

struct Flow {
    const char *id;
    Peer peer;          // whose answer comes late; Dialog: the flow's own dialog runs the action
    const char *path;   // the late answer's path
    int nth = 1;        // the late answer is the nth request to path in the flow
    std::function<FakeReply()> answer; // the late answer itself
    std::function<void(LaneOverlap &)> run;
    // Scripts answers before the late one is queued (the earlier requests to path take them).
    std::function<void(LaneOverlap &)> prepare = nullptr;
};

void PrintTo(const Flow &f, std::ostream *os)
{
    *os << f.id;
}

// Queues late (1.5 s) as the answer to the nth request to path from now on, and runs action inside
// the wait for it; the peer's other answers come at once.
std::unique_ptr<WhenRequested> InsideTheWait(FakeBackOffice &peer, const char *path, int nth, FakeReply late,
                                             std::function<void()> action)
{
    late.delayMs = 1500;
    const QString p = QString::fromLatin1(path);
    peer.replyOnce(p, late);
    return std::make_unique<WhenRequested>(peer, p, std::move(action), peer.count(p) + nth);
}

// Runs a flow to its end; a late answer's action must have run inside it.
void RunFlow(const std::function<void()> &flow, const WhenRequested *inside)
{
    flow();
    QCoreApplication::processEvents();
    if (inside) {
        EXPECT_TRUE(inside->done());
    }
}

// The next truck holds the lane as it came (its plate, its second weighing due), not weighed,
// without a gate (gates: the far barrier's openings), a reprint record or the pictures of the
// truck before.
void ExpectNextTruckHoldsTheLane(TFrmMain_publicWeight &w, int lane, const QString &plate, int gates)
{
    const TFrmMain_publicWeight::LaneRefs l = w.Lane(lane);
    EXPECT_EQ(l.plateBox->text(), plate);
    EXPECT_EQ(l.stateLabel->text(), QStringLiteral("出场过磅"));
    EXPECT_FALSE(*l.weighed);
    EXPECT_EQ(gates, 0);
    EXPECT_TRUE((lane == 2 ? w.weightInfoB : w.weightInfoA).carNo.isEmpty());
    const std::array<const QString *, 6> boxes =
        lane == 2 ? std::array<const QString *, 6>{&w.Edt_bImageLeft, &w.Edt_bImageRight, &w.Edt_bImageClient,
                                                   &w.Edt_bImageLeftUrl, &w.Edt_bImageRightUrl, &w.Edt_bImageClientUrl}
                  : std::array<const QString *, 6>{&w.Edt_aImageLeft, &w.Edt_aImageRight, &w.Edt_aImageClient,
                                                   &w.Edt_aImageLeftUrl, &w.Edt_aImageRightUrl, &w.Edt_aImageClientUrl};
    for (const QString *box : boxes)
        EXPECT_TRUE(box->isEmpty()) << box->toStdString();
}

void ClickTile(TNfcTileList *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// What reached the driver's side of the station: the voice and the boards of the plate cameras.
struct DriverSide {
    int said = 0;
    int frames = 0;
    static DriverSide Now(LaneAStation &s, std::initializer_list<int> boards)
    {
        DriverSide now{static_cast<int>(s.said().size()), 0};
        for (int id : boards)
            now.frames += s.framesOf(id).size();
        return now;
    }
};

// Since the mark the voice said nothing and no board got a frame (the memo, the operator's log,
// may still take the flow's texts).
void ExpectTheDriverToldNothing(LaneAStation &s, const DriverSide &mark, std::initializer_list<int> boards)
{
    EXPECT_EQ(s.said().mid(mark.said), QStringList());
    EXPECT_EQ(DriverSide::Now(s, boards).frames, mark.frames);
}

QByteArray Shift()
{
    return R"({"code":"0","result":{"startDateTime":"2026-12-16 08:00:00","endDateTime":"2026-12-16 20:00:00","startDateClass":"早","endDateClass":"晚"}})";
}

} // namespace

class LaneOverlap : public CardScreenStation, public ::testing::WithParamInterface<Flow> {
public:
    // The rows of the table drive the station through these.
    using CardScreenStation::drive;
    using CardScreenStation::hl2;
    using CardScreenStation::it;
    using CardScreenStation::s;
    using CardScreenStation::swipe;
    using CardScreenStation::truckCard;
    using CardScreenStation::w;

    void SetUp() override
    {
        CardScreenStation::SetUp();
        // The real business weighing, with its tickets recorded.
        w->cardWeighHook = nullptr;
        w->businessTicketHook = [this](const QString &, TPWBaseWeight &rec) {
            tickets << rec.carNo;
            return true;
        };
        w->weightInfoTicketHook = [this](TVCarWeightInfo &info, bool) {
            tickets << info.carNo;
            return true;
        };
        // The truck came through the left camera and stands settled on the scale.
        s.firstDue(kPlate);
        ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
        ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
        ASSERT_TRUE(s.settle(18000));
        // Every peer answers so that the flow, run for whichever truck holds the lane, saves.
        openWeighing({});
        s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), FakeReply::ok(QJsonObject{{"id", "W1"}}));
        s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                       FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveWeighTime", "2026-12-16 08:00:00"}}));
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
        it.reply(QStringLiteral("api/class/weigh/select_car"),
                 ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "14.2"}, {"useCount", 0}}));
        it.reply(QStringLiteral("api/inside/arrive_app"), ItResultObject(QJsonObject{{"id", "X9"}, {"inWeighNo", "N9"}}));
        it.reply(QStringLiteral("api/base/class/class_time"), FakeReply::json(Shift()));
        it.reply(QStringLiteral("api/class/weigh/add"), FakeReply::json(R"({"code":"0","msg":"成功"})"));
        hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page({ship()}));
        hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"0","data":{"id":"L7"}})"));
    }
    void TearDown() override
    {
        BaseConfig_Clear(PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar]);
        BaseConfig_Clear(PWBaseConfigs[TPWConfigKey::enableCarRepeat]);
    }

    static QJsonObject ship()
    {
        return QJsonObject{{"id", "D1"}, {"deliverNo", "FH-1"}, {"carNumber", "外船1"}, {"goodsId", "G1"},
                           {"goodsName", "矿石"}, {"flag", "1"}, {"mark", "2"}};
    }

    // The lane is reset and the next truck, whose second weighing is due, takes it by hand with
    // the left camera.
    void nextTruck()
    {
        w->ResetLaneA();
        s.office.replyOnce(QStringLiteral("api/sys/getTrackingInfo"), LaneAStation::found(LaneAStation::info(kNext)));
        s.office.replyOnce(QStringLiteral("api/sys/getTracking"),
                           LaneAStation::found(QJsonObject{{"id", "W9"}, {"tFlag", "2"}, {"arriveType", "05采购收货"},
                                                           {"arriveWeighAmount", "30"}}));
        w->PlateArrivedA(kNext, QString(), true, FindCameraById(cidALeft));
        nextCame = w->edt_carNo_input->text() == kNext;
        atReset = DriverSide::Now(s, {cidALeft, cidARight});
    }

    // The binding screen with one origin and its goods; the card is bound neither at the swipe nor
    // at the binding's first lookup. Swipe, choose the origin, bind.
    void bindingScreen()
    {
        PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configName = QStringLiteral("1");
        it.reply(QStringLiteral("api/inloadgood/getInLoadGoodCount"),
                 ItResult({QJsonObject{{"id", "1"}, {"loadId", "L1"}, {"loadName", "一号场"}, {"loadGoodCount", 1}}}));
        it.reply(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"), goods());
        it.reply(QStringLiteral("api/nfc/add"), FakeReply::json(R"({"code":"0","msg":"成功","result":{"id":"B1"}})"));
        it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), ItResult({}));
        it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), ItResult({}));
        drive = [](QDialog &d) {
            auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
            swipe(screen, QStringLiteral("255"));
            ClickTile(screen.AdvLV1, 0);
            screen.BtnNFCMaterialCar->click();
        };
    }
    static FakeReply goods()
    {
        return ItResult({QJsonObject{{"loadId", "L1"}, {"goodsId", "G1"}, {"goodsName", "废钢"}}});
    }

    // The selection screen: the first ship, then "外船首次过磅".
    void chooseFirstShip()
    {
        drive = [](QDialog &d) {
            auto &screen = static_cast<TFrmHalden2_ShipOutside &>(d);
            if (screen.AdvLV1->count() == 0)
                return;
            ClickTile(screen.AdvLV1, 0);
            screen.BtnNFCMaterialCar->click();
        };
    }

    QStringList tickets;
    bool nextCame = false;
    DriverSide atReset;
};

TEST_P(LaneOverlap, TheNextTruckIsNeitherWeighedNorLetOffNorTicketed)
{
    const Flow &flow = GetParam();
    std::unique_ptr<WhenRequested> inside;
    if (flow.prepare)
        flow.prepare(*this);
    if (flow.peer != Peer::Dialog) {
        FakeBackOffice &peer = flow.peer == Peer::Main ? s.office : flow.peer == Peer::InternalTransfer ? it : hl2;
        inside = InsideTheWait(peer, flow.path, flow.nth, flow.answer(), [this] { nextTruck(); });
    }
    RunFlow([&] { flow.run(*this); }, inside.get());
    ASSERT_TRUE(nextCame);
    ExpectNextTruckHoldsTheLane(*w, 1, kNext, s.gatesOf(cidARight));
    ExpectTheDriverToldNothing(s, atReset, {cidALeft, cidARight});
    EXPECT_TRUE(w->lastWeighingA.carNo.isEmpty());
    // A ticket of the weighing saved for the truck that left is its own; none is made otherwise.
    for (const PrintedTicket &t : s.tickets)
        tickets << t.rec.carNo;
    for (const QString &carNo : tickets)
        EXPECT_EQ(carNo, kPlate);
}

INSTANTIATE_TEST_SUITE_P(
    LaneA, LaneOverlap,
    ::testing::Values(
        Flow{"WeighButtonPictureUpload", Peer::Main, "api/sys/file/upload64Img", 1,
             [] { return LaneAStation::uploadAnswer(QStringLiteral("/image/pic.jpg")); },
             [](LaneOverlap &t) { t.w->BtnWeightA->click(); }},
        Flow{"WeighButtonSave", Peer::Main, "api/sys/saveFirstWeight", 1,
             [] { return FakeReply::ok(QJsonObject{{"id", "W1"}}); }, [](LaneOverlap &t) { t.w->BtnWeightA->click(); }},
        Flow{"BusinessPlainFirstWeighingSave", Peer::Main, "api/sys/saveBaseWeight", 1,
             [] { return FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveWeighTime", "2026-12-16 08:00:00"}}); },
             [](LaneOverlap &t) {
                 t.w->WeighLaneABusiness(QString(), QString(), QString(), QString(), nullptr, true);
             }},
        Flow{"CardScreenCardLookup", Peer::InternalTransfer, "api/nfc/getAllNFC", 1,
             [] { return ItResult({LaneOverlap::truckCard()}); },
             [](LaneOverlap &t) {
                 t.drive = [](QDialog &d) { LaneOverlap::swipe(static_cast<TNfcReaderDialog &>(d), QStringLiteral("255")); };
                 t.w->BtnNFCClick();
             }},
        Flow{"BindingScreenCardLookupAfterBinding", Peer::InternalTransfer, "api/nfc/getAllNFC", 3,
             [] { return ItResult({LaneOverlap::truckCard()}); },
             // The lookup after the binding comes late.
             [](LaneOverlap &t) { t.w->BtnNFCClick(); },
             [](LaneOverlap &t) { t.bindingScreen(); }},
        // The binding's first lookup, after the reset, finds the card unbound: the next truck does
        // not hear so.
        Flow{"BindingScreenTileGoodsLookup", Peer::InternalTransfer, "api/inloadgood/getInLoadGoodByLoadId", 1,
             [] { return LaneOverlap::goods(); }, [](LaneOverlap &t) { t.w->BtnNFCClick(); },
             [](LaneOverlap &t) { t.bindingScreen(); }},
        // A card with a shift tare below the reading: gross and tare in one pass. The transfer's
        // record on the internal-transfer service comes late, after the save.
        Flow{"CardOnePassWeighing", Peer::InternalTransfer, "api/inside/arrive_app", 1,
             [] { return ItResultObject(QJsonObject{{"id", "X9"}, {"inWeighNo", "N9"}}); },
             [](LaneOverlap &t) {
                 t.drive = [](QDialog &d) { LaneOverlap::swipe(static_cast<TNfcReaderDialog &>(d), QStringLiteral("255")); };
                 t.w->BtnNFCClick();
             }},
        // The same for a ship card: the ship-weighing line comes late.
        Flow{"CardOnePassShipWeighing", Peer::InternalTransfer, "api/weigh/inShipWeight", 1,
             [] { return ItResultObject(QJsonObject{{"id", "SL1"}}); },
             [](LaneOverlap &t) {
                 TITNFCMaterial card;
                 ITNFCMaterial_ReadJson(card, LaneOverlap::truckCard());
                 card.carType = QStringLiteral("1");
                 card.deliverId = QStringLiteral("D1");
                 t.w->WeighLaneABusiness(QString(), card.NFCId, card.serialNumber, card.isTare, &card, true);
             },
             [](LaneOverlap &t) {
                 t.it.reply(QStringLiteral("api/deliver/list"),
                            ItResultObject(QJsonObject{{"list", QJsonArray{QJsonObject{
                                                                   {"id", "D1"}, {"deliverNo", "FH1"}, {"carNumber", "船8"},
                                                                   {"consignorId", "K1"}, {"consignorName", "甲厂"},
                                                                   {"flag", "1"}}}}}));
                 t.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
             }},
        // The re-weighing's source transfer is looked up late and not found: the next truck does
        // not hear about the truck before.
        Flow{"RecheckSourceLookup", Peer::Main, "api/sys/getBaseWeightPage", 1, [] { return Page({}); },
             [](LaneOverlap &t) { t.w->BtnRepeat->click(); },
             [](LaneOverlap &) { PWBaseConfigs[TPWConfigKey::enableCarRepeat].configName = QStringLiteral("1"); }},
        // Weigh mode 1 asks the truck's open delivery note late and finds none: that is the
        // truck before's to hear, not the next one's.
        Flow{"DeliveryNoteLookup", Peer::InternalTransfer, "api/deliver/list", 1,
             [] { return ItResultObject(QJsonObject{{"list", QJsonArray{}}}); },
             [](LaneOverlap &t) {
                 t.w->WeighLaneABusiness(QString(), QString(), QString(), QString(), nullptr, true);
             },
             [](LaneOverlap &) { PWLoadometer.tMark = QStringLiteral("1"); }},
        Flow{"ShiftTareRecording", Peer::InternalTransfer, "api/class/weigh/add", 1,
             [] { return FakeReply::json(R"({"code":"0","msg":"成功"})"); },
             [](LaneOverlap &t) {
                 t.drive = [](QDialog &d) { static_cast<TFrmBaseClassWeigh &>(d).BtnLeave->click(); };
                 t.w->BtnBaseClassWeighClick();
             }},
        Flow{"OutsideShipStartLookup", Peer::Main, "api/sys/getBaseWeightPage", 1,
             [] { return Page({}); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             }},
        // Lookups that fail after the reset: the network failure is not the next truck's to hear.
        Flow{"OutsideShipStartLookupFails", Peer::Main, "api/sys/getBaseWeightPage", 1,
             [] { return FakeReply::httpStatus(500); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             }},
        Flow{"OutsideShipFirstWeighingLookupFails", Peer::Main, "api/sys/getBaseWeightPage", 2,
             [] { return FakeReply::httpStatus(500); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             },
             [](LaneOverlap &t) { t.s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"), Page({})); }},
        Flow{"OutsideShipSelectionShipList", Peer::SecondSite, "api/sys/getWhDeliverPage", 1,
             [] { return Page({LaneOverlap::ship()}); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             }},
        Flow{"OutsideShipFirstWeighingPictureUpload", Peer::Main, "api/sys/file/upload64Img", 1,
             [] { return LaneAStation::uploadAnswer(QStringLiteral("/image/pic.jpg")); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             }},
        Flow{"OutsideShipFirstWeighingSave", Peer::Main, "api/sys/saveBaseWeight", 1,
             [] { return FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveWeighTime", "2026-12-16 08:00:00"}}); },
             [](LaneOverlap &t) {
                 t.chooseFirstShip();
                 t.w->BtnShipOutside2Click();
             }},
        Flow{"PlateChangeLookup", Peer::Main, "api/sys/getTrackingInfo", 1,
             [] { return LaneAStation::found(LaneAStation::info(QStringLiteral("闽C11111"))); },
             [](LaneOverlap &t) {
                 t.w->plateKeyboardHook = [](const QString &, QString &typed) {
                     typed = QStringLiteral("闽C11111");
                     return true;
                 };
                 t.w->BtnCarInput->click();
             }},
        Flow{"PlateChangeKeyboard", Peer::Dialog, "", 1, nullptr,
             [](LaneOverlap &t) {
                 t.w->plateKeyboardHook = [&t](const QString &, QString &typed) {
                     t.nextTruck();
                     typed = QStringLiteral("闽C11111");
                     return true;
                 };
                 t.w->BtnCarInput->click();
             }},
        Flow{"ClearButtonQuestion", Peer::Dialog, "", 1, nullptr,
             [](LaneOverlap &t) {
                 t.w->confirmDialogHook = [&t](const QString &) {
                     t.nextTruck();
                     return true;
                 };
                 t.w->BtnClearA->click();
             }},
        Flow{"ReprintPassword", Peer::Dialog, "", 1, nullptr,
             [](LaneOverlap &t) {
                 // The truck's first weighing was saved and ticketed: it is the reprint's.
                 t.w->weighedA = true;
                 t.w->lbl_inputPlate->setText(QStringLiteral("已完成"));
                 TPWBaseWeight saved;
                 saved.carNo = kPlate;
                 saved.arriveNo = QStringLiteral("in1");
                 saved.arriveType = QStringLiteral("05采购收货");
                 t.w->HoldLaneATicket(saved, QStringLiteral("1"), QString());
                 t.w->passwordDialogHook = [&t](const QString &) {
                     t.nextTruck();
                     return true;
                 };
                 t.w->BtnPrintBDA->click();
             }}),
    [](const ::testing::TestParamInfo<Flow> &info) { return std::string(info.param.id); });

// Lane B: its weighing, plate change and clear wait the same way.
class LaneBOverlap;

struct LaneBFlow {
    const char *id;
    const char *path; // the main back office's late answer; none: the flow's dialog runs the action
    std::function<FakeReply()> answer;
    std::function<void(LaneBOverlap &)> run;
};

static void PrintTo(const LaneBFlow &f, std::ostream *os)
{
    *os << f.id;
}

namespace {
const QString kPlateB = QStringLiteral("闽C12345");
const QString kNextB = QStringLiteral("闽D67890");
const QString kSale = QStringLiteral("sal_order_entry");
} // namespace

class LaneBOverlap : public ::testing::TestWithParam<LaneBFlow> {
public:
    void SetUp() override
    {
        w = &s.start();
        w->raster_benabled = false;
        // The truck came through the left camera (entry) and stands settled on the scale.
        s.due(LaneBStation::line(kPlateB, kSale, QStringLiteral("1")));
        w->PlateArrivedB(kPlateB, QString(), true, FindCameraById(cidBLeft));
        ASSERT_EQ(w->edt_carNo_output->text(), kPlateB);
        ASSERT_TRUE(s.settleB(20000));
        s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
    }

    // The lane is reset and the next truck, whose second weighing is due, takes it by hand.
    void nextTruck()
    {
        w->ResetLaneB();
        s.office.replyOnce(QStringLiteral("api/sys/pur/isWeigh"),
                           LaneAStation::found(LaneBStation::line(kNextB, kSale, QStringLiteral("2"))));
        w->PlateArrivedB(kNextB, QString(), true, FindCameraById(cidBLeft));
        nextCame = w->edt_carNo_output->text() == kNextB;
        atReset = DriverSide::Now(s, {cidBRight});
        atResetItc = itcControls();
    }
    // What the left traffic camera was sent (board texts and barrier commands).
    int itcControls()
    {
        std::lock_guard lock(s.f.sdks.net.lock());
        return static_cast<int>(s.f.sdks.net.controls.size());
    }

    LaneBStation s;
    TFrmMain_publicWeight *w = nullptr;
    bool nextCame = false;
    DriverSide atReset;
    int atResetItc = 0;
};

TEST_P(LaneBOverlap, TheNextTruckIsNeitherWeighedNorLetOffNorTicketed)
{
    const LaneBFlow &flow = GetParam();
    std::unique_ptr<WhenRequested> inside;
    if (flow.path)
        inside = InsideTheWait(s.office, flow.path, 1, flow.answer(), [this] { nextTruck(); });
    RunFlow([&] { flow.run(*this); }, inside.get());
    ASSERT_TRUE(nextCame);
    ExpectNextTruckHoldsTheLane(*w, 2, kNextB, s.gatesOf(cidBRight));
    ExpectTheDriverToldNothing(s, atReset, {cidBRight});
    EXPECT_EQ(itcControls(), atResetItc);
    // A ticket fills its plate into the sheet: none is filled for the next truck.
    for (const QString &call : s.officeApp.state().calls)
        EXPECT_FALSE(call.contains(kNextB)) << call.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LaneB, LaneBOverlap,
    ::testing::Values(
        LaneBFlow{"WeighButtonPictureUpload", "api/sys/file/upload64Img",
                  [] { return LaneAStation::uploadAnswer(QStringLiteral("/image/pic.jpg")); },
                  [](LaneBOverlap &t) { t.w->BtnWeightB->click(); }},
        LaneBFlow{"WeighButtonSave", "api/sys/sal/firstWeigh", [] { return FakeReply::ok(); },
                  [](LaneBOverlap &t) { t.w->BtnWeightB->click(); }},
        LaneBFlow{"PlateChangeLookup", "api/sys/pur/isWeigh",
                  [] { return LaneAStation::found(LaneBStation::line(QStringLiteral("闽E11111"), kSale, QStringLiteral("1"))); },
                  [](LaneBOverlap &t) {
                      t.w->plateKeyboardHook = [](const QString &, QString &typed) {
                          typed = QStringLiteral("闽E11111");
                          return true;
                      };
                      t.w->BtnCarOutput->click();
                  }},
        LaneBFlow{"PlateChangeKeyboard", nullptr, nullptr,
                  [](LaneBOverlap &t) {
                      t.w->plateKeyboardHook = [&t](const QString &, QString &typed) {
                          t.nextTruck();
                          typed = QStringLiteral("闽E11111");
                          return true;
                      };
                      t.w->BtnCarOutput->click();
                  }},
        LaneBFlow{"ClearButtonQuestion", nullptr, nullptr,
                  [](LaneBOverlap &t) {
                      t.w->confirmDialogHook = [&t](const QString &) {
                          t.nextTruck();
                          return true;
                      };
                      t.w->BtnClearB->click();
                  }}),
    [](const ::testing::TestParamInfo<LaneBFlow> &info) { return std::string(info.param.id); });
