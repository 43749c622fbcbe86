// Plate rules and the plate message from the camera SDK fakes' own threads.
#include <gtest/gtest.h>

#include <QTest>

#include <random>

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
        {"闽HL1234 1", "黄色", "闽HL1234", true},   // blanks go first: 9 bytes ending in "1"
        {"闽HL123 1", "黄色", "闽HL1231", true},    // blanks go first: 8 bytes, nothing cut
        {"闽H L123D", "", "闽HL1230", true},        // internal once the blank is gone
        {"闽\tH\u200bL\u3000d12", "", "闽HL012", true}, // a tab, a zero-width and a full-width blank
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

// For any text, normalising the result again changes nothing, and a plate in its normal form
// outside the site is never turned into another plate, however it was typed.
TEST(PlateRules, NormalizeIsStableForAnyText)
{
    const QString alphabet = QStringLiteral("闽京粤HLDAZ019 \t\u3000\u200bｈｌｄ１ａ\x01\x7f黄?-·");
    const QString colours[] = {QStringLiteral("黄色"), QStringLiteral("蓝色"), QString()};
    std::mt19937 random(20261217);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(random() % 12);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(int(random() % alphabet.size()));
        for (const QString &colour : colours) {
            const QString once = PlateRules::NormalizePlate(text, colour);
            ASSERT_EQ(PlateRules::NormalizePlate(once, colour), once)
                << text.toStdString() << " " << colour.toStdString();
            ASSERT_EQ(PlateRules::IsInternalPlate(text), PlateRules::IsInternalPlate(once)) << text.toStdString();
        }
    }

    const QString provinces = QStringLiteral("闽京沪粤浙苏鲁豫川");
    const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
    const QString alnum = letters + QStringLiteral("0123456789");
    for (int i = 0; i < 5000; ++i) {
        QString plate = provinces.at(int(random() % provinces.size()));
        plate += letters.at(int(random() % letters.size()));
        const int rest = 5 + int(random() % 2); // blue 5, new-energy 6
        for (int k = 0; k < rest; ++k)
            plate += alnum.at(int(random() % alnum.size()));
        if (plate.contains(PlateRules::kInternalPrefix))
            continue;
        // As typed: lower case, a blank after the letter.
        QString typed = plate.toLower();
        typed.insert(2, QLatin1Char(' '));
        for (const QString &colour : colours) {
            EXPECT_EQ(PlateRules::NormalizePlate(plate, colour), plate) << plate.toStdString();
            EXPECT_EQ(PlateRules::NormalizePlate(typed, colour), plate) << typed.toStdString();
        }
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

// A typed plate is one plate however often Enter looks it up: the box keeps the normal form, and
// the second Enter asks the back office for the same plate as the first.
TEST(PlateMessage, ATypedPlateIsLookedUpAsOnePlate)
{
    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    const struct {
        const char *typed;
        const char *plate;
    } cases[] = {{"闽H L123D", "闽HL1230"}, {"闽hl 12d4", "闽HL1204"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString plate = QString::fromUtf8(c.plate);
        s.firstDue(plate);
        w.edt_inputPlate->setText(QString::fromUtf8(c.typed));
        for (int enter = 0; enter < 2; ++enter) {
            w.ResetLaneA();
            QTest::keyClick(w.edt_inputPlate, Qt::Key_Return);
            EXPECT_EQ(w.edt_inputPlate->text(), plate);
            const auto lookups = s.office.requestsTo(QStringLiteral("api/sys/getTrackingInfo"));
            ASSERT_FALSE(lookups.isEmpty());
            EXPECT_EQ(lookups.last().json().value(QStringLiteral("carNo")).toString(), plate) << "Enter " << enter + 1;
        }
    }
}
