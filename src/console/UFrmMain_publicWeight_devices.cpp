// Devices of the console: cameras, light-curtain PLC, ID-card reader and the weight service;
// their connection, the automatic reconnect and the live-video double click.
#include "UFrmMain_publicWeight.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>

#include "NumberText.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "StationAddresses.h"
#include "UnitModbusTcp.h"
#include "UnitPLC_XinJe.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"
#include "ktCamera.h"
#include "ktIdcard.h"

namespace {

const QString kCameraLogTag = QStringLiteral("aketraCamera");
const QString kCommLogTag = QStringLiteral("ketraCommLog");

} // namespace

// Builds the objects only; connecting them is left to ConnectDevices, which can run again and
// again on the same objects.
void TFrmMain_publicWeight::CreateDevices()
{
    IdTCPClient1 = std::make_unique<TModbusTcpClient>();
    plc = new TPLC_XinJe(this);
    CreateCameras();
    CreateIdcardReaders();
}

// The PLC goes first, while IdTCPClient1, which it was given in ConnectDevices, still exists. Each
// step has its own try, so a failure in one does not keep the others from being freed.
void TFrmMain_publicWeight::FreeDevices()
{
    try {
        delete plc;
    } catch (...) {
    }
    // CurtainTick and ConnectDevices test this pointer before use, so it must not keep the address
    // of the deleted object.
    plc = nullptr;
    try {
        FreeIdcardReaders();
    } catch (...) {
    }
    try {
        FreeCameras();
    } catch (...) {
    }
}

// Mode 0 logs everything out and connects anew; the reconnect timer passes 2, which leaves working
// devices alone where it can. Each device is handled in its own try, so one that fails does not
// stop those after it.
void TFrmMain_publicWeight::ConnectDevices(int mode)
{
    // 1. A full connection starts from scratch.
    if (mode == 0) {
        LogoutAllCameras();
        for (int i = 0; i < 4; ++i) {
            monitorPanels[i]->update();
            carPanels[i]->update();
        }
    }

    // 2. The nine configured cameras, in this order.
    struct CameraRow {
        int id;
        // References to the window's settings, not copies: a row is good only while the window
        // lives, and it sees their present values.
        const QString &ip, &screen, &refresh, &type, &password;
        bool plate;
        bool laneA;
    };
    const CameraRow rows[] = {
        {cidALeft, aLeftIP, aLeftScreen, aLeftRefresh, aLeftType, aLeftPwd, true, true},
        {cidARight, aRightIP, aRightScreen, aRightRefresh, aRightType, aRightPwd, true, true},
        {cidBLeft, bLeftIP, bLeftScreen, bLeftRefresh, bLeftType, bLeftPwd, true, false},
        {cidBRight, bRightIP, bRightScreen, bRightRefresh, bRightType, bRightPwd, true, false},
        {cidAMid, aMidIP, aMidScreen, aMidRefresh, aMidType, aMidPwd, false, true},
        {cidAMid2, aMidIP2, aMidScreen2, aMidRefresh2, aMidType2, aMidPwd2, false, true},
        {cidAMid3, aMidIP3, aMidScreen3, aMidRefresh3, aMidType3, aMidPwd3, false, true},
        {cidBMid, bMidIP, bMidScreen, bMidRefresh, bMidType, bMidPwd, false, false},
        {cidBMid2, bMidIP2, bMidScreen2, bMidRefresh2, bMidType2, bMidPwd2, false, false},
    };
    std::array<bool, 4> plateUsed{}, monitorUsed{};
    for (const CameraRow &r : rows) {
        // A camera that throws is logged with its id, and the loop goes on to the next.
        try {
            ConnectOneCamera(r.id, mode, r.ip, r.screen, r.refresh, r.type, r.password, r.plate, r.laneA, plateUsed,
                             monitorUsed);
        } catch (...) {
            LogFile(QStringLiteral("连接摄像头异常 ") + QString::number(r.id), kCameraLogTag, true);
        }
    }
    // A second round after all logins puts today's date on the displays of the plate cameras. The
    // status is asked again, so cameras that did not come online are passed over.
    for (const CameraRow &r : rows) {
        if (!r.plate || !Console::CameraConfigured(r.ip))
            continue;
        try {
            if (TKTCamera *cam = FindCameraById(r.id); cam && cam->GetStatus())
                cam->SendLedCommand(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), kLedDisplayCommand, 0);
        } catch (...) {
        }
    }

    // 3. Screen columns.
    LayoutScreenColumns(true);

    // 4. Light-curtain PLC.
    try {
        Console::PeerAddress address;
        // An empty result means that the address could be read. Mode 0 connects the PLC in any
        // case, other modes only when its connection is down.
        if (Console::ReadPlcAddress(rasterIP, address).isEmpty() && plc && (mode == 0 || !plc->Connected()))
            plc->Connect(IdTCPClient1.get(), address.host, 0, uint16_t(address.port));
    } catch (...) {
    }

    // 5. Lane A's ID-card reader.
    try {
        TKTIdcard *reader = IdcardReaders[0];
        // A connected reader is left alone. One that cannot be connected is tried, and its failure
        // announced, on each call, those of the reconnect timer included.
        if (Idcard_aEnabled && reader && !reader->connectStatus) {
            if (reader->Connect(1, QStringLiteral("USB")))
                Announce(QStringLiteral("成功启动") + reader->msg, 0);
            else
                Announce(reader->msg + QStringLiteral(" 连接失败！"), 0);
        }
    } catch (...) {
    }

    // 6. The weight service.
    StartWeightService();
}

// True only if this call logged the camera in; a camera that is already online and left alone
// gives false too. The order matters: configuration, then panel, then the need to connect, and
// only then logout and login.
bool TFrmMain_publicWeight::ConnectOneCamera(int cameraId, int mode, const QString &address, const QString &screen,
                                             const QString &refresh, const QString &typeCode,
                                             const QString &password, bool plateCamera, bool laneA,
                                             std::array<bool, 4> &plateUsed, std::array<bool, 4> &monitorUsed)
{
    TKTCamera *cam = FindCameraById(cameraId);
    if (!cam)
        return false;
    if (!Console::CameraConfigured(address)) {
        // A camera whose address was taken out of the settings is logged out here, so it does not
        // stay connected from before.
        cam->Logout();
        return false;
    }
    // Columns count from 1 and the panel arrays from 0, so column 3 is index 2. Without a column
    // the panel stays null.
    const int column = Console::ScreenColumn(screen);
    QFrame *panel = nullptr;
    if (column > 0) {
        panel = plateCamera ? carPanels[column - 1] : monitorPanels[column - 1];
        (plateCamera ? plateUsed : monitorUsed)[column - 1] = true;
    }
    // Mode 2 judges by GetStatus(), the other modes by status(); ShouldConnectCamera weighs the
    // answer together with the mode and the refresh setting.
    const bool online = mode == 2 ? cam->GetStatus() : cam->status();
    if (!Console::ShouldConnectCamera(mode, refresh, online))
        return false;
    if (!panel && !plateCamera) {
        // A monitor camera without a screen panel has nothing to show; plate cameras of both
        // lanes are connected without one all the same, for their plates.
        cam->Logout();
        return false;
    }

    // The old session is closed before the new login, so that one camera object does not hold two.
    cam->Logout();
    if (!plateCamera && panel)
        panel->repaint();
    const QString loginAddress = plateCamera ? KtTrim(address) : address;
    const bool ok = cam->Login(this, StrToIntDef(typeCode, 0), panel, password, QString(), loginAddress);
    // Only plate cameras report their login, in the panel's tooltip if there is one and in the
    // log.
    if (plateCamera) {
        if (panel)
            panel->setToolTip(ok ? QStringLiteral("在线") : QStringLiteral("离线"));
        const QString side = (cameraId == cidALeft || cameraId == cidBLeft) ? QStringLiteral("左边")
                                                                             : QStringLiteral("右边");
        const QString lane = laneA ? QStringLiteral("地磅A") : QStringLiteral("地磅B");
        LogFile(ok ? QStringLiteral("连接") + side + QStringLiteral("摄像头成功(离场重连) ") + lane
                   : QStringLiteral("连接") + side + QStringLiteral("摄像头失败！") + lane,
                kCameraLogTag, true);
    }
    return ok;
}

// May be called on each reconnect: a service already running is only noted in the log and not
// started twice, and a missing program file ends the call without a word.
void TFrmMain_publicWeight::StartWeightService()
{
    try {
        const QString exe = ExePath(QStringLiteral("ketraComm.exe"));
        if (!QFileInfo::exists(exe))
            return;
        if (IsProcessRunning(QStringLiteral("ketraComm.exe"))) {
            LogTag(QStringLiteral("ketraComm服务 正常运行中"), kCommLogTag);
            return;
        }
        // Started directly (no shell), from the program folder, detached from the console.
        QProcess::startDetached(exe, QStringList(), ExeDir());
        LogTag(QStringLiteral("ketraComm服务 未开启，关联启动"), kCommLogTag);
    } catch (...) {
    }
}

// Reconnects only while both plate boxes are empty, since a reconnect can log cameras out and in,
// which would disturb a visit under way.
void TFrmMain_publicWeight::cameraTimerTimer()
{
    if (!KtTrim(edt_carNo_input->text()).isEmpty() || !KtTrim(edt_carNo_output->text()).isEmpty())
        return;
    RunGuardedTick(cameraReconnectBusy, [this] { ConnectDevices(2); });
}

// Finds the camera by the window it draws into: its video handle must equal the panel's. A handle
// of 0 means no picture and does not match. If no camera fits, only the panel's name is logged.
void TFrmMain_publicWeight::ShowCameraVideo(QWidget *panel)
{
    if (!panel)
        return;
    TKTCamera *found = nullptr;
    // winId() gives the panel a native window if it has none yet.
    const WId window = panel->winId();
    for (TKTCamera *cam : Cameras) {
        if (cam && cam->msgHint != cidVideo && cam->videoHwnd != 0 && cam->videoHwnd == window) {
            found = cam;
            break;
        }
    }
    if (!found) {
        AddMemoLog(QStringLiteral("选择的屏幕为:") + panel->objectName());
        return;
    }
    // msgHint holds the camera's id, which leads to the password in the settings.
    OpenLiveVideo(found->msgType, found->ip, CameraPasswordOf(found->msgHint));
}

// Must cover the same ids as the table in ConnectDevices; an id without a case gets an empty
// password.
QString TFrmMain_publicWeight::CameraPasswordOf(int cameraId) const
{
    switch (cameraId) {
    case cidALeft: return aLeftPwd;
    case cidARight: return aRightPwd;
    case cidBLeft: return bLeftPwd;
    case cidBRight: return bRightPwd;
    case cidAMid: return aMidPwd;
    case cidAMid2: return aMidPwd2;
    case cidAMid3: return aMidPwd3;
    case cidBMid: return bMidPwd;
    case cidBMid2: return bMidPwd2;
    default: return QString();
    }
}
