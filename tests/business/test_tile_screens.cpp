// The tile screens: the binding screen's origins, goods and binding, the outside-ship selection
// screen's deliveries, and the tile list they share.
#include "CardScreenStation.h"
#include "../console/ModalWindows.h"

#include <QCheckBox>
#include <QPushButton>

#include "UFrmHalden2_ShipOutside.h"
#include "UFrmNfcMaterialCar.h"
#include "UNfcTileList.h"
#include "UnitPublicWeight_BaseLoadometer.h"

namespace {
const QString kPlate = QStringLiteral("闽A12345");

// Each origin takes its id, loadId and loadName from one running number, so Origins(2, 2, 129)
// gives L129 and L130 with two goods kinds each. All origins of one call share goodsKinds; a mixed
// answer is put together from several calls.
QJsonArray Origins(int count, int goodsKinds = 1, int firstId = 1)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out << QJsonObject{{"id", QString::number(firstId + i)}, {"loadId", QStringLiteral("L%1").arg(firstId + i)},
                           {"loadName", QStringLiteral("场地%1").arg(firstId + i)}, {"loadGoodCount", goodsKinds}};
    return out;
}

// visualItemRect() answers in viewport coordinates, so the click goes to the viewport and not to
// the list itself. The row must exist, because item() returns null outside the list.
void ClickTile(TNfcTileList *list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(list->viewport(), button, {}, list->visualItemRect(list->item(row)).center());
}
} // namespace

// In GBK an ASCII letter takes one byte and a Chinese character two. "一号A" is 5 bytes and still
// gets size 28 like the 4 bytes of "一号", while "一号场" with 6 drops to 20. Pairs such as "一号场地A" (9
// bytes) and "一号场地五" (10 bytes) pin the step between 15 and 12.
TEST(NfcTileList, FontAndOffsetByGbkByteLength)
{
    const struct {
        const char *text;
        int size, offset;
    } cases[] = {
        {"A", 45, 10},    {"一", 45, 10},     {"一号", 28, 20},   {"一号A", 28, 20},  {"一号场", 20, 25},
        {"一号场地", 15, 30}, {"一号场地A", 15, 30}, {"一号场地五", 12, 30}, {"Ravik再生", 15, 30}, {"Ravik再生一", 12, 30},
    };
    for (const auto &c : cases) {
        const auto f = TNfcTileList::FontFor(QString::fromUtf8(c.text));
        EXPECT_EQ(f.size, c.size) << c.text;
        EXPECT_EQ(f.offset, c.offset) << c.text;
    }
    // Eight tiles make a row and each row adds 140, up to three rows: 17 tiles need a third row,
    // hence 420. From 25 on, the height falls back to that of one row, so 25 gives 500 + 20 + 140
    // = 660.
    for (auto [count, extra] : {std::pair{1, 140}, {8, 140}, {9, 280}, {16, 280}, {17, 420}, {24, 420}, {25, 140}})
        EXPECT_EQ(TNfcTileList::WindowHeight(count), 500 + 20 + extra) << count;
}

// The tests press the station's card button through w->BtnNFCClick() and act on the screen inside
// the drive callback. Server answers have to be set up before that click, since the screen sends
// its first requests while it opens.
class BindingScreen : public CardScreenStation {
protected:
    void SetUp() override
    {
        CardScreenStation::SetUp();
        PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configName = QStringLiteral("1");
        laneReady(kPlate);
        it.reply(QStringLiteral("api/class/weigh/select_car"),
                 ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "15.2"}, {"useCount", 0}}));
    }
    // PWBaseConfigs is shared beyond this fixture, and the tests write both configName and
    // configValue2 of this entry. Without clearing it, a later test would start with the binding
    // screen's settings.
    void TearDown() override { BaseConfig_Clear(PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar]); }
    // Sets the answer to the request the screen makes for its tiles while opening, so it must be
    // called before BtnNFCClick().
    void origins(const QJsonArray &items) { it.reply(QStringLiteral("api/inloadgood/getInLoadGoodCount"), ItResult(items)); }
};

// Each case opens the screen afresh with its own answer and its own configValue2, then compares
// tile count, window height and message line.
TEST_F(BindingScreen, OriginsOfASingleGoodsKindAsTilesWithTheWindowHeightOfTheirRows)
{
    // Seventeen single-kind origins, with one of two kinds and one plain string put between them
    // rather than at the end, so that skipping an entry must not cut off those behind it. 17 or 18
    // tiles both take three rows, hence 940 in both cases.
    QJsonArray mixed = Origins(17);
    mixed.insert(3, QJsonObject{{"loadId", "M1"}, {"loadName", "多货场"}, {"loadGoodCount", 2}});
    mixed.insert(5, QJsonValue(QStringLiteral("not an origin")));
    // 128 origins fill the table; behind them come two of two kinds, three of a single kind and a
    // string. With single kinds only, 3 are reported as left out; with every kind allowed, 2 + 3 =
    // 5. The string counts in neither case.
    QJsonArray beyondTheTable = Origins(128);
    for (const QJsonValue &o : Origins(2, 2, 129))
        beyondTheTable << o;
    for (const QJsonValue &o : Origins(3, 1, 131))
        beyondTheTable << o;
    beyondTheTable << QJsonValue(QStringLiteral("not an origin"));
    // A name that consists of the prefix alone is shown whole. With more text behind it the prefix
    // is dropped, even when its first letter is in lower case, so the second tile reads "东区".
    QJsonArray named{QJsonObject{{"loadId", "R1"}, {"loadName", "Ravik再生"}, {"loadGoodCount", 1}},
                     QJsonObject{{"loadId", "R2"}, {"loadName", "ravik再生东区"}, {"loadGoodCount", 1}}};
    const struct Case {
        const char *name;
        QJsonArray answer;
        QString multiKinds;   // configValue2 of enableNFCMaterialCar
        int tiles;
        int height;
        QString text;
    } cases[] = {
        {"17 single, one of two kinds, one no object", mixed, "", 17, 940, ""},
        {"the same with every kind allowed", mixed, "1", 18, 940, ""},
        {"25 keep the one-row height", Origins(25), "", 25, 660, ""},
        {"none of a single kind", Origins(3, 2), "", 0, 660, QStringLiteral("内转卸载地 获取失败")},
        {"an oversized answer fills the table and says how much it left out", Origins(130), "", 128, 660,
         QStringLiteral("启运地 另有2条未显示")},
        // Beyond the table only the origins it would have shown count.
        {"left out: single kinds only", beyondTheTable, "", 128, 660, QStringLiteral("启运地 另有3条未显示")},
        {"left out: every kind", beyondTheTable, "1", 128, 660, QStringLiteral("启运地 另有5条未显示")},
        {"exactly a full table", Origins(128), "", 128, 660, ""},
        {"display names", named, "", 2, 660, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        origins(c.answer);
        PWBaseConfigs[TPWConfigKey::enableNFCMaterialCar].configValue2 = c.multiKinds;
        // -1 cannot be a real result. If drive were never called, the case that expects 0 tiles
        // would fail instead of passing on a default.
        int tiles = -1, height = -1;
        QString text;
        QStringList display;
        // The values are copied out while the dialog is open and compared after BtnNFCClick() has
        // returned. The cast is unchecked: it relies on the binding screen being the dialog that
        // opens, which the check of shown.last() confirms afterwards.
        drive = [&](QDialog &d) {
            auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
            tiles = screen.AdvLV1->count();
            height = screen.height();
            text = screen.edt_msgNfc->text();
            for (int i = 0; i < tiles; ++i)
                display << TNfcTileList::SubItems(screen.AdvLV1->item(i)).value(2);
        };
        w->BtnNFCClick();
        EXPECT_EQ(shown.last(), QStringLiteral("TFrmNFCMaterialCar"));
        EXPECT_EQ(tiles, c.tiles);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(text, c.text);
        // The case is picked by its name, so renaming it in the table without changing this line
        // would silently skip the check of the display names.
        if (QString::fromUtf8(c.name) == QStringLiteral("display names")) {
            EXPECT_EQ(display, (QStringList{QStringLiteral("Ravik再生"), QStringLiteral("东区")}));
        }
    }
}

// Runs the whole path: swipe an unbound card, tap an origin, bind, and have the truck weighed with
// the card just bound.
TEST_F(BindingScreen, UnboundCardIsBoundToTheTappedOriginAndWeighed)
{
    origins(Origins(3));
    it.reply(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"),
             ItResult({QJsonObject{{"loadId", "L2"}, {"goodsId", "G7"}, {"goodsName", "铁屑"}}}));
    // The card is looked up once at the swipe and again when the bind button is pressed, and both
    // must find it unbound. After these two one-time answers are used up, the standing answer
    // below shows the card as bound to G7 and L2.
    const FakeReply unbound = ItResult({});
    it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), unbound);
    it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), unbound);
    QJsonObject bound = truckCard();
    bound["goodsId"] = "G7";
    bound["loadId1"] = "L2";
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({bound}));
    it.reply(QStringLiteral("api/nfc/add"), FakeReply::json(R"({"code":"0","msg":"成功","result":{"id":"B1"}})"));
    QStringList texts;
    bool weighDone = false;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
        swipe(screen, QStringLiteral("255"));
        texts << screen.edt_msgNfc->text();
        // Rows count from 0, so row 1 is the second origin, L2 with the name 场地2.
        ClickTile(screen.AdvLV1, 1);
        texts << screen.edt_tempName->text();
        ClickTile(screen.AdvLV1, 1); // goods kept on the tile: fetched once
        screen.BtnNFCMaterialCar->click();
        weighDone = screen.weighDone;
    };
    w->BtnNFCClick();
    // The second text is built from the fetched goods name and the tapped origin's name. It proves
    // that the goods were there by the time ClickTile() returned.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("nfc未绑定商品 请选择启运地！"), QStringLiteral("铁屑 (场地2 )")}));
    EXPECT_EQ(it.count(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId")), 1);
    ASSERT_EQ(it.count(QStringLiteral("api/nfc/add")), 1);
    const QJsonObject sent = it.requestsTo(QStringLiteral("api/nfc/add")).first().json();
    // The reader's decimal 255 is sent as hexadecimal, padded to eight digits: 000000FF.
    EXPECT_EQ(sent.value("nfcid").toString(), QStringLiteral("000000FF"));
    EXPECT_EQ(sent.value("loadId1").toString(), QStringLiteral("L2"));
    EXPECT_EQ(sent.value("goodsName").toString(), QStringLiteral("铁屑"));
    EXPECT_TRUE(weighDone);
    // ASSERT stops the test here if nothing was weighed, so weighs[0] below is not read from an
    // empty container.
    ASSERT_EQ(weighs.size(), 1u);
    EXPECT_EQ(weighs[0].cardSerial, QStringLiteral("SN1"));
}

// Each round first swipes a number with letters in it, which must leave nothing to bind, and then
// a padded form of 255, which must bind as usual.
TEST_F(BindingScreen, OnlyADecimalCardNumberIsBound)
{
    origins(Origins(3));
    it.reply(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"),
             ItResult({QJsonObject{{"loadId", "L2"}, {"goodsId", "G7"}, {"goodsName", "铁屑"}}}));
    it.reply(QStringLiteral("api/nfc/add"), FakeReply::json(R"({"code":"0","msg":"成功","result":{"id":"B1"}})"));
    // Blanks around and leading zeros are the reader's own forms of the card number.
    for (const QString &control : {QStringLiteral(" 255 "), QStringLiteral("0000000255")}) {
        SCOPED_TRACE(control.toStdString());
        // One-time answers are used up, so each round queues its own two: one for the swipe and
        // one for the lookup of the binding. The standing answer is the bound card, left over from
        // the round before or set just below.
        for (int i = 0; i < 2; ++i)
            it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), ItResult({}));
        QJsonObject bound = truckCard();
        bound["goodsId"] = "G7";
        bound["loadId1"] = "L2";
        it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({bound}));
        // Requests are not cleared between the rounds, so the check compares with the count at the
        // start of the round: 0 becomes 1, then 1 becomes 2.
        const int adds = it.count(QStringLiteral("api/nfc/add"));
        QStringList texts;
        drive = [&](QDialog &d) {
            auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
            // The origin is chosen before any swipe, so its goods are already in place and the
            // missing card is the only reason left for the first bind to be refused.
            ClickTile(screen.AdvLV1, 1);
            // A reader set to hexadecimal output: refused, and no card is left to bind.
            swipe(screen, QStringLiteral("A1B2C3D4"));
            texts << screen.edt_msgNfc->text();
            screen.BtnNFCMaterialCar->click();
            texts << screen.edt_msgNfc->text();
            swipe(screen, control);
            // The tile tapped at the start is still the choice, so no second tap is needed; only
            // the card was missing.
            screen.BtnNFCMaterialCar->click();
        };
        w->BtnNFCClick();
        EXPECT_EQ(texts, (QStringList{NfcNotACardText(QStringLiteral("A1B2C3D4")),
                                      QStringLiteral("必须先刷卡才能绑定物料!")}));
        ASSERT_EQ(it.count(QStringLiteral("api/nfc/add")), adds + 1);
        // last() picks this round's request. Both forms of the number must end up as the same
        // nfcid.
        EXPECT_EQ(it.requestsTo(QStringLiteral("api/nfc/add")).last().json().value("nfcid").toString(),
                  QStringLiteral("000000FF"));
    }
    // One weighing for each of the two rounds; weighs, too, adds up over the loop.
    EXPECT_EQ(weighs.size(), 2u);
}

// Two goods requests overlap here, and the answer to the first tap arrives after the one to the
// second. The later tap has to win in the fields of the screen and in what is sent to the server.
TEST_F(BindingScreen, ASecondTileTappedWhileTheFirstTilesGoodsLoadKeepsItsOwnGoods)
{
    origins(Origins(3));
    // The first tile's goods come late; the operator taps the second tile while they load.
    FakeReply late = ItResult({QJsonObject{{"loadId", "L1"}, {"goodsId", "G1"}, {"goodsName", "废钢"}}});
    // The delay keeps the first request open long enough for the second tap and its prompt answer
    // to fall within it.
    late.delayMs = 1500;
    // Answers are given out in the order of the requests, whichever tile asks. The late one must
    // be queued first, because tile 0 is tapped first.
    it.replyOnce(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"), late);
    it.replyOnce(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"),
                 ItResult({QJsonObject{{"loadId", "L2"}, {"goodsId", "G7"}, {"goodsName", "铁屑"}}}));
    const FakeReply unbound = ItResult({});
    it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), unbound);
    it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), unbound);
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
    it.reply(QStringLiteral("api/nfc/add"), FakeReply::json(R"({"code":"0","msg":"成功","result":{"id":"B1"}})"));
    QStringList fields;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
        swipe(screen, QStringLiteral("255"));
        // Must exist before the first tap: that tap waits for its goods inside ClickTile(), and
        // the second tap has to happen during this wait, as soon as the first request reaches the
        // server.
        WhenRequested secondTap(it, QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"),
                                [&] { ClickTile(screen.AdvLV1, 1); });
        ClickTile(screen.AdvLV1, 0);
        EXPECT_TRUE(secondTap.done());
        // Read after both answers are in. L1 or G1 in one of these fields would mean that the late
        // answer had overwritten the second tile's choice.
        fields << screen.Edt_loadId1->text() << screen.edt_goodsId->text() << screen.edt_goodsName->text()
               << screen.edt_tempName->text();
        screen.BtnNFCMaterialCar->click();
    };
    w->BtnNFCClick();
    // Each of the two tiles fetches its own goods once; the tap on the second is not dropped while
    // the first is loading.
    EXPECT_EQ(it.count(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId")), 2);
    EXPECT_EQ(fields, (QStringList{"L2", "G7", QStringLiteral("铁屑"), QStringLiteral("铁屑 (场地2 )")}));
    ASSERT_EQ(it.count(QStringLiteral("api/nfc/add")), 1);
    const QJsonObject sent = it.requestsTo(QStringLiteral("api/nfc/add")).first().json();
    EXPECT_EQ(sent.value("loadId1").toString(), QStringLiteral("L2"));
    EXPECT_EQ(sent.value("goodsId").toString(), QStringLiteral("G7"));
    EXPECT_EQ(sent.value("goodsName").toString(), QStringLiteral("铁屑"));
}

// Goes through the refusals in the order in which the screen meets them: no card, an origin
// without goods, a failing card lookup, and last a truck with an open weighing. None of them may
// send a binding or start a weighing.
TEST_F(BindingScreen, BindRefusalsBindNothing)
{
    origins(Origins(3));
    // An empty goods list counts as a failed fetch, so the tapped tile shows 商品缺失 in place of a
    // goods name.
    it.reply(QStringLiteral("api/inloadgood/getInLoadGoodByLoadId"), ItResult({}));
    it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({}));
    QStringList texts;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
        screen.BtnNFCMaterialCar->click();
        texts << screen.edt_msgNfc->text();
        swipe(screen, QStringLiteral("255"));
        ClickTile(screen.AdvLV1, 0);  // its goods cannot be fetched
        texts << screen.edt_msgNfc->text() << screen.edt_tempName->text();
        screen.BtnNFCMaterialCar->click();
        texts << screen.edt_msgNfc->text();
        // The card lookup of the binding fails: its text stays, nothing is bound.
        screen.edt_goodsName->setText(QStringLiteral("铁屑"));
        // The goods name was filled in by hand just above, so the bind gets past the check for
        // goods and reaches its card lookup, which is the request that gets the 500.
        it.replyOnce(QStringLiteral("api/nfc/getAllNFC"), FakeReply::httpStatus(500));
        screen.BtnNFCMaterialCar->click();
        // The button must be usable again after the failed lookup, so that the operator can retry;
        // true is recorded as "1".
        texts << QString::number(screen.BtnNFCMaterialCar->isEnabled());
    };
    w->BtnNFCClick();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("必须先刷卡才能绑定物料!"), QStringLiteral("卸载地场地1获取绑定商品失败!"),
                                  QStringLiteral(" 商品缺失 (场地1 )"), QStringLiteral("必须选择启运地，才能绑定物料!"),
                                  QStringLiteral("1")}));
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/add")), 0);
    EXPECT_TRUE(weighs.empty());

    // In the leaving state the screen asks for the truck's open weighing as it opens, so both the
    // state and the answer below have to be set before the next click.
    w->lbl_inputPlate->setText(QStringLiteral("出场过磅"));
    s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"),
                   Page({QJsonObject{{"id", "W1"}, {"nfcId", "000000FF"}, {"nfcUuid", "SN1"}, {"arriveType", "01内转称重"}}}));
    QString text;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmNFCMaterialCar &>(d);
        // Nothing is swiped or tapped on this new screen, yet the text is not the one asking for a
        // card: the open weighing decides first.
        screen.BtnNFCMaterialCar->click();
        text = screen.edt_msgNfc->text();
    };
    w->BtnNFCClick();
    EXPECT_EQ(text, QStringLiteral("必须先过空车，才需要绑卡!"));
}

class SelectionScreen : public CardScreenStation {
protected:
    // Numbers the delivery throughout: delivery(4) is D4, FH-4 and 外船4. A mark of "2" shows as
    // 外部装船 and "3" as 外部卸船.
    static QJsonObject delivery(int i, const QString &mark = QStringLiteral("2"), const QString &goods = QStringLiteral("矿石"))
    {
        return QJsonObject{{"id", QStringLiteral("D%1").arg(i)}, {"deliverNo", QStringLiteral("FH-%1").arg(i)},
                           {"carNumber", QStringLiteral("外船%1").arg(i)}, {"goodsId", "G1"}, {"goodsName", goods},
                           {"flag", "1"}, {"mark", mark}};
    }
    // Opens the selection screen directly and runs f on it.
    void open(const QString &state, const std::function<void(TFrmHalden2_ShipOutside &)> &f)
    {
        TFrmHalden2_ShipOutside screen(*w);
        screen.edt_carNo->setText(kPlate);
        screen.lbl_inputPlate->setText(state);
        ShowAndOpen(screen);
        f(screen);
    }
};

TEST_F(SelectionScreen, DeliveriesAsTilesAndTheChosenOnesTexts)
{
    // Nine deliveries are one more than a row holds, hence the height for two rows. Delivery 2 has
    // mark "3", delivery 3 has it with a leading blank, and delivery 4 has an empty goods name.
    QJsonArray nine;
    for (int i = 1; i <= 9; ++i)
        nine << delivery(i, i == 2 ? QStringLiteral("3") : i == 3 ? QStringLiteral(" 3") : QStringLiteral("2"),
                         i == 4 ? QString() : QStringLiteral("矿石"));
    hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page(nine));
    open(QStringLiteral("进场过磅"), [&](TFrmHalden2_ShipOutside &screen) {
        EXPECT_EQ(screen.AdvLV1->count(), 9);
        EXPECT_EQ(screen.height(), 500 + 20 + 280);
        // The mark is compared as it stands: " 3" is not taken for "3", so the third text ends
        // without a direction.
        const struct {
            int row;
            QString tempName;
            Qt::MouseButton button = Qt::LeftButton;
            int selected = -1; // the chosen tile afterwards; -1: the clicked one
        } cases[] = {
            {0, QStringLiteral("矿石 (外船1) 外部装船")},
            {1, QStringLiteral("矿石 (外船2) 外部卸船")},
            {2, QStringLiteral("矿石 (外船3) ")},
            {3, QStringLiteral(" 商品缺失 (外船4) 外部装船")},
            // A right click chooses nothing: the tile and its texts stay those of the left click.
            {5, QStringLiteral(" 商品缺失 (外船4) 外部装船"), Qt::RightButton, 3},
        };
        // The cases build on each other: the right click on row 5 comes last and expects row 3
        // still to be chosen from the case before.
        for (const auto &c : cases) {
            ClickTile(screen.AdvLV1, c.row, c.button);
            EXPECT_EQ(screen.edt_tempName->text(), c.tempName) << c.row;
            EXPECT_EQ(screen.AdvLV1->row(screen.AdvLV1->SelectedTile()), c.selected < 0 ? c.row : c.selected) << c.row;
        }
        EXPECT_EQ(screen.Edt_loadNo1->text(), QStringLiteral("FH-4"));
        // The chosen delivery 4 has no goods name, and the click is refused with the same text as
        // when no tile is chosen at all.
        screen.BtnNFCMaterialCar->click();
        EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("必须选择船号，才能有商品过磅"));
    });
    // The request itself limits the deliveries to marks 2 to 3 and flags 1 to 3.
    const QJsonObject filter = hl2.requestsTo(QStringLiteral("api/sys/getWhDeliverPage")).first().json();
    EXPECT_EQ(filter.value("markStart").toString(), QStringLiteral("2"));
    EXPECT_EQ(filter.value("markEnd").toString(), QStringLiteral("3"));
    EXPECT_EQ(filter.value("flagStart").toString(), QStringLiteral("1"));
    EXPECT_EQ(filter.value("flagEnd").toString(), QStringLiteral("3"));
}

TEST_F(SelectionScreen, DeliveriesBeyondTheTableAreCountedOnTheMessageLine)
{
    // 128 is exactly a full table and must give no message; 131 leaves out 131 - 128 = 3.
    for (int count : {128, 131}) {
        SCOPED_TRACE(count);
        QJsonArray list;
        for (int i = 1; i <= count; ++i)
            list << delivery(i);
        // Comes behind the deliveries, so with 128 of them it is the 129th entry. If it were
        // counted, the full table would wrongly report one left out.
        list << QJsonValue(QStringLiteral("not a delivery"));
        hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page(list));
        open(QStringLiteral("进场过磅"), [&](TFrmHalden2_ShipOutside &screen) {
            EXPECT_EQ(screen.AdvLV1->count(), 128);
            EXPECT_EQ(screen.edt_msgNfc->text(), count == 128 ? QString() : QStringLiteral("外船船号 另有3条未显示"));
            // The table holds the first deliveries of the answer, in its order.
            ClickTile(screen.AdvLV1, 127);
            // Row 127 is the last tile, counted from 0, and must hold the 128th delivery.
            EXPECT_EQ(screen.Edt_loadId1->text(), QStringLiteral("D128"));
        });
    }
}

TEST_F(SelectionScreen, RefusalsWithoutDeliveriesOrWithAFirstWeighing)
{
    hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page({}));
    open(QStringLiteral("进场过磅"), [&](TFrmHalden2_ShipOutside &screen) {
        EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("外船船号 获取失败"));
        screen.BtnNFCMaterialCar->click();
        EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("必须选择船号，才能有商品过磅"));
    });
    hl2.reply(QStringLiteral("api/sys/getWhDeliverPage"), Page({delivery(1)}));
    // An open weighing already stands for the truck, and the leaving state makes the screen look
    // it up.
    s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"), Page({QJsonObject{{"id", "W1"}, {"arriveType", "40外船过磅"}}}));
    open(QStringLiteral("出场过磅"), [&](TFrmHalden2_ShipOutside &screen) {
        // A delivery with goods is chosen first, so the refusal can only come from the open
        // weighing and not from a missing choice.
        ClickTile(screen.AdvLV1, 0);
        screen.BtnNFCMaterialCar->click();
        EXPECT_EQ(screen.edt_msgNfc->text(), QStringLiteral("外船已首次过磅，请确认后【点击关闭，再次点击外船过磅】"));
        EXPECT_FALSE(screen.weighDone);
    });
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
}
