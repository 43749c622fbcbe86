// Lane A end to end: plate camera -> lookup -> entry barrier -> weight -> curtains -> weigh
// -> pictures -> saved weighing -> exit barrier -> finish -> next queued truck, against real
// peers on 127.0.0.1.
#include <gtest/gtest.h>

#include "LaneAStation.h"
#include "UnitPublicWeight.h"

namespace {

const QString kPlate1 = QStringLiteral("闽A12345");
const QString kPlate2 = QStringLiteral("闽B67890");

} // namespace

TEST(LaneAEndToEnd, TruckFirstWeighingQueueAndSecondWeighing)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    ASSERT_EQ(PWLoadometer.loadometerNo, QStringLiteral("DB01"));

    // Truck 1 at the left camera: looked up, entry barrier up, LED lines and announcement.
    s.firstDue(kPlate1);
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate1));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kPlate1; }));
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("进场过磅"));
    EXPECT_EQ(w.triggerCameraA, FindCameraById(cidALeft));
    EXPECT_EQ(s.gatesOf(cidALeft), 1);
    EXPECT_EQ(s.gatesOf(cidARight), 0);
    const QList<QByteArray> frames = s.framesOf(cidALeft);
    EXPECT_TRUE(frames.contains(LedVoiceFrame(kPlate1, kLedDisplayCommand, 1)));
    EXPECT_TRUE(frames.contains(LedVoiceFrame(kPlate1 + QStringLiteral("请上磅"), kLedAnnounceCommand, 1)));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345请上地磅 【触发成功】进场过磅 运单号YD001")));
    const RecordedRequest info = s.office.requestsTo(QStringLiteral("api/sys/getTrackingInfo")).first();
    EXPECT_EQ(info.rawPath, QByteArray("//api/sys/getTrackingInfo"));
    EXPECT_EQ(info.json().value(QStringLiteral("carNo")).toString(), kPlate1);

    // Weight rises and settles; curtains stay clear; the weigh button saves the first weighing.
    s.scale.set(QStringLiteral("comm"), 8000, false);
    ASSERT_TRUE(WaitUntil([&] { return w.Edt_weightValue == QStringLiteral("8"); }));
    ASSERT_TRUE(s.settle(25140));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"),
                   LaneAStation::found(QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")}}));
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/m1.jpg")));
    s.office.replyOnce(QStringLiteral("api/sys/file/upload64Img"), LaneAStation::uploadAnswer(QStringLiteral("/image/m2.jpg")));
    w.BtnWeightA->click();

    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 1);
    const QJsonObject saved = s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).first().json();
    EXPECT_EQ(saved.value(QStringLiteral("carNo")).toString(), kPlate1);
    EXPECT_EQ(saved.value(QStringLiteral("arriveWeighAmount")).toString(), QStringLiteral("25.14"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("05采购收货"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveLoadometerNo")).toString(), QStringLiteral("DB01"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveLoadometerName")).toString(), QStringLiteral("一号地磅"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveWeighImage")).toString(), QStringLiteral("/image/m1.jpg,/image/m2.jpg"));
    const QString arriveNo = saved.value(QStringLiteral("arriveNo")).toString();
    EXPECT_TRUE(arriveNo.startsWith(QStringLiteral("in")) && arriveNo.size() == 34) << arriveNo.toStdString();
    // Two snapshots, uploaded with the camera id and plate as the picture's name.
    const auto uploads = s.office.requestsTo(QStringLiteral("api/sys/file/upload64Img"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].json().value(QStringLiteral("imageName")).toString(), QStringLiteral("41") + kPlate1);
    EXPECT_EQ(uploads[1].json().value(QStringLiteral("imageName")).toString(), QStringLiteral("42") + kPlate1);
    EXPECT_EQ(QByteArray::fromBase64(uploads[0].json().value(QStringLiteral("code")).toString().toLatin1()),
              QByteArray("FRAME"));

    EXPECT_TRUE(w.weighedA);
    EXPECT_FALSE(w.weighBusyA);
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(w.lastWeighingA.arriveNo, arriveNo);
    EXPECT_EQ(s.gatesOf(cidARight), 1); // the exit barrier is the other camera's
    EXPECT_TRUE(s.memoHas(QStringLiteral("已抬杆,请下地磅")));
    EXPECT_TRUE(s.memoHas(QStringLiteral("车号:闽A12345  一次称重成功！25.14")));
    ASSERT_EQ(s.tickets.size(), 1u);
    EXPECT_TRUE(s.tickets[0].first);
    EXPECT_EQ(s.tickets[0].printer, QStringLiteral("入口打印机"));
    EXPECT_EQ(s.tickets[0].rec.arriveNo, arriveNo);

    // Truck 2 is recognised while truck 1 still stands on the scale: queued, told to wait.
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate2));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_inputPlate->text() == kPlate2; }));
    EXPECT_TRUE(s.memoHas(QStringLiteral("DB01地磅上有车,请稍等排队中")));
    EXPECT_EQ(s.gatesOf(cidALeft), 1);

    // Truck 1 drives off through the right curtain; the scale empties; the lane finishes and
    // takes truck 2 up.
    s.firstDue(kPlate2);
    s.plc.setInputs(QStringLiteral("01"));
    ASSERT_TRUE(WaitUntil([&] { return w.curtainLatch2 == QStringLiteral("1"); }));
    s.plc.setInputs(QStringLiteral("00"));
    s.scale.set(QStringLiteral("comm"), 0, true);
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kPlate2; }));
    EXPECT_FALSE(w.weighedA);
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("进场过磅"));
    EXPECT_EQ(s.gatesOf(cidALeft), 2);

    // Truck 2 leaves unweighed (clear), truck 1 comes back at the right camera: second weighing.
    s.f.confirmAnswer = true;
    w.BtnClearA->click();
    EXPECT_TRUE(s.f.questions.contains(QStringLiteral("未过磅,确定清空车牌吗？")));
    EXPECT_TRUE(w.edt_carNo_input->text().isEmpty());
    EXPECT_TRUE(w.edt_inputPlate->text().isEmpty());
    s.secondDue(kPlate1, QStringLiteral("05采购收货"), QStringLiteral("25.14"));
    ASSERT_TRUE(s.firePlate(cidARight, kPlate1));
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kPlate1; }));
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("出场过磅"));
    EXPECT_TRUE(s.memoHas(QStringLiteral("出场过磅 运单号YD001 证件号(采购计量) 一次重25.14吨")));
    ASSERT_TRUE(s.settle(9600));
    s.office.reply(QStringLiteral("api/sys/saveSecondWeight"),
                   LaneAStation::found(QJsonObject{{QStringLiteral("realQuantity"), QStringLiteral("15.54")}}));
    w.BtnWeightA->click();
    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/saveSecondWeight")), 1);
    const QJsonObject second = s.office.requestsTo(QStringLiteral("api/sys/saveSecondWeight")).first().json();
    EXPECT_EQ(second.value(QStringLiteral("carNo")).toString(), kPlate1);
    EXPECT_EQ(second.value(QStringLiteral("leaveWeighAmount")).toString(), QStringLiteral("9.6"));
    EXPECT_TRUE(second.value(QStringLiteral("leaveNo")).toString().startsWith(QStringLiteral("ou")));
    EXPECT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
    EXPECT_EQ(s.gatesOf(cidALeft), 3); // started at the right: leaves at the left
    ASSERT_EQ(s.tickets.size(), 2u);
    EXPECT_FALSE(s.tickets[1].first);
    EXPECT_EQ(s.tickets[1].printer, QStringLiteral("出口打印机"));
}
