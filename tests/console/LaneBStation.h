#pragma once
// Lane B with real peers on 127.0.0.1, on top of lane A's station: a traffic (Dahua ITC) plate
// camera on the left (22, entry), an ICE plate camera on the right (32, exit), monitor cameras
// 43 and 45, curtains 3 and 4 on PLC inputs X2 and X3, scale channel "commB", the cement
// tickets printed on the recording office.
#include <QDir>
#include <QJsonArray>

#include "DahuaTestRecords.h"
#include "LaneAStation.h"
#include "OfficeFake.h"
#include "TicketEngine.h"
#include "UnitPublicWeight.h"

class LaneBStation : public LaneAStation {
public:
    explicit LaneBStation(const QString &extraIni = QString())
        : LaneAStation(QStringLiteral("BENABLED=1\r\nBCAPTION=commB\r\n"
                                      "BLEFTIP=10.1.2.22\r\nBLEFTENABLED=2\r\nBLEFTSCREEN=3\r\n"
                                      "BRIGHTIP=10.1.2.32\r\nBRIGHTENABLED=3\r\nBRIGHTSCREEN=4\r\n"
                                      "BMIDIP=10.1.2.43\r\nBMIDENABLED=1\r\nBMIDSCREEN=3\r\n"
                                      "BMIDIP2=10.1.2.45\r\nBMIDENABLED2=1\r\nBMIDSCREEN2=4\r\n"
                                      "RASTER_BENABLED=1\r\nRASTER3_CAPTION=X2\r\nRASTER4_CAPTION=X3\r\n"
                                      "PRINTCOMPANY=水泥公司\r\n")
                       + extraIni)
    {
        scale.set(QStringLiteral("commB"), 0, true);
        office.reply(QStringLiteral("api/sys/printTime"),
                     FakeReply::ok(QJsonValue(QStringLiteral("2026-12-16 10:00:00"))));
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int, int) {
            qrTexts << text;
            qrFiles << file;
            WriteFileBytes(file, "BM");
            return true;
        };
    }
    ~LaneBStation() { ResetTicketHooks(); }

    TFrmMain_publicWeight &start()
    {
        TFrmMain_publicWeight &w = LaneAStation::start();
        // The four cement templates (the recording office opens them as one "sheet1").
        for (const char *name : {"01装货单", "02销售出库单", "03卸货单", "04采购入库单"})
            WriteFileBytes(PWExcelDir + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".xlsx"), "template");
        return w;
    }

    // A plate of the left traffic camera, delivered from the SDK's own thread.
    bool fireItc(const QString &plate)
    {
        TKTCamera *camera = FindCameraById(cidBLeft);
        return camera && camera->subscribeHandle()
               && f.sdks.net.fireTrafficEvent(camera->subscribeHandle(), 23, FakeJunctionRecord(plate),
                                              QByteArray("FULLCLOS"));
    }
    // Barrier commands and the texts sent to the left traffic camera.
    int itcGates()
    {
        std::lock_guard lock(f.sdks.net.lock());
        const NetHandle login = FindCameraById(cidBLeft)->loginHandle();
        int n = 0;
        for (const auto &c : f.sdks.net.controls)
            n += c.login == login && c.code == kDhControlOpenGate;
        return n;
    }
    bool itcShowed(const QString &text)
    {
        std::lock_guard lock(f.sdks.net.lock());
        const QByteArray gbk = Gbk::encode(text);
        for (const auto &c : f.sdks.net.controls)
            if (c.input.contains(gbk))
                return true;
        return false;
    }
    // Sets lane B's scale and waits until it shows three equal, stable readings.
    bool settleB(double kilograms)
    {
        scale.set(QStringLiteral("commB"), kilograms, true);
        const QString expect = FormatFloat(QStringLiteral("0.####"), kilograms / 1000);
        return WaitUntil([&] {
            return w().Edt_weightValue11 == expect && w().Edt_weightValue12 == expect
                   && w().Edt_weightValue13 == expect && !w().LampIsYellow(w().Shape2);
        });
    }
    // A cement weighing line of the back office.
    static QJsonObject line(const QString &plate, const QString &table, const QString &carFlag,
                            const QJsonObject &extra = {})
    {
        QJsonObject o{{QStringLiteral("carNo"), plate},
                      {QStringLiteral("tableCode"), table},
                      {QStringLiteral("carFlag"), carFlag},
                      {QStringLiteral("billId"), QStringLiteral("SO1")},
                      {QStringLiteral("billNo"), QStringLiteral("XS2026001")},
                      {QStringLiteral("billDate"), QStringLiteral("2026-12-15")},
                      {QStringLiteral("entryId"), QStringLiteral("E1")},
                      {QStringLiteral("partnerCode"), QStringLiteral("K01")},
                      {QStringLiteral("partnerName"), QStringLiteral("建材客户")},
                      {QStringLiteral("saleArea"), QStringLiteral("闽南")},
                      {QStringLiteral("materialName"), QStringLiteral("水泥")},
                      {QStringLiteral("materialSpec"), QStringLiteral("P.O42.5")},
                      {QStringLiteral("unitName"), QStringLiteral("吨")},
                      {QStringLiteral("baseQuantity"), QStringLiteral("30.000")},
                      {QStringLiteral("bagFlag"), QStringLiteral("0")},
                      {QStringLiteral("shipFlag"), QStringLiteral("0")},
                      {QStringLiteral("stockId"), QStringLiteral("CK01")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }
    void due(const QJsonObject &l) { office.reply(QStringLiteral("api/sys/pur/isWeigh"), found(l)); }
    // The back office accepts both purchase weighings and the purchase-in document they make.
    void acceptPurchase()
    {
        office.reply(QStringLiteral("api/sys/pur/onceWeigh"), FakeReply::ok());
        office.reply(QStringLiteral("api/sys/pur/twiceWeigh"),
                     FakeReply::ok(QJsonObject{{"sourceVoucherId", "AR7"}, {"netWeight", "26"}}));
        office.reply(QStringLiteral("api/sys/stk/saveStkInPurchase"), FakeReply::ok());
        office.reply(QStringLiteral("api/sys/stk/getStkInPurchasePage"),
                     FakeReply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"billNo", "CGRK001"}}}}}));
    }
    QList<int> lookupTypes()
    {
        QList<int> out;
        for (const RecordedRequest &r : office.requestsTo(QStringLiteral("api/sys/pur/isWeigh")))
            out << r.json().value(QStringLiteral("type")).toInt();
        return out;
    }

    // The JSON body of the i-th request to path (empty when there is none).
    QJsonObject body(const QString &path, int i = 0) const
    {
        const auto requests = office.requestsTo(path);
        return i < requests.size() ? requests[i].json() : QJsonObject();
    }

    FakeOfficeInstaller officeApp;
    QStringList qrTexts, qrFiles;
};
