#pragma once
// Lane A with real peers on 127.0.0.1: the console window, a fake main back office, a fake
// weight service, a libmodbus server as the curtain PLC and the camera SDK fakes. Lane A has
// ICE plate cameras left (21) and right (31), two-way, and monitor cameras 41 and 42.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "FakeWeightService.h"
#include "Gbk.h"
#include "MessagePump.h"
#include "ModbusTestServer.h"
#include "NumberText.h"
#include "SettingsWindowsSupport.h"
#include "UnitPLC_XinJe.h"
#include "ktCamera.h"

// Runs an action once, from the console's own event handling, as soon as the fake back office
// has received the nth request to path: while the station waits for the answer when the
// transport lets the window run meanwhile, at the latest in the message pump right after the
// answer, before the station goes on. Either way the action runs inside the step that waits.
class WhenRequested {
public:
    WhenRequested(FakeBackOffice &office, const QString &path, std::function<void()> action, int nth = 1)
        : m_office(office), m_path(path), m_action(std::move(action)), m_nth(nth)
    {
        SetMessagePumpHook([this] {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                return;
            fire();
            QCoreApplication::processEvents();
        });
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
        m_timer.start(2);
    }
    ~WhenRequested() { SetMessagePumpHook({}); }
    WhenRequested(const WhenRequested &) = delete;
    WhenRequested &operator=(const WhenRequested &) = delete;
    bool done() const { return m_done; }

private:
    void fire()
    {
        if (m_done || m_office.count(m_path) < m_nth)
            return;
        m_done = true;
        m_action();
    }
    FakeBackOffice &m_office;
    QString m_path;
    std::function<void()> m_action;
    int m_nth;
    QTimer m_timer;
    bool m_done = false;
};

struct PrintedTicket {
    bool first;
    QString printer;
    TPWBaseWeight rec;
};

class LaneAStation {
public:
    explicit LaneAStation(const QString &extraIni = QString(), const QString &tMark = QStringLiteral("0"))
    {
        plc.start();
        // A complete login answer: the station keeps the token for its lifetime instead of
        // logging in again before every request.
        office.reply(QStringLiteral("api/sys/login"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("token"), QStringLiteral("T1")},
                                               {QStringLiteral("user"),
                                                QJsonObject{{QStringLiteral("nickName"), QStringLiteral("值班员")}}}}));
        office.reply(QStringLiteral("api/sys/base/getBaseLoadometerDeliver"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("loadometerNo"), QStringLiteral("DB01")},
                                               {QStringLiteral("loadometerName"), QStringLiteral("一号地磅")},
                                               {QStringLiteral("tMark"), tMark},
                                               {QStringLiteral("commParity"), QStringLiteral("0.1")},
                                               {QStringLiteral("commStopBits"), QStringLiteral("1")}}));
        office.reply(QStringLiteral("api/sys/base/getBaseConfigPage"),
                     FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{}}}));
        office.reply(QStringLiteral("api/sys/file/upload64Img"), uploadAnswer(QStringLiteral("/image/pic.jpg")));
        scale.set(QStringLiteral("comm"), 0, true);
        QString ini = QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\n"
                                     "MACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\n"
                                     "PW_LOGINPWD=e10adc3949ba59abbe56e057f20f883e\r\n"
                                     "WEIGHTIP=%2\r\nAENABLED=1\r\nACAPTION=comm\r\n"
                                     "INPUTPRINTER=入口打印机\r\nOUTPUTPRINTER=出口打印机\r\n"
                                     "ALEFTIP=10.1.1.21\r\nALEFTTYPE=1\r\nALEFTENABLED=1\r\nALEFTSCREEN=1\r\n"
                                     "ARIGHTIP=10.1.1.31\r\nARIGHTTYPE=1\r\nARIGHTENABLED=1\r\nARIGHTSCREEN=2\r\n"
                                     "AMIDIP=10.1.1.41\r\nAMIDSCREEN=1\r\nAMIDENABLED=1\r\n"
                                     "AMIDIP2=10.1.1.42\r\nAMIDSCREEN2=2\r\nAMIDENABLED2=1\r\n"
                                     "RASTERIP=127.0.0.1\r\nRASTER_AENABLED=1\r\nRASTER1_CAPTION=X0\r\nRASTER2_CAPTION=X1\r\n")
                          .arg(office.baseUrl(), scale.address());
        // A key of extraIni replaces the same key above.
        QStringList lines = ini.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString &extra : extraIni.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QString key = extra.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            lines.removeIf([&](const QString &l) { return l.startsWith(key); });
            lines << extra;
        }
        f.writeIni(Gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))); // the settings file is GBK
    }

    static FakeReply uploadAnswer(const QString &url)
    {
        return FakeReply::json(QJsonObject{{QStringLiteral("code"), 0},
                                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("data"), url}}}});
    }

    // Opens the window and runs the configuration reload, with fast timers.
    TFrmMain_publicWeight &start()
    {
        TFrmMain_publicWeight &w = f.open();
        voice = f.giveVoice();
        w.plc->Port = plc.port();
        w.ticketHook = [this](bool first, const QString &printer, TPWBaseWeight &rec) {
            tickets.push_back({first, printer, rec});
            return true;
        };
        w.ReloadConfiguration();
        w.weightTimer->setInterval(30);
        w.rasterTimer->setInterval(30);
        return w;
    }
    TFrmMain_publicWeight &w() { return *f.window; }

    // A recognition of an ICE plate camera, delivered from the SDK's own thread.
    bool firePlate(int cameraId, const QString &plate, const QString &colour = QStringLiteral("蓝色"))
    {
        TKTCamera *camera = FindCameraById(cameraId);
        if (!camera || !camera->iceHandle())
            return false;
        FakeIcePlate p;
        p.plate = Gbk::encode(plate);
        p.colour = Gbk::encode(colour);
        p.picture = QByteArray("\xff\xd8PLATE", 7);
        return f.sdks.ice.firePlate(camera->iceHandle(), p);
    }
    int gatesOf(int cameraId)
    {
        TKTCamera *camera = FindCameraById(cameraId);
        std::lock_guard lock(f.sdks.ice.lock());
        int n = 0;
        for (IceHandle h : f.sdks.ice.gates)
            n += h == camera->iceHandle();
        return n;
    }
    QList<QByteArray> framesOf(int cameraId)
    {
        TKTCamera *camera = FindCameraById(cameraId);
        std::lock_guard lock(f.sdks.ice.lock());
        QList<QByteArray> out;
        for (const auto &s : f.sdks.ice.serial)
            if (s.first == camera->iceHandle())
                out << s.second;
        return out;
    }
    QStringList said() const
    {
        QStringList out;
        for (const auto &s : *voice->log)
            out << s.text;
        return out;
    }
    bool memoHas(const QString &part) const { return memoCount(part) > 0; }
    int memoCount(const QString &part) const
    {
        int n = 0;
        for (const QString &line : f.memoLines())
            n += line.contains(part);
        return n;
    }
    // Sets the scale and waits until lane A shows it as three equal, stable readings.
    bool settle(double kilograms)
    {
        scale.set(QStringLiteral("comm"), kilograms, true);
        const QString expect = FormatFloat(QStringLiteral("0.####"), kilograms / 1000);
        return WaitUntil([&] {
            return w().Edt_weightValue == expect && w().Edt_weightValue2 == expect && w().Edt_weightValue3 == expect
                   && !w().LampIsYellow(w().Shape1);
        });
    }

    // Tracking answers of the back office.
    static FakeReply found(const QJsonObject &data) { return FakeReply::ok(data); }
    static FakeReply refused(int code, const QString &msg)
    {
        return FakeReply::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}});
    }
    static QJsonObject info(const QString &plate, const QString &type = QStringLiteral("05采购收货"))
    {
        return QJsonObject{{QStringLiteral("carNo"), plate},
                           {QStringLiteral("trackingNumber"), QStringLiteral("YD001")},
                           {QStringLiteral("arriveType"), type},
                           {QStringLiteral("arriveTypeName"), QStringLiteral("采购计量")},
                           {QStringLiteral("driver"), QStringLiteral("张师傅")},
                           {QStringLiteral("driverId"), QString()}};
    }
    // The lookups of a plate whose first weighing is due (two-way cameras, weigh mode 0).
    void firstDue(const QString &plate, bool once = false)
    {
        auto put = [&](const QString &path, const FakeReply &r) {
            once ? office.replyOnce(path, r) : office.reply(path, r);
        };
        put(QStringLiteral("api/sys/getTrackingInfo"), found(info(plate)));
        put(QStringLiteral("api/sys/getTracking"), refused(1, QStringLiteral("无一次过磅记录")));
    }
    void secondDue(const QString &plate, const QString &type, const QString &first, const QString &minW = QString(),
                   const QString &maxW = QString())
    {
        office.reply(QStringLiteral("api/sys/getTrackingInfo"), found(info(plate, type)));
        office.reply(QStringLiteral("api/sys/getTracking"),
                     found(QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")},
                                       {QStringLiteral("tFlag"), QStringLiteral("2")},
                                       {QStringLiteral("arriveType"), type},
                                       {QStringLiteral("arriveTypeName"), QStringLiteral("采购计量")},
                                       {QStringLiteral("arriveWeighAmount"), first},
                                       {QStringLiteral("minWeight"), minW},
                                       {QStringLiteral("maxWeight"), maxW}}));
    }

    // The truck's second weighing is due on the weighing W7 whose first weighing was sent as
    // firstSent (25.14 t on DB01); the back office saves it with its own net.
    void exitDue(const QString &plate, const QJsonObject &firstSent, const QString &realQuantity)
    {
        office.reply(QStringLiteral("api/sys/getTrackingInfo"), found(info(plate)));
        office.reply(QStringLiteral("api/sys/getTracking"),
                     found(QJsonObject{{QStringLiteral("id"), QStringLiteral("W7")},
                                       {QStringLiteral("tFlag"), QStringLiteral("2")},
                                       {QStringLiteral("arriveType"), QStringLiteral("05采购收货")},
                                       {QStringLiteral("arriveWeighAmount"), QStringLiteral("25.14")},
                                       {QStringLiteral("arriveWeighTime"), firstSent.value(QStringLiteral("arriveWeighTime"))},
                                       {QStringLiteral("arriveLoadometerNo"), QStringLiteral("DB01")},
                                       {QStringLiteral("arriveLoadometerName"), QStringLiteral("一号地磅")}}));
        office.reply(QStringLiteral("api/sys/saveSecondWeight"),
                     found(QJsonObject{{QStringLiteral("realQuantity"), realQuantity}}));
    }

    ConsoleFixture f;
    FakeBackOffice office;
    FakeWeightService scale;
    ModbusTestServer plc;
    RecordingVoice *voice = nullptr;
    std::vector<PrintedTicket> tickets;
};
