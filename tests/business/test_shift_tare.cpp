// The shift-tare screen from the console's button: the shift, the truck's current shift tare,
// recording the tare the console passed and the lane afterwards.
#include "CardScreenStation.h"

#include <QPushButton>

#include "UFrmBaseClassWeigh.h"

namespace {
// Opens the shift-tare screen with the console's button handler and checks what it displays and
// what it records. Each test queues the shift and tare answers, stores its actions in drive and
// then clicks, so the script runs while the screen is open. Success is read from the add requests
// and the lane's state, refusal from the screen's message and the absence of such requests.
const QString kPlate = QStringLiteral("闽A12345");
const QByteArray kShift =
    R"({"code":"0","result":{"startDateTime":"2026-12-16 08:00:00","endDateTime":"2026-12-16 20:00:00","startDateClass":"早","endDateClass":"晚"}})";
} // namespace

using ShiftTare = CardScreenStation;

TEST_F(ShiftTare, RecordsThePassedTareAndMarksTheLaneWeighed)
{
    laneReady(kPlate);
    it.reply(QStringLiteral("api/base/class/class_time"), FakeReply::json(kShift));
    it.reply(QStringLiteral("api/class/weigh/add"), FakeReply::json(R"({"code":"0","msg":"成功"})"));
    QStringList boxes;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmBaseClassWeigh &>(d);
        boxes << screen.edt_BaseClass->text() << screen.edt_BaseClassWeigh->text() << screen.edt_tareWeigh->text();
        screen.edt_tareWeigh->setText(QStringLiteral("99")); // an edit after show is not taken
        screen.BtnLeave->click();
        EXPECT_TRUE(screen.confirmed);
    };
    // A useCount of "0" is worded as unused, while "2" is shown as used with the number of times;
    // the tare of 15.2 stands in front in both.
    const struct {
        QJsonValue useCount;
        QString box;
    } cases[] = {{"0", QStringLiteral("15.2 未使用")}, {"2", QStringLiteral("15.2 已使用 2次")}};
    for (const auto &c : cases) {
        boxes.clear();
        // A finished weighing leaves the lane marked as weighed and its label on the completed
        // text, so both are put back before the next case.
        w->weighedA = false;
        w->lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        it.reply(QStringLiteral("api/class/weigh/select_car"),
                 ItResultObject(QJsonObject{{"id", "T1"}, {"tareWeigh", "15.2"}, {"useCount", c.useCount}}));
        w->BtnBaseClassWeighClick();
        EXPECT_EQ(boxes, (QStringList{QStringLiteral("早 - 晚"), c.box, QStringLiteral("18")}));
        EXPECT_TRUE(w->weighedA);
        EXPECT_EQ(w->lbl_inputPlate->text(), QStringLiteral("已完成"));
    }
    const auto added = it.requestsTo(QStringLiteral("api/class/weigh/add"));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added.first().json().value("carNumber").toString(), kPlate);
    // The recorded value is the 18 the console passed, neither the 99 typed into the box nor the
    // earlier shift tare of 15.2.
    EXPECT_EQ(added.first().json().value("tareWeigh").toString(), QStringLiteral("18"));
    EXPECT_TRUE(office.state().hasCall(QStringLiteral("printOut")));
}

TEST_F(ShiftTare, OpenWeighingOrNoShiftRecordsNothing)
{
    // The lane stands at an exit weighing, where the screen refuses and tells the operator that
    // the card weighing writes the shift tare itself.
    laneReady(kPlate, QStringLiteral("出场过磅"));
    it.reply(QStringLiteral("api/class/weigh/select_car"), ItResultObject(QJsonObject{{"id", ""}, {"tareWeigh", "0"}}));
    it.reply(QStringLiteral("api/base/class/class_time"), FakeReply::json(kShift));
    QStringList texts;
    drive = [&](QDialog &d) {
        auto &screen = static_cast<TFrmBaseClassWeigh &>(d);
        screen.BtnLeave->click();
        texts << screen.edt_msgBaseClassWeigh->text() << screen.edt_BaseClassWeigh->text();
    };
    w->BtnBaseClassWeighClick();
    // The code still reports success but there is no result object, so the code alone does not
    // prove that a shift was found.
    it.reply(QStringLiteral("api/base/class/class_time"), FakeReply::json(R"({"code":"0","msg":"无班次"})"));
    w->lbl_inputPlate->setText(QStringLiteral("进场过磅"));
    w->BtnBaseClassWeighClick();
    // Two entries for each opening: the message, then the shift-tare box, which stays empty both
    // times.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("确定车牌号！该车需要nfc刷卡 过磅自动写入班次皮重"), QString(),
                                  QStringLiteral("查询班次失败,关闭后重新点击"), QString()}));
    EXPECT_EQ(it.count(QStringLiteral("api/class/weigh/add")), 0);
    EXPECT_FALSE(w->weighedA);
    EXPECT_TRUE(s.memoHas(QStringLiteral("查询班次失败")));
}
