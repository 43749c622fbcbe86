// The card check screen: reader length checks, the card summary and weighed test, unbinding and
// the receipts, against the card services on loopback. It never weighs.
#include "CardScreenStation.h"

#include <QPushButton>

#include "UFrmNfcCheck.h"
#include "UnitPublicWeight_BaseLoadometer.h"

namespace {
// The text after a swipe: the input as read, then goods, loading place, an empty remark and the
// card's phase. The tests compare whole texts, so spaces matter.
const QString kSummary = QStringLiteral("0000000255 商品:废钢 启运地:一号场 备注: 【一期】");
// The buttons act after the input was re-armed: their summary has no input text.
const QString kButtonSummary = QStringLiteral(" 商品:废钢 启运地:一号场 备注: 【一期】");
const QString kLookupFailed = QStringLiteral("【过磅信息查询失败】，稍等5秒后重新点击 ");
} // namespace

class CardCheck : public CardScreenStation {
protected:
    // Sets the answers most tests need: one bound truck card, and successful updates of card and
    // transfer. Tests that need something else add or replace answers afterwards.
    void SetUp() override
    {
        CardScreenStation::SetUp();
        it.reply(QStringLiteral("api/nfc/getAllNFC"), ItResult({truckCard()}));
        it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0","msg":"修改成功"})"));
        it.reply(QStringLiteral("api/inside/edit_app"), FakeReply::json(R"({"code":"0"})"));
        // Switches the default unload place on. Value 2 is its id and value 3 its name, which the
        // receipt must send as loadId2 and loadName2.
        auto &place = PWBaseConfigs[TPWConfigKey::enableBaseInLoad];
        place.configName = QStringLiteral("1");
        place.configValue2 = QStringLiteral("U9");
        place.configValue3 = QStringLiteral("默认卸点");
    }
    void TearDown() override
    {
        // The configuration is global and outlives the fixture, so both entries are cleared here.
        // The second one is set only by FailedWeighedLookupChangesNothing and would otherwise show
        // its button in later tests.
        for (TPWConfigKey k : {TPWConfigKey::enableBaseInLoad, TPWConfigKey::enableBaseInLoad2})
            BaseConfig_Clear(PWBaseConfigs[k]);
    }
    // The weighing of the card's serial number: gross only ("1") or complete.
    void weighed(const QString &tFlag)
    {
        // The nfcId is the swiped number in hexadecimal: 0000000255 becomes 000000ff.
        openWeighing(QJsonObject{{"id", "W1"}, {"nfcId", "000000ff"}, {"nfcUuid", "SN1"}, {"carNo", "闽A12345"},
                                 {"tFlag", tFlag}});
    }
    // Opens the screen from the console, swipes input, then runs the steps; texts seen after each.
    QStringList run(const QString &input, const std::function<void(TFrmNFCCheck &)> &step = {},
                    const std::function<void(TFrmNFCCheck &)> &step2 = {})
    {
        QStringList texts;
        // The lambda refers to locals of this call, so it is valid only until run returns; each
        // run sets a new one before it opens the screen.
        drive = [&](QDialog &d) {
            auto &screen = static_cast<TFrmNFCCheck &>(d);
            // With an empty input nothing is swiped and no text is recorded, so the first entry
            // then belongs to the first step.
            if (!input.isEmpty()) {
                swipe(screen, input);
                texts << screen.edt_msgNfc->text();
            }
            for (const auto &f : {step, step2})
                if (f) {
                    f(screen);
                    texts << screen.edt_msgNfc->text();
                }
        };
        w->BtnNFCCheckClick();
        return texts;
    }
};

// The first three inputs have 9, 11 and 9 characters, the leading space counting as one. The last
// has the right 10 but is 2^32, one more than 32 bits can hold, and gets a text of its own.
TEST_F(CardCheck, InputsOfTheWrongLengthAreRefusedWithoutARequest)
{
    const struct {
        const char *input;
        QString text;
    } cases[] = {
        {"123456789", QStringLiteral("卡号错误, 请重新刷卡")},
        {"12345678901", QStringLiteral("卡号错误, 请重新刷卡")},
        {" 12345678", QStringLiteral("卡号错误, 请重新刷卡")},
        {"4294967296", QStringLiteral("卡号错误, 请重新刷卡2")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromLatin1(c.input)), QStringList{c.text}) << c.input;
    EXPECT_EQ(it.requests().size(), 0);
    EXPECT_EQ(shown.first(), QStringLiteral("TFrmNFCCheck"));
}

// A gross alone is enough to keep the card bound, since the load's tare is still to come.
TEST_F(CardCheck, WeighedCardIsMarkedAndKeptBound)
{
    weighed(QStringLiteral("1"));
    const QStringList texts = run(QStringLiteral("0000000255"), [](TFrmNFCCheck &s) { s.BtnLeave->click(); });
    EXPECT_EQ(texts, (QStringList{kSummary + QStringLiteral("【已过磅】"), kButtonSummary + QStringLiteral("【已过磅】无法解绑 ")}));
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/update")), 0);
    // The weighing is looked up by the card's serial number.
    EXPECT_EQ(s.office.requestsTo(QStringLiteral("api/sys/getBaseWeightPage")).first().json().value("nfcUuid").toString(),
              QStringLiteral("SN1"));
}

TEST_F(CardCheck, UnusedCardIsUnbound)
{
    // An empty record means that no weighing exists for this card, which is the condition for
    // unbinding it.
    openWeighing({});
    const QStringList texts = run(QStringLiteral("0000000255"), [](TFrmNFCCheck &s) { s.BtnLeave->click(); });
    EXPECT_EQ(texts.last(), kButtonSummary + QStringLiteral("【解绑一期成功】"));
    ASSERT_EQ(it.count(QStringLiteral("api/nfc/update")), 1);
    EXPECT_EQ(it.requestsTo(QStringLiteral("api/nfc/update")).first().json().value("id").toString(), QStringLiteral("B1"));
}

// The first press finds loadId2 empty and writes U9; the second finds it filled and writes
// nothing. So pressing twice leaves a single edit.
TEST_F(CardCheck, PhaseOneTruckReceiptWritesTheDefaultPlaceOnce)
{
    weighed(QStringLiteral("1"));
    it.replyOnce(QStringLiteral("api/inside/list"),
                 FakeReply::json(R"({"code":"0","result":{"list":[{"id":"X1","idCard":"SN1","flag":"1","loadId2":""}]}})"));
    it.replyOnce(QStringLiteral("api/inside/list"),
                 FakeReply::json(R"({"code":"0","result":{"list":[{"id":"X1","idCard":"SN1","flag":"3","loadId2":"U9"}]}})"));
    // Used for both steps. The last check matters for the second one: the button must still be
    // there after the first receipt.
    auto press = [](TFrmNFCCheck &s) {
        EXPECT_TRUE(s.BtnNFCMaterialCar->isVisible());
        EXPECT_FALSE(s.BtnInsideWeigh->isVisible()); // enableBaseInLoad2 is not "1"
        s.BtnNFCMaterialCar->click();
        EXPECT_TRUE(s.BtnNFCMaterialCar->isVisible());
    };
    const QStringList texts = run(QStringLiteral("0000000255"), press, press);
    // Leaves out the first text, which belongs to the swipe.
    EXPECT_EQ(texts.mid(1), (QStringList{QStringLiteral("已临时收料成功，【请空车 内转刷卡】"),
                                         QStringLiteral("无需收料【请空车 内转刷卡】")}));
    ASSERT_EQ(it.count(QStringLiteral("api/inside/edit_app")), 1);
    const QJsonObject sent = it.requestsTo(QStringLiteral("api/inside/edit_app")).first().json();
    EXPECT_EQ(sent.value("id").toString(), QStringLiteral("X1"));
    EXPECT_EQ(sent.value("loadId2").toString(), QStringLiteral("U9"));
    EXPECT_EQ(sent.value("loadName2").toString(), QStringLiteral("默认卸点"));
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/update")), 0);
}

// While it is unknown whether the card was weighed, no button may go on: unbinding could free a
// card in use, and a receipt could touch the wrong load.
TEST_F(CardCheck, FailedWeighedLookupChangesNothing)
{
    // Enables BtnInsideWeigh, which stays hidden in the receipt test, so all three buttons are
    // covered.
    PWBaseConfigs[TPWConfigKey::enableBaseInLoad2].configName = QStringLiteral("1");
    s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"), FakeReply::httpStatus(500));
    // Pointers to members let the same steps run for each button, each time on a newly opened
    // screen.
    for (auto button : {&TFrmNFCCheck::BtnLeave, &TFrmNFCCheck::BtnNFCMaterialCar, &TFrmNFCCheck::BtnInsideWeigh}) {
        const QStringList texts = run(QStringLiteral("0000000255"), [button](TFrmNFCCheck &s) { (s.*button)->click(); });
        EXPECT_EQ(texts.last(), kButtonSummary + kLookupFailed);
    }
    EXPECT_EQ(it.count(QStringLiteral("api/nfc/update")), 0);
    EXPECT_EQ(it.count(QStringLiteral("api/inside/list")), 0);
}

// Without a card there is nothing to look up, so the screen only asks for a swipe and sends no
// request.
TEST_F(CardCheck, ButtonBeforeAnySwipeAsksForTheCard)
{
    const QStringList texts = run(QString(), [](TFrmNFCCheck &s) { s.BtnLeave->click(); });
    EXPECT_EQ(texts, QStringList{QStringLiteral("先刷卡判断！")});
    EXPECT_EQ(it.requests().size(), 0);
}
