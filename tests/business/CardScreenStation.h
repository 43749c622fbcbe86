/*
 * A test fixture that runs the console's card screens without a person at them and records the
 * weighings they ask for. SetUp starts the station, points both card services at their loopback
 * fakes and puts two hooks on the console. A test sets drive before it triggers a screen; the
 * screen hook shows the screen, lets drive work on it and closes it. A weighing requested
 * meanwhile ends in the weigh hook, which stores it in weighs and answers with weighText and
 * weighAnswer.
 */
#pragma once
// Lane A with the three back offices on 127.0.0.1 (main, internal-transfer, second-site), a fake
// office for the tickets, and the card screens driven in the console's screen hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "../console/LaneAStation.h"
#include "OfficeFake.h"
#include "UFrmNfcSwipeBase.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"

// gtest finds PrintTo through the namespace of its argument, so this overload must sit in
// QString's own, which these macros open when Qt is built inside one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// {"code":"0","result":[items]} of the internal-transfer service.
inline FakeReply ItResult(const QJsonArray &items)
{
    // The code is the string "0" here, while the main back office and the second site send the
    // number 0.
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("result"), items}});
}

inline FakeReply ItResultObject(const QJsonObject &item)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("result"), item}});
}

// A page answer {"code":0,"data":{"list":[items]}} of the main back office and the second site.
inline FakeReply Page(const QJsonArray &items)
{
    return FakeReply::ok(QJsonObject{{QStringLiteral("total"), items.size()}, {QStringLiteral("list"), items}});
}

// Values are copied so that a test can check them after the screen has closed; hadCard tells a
// null card from a default one.
struct WeighCall {
    QString arriveType, cardId, cardSerial, cardIsTare;
    TITNFCMaterial card;
    bool hadCard = false;
    bool strict = false;
};

class CardScreenStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = &s.start();
        // Both login answers are registered before Configure, so a login finds its answer whenever
        // it is sent.
        it.reply(QStringLiteral("sso/login"),
                 FakeReply::json(R"({"code":"0","result":{"Token":"tok","Client":"cli","user":{"userName":"u"}}})"));
        hl2.reply(QStringLiteral("api/sys/login"),
                  FakeReply::json(R"({"code":0,"data":{"token":"tok-hl","user":{"nickName":"N"}}})"));
        InternalTransfer_Configure(it.baseUrl(), QStringLiteral("Admin"), QStringLiteral("digest"), false,
                                   QStringLiteral("30"));
        Halden2_Configure(hl2.baseUrl(), QStringLiteral("Admin"), QStringLiteral("digest"), false, QStringLiteral("30"));
        // These folders are globals that outlive the fixture, so each SetUp must point them at its
        // own station's folder.
        PWExcelDir = ITExcelDir = HL2ExcelDir = s.f.folder.file(QStringLiteral("Excel"));
        QDir().mkpath(PWExcelDir);
        for (const char *name : {"班次皮重", "外船毛重单", "外船过磅单", "内船毛重单", "内船过磅单", "发料过磅单", "车毛重单"})
            WriteFileBytes(PWExcelDir + "/" + QString::fromUtf8(name) + ".xlsx", "template");
        w->cardScreenHook = [this](QDialog &screen) {
            screen.show();
            QCoreApplication::processEvents();
            shown << screen.objectName();
            if (drive)
                drive(screen);
            screen.close();
        };
        w->cardWeighHook = [this](const QString &type, const QString &id, const QString &serial, const QString &isTare,
                                  const TITNFCMaterial *card, bool strict) {
            // The card pointer may be null, so it is tested before the copy.
            WeighCall call{type, id, serial, isTare, card ? *card : TITNFCMaterial(), card != nullptr, strict};
            weighs.push_back(call);
            w->edt_msg->setText(weighText);
            return weighAnswer;
        };
    }

    // The plate on lane A with a stable reading: the buttons' own checks pass.
    void laneReady(const QString &plate, const QString &state = QStringLiteral("进场过磅"))
    {
        // ASSERT_TRUE leaves only this helper on failure; the calling test runs on unless it
        // checks HasFatalFailure.
        ASSERT_TRUE(s.settle(18000));
        w->edt_carNo_input->setText(plate);
        w->lbl_inputPlate->setText(state);
    }

    static void swipe(TNfcReaderDialog &screen, const QString &digits)
    {
        QTest::keyClicks(screen.edt_nfcIdNew, digits);
        QTest::keyClick(screen.edt_nfcIdNew, Qt::Key_Return);
    }

    // The open weighing of a plate on the main back office (none: an empty page).
    void openWeighing(const QJsonObject &open)
    {
        s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"),
                       Page(open.isEmpty() ? QJsonArray{} : QJsonArray{open}));
    }

    // JSON keys are case sensitive: a card says NFCId, a weighing record nfcId.
    static QJsonObject truckCard(const QString &project = QStringLiteral("一期"))
    {
        return QJsonObject{{"id", "B1"},       {"NFCId", "000000FF"}, {"serialNumber", "SN1"}, {"isTare", "0"},
                           {"carType", "0"},   {"project", project},  {"goodsId", "G1"},       {"goodsName", "废钢"},
                           {"loadId1", "L1"},  {"loadName1", "一号场"}, {"flag", "0"}};
    }

    LaneAStation s;
    FakeBackOffice it, hl2;
    FakeOfficeInstaller office;
    TFrmMain_publicWeight *w = nullptr;
    std::function<void(QDialog &)> drive;
    QStringList shown;
    std::vector<WeighCall> weighs;
    bool weighAnswer = true;
    QString weighText;
};
