#pragma once
// Lane A for business weighings: the lane A station (main back office, weight service, curtain
// PLC, camera SDKs) plus the second-site service on its own loopback fake, and a record of the
// business tickets. A truck comes in through the left plate camera and the scale settles.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "../console/LaneAStation.h"
#include "../console/ModalWindows.h"
#include "UFrmBaseWeightList_QDX.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitInternalTransfer_NfcMaterial.h"
#include "UnitPublicWeight_BaseLoadometer.h"

struct BusinessTicket {
    QString kind;
    TPWBaseWeight rec;
};

// A phase-1 card bound to goods and a load place, not yet released (carType "0" truck, "1" ship).
inline TITNFCMaterial PhaseOneCard(const QString &carType, const QString &loadId = QStringLiteral("P1"))
{
    TITNFCMaterial c;
    c.id = QStringLiteral("NB1");
    c.project = QStringLiteral("一期");
    c.carType = carType;
    c.deliverId = QStringLiteral("D1");
    c.shipNo = QStringLiteral("船8");
    c.goodsId = QStringLiteral("G1");
    c.goodsName = QStringLiteral("废钢");
    c.loadId1 = loadId;
    c.loadName1 = loadId.isEmpty() ? QString() : QStringLiteral("一号料场");
    c.flag = QStringLiteral("0");
    return c;
}

class BusinessStation : public LaneAStation {
public:
    explicit BusinessStation(const QString &tMark = QStringLiteral("0")) : LaneAStation(QString(), tMark) {}

    TFrmMain_publicWeight &begin()
    {
        TFrmMain_publicWeight &w = start();
        hl2.reply(QStringLiteral("api/sys/login"),
                  FakeReply::json(R"({"code":0,"data":{"token":"tok-hl","user":{"nickName":"N"}}})"));
        Halden2_Configure(hl2.baseUrl(), QStringLiteral("Admin"), QStringLiteral("digest"), false, QStringLiteral("30"));
        it.reply(QStringLiteral("sso/login"),
                 FakeReply::json(R"({"code":"0","result":{"Token":"tok","Client":"cli","user":{"userName":"u"}}})"));
        InternalTransfer_Configure(it.baseUrl(), QStringLiteral("Admin"), QStringLiteral("digest"), false,
                                   QStringLiteral("30"));
        w.businessTicketHook = [this](const QString &kind, TPWBaseWeight &rec) {
            businessTickets.push_back({kind, rec});
            return printed;
        };
        return w;
    }

    // The truck stands on the scale with its plate taken by lane A and a settled reading.
    bool truckOn(const QString &plate, double kilograms)
    {
        firstDue(plate);
        if (!firePlate(cidALeft, plate) || !WaitUntil([&] { return w().edt_carNo_input->text() == plate; }))
            return false;
        return settle(kilograms);
    }

    // The plate's open weighing on the main back office (none: an empty page).
    void openWeighing(const QJsonObject &record = QJsonObject())
    {
        QJsonArray list;
        if (!record.isEmpty())
            list << record;
        office.reply(QStringLiteral("api/sys/getBaseWeightPage"), FakeReply::ok(QJsonObject{{QStringLiteral("list"), list}}));
    }
    void detailLines(const QJsonArray &lines)
    {
        office.reply(QStringLiteral("api/sys/getBaseWeightDetailPage"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("list"), lines}}));
    }
    // Both saves answer as the service does; the second echoes the stored first weighing.
    void saves(const QString &first = QStringLiteral("30.5"))
    {
        office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("B1")},
                                               {QStringLiteral("arriveNo"), QStringLiteral("RK1")},
                                               {QStringLiteral("arriveWeighTime"), QStringLiteral("2026-12-16 08:00:00")}}));
        office.reply(QStringLiteral("api/sys/updateBaseWeight"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("id"), QStringLiteral("B1")},
                                               {QStringLiteral("arriveNo"), QStringLiteral("RK1")},
                                               {QStringLiteral("arriveWeighAmount"), first},
                                               {QStringLiteral("arriveWeighTime"), QStringLiteral("2026-12-16 08:00:00")},
                                               {QStringLiteral("loadometerNo1"), QStringLiteral("DB01")},
                                               {QStringLiteral("leaveNo"), QStringLiteral("CK1")},
                                               {QStringLiteral("leaveWeighTime"), QStringLiteral("2026-12-16 09:00:00")}}));
    }
    static QJsonObject openRecord(const QString &plate, const QString &type, const QString &first,
                                  const QString &nfcId = QString())
    {
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("B1")},
                           {QStringLiteral("carNo"), plate},
                           {QStringLiteral("arriveNo"), QStringLiteral("RK1")},
                           {QStringLiteral("arriveType"), type},
                           {QStringLiteral("arriveWeighAmount"), first},
                           {QStringLiteral("arriveWeighTime"), QStringLiteral("2026-12-16 08:00:00")},
                           {QStringLiteral("arriveImage"), QStringLiteral("/image/in.jpg")},
                           {QStringLiteral("nfcId"), nfcId},
                           {QStringLiteral("nfcUuid"), nfcId.isEmpty() ? QString() : QStringLiteral("UU1")}};
    }
    QJsonObject lastBody(const QString &path)
    {
        const auto all = office.requestsTo(path);
        return all.isEmpty() ? QJsonObject() : all.last().json();
    }
    bool weighNoCard(bool strict = true)
    {
        return w().WeighLaneABusiness(QString(), QString(), QString(), QString(), nullptr, strict);
    }

    // An answer of the internal-transfer service: {"code":"0","result":result}.
    static FakeReply itAnswer(const QJsonValue &result)
    {
        return FakeReply::json(QJsonObject{{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("result"), result}});
    }
    static FakeReply itList(const QJsonArray &list) { return itAnswer(QJsonObject{{QStringLiteral("list"), list}}); }
    QStringList itPaths() const
    {
        QStringList out;
        for (const RecordedRequest &r : it.requests())
            if (r.path() != QStringLiteral("sso/login"))
                out << r.path();
        return out;
    }

    FakeBackOffice hl2;
    FakeBackOffice it;
    std::vector<BusinessTicket> businessTickets;
    bool printed = true;
};

// The record list's 补打称重单 of the one weighing the back office lists; false when the list
// offers no reprint button on its row.
inline bool ReprintFromTheList(TFrmMain_publicWeight &w, FakeBackOffice &office, const QJsonObject &listed)
{
    office.reply(QStringLiteral("api/sys/getBaseWeightPage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{listed}}}));
    TFrmBaseWeightList_QDX list(&w);
    ShowAndOpen(list);
    QTest::mouseClick(list.SBtnSearch, Qt::LeftButton);
    auto *button = qobject_cast<QPushButton *>(
        list.AdvGrid1->cellWidget(TFrmBaseWeightList_QDX::kFirstDataRow, TFrmBaseWeightList_QDX::colButton));
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    list.close();
    return true;
}
