// Plate rules and the plate message from the camera SDK fakes' own threads.
#include <gtest/gtest.h>

#include "LaneAStation.h"
#include "PlateRules.h"

TEST(PlateRules, NormalizeAndInternal)
{
    const struct {
        const char *plate;
        const char *colour;
        const char *result;
        bool internal;
    } cases[] = {
        {"闽HLD123", "蓝色", "闽HL0123", true},      // "D" read where the plate has "0"
        {" 闽hld12D ", "蓝色", "闽HL0120", true},    // trimmed and upper-cased
        {"闽HL12341", "黄色", "闽HL1234", true},    // yellow, 9 GBK bytes ending in "1"
        {"闽HL12341", "黄色 ", "闽HL12341", true},  // not the yellow word
        {"闽HL12341", "蓝色", "闽HL12341", true},   // blue keeps its "1"
        {"闽HL1231", "黄色", "闽HL1231", true},     // 8 bytes: nothing cut
        {"闽HL123451", "黄色", "闽HL123451", true}, // 10 bytes: nothing cut
        {"闽HL123 1", "黄色", "闽HL123", true},     // the blank before the cut "1" goes too
        {"闽ad123", "蓝色", "闽AD123", false},       // external plates keep their letters, upper-cased
        {"闽Ａｂ１２３", "", "闽AB123", false},         // an input method's full-width letters and digits
        {" 闽A 12\u3000345\t", "", "闽A12345", false}, // no blank inside, the full-width one included
        {"闽ｈｌd 123", "黄色", "闽HL0123", true},      // internal once half-width
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PlateRules::NormalizePlate(QString::fromUtf8(c.plate), QString::fromUtf8(c.colour)),
                  QString::fromUtf8(c.result))
            << c.plate << " " << c.colour;
        EXPECT_EQ(PlateRules::NormalizePlate(QString::fromUtf8(c.result), QString::fromUtf8(c.colour)),
                  QString::fromUtf8(c.result))
            << "normalized again: " << c.result;
        EXPECT_EQ(PlateRules::IsInternalPlate(QString::fromUtf8(c.plate)), c.internal) << c.plate;
    }
}

TEST(PlateMessage, WhatEachCameraAndPlateDelivers)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    s.firstDue(QStringLiteral("闽A11111"));

    // A monitor camera's id and an unknown id are logged and otherwise ignored.
    for (int id : {41, 99}) {
        QCoreApplication::postEvent(&w, new TCameraPlateEvent(id));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(w.edt_inputPlate->text().isEmpty());

    // "无牌车" is logged, nothing is queued.
    ASSERT_TRUE(s.firePlate(cidALeft, QStringLiteral("无牌车")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.edt_inputPlate->text().isEmpty());

    // Recognition mode "0" of the right camera: nothing for its lane.
    w.aRightEnabled = QStringLiteral("0");
    ASSERT_TRUE(s.firePlate(cidARight, QStringLiteral("闽A11111")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.edt_inputPlate->text().isEmpty());

    // inputOpenGate "0": an internal plate is normalised, queued and shown; no lookup, no gate.
    w.inputOpenGate = QStringLiteral("0");
    ASSERT_TRUE(s.firePlate(cidALeft, QStringLiteral("闽HLD1231"), QStringLiteral("黄色")));
    ASSERT_TRUE(WaitUntil([&] { return !w.edt_inputPlate->text().isEmpty(); }));
    EXPECT_EQ(w.edt_inputPlate->text(), QStringLiteral("闽HL0123"));
    EXPECT_EQ(w.queuedCameraA, FindCameraById(cidALeft));
    EXPECT_TRUE(w.Edt_inputPlateImage.startsWith(QStringLiteral("image\\")));
    EXPECT_TRUE(s.framesOf(cidALeft).contains(LedVoiceFrame(QStringLiteral("闽HL0123"), kLedDisplayCommand, 1)));
    EXPECT_EQ(s.office.count(QStringLiteral("api/sys/getTrackingInfo")), 0);
    EXPECT_TRUE(w.edt_carNo_input->text().isEmpty());

    // The Enter key in the queue box takes the queued plate up.
    s.firstDue(QStringLiteral("闽HL0123"));
    w.edt_inputPlateKeyPress(13);
    EXPECT_EQ(w.edt_carNo_input->text(), QStringLiteral("闽HL0123"));
    EXPECT_EQ(s.gatesOf(cidALeft), 1);
}
