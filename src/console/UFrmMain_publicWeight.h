#pragma once
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TFrmConfig_carCamera;
class TKTCamera;
class TPLC_XinJe;
class TModbusTcpClient;
class KtVoice;
struct TITNFCMaterial;
struct TITWhDeliver;

#include "UnitCementCamera.h"
#include "UnitInternalTransfer_BaseClassWeigh.h"
#include "UnitPublicWeight_BaseWeight.h"
#include "UnitPublicWeight_BaseWeightDetail.h"

// ---------------------------------------------------------------------------------------------
// Helpers of the console that need no window (layout arithmetic, device rules, key codes).

namespace Console {

// Height of the video strip: half the window, at least 300.
int TopPanelHeight(int windowHeight);
// Top of each flow button in the memo strip.
int FlowButtonTop(int listHeight, int refreshButtonHeight);
// Left of the exit button in the message line.
int CloseButtonLeft(int msgLineWidth);
// Width of lane A's panel while lane B's panel is shown.
int MidLeftWidth(int midWidth);

// Sizes of the four video columns of the top strip.
struct VideoColumns {
    std::array<int, 4> width{};
    std::array<int, 4> plateHeight{};   // lower panel (carPanel1..4)
    std::array<int, 4> monitorHeight{}; // upper panel (monitorPanel1..4)
};
// topWidth: width of the strip; columnHeight: height of column 1; *Used: which columns show a
// plate / monitor camera. No column used: four equal columns, heights left at -1 (unchanged).
VideoColumns LayoutVideoColumns(int topWidth, int columnHeight, const std::array<bool, 4> &plateUsed,
                                const std::array<bool, 4> &monitorUsed);

// A camera is configured when its trimmed address holds a ".".
bool CameraConfigured(const QString &address);
// Screen setting "1".."4" -> 1..4; anything else -> 0 (no panel).
int ScreenColumn(const QString &screen);
// Whether ConnectDevices(mode) (re)connects a configured camera with this refresh mode.
bool ShouldConnectCamera(int mode, const QString &refreshMode, bool online);
// The PLC address is used when ReadPlcAddress takes it (a LAN IPv4 address, with or without port).
bool PlcAddressUsable(const QString &rasterIP);

// Virtual-key code of a Qt key event (F1..F12 -> 112.., letters and digits -> ASCII,
// keypad digits -> 96..105); 0 for keys without one.
int VirtualKeyCode(int qtKey, bool keypad);
// The console's Ctrl shortcuts for one virtual-key code, in the order they run:
// 1..4 the settings dialogs, 5 the reprint. updateWeightZero: slot updateWeight is "0".
QList<int> CtrlKeyActions(int virtualKey, bool updateWeightZero);

// Weight-service interval and the like: the text as a whole number, def when unreadable.
int TimerInterval(const QString &text, int def);

// Plates, states and table codes are compared without regard to case.
inline bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace Console

// Texts that lanes and business weighings share: the lane's state and the network failure.
namespace ConsoleTexts {
inline const QString kFirstDue = QStringLiteral("进场过磅");
inline const QString kSecondDue = QStringLiteral("出场过磅");
inline const QString kDone = QStringLiteral("已完成");
inline const QString kNetworkDown = QStringLiteral("网络连接失败！请等1分钟再试下（联系现场管理人员）");
} // namespace ConsoleTexts

// Business type of a weighing. A record carries it as the whole text (two digits and a name,
// compared exactly) in arriveType; ArriveTypeText gives that text.
enum class TArriveType {
    atNone, atInternalTransfer, atLoadedRecheck, atInternalIssue, atSalesDelivery, atPurchaseReceipt,
    atTransferWeighing, atManualSales, atManualPurchase, atTruckScrapGrade, atTruckStainlessScrap,
    atTruckGrade, atShipGrade, atP2ProductReceipt, atP2ProductReturn, atP2MaterialReceipt,
    atP2MaterialReturn, atP2OtherReceipt, atP2OtherReturn, atP2MaterialIssue, atP2OtherIssue,
    atSalesPickup, atWarehouseTransfer, atOutsideShip, atShipSales, atP2InternalIssue
};
QString ArriveTypeText(TArriveType type);
// The bill types of lane A's tracking weighings, "04销售发货" to "08手工采购" (letter case ignored).
bool IsTrackingBillType(const QString &type);

// Kinds of a station setting in the settings file. Text keeps the field when the file holds an
// empty value; AnyText takes the value as it is (a setting a site may empty on purpose).
enum class SettingRule { Text, AnyText, Boolean, GateZero, GateOne, Floor700, Floor800, CameraType };

// ---------------------------------------------------------------------------------------------

// The station's console window. Its class name and caption ("duzera") identify the running
// station and stay unchanged at run time. Shown boxes, labels and buttons are widgets under
// their own names; hidden boxes are plain text members.
class TFrmMain_publicWeight : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain_publicWeight(QWidget *parent = nullptr);
    ~TFrmMain_publicWeight() override;

    // --- identity and fixed values -----------------------------------------------------------
    QString versionText;
    QString appKey;
    QString deviceId;
    bool kioskMode = false;
    bool speechEnabled = true;
    bool forceIdTimers = false;
    bool showShape1 = true;
    bool showShape2 = true;
    bool useDefaultImageUrls = false;
    QString defaultImageUrls;
    QString unitText;
    QString kgDivisor;
    QString laneLetterA;
    QString laneLetterB;
    double minWeight = 0.8;
    QString zeroThreshold = QStringLiteral("0");
    QString logoName, logoFile, logoUrl;
    struct FormatSettings {
        QChar dateSeparator = QLatin1Char('-');
        QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
        QString longDateFormat = QStringLiteral("yyyy-MM-dd");
        QChar timeSeparator = QLatin1Char(':');
        QString shortTimeFormat = QStringLiteral("HH:mm:ss");
        QString longTimeFormat = QStringLiteral("HH:mm:ss");
    } formatSettings;
    bool closeAllowed = false;
    QString stockId, stockName;
    bool printToExcel = false;

    // --- text tables -------------------------------------------------------------------------
    QStringList weighStateTexts;   // "进场过磅", "出场过磅"
    QStringList billTypeTexts;     // pairs: business type, name
    QStringList tableCodes;        // cement table codes
    QStringList arriveTypeTexts;   // nine business types
    QStringList steelSectionNames; // section-steel goods names
    // Maps a tracking record's bill type ("SALES"/"PURCHASE") to the business type and name.
    static bool MapBillTypeNames(QString &arriveType, QString &arriveTypeName);
    template <class Rec> static bool MapBillTypeNames(Rec *rec)
    {
        return rec ? MapBillTypeNames(rec->arriveType, rec->arriveTypeName) : false;
    }

    // --- station settings (section FRMMAIN_PUBLICWEIGHT of bin/FormLayout.ini) ---------------
    QString printCompany;
    QString inputPrinter, outputPrinter;
    QString inputOpenGate = QStringLiteral("1");
    QString outputOpenGate = QStringLiteral("0");
    bool HandInput = false;
    bool Idcard_aEnabled = false, Idcard_bEnabled = false, Idcard_aCarNo = false, Idcard_bCarNo = false;
    QString weightIP;
    QString weightIPRate = QStringLiteral("700");
    bool aEnabled = false;
    QString aCaption, aInterval = QStringLiteral("10000"), aMaxLike = QStringLiteral("60");
    bool bEnabled = false;
    QString bCaption, bInterval = QStringLiteral("10000"), bMaxLike = QStringLiteral("60");
    QString aLeftIP, aRightIP, aMidIP, aMidIP2, aMidIP3;
    QString bLeftIP, bRightIP, bMidIP, bMidIP2;
    QString aLeftScreen, aRightScreen, aMidScreen, aMidScreen2, aMidScreen3;
    QString bLeftScreen, bRightScreen, bMidScreen, bMidScreen2;
    QString aLeftEnabled, aRightEnabled, bLeftEnabled, bRightEnabled;
    QString aMidEnabled, aMidEnabled2, aMidEnabled3, bMidEnabled, bMidEnabled2;
    QString aLeftRefresh, aRightRefresh, aMidRefresh, aMidRefresh2, aMidRefresh3;
    QString bLeftRefresh, bRightRefresh, bMidRefresh, bMidRefresh2;
    QString aLeftType = QStringLiteral("23"), aLeftPwd;
    QString aRightType = QStringLiteral("1"), aRightPwd, aMidPwd, aMidPwd2, aMidPwd3;
    QString rasterIP, rasterIPRate = QStringLiteral("800");
    bool raster_aenabled = false;
    QString raster1_caption, raster2_caption;
    bool raster_benabled = false;
    QString raster3_caption, raster4_caption;
    // Same family, no key: fixed at creation.
    QString aMidType, aMidType2, aMidType3, bLeftType, bRightType, bMidType, bMidType2;
    QString bLeftPwd, bRightPwd, bMidPwd, bMidPwd2;

    // One key of the list: name, rule, and where its value lives.
    struct SettingKey {
        QString name;
        SettingRule rule;
        std::function<QString()> get;
        std::function<void(const QString &)> set;
    };
    std::vector<SettingKey> StationSettings();
    // Sets every station setting to its default (lane B's fixed types and passwords too).
    void SetSettingDefaults();
    // 0 read, 1 write, 2 delete every key; 3, 4, 5 as 0, 1, 2. Writing stores all keys in one
    // write of the file, so that a failed write (full disk) leaves the file as it was; the
    // result is false then.
    bool LoadSaveSettings(int mode);
    // Writes all settings after a settings window's OK and then runs on what the file holds
    // (ReadSettingsAsAStart); when the write fails, says so in the memo and answers the text
    // for the operator ("" when saved).
    QString SaveSettingsAfterOk();
    // Each key's field as the file gave it at the last read (or took it at the last write);
    // a write leaves the lines of the keys whose field still holds that value as they are.
    QHash<QString, QString> m_settingsAsStored;
    // Each key's field as a start holds it before it reads the file (taken at the first read).
    QHash<QString, QString> m_settingDefaults;
    // Why the last write of the settings failed (empty after a good one).
    QString m_settingsWriteError;
    // Takes the file's settings as a start takes them: every key from its start default, then
    // the file read by the key rules (a hand edit made while the station runs included). The
    // device id stays when the file holds none, and is written when mayWrite (a section marked
    // deleted is erased then too); without it nothing is written (a window that opens). False,
    // with the fields left as they were, when the file is in a form the settings reader cannot
    // take (said in the memo).
    bool ReadSettingsAsAStart(bool mayWrite = true);
    // Reads every key from the file by its rule (read mode of LoadSaveSettings); a section
    // marked deleted is erased only when mayWrite.
    void ReadSettings(bool mayWrite);
    // Every key's field and what the file gave for it, to be put back as a whole.
    struct SettingsSnapshot {
        QStringList values;
        QHash<QString, QString> asStored;
    };
    SettingsSnapshot TakeSettingsSnapshot();
    void PutSettingsSnapshot(const SettingsSnapshot &snapshot);
    // Says once per read that the settings file cannot be read, and why.
    void TellSettingsFileProblem(const QString &problem);
    static QString SettingsSection() { return QStringLiteral("FRMMAIN_PUBLICWEIGHT"); }

    // --- devices and speech ------------------------------------------------------------------
    TPLC_XinJe *plc = nullptr;
    std::unique_ptr<TModbusTcpClient> IdTCPClient1; // the PLC's TCP client
    bool voiceReady = false;

    // --- lane state (lane A, then lane B) ----------------------------------------------------
    QLineEdit *edt_carNo_input = nullptr, *edt_carNo_output = nullptr;
    QLabel *lbl_inputPlate = nullptr, *lbl_outputPlate = nullptr;
    QLineEdit *edt_inputPlate = nullptr, *edt_outputPlate = nullptr;
    QLineEdit *edt_idcard_input = nullptr;
    QString Edt_inputPlateImage, Edt_outputPlateImage, Edt_inputPlateLast, edt_outputPlateLast;
    TKTCamera *queuedCameraA = nullptr, *queuedCameraB = nullptr;
    TKTCamera *triggerCameraA = nullptr, *triggerCameraB = nullptr;
    QString Edt_carNo_inputImage, Edt_carNo_inputImageUrl, Edt_carNo_outputImage, Edt_carNo_outputImageUrl;
    QString lbl_inputPlateTableCode, lbl_inputPlateIdcard, lbl_outputPlateTableCode, lbl_outputPlateIdcard;
    QString lbl_inputPlateFlag, lbl_inputPlateBillId, lbl_inputPlateEntryId;
    QString lbl_outputPlateFlag, lbl_outputPlateBillId, lbl_outputPlateEntryId;
    QString Edt_arriveWeigh, Edt_leaveWeigh;
    QString Edt_weightValue, Edt_weightValue2, Edt_weightValue3;
    QString Edt_weightValue11, Edt_weightValue12, Edt_weightValue13;
    QString Edt_aImageLeft, Edt_aImageRight, Edt_aImageClient;
    QString Edt_aImageLeftUrl, Edt_aImageRightUrl, Edt_aImageClientUrl;
    QString Edt_bImageLeft, Edt_bImageRight, Edt_bImageClient;
    QString Edt_bImageLeftUrl, Edt_bImageRightUrl, Edt_bImageClientUrl;
    bool weighedA = false, weighedB = false;
    bool driveOffConfirmedA = false, driveOffConfirmedB = false;
    TPWBaseWeight lastWeighingA, lastWeighingB;
    TVCarWeightInfo weightInfoA, weightInfoB;
    // The ticket lane A printed last, as its 补打 prints it again: a main back-office weighing
    // (through the reprint dispatcher, its tFlag the step of the ticket it got, on the printer it
    // went to) or a shift tare. Held apart from lastWeighingA, which a gross-only card step leaves
    // as it was and a shift tare clears.
    struct LaneTicket {
        enum class Kind { None, Weighing, ShiftTare };
        Kind kind = Kind::None;
        TPWBaseWeight weighing;
        QString printer;
        TITBaseClassWeigh shiftTare;
    };
    LaneTicket laneTicketA;
    QString testWeightA = QStringLiteral("0.00"), testWeightB = QStringLiteral("0.00");
    QString curtainState1, curtainState2, curtainState3, curtainState4;
    QString curtainLatch1, curtainLatch2, curtainLatch3, curtainLatch4;
    int rasterTicksA = 0, rasterTicksB = 0;
    QString likeCounterA = QStringLiteral("0"), likeCounterB = QStringLiteral("0");
    bool weighBusyA = false, weighBusyB = false;

    // Timer busy flags (set and cleared by BusyGuard in each tick).
    bool weightPollBusy = false, rasterTickBusy = false, cameraReconnectBusy = false;
    bool inputTimerBusy = false, inputLikeTimerBusy = false, outputTimerBusy = false,
         outputLikeTimerBusy = false;

    QTimer *weightTimer = nullptr, *rasterTimer = nullptr, *cameraTimer = nullptr;
    QTimer *inputTimer = nullptr, *outputTimer = nullptr, *inputLikeTimer = nullptr,
           *outputLikeTimer = nullptr;

    // --- widgets -----------------------------------------------------------------------------
    QWidget *RzPanel_Top = nullptr, *RzPanel_Mid = nullptr, *RzPanel_List = nullptr, *RzPanel_Close = nullptr;
    QWidget *RzPanel_TopLeft = nullptr, *RzPanel_TopMidLeft = nullptr, *RzPanel_TopMidRight = nullptr,
            *RzPanel_TopRight = nullptr;
    std::array<QFrame *, 4> monitorPanels{};
    std::array<QFrame *, 4> carPanels{};
    QWidget *RzPanel_MidLeft = nullptr, *RzPanel_MidRight = nullptr;
    QLabel *StaticText_AutoGetWeight = nullptr, *StaticText_AutoGetWeight2 = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *ShapeG1 = nullptr, *ShapeG2 = nullptr;
    QPushButton *BtnWeightA = nullptr, *BtnWeightPasswordA = nullptr, *BtnDownA = nullptr, *BtnCarInput = nullptr,
                *BtnClearA = nullptr, *BtnPrintBDA = nullptr, *BtnTestA = nullptr, *BtnImage = nullptr,
                *BtnG = nullptr, *BtnG1 = nullptr, *BtnG2 = nullptr;
    QPushButton *BtnWeightB = nullptr, *BtnDownB = nullptr, *BtnClearB = nullptr, *BtnPrintBDB = nullptr,
                *BtnTestB = nullptr, *BtnG3 = nullptr, *BtnG4 = nullptr;
    QLabel *lbl_carNo_input = nullptr, *lbl_idcard_input = nullptr, *lbl_edt_inputPlate = nullptr;
    QPlainTextEdit *edt_memo = nullptr;
    QPushButton *BtnNFC = nullptr, *BtnBaseClassWeigh = nullptr, *BtnNFCShip = nullptr, *BtnNFCCheck = nullptr,
                *BtnShipOutside2 = nullptr, *BtnRepeat = nullptr, *BtnLeave = nullptr, *BtnLeaveRight = nullptr;
    QLineEdit *edt_msg = nullptr;
    QPushButton *BtnRefresh = nullptr, *BtnList = nullptr, *BtnClose = nullptr;
    QLabel *edt_MachineCode = nullptr, *edt_time = nullptr;
    QLabel *msgPanel = nullptr;
    QTimer *clockTimer = nullptr;

    // --- operations --------------------------------------------------------------------------
    // Configuration reload and back-office configuration.
    void ReloadConfiguration();
    void LoadBackendConfiguration();
    // Lane resets (the reload's first step; the lanes' finish steps call them too).
    void ResetLaneA();
    void ResetLaneB();

    // Console services.
    void AddMemoLog(const QString &text, bool noMemo = false);
    bool CheckOperatorPassword(const QString &expectedDigest);
    bool AskOperatorPassword(const QString &expectedDigest); // asks always, operatePWD or not
    bool AskConfirm(const QString &text);
    bool AskConfirm3(const QString &text);
    void ShowOKMessage(const QString &text);
    // The plain application message box (okMessageHook in tests).
    void ShowMessageBox(const QString &text);
    bool Speak(const QString &text);
    bool Announce(const QString &text, int target);
    // Announce for the truck lane A held at epoch: the memo keeps the line, voice and boards stay
    // silent once the lane was reset since (they would reach the next truck).
    void AnnounceForLaneA(quint64 epoch, const QString &text, int target);

    // Device connection: 0 full, 1 manual reconnect, 2 automatic reconnect of offline cameras.
    void ConnectDevices(int mode);
    void cameraTimerTimer();
    // The camera whose video shows in a panel; none: memo line with the panel's name.
    void ShowCameraVideo(QWidget *panel);
    // Lays the video columns out from the configured cameras (countLaneB: lane B's cameras count).
    void LayoutScreenColumns(bool countLaneB);

    // Settings dialogs 1..4 (refused while a lane shows a plate, then the operator password).
    void ShowSettingsDialog(int kind);
    // Settings windows ---------------------------------------------------------------------------
    // Shows the window of settings kind 1, 2 or 4; true when the operator confirmed it (kind 1:
    // the station settings then hold the window's values, and saved tells that they were
    // written: a save that fails keeps the window open and the settings as they were).
    bool RunSettingsWindow(int kind, bool &saved);
    // Station settings into the station settings window's controls (toWindow), or back.
    void CopyStationSettings(TFrmConfig_carCamera &win, bool toWindow);
    // End of settings windows ----------------------------------------------------------------
    // Runs one Ctrl shortcut by its virtual-key code.
    void HandleCtrlKey(int virtualKey);

    // The exit button: operator password, a question while lane A is not done, then close.
    void BtnCloseClick();
    void BtnRefreshClick();
    // Tells once (memo and a message) when no file can be written into the program folder.
    void TellProgramFolderProblem();
    void TellInstallSettingsProblem();
    // The update window's way out: the program ends at once, without the close rule.
    void EndProgramForUpdate();

    // The voice used by Speak (tests install a recording one).
    void SetVoice(std::unique_ptr<KtVoice> voice);
    KtVoice *voice() const { return m_voice.get(); }

    // Updates the video columns after a resize of the top strip.
    void RzPanel_TopResize();
    void RzPanel_ListResize();
    void RzPanel_MidResize();
    void edt_msgResize();

    // The dialog hooks let tests answer the modal dialogs; empty hooks show the real dialogs.
    std::function<bool(const QString &expected)> passwordDialogHook;
    std::function<bool(const QString &text)> confirmDialogHook;
    std::function<void(const QString &text)> okMessageHook;
    // The settings windows (kinds 1, 2, 4); true when the operator confirmed.
    std::function<bool(int kind)> settingsWindowHook;
    // The live-video window of a camera (type code, address, password).
    std::function<void(int type, const QString &address, const QString &password)> liveVideoHook;
    // Lane routines run by the timers inside their busy guards.
    std::function<void()> weightPollTick, rasterTick, inputTick, outputTick, inputLikeTick, outputLikeTick;

    // Lane A road ------------------------------------------------------------------------------
    // Weight poll (weightTimer), plate message, lane A's arrival, weighing, curtains and
    // finish, and the operator/test buttons. Installed by InstallLaneARoad() at creation.
    void InstallLaneARoad();
    void PollWeights();                                  // one weightTimer tick's work
    // The poll address of the stored weight service; problem, when given, says why the stored
    // address cannot be used, naming 地磅IP and the value (empty when it can, or none is set).
    QString WeightServiceUrl(QString *problem = nullptr) const;
    // A memo line and an error-log line for each stored 地磅IP, 光栅IP or back-office address
    // (PW_PlatformUrl) that cannot be used.
    void TellUnusableStoredAddresses();
    bool weightFailedA = false, weightFailedB = false;   // latest reading is a failed poll's stand-in
    int weightFailCount = 0;                             // consecutive failed polls
    void WMPlateRecognised(int cameraId);
    void NormalizePlate(const QString &plate, const QString &colour, QString &result) const;
    bool IsInternalPlate(const QString &plate) const;
    void PlateArrivedA(const QString &plate, const QString &pictureFile, bool manual, TKTCamera *camera);
    int LaneADirection(TKTCamera *camera) const;
    int WeighModeA() const;
    // The tracking lookup of a plate by direction (1 two-way, 2 entry, 3 exit); false: refused,
    // rec.status tells whether the service answered. forceTransfer: a first weighing is always
    // of type "06调拨计量" (plate change).
    bool LookupDueWeighing(TPWBaseWeight &rec, int direction, bool forceTransfer, int networkTarget);
    bool lookupNetworkStopA = false; // the two-way network failure was told; the caller just stops
    void SetLaneAStateText(const QString &tFlag);
    void ShowLaneALookup(const TPWBaseWeight &rec); // takes the tracking record matched to lane A's plate
    void ClearLaneALookup(); // forgets the tracking record matched to lane A's plate
    // Announces a reading under minWeight (shown as given) to target; true when refused.
    bool RefuseLightReading(const QString &shown, int target);
    void edt_inputPlateKeyPress(int key);
    void BtnCarInputClick();
    void LaneARetryTick();                               // inputLikeTimer's work
    bool CheckCanWeighA(const QString &businessType);
    bool CaptureAndUploadImagesA(const QString &businessType);
    void CheckDeliveryNote(const QString &plate, const QString &weighMode, QString &deliveryAnswer, bool speakHint);
    bool SaveTrackingFirstWeigh(TPWBaseWeight &rec);
    bool SaveTrackingSecondWeigh(TPWBaseWeight &rec, bool strict);
    bool WeighLaneA(const QString &businessType, bool strict);
    void BtnWeightAClick();
    void BtnWeightPasswordAClick();
    void LaneAIdcardTick();                              // inputTimer's work
    void PrintLaneATicket(const TPWBaseWeight &rec, bool firstWeighing);
    // A tracking second weighing takes the number its entry ticket printed from the stored
    // weighing (by its id); when that lookup fails it keeps what it holds and the memo and the
    // error log say so.
    void TakeEntryTicketNumber(TPWBaseWeight &rec);
    // A weighing's ticket step (either lane, business flows, reprint): print answers false with
    // the reason in failure (else the ticket's own), or throws; then the failure goes to the memo
    // and the error log. The weighing stays saved. True when the ticket printed.
    bool RunWeighingTicket(const QString &plate, const std::function<bool(QString &failure)> &print);
    // A step after a saved weighing that failed (a ticket, a stock or receipt document): "车号:"
    // plate, what failed and the reason ("未知错误" when none) to the memo and the error log.
    void TellFailedAfterSave(const QString &plate, const QString &what, const QString &failure);
    bool OpenExitBarrier(int lane);
    void CurtainTick();                                  // rasterTimer's work
    void FinishLaneA();
    void BtnClearAClick();
    bool DriveOffLaneA();
    void BtnDownAClick();
    void BtnLeaveClick() {}
    void BtnLeaveRightClick() {}
    void BtnListClick();
    void edt_MachineCodeClick() {}
    void edt_MachineCodeDblClick();
    void BtnTestAClick();
    void BtnTestBClick();
    void BtnGnClick(int curtain);                        // BtnG1Click .. BtnG4Click
    void BtnGClick();
    void BtnImageClick();
    bool NfcLaneReady(); // a plate and a lane not yet done, else says why
    void BtnNFCClick();
    void BtnNFCShipClick();
    void BtnNFCCheckClick();
    void BtnBaseClassWeighClick();
    void SetLamp(QFrame *lamp, const QString &colour);   // "lime" / "yellow"
    bool LampIsYellow(const QFrame *lamp) const;
    quint64 laneEpochA = 0;                              // bumped by every reset of lane A
    bool arrivalBusyA = false;                           // a lane-A arrival waits on the back office
    QString arrivalPlateA;                               // the plate of that arrival
    // Dialog and screen hooks for tests; empty hooks show the real windows.
    std::function<bool(const QString &shown, QString &typed)> plateKeyboardHook;
    std::function<bool(const QString &label, QString &typed)> numberDialogHook;
    std::function<void()> recordListHook;                // the weighing record list
    std::function<bool()> versionWindowHook;             // true: an update was started
    // The ticket step: a first weighing prints the entry ticket on inputPrinter, a second the
    // exit ticket on outputPrinter; tests may replace the printing.
    std::function<bool(bool firstWeighing, const QString &printer, TPWBaseWeight &rec)> ticketHook;
    QString sampleTestPlate = QStringLiteral("闽A12345");
    QString sampleTestIdNumber = QStringLiteral("350100199001011234");

    // Console guards and clock ---------------------------------------------------------------------
    // Whether a weighing of a lane (1 A, 2 B) is running: a weigh button or the lane's ID-card
    // tick holds it. The drive-off refuses meanwhile, with a memo line.
    bool LaneWeighingInFlight(int lane);
    bool RefuseDriveOffWhileWeighing(int lane);
    // What a lane tells while a weighing of it waits on the back office.
    QString WeighingInFlightText(int lane) const;
    // The busy flags of the timer ticks that are on the stack now (a tick may wait on a peer
    // while the reload runs); the reload clears only the others.
    QList<const bool *> runningTickFlags;
    void ClearIdleTimerFlags();
    // Per lane, which of the three readings (bit 0 latest, 1 previous, 2 third) no real reading
    // stands behind: a failed poll or an answer without the lane's channel. Such a lane is
    // never settled.
    unsigned failedReadingsA = 0, failedReadingsB = 0;
    // edt_time: "yy-MM-dd HH:mm".
    void ShowClock();

    // Record list, picture and live-video viewers, version window -----------------------------
    // The reprint of a weighing's ticket from the record list (mode "PrintOut" or "ExcelOut"):
    // ReprintTicketByBusinessType unless a test replaces it.
    std::function<bool(TPWBaseWeight &record, const QString &mode, const QString &printerName, bool printTimeNow)>
        reprintHook;
    bool ReprintRecord(TPWBaseWeight &record, const QString &mode, const QString &printerName, bool printTimeNow);
    // The windows behind the hooks above (record list, version window, live video).
    void ShowRecordList();
    bool ShowVersionWindow(); // true: the operator accepted closing for an update
    void ShowLiveVideoWindow(int type, const QString &address, const QString &password);

protected:
    void customEvent(QEvent *event) override;
public:
    // End of lane A road ------------------------------------------------------------------------

    // Card screens and outside-ship weighing -----------------------------------------------------
    // Shows a card screen modally (TFrmNFC, TFrmNFCMaterialCar, TFrmNFCShip, TFrmNFCCheck,
    // TFrmBaseClassWeigh, TFrmHalden2_ShipOutside, filled with plate, state text and tare); the
    // console reads the screen's result fields afterwards. Empty: exec(). Tests drive the real
    // screen in it.
    std::function<void(class QDialog &screen)> cardScreenHook;
    // Stands in for WeighLaneABusiness when a card screen or the outside-ship start hands over a
    // weighing (tests); empty: the business weighing itself.
    std::function<bool(const QString &arriveType, const QString &cardId, const QString &cardSerial,
                       const QString &cardIsTare, const struct TITNFCMaterial *card, bool strict)>
        cardWeighHook;
    // Shows one card screen of lane A with the lane's plate and state; runs the drive-off when
    // the screen asked for it. True when the screen made its weighing.
    bool RunLaneACardScreen(class TFrmNfcSwipeBase &screen);
    void BtnShipOutside2Click();
    bool StartShipOutside();
    // The first weighing of a truck with an outside ship's load; its text goes into reply.msg.
    bool WeighShipOutsideIn(TPWBaseWeight &reply, struct THL2WhDeliver *deliver);
    // End of card screens and outside-ship weighing ----------------------------------------------

    // Lane B road and the machinery both lanes share ------------------------------------------
    // One lane as the shared machinery sees it (lane 1 = A, 2 = B).
    struct LaneRefs {
        int lane = 1;
        QLineEdit *plateBox = nullptr, *queueBox = nullptr;
        QString *plateImage = nullptr, *queueImage = nullptr, *queueLast = nullptr; // queueLast: none on lane A
        TKTCamera **queuedCamera = nullptr, **triggerCamera = nullptr;
        QLabel *stateLabel = nullptr;
        bool *weighed = nullptr, *driveOffConfirmed = nullptr, *weighBusy = nullptr, *timerBusy = nullptr;
        bool *arrivalBusy = nullptr;
        QString *arrivalPlate = nullptr;
        quint64 *epoch = nullptr;
        int *rasterTicks = nullptr;
        QPushButton *downButton = nullptr;
        const QString *reading = nullptr, *reading2 = nullptr, *reading3 = nullptr;
        const bool *readingFailed = nullptr;
        const unsigned *failedReadings = nullptr; // of the three readings, see failedReadingsA
        QFrame *lamp = nullptr;
        bool curtainsEnabled = false;
        const QString *curtain1 = nullptr, *curtain2 = nullptr;
        QString *weighBox = nullptr; // the reading taken for the weighing
        QString *likeCounter = nullptr;
        const QString *maxLike = nullptr;
        QTimer *likeTimer = nullptr;
        int leftId = 0, rightId = 0, slot = 1;
    };
    LaneRefs Lane(int lane);
    void PlateArrived(int lane, const QString &plate, const QString &pictureFile, bool manual, TKTCamera *camera);
    // Tells the driver at the camera (when one is given), by speech and in the memo.
    void TellDriver(TKTCamera *camera, const QString &text);
    // Whether an arrival must leave its plate queued: an arrival of the lane still waits on the
    // back office (a nested one), or, unless manual, the lane shows another plate or the scale
    // is loaded (loadedTest; a failed poll counts as loaded). The driver is told why.
    bool ArrivalMustWait(int lane, const QString &plate, bool manual, bool loadedTest, TKTCamera *camera);
    // Marks a lane's arrival as waiting on the back office for its lifetime.
    class ArrivalScope {
    public:
        ArrivalScope(TFrmMain_publicWeight &w, int lane, const QString &plate);
        ~ArrivalScope();
        ArrivalScope(const ArrivalScope &) = delete;
        ArrivalScope &operator=(const ArrivalScope &) = delete;

    private:
        bool *m_busy;
        QString *m_plate;
    };
    // A refused lookup of an arrival: the retry timer (a refusal with a positive code only),
    // the driver's text, and the memo line with the try number.
    void TellRefusedArrival(int lane, const QString &plate, const QString &text, int code, TKTCamera *camera);
    // A found arrival takes the lane: retry stopped, plate, picture and camera taken, the
    // truck greeted at its camera (barrier unless manual), the queue takes the answer's plate.
    void TakeArrival(int lane, const QString &plate, const QString &carNo, const QString &pictureFile, bool manual,
                     TKTCamera *camera);
    // The plate-change buttons' first steps: refused on a weighed lane, the operator password
    // when the device record asks for one, then the keyboard; false when nothing new was typed.
    bool AskPlateChange(int lane, QString &shown, QString &newPlate);
    // A typed plate on a free lane: queued as the change asks and taken up by hand.
    void StartTypedPlate(int lane, const QString &shown, const QString &newPlate);
    // Wires a button's click to a handler that no exception leaves.
    void WireClick(QPushButton *button, std::function<void()> handler);
    // Resets the lane; the queued plate goes with the truck when it is the lane's own plate,
    // else it is taken up when takeUp is set.
    void EmptyLane(int lane, bool takeUp);
    // The plate-lookup retry of a queued plate (the retry timers' work).
    void LaneRetryTick(int lane);
    // The plate keyboard of a lane's plate-change button (outside kiosk mode lane A has the
    // site's PC keyboard, lane B the plain one); false when nothing new was typed.
    bool AskNewPlate(int lane, const QString &shown, QString &newPlate);
    // The camera a plate change on a free lane starts with: the queued plate's, else the one
    // the lane's exchange-file slot names.
    TKTCamera *PlateChangeCamera(int lane);
    // Curtains, minimum weight and stability before a weighing; takes the reading on success.
    bool CheckCanWeigh(int lane, const QString &arriveType);
    // The monitor pictures of a weighing and their upload.
    bool CaptureAndUploadShots(int lane);
    // The weigh buttons' common body; weighBusy of the lane is theirs alone and held throughout.
    void RunWeighButton(int lane, QPushButton *button, int noPlateTarget, bool strict);
    // A weigh button's click: nothing while the lane's tick or weighing runs; the password
    // button asks the operator first and weighs without the strict checks.
    void WeighButtonClick(int lane, QPushButton *button, int noPlateTarget, bool withPassword);
    void FinishLane(int lane);
    void BtnClearClick(int lane);
    bool DriveOffLane(int lane);
    void BtnDownClick(int lane);

    QPushButton *BtnCarOutput = nullptr, *BtnWeightPasswordB = nullptr;
    quint64 laneEpochB = 0;   // bumped by every reset of lane B
    bool arrivalBusyB = false; // a lane-B arrival waits on the back office
    QString arrivalPlateB;
    void InstallLaneBRoad();
    int LaneBLookupType(TKTCamera *camera, bool arrival) const;
    void SetLaneBStateText(const QString &carFlag);
    void ShowLaneBLookup(const TVCarWeightInfo &rec);
    void ClearLaneBLookup();
    void FinishLaneB();
    void PlateArrivedB(const QString &plate, const QString &pictureFile, bool manual, TKTCamera *camera);
    void BtnClearBClick();
    void BtnCarOutputClick();
    void LaneBRetryTick();                               // outputLikeTimer's work
    bool CheckCanWeighB(const QString &arriveType);
    bool CaptureAndUploadImagesB();
    bool WeighLaneB(const QString &arriveType, bool strict);
    bool SavePurchaseFirstWeigh(TVCarWeightInfo &rec, bool strict);
    bool SavePurchaseSecondWeigh(TVCarWeightInfo &rec, bool strict);
    bool SaveSaleFirstWeigh(TVCarWeightInfo &rec, bool strict);
    bool SaveSaleSecondWeigh(TVCarWeightInfo &rec, bool strict);
    bool SaveSmallCarLog(TVCarWeightInfo &rec, bool strict, TKTCamera *camera);
    bool DriveOffLaneB();
    void BtnDownBClick();
    void BtnWeightBClick();
    void BtnWeightPasswordBClick();
    void LaneBTimerTick();                               // outputTimer's work
    // The cement tickets: chooses the ticket by table code and step; works on a copy. A ticket
    // that did not print leaves its reason in failure (when given).
    bool PrintWeightInfoTicket(const TVCarWeightInfo *rec, bool reprint, QString *failure = nullptr);
    // End of lane B road ------------------------------------------------------------------------

    // Business weighings on lane A ---------------------------------------------------------------
    // The card- and business-type-driven weighing of lane A: the card screens and the outside-ship
    // start call it; card: the swiped card's binding, none without a card. True when handled.
    bool WeighLaneABusiness(const QString &arriveType, const QString &cardId, const QString &cardSerial,
                            const QString &cardIsTare, const TITNFCMaterial *card, bool strict);
    // The flows it hands a weighing to; each leaves its text in w.msg.
    bool WeighInternalTransferIn1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighInternalTransferOut1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighShipIn1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighShipOut1(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighInternalTransferIn2(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighInternalTransferOut2(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighShipIn2(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool WeighShipOut2(TPWBaseWeight &w, const TITNFCMaterial &card, bool strict);
    bool RejectInternalPlate(const QString &arriveType, TPWBaseWeight &w, bool strict);
    bool WeighShipOutsideOut(TPWBaseWeight &w, bool strict);
    bool WeighTruckScrapIn(TPWBaseWeight &w, TITWhDeliver &delivery, bool strict);
    bool WeighTruckScrapOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, bool strict);
    bool WeighPhase2ReceiptOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, bool strict);
    bool WeighSalesPickupOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, const QString &detailAnswer, bool strict);
    bool WeighWarehouseTransferOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, const QString &detailAnswer,
                                   bool strict);
    // The pickup and the transfer share every step but their texts, types and document fields.
    bool WeighGoodsLinesOut(TPWBaseWeight &w, TPWBaseWeightDetail &detail, const QString &detailAnswer, bool strict,
                            bool transfer);
    // The lane's display: lane A's plate camera at the far end from the truck's trigger camera.
    TKTCamera *BusinessLaneDevice() const;
    // Lane A still holds the truck the running business weighing began with. Whatever reaches the
    // driver (board, voice, gate) or the lane (weighed mark, last weighing) asks this first.
    bool BusinessLaneHeld() const { return businessEpochA == laneEpochA; }
    void BusinessShow(const QString &text);    // the message line
    void BusinessDisplay(const QString &text); // the lane's display
    void BusinessSpeak(const QString &text);   // the voice
    void BusinessAnnounce(const QString &text, int target);
    void BusinessTell(const QString &text);    // message line, display and voice
    void ReportBusinessRoutine(const TPWBaseWeight &w);
    // The exit barrier after a weighing, unless the lane was reset since the weighing began.
    void OpenBusinessGate();
    // The saved plain weighing (first: the entry): lane marked, ticket, gate and the driver told.
    void FinishPlainWeighing(TPWBaseWeight &w, bool first);
    // Marks lane A weighed with w as its last weighing; false (nothing marked) when the lane was
    // reset meanwhile.
    bool MarkBusinessSaved(const TPWBaseWeight &w);
    // w becomes lane A's last weighing unless the lane was reset meanwhile.
    void KeepBusinessWeighing(const TPWBaseWeight &w);
    // Marks lane A weighed but keeps its last weighing: a gross-only card weighing is no complete
    // weighing. False when the lane was reset meanwhile.
    bool MarkBusinessWeighed();
    // A business ticket (named by its kind) through businessTicketHook when set, else print(w),
    // whose failure is told as RunWeighingTicket tells it.
    bool PrintBusinessTicket(const QString &kind, TPWBaseWeight &w, const std::function<bool(TPWBaseWeight &)> &print);
    // The loaded-truck re-weighing of a warehouse transfer (BtnRepeat).
    void BtnRepeatClick();
    void WeighCarRepeat(const QString &arriveType, bool checkTolerance);
    // Finds the transfer the plate in source.carNo left with and checks it may be re-weighed here.
    bool CheckCarRepeatSource(TPWBaseWeight &source);
    std::function<bool(const QString &kind, TPWBaseWeight &w)> businessTicketHook;
    quint64 businessEpochA = 0; // laneEpochA when the running business weighing began
    // End of business weighings on lane A --------------------------------------------------------

    // Reprint ------------------------------------------------------------------------------------
    // Reprints the ticket of a stored weighing, chosen by its business type and step ("1", "2"; a
    // later state by whether it holds a second weight), on a copy of the record (marked "补打",
    // print time of the step or now); the caller's record stays as it was. True when a ticket
    // printer ran and answered true.
    bool ReprintTicketByBusinessType(TPWBaseWeight &record, const QString &mode, const QString &printerName,
                                     bool printTimeNow);
    bool ReprintHL2InsideWeighTicket(TPWBaseWeight &record, const QString &mode, const QString &printerName,
                                     bool printTimeNow);
    bool ReprintHL2ShipTicket(TPWBaseWeight &record, const QString &mode, const QString &printerName,
                              bool printTimeNow);
    // A reprint button (sender: the clicked one) reprints its own lane's last ticket: lane A's
    // held ticket, lane B's weight-info record.
    void BtnPrintBDAClick(QPushButton *sender);
    // 补打 of the lanes asked (the reprint shortcut asks both): each lane that shows 已完成 with a
    // ticket prints it once, after one operator password; a lane without one is told.
    void ReprintLanes(bool laneA, bool laneB);
    // Holds the weighing whose ticket lane A just printed (step "1" for a first-weighing ticket,
    // "2" for a second) for 补打, unless the lane was reset meanwhile.
    void HoldLaneATicket(const TPWBaseWeight &w, const QString &step, const QString &printer);
    // The weight-info ticket of a lane (info, reprint); empty: PrintWeightInfoTicket.
    std::function<bool(TVCarWeightInfo &info, bool reprint)> weightInfoTicketHook;
    // The pause that keeps a failed reprint's text readable; tests may record it instead.
    std::function<void(int ms)> reprintPauseHook;
    // End of reprint -----------------------------------------------------------------------------

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StartUp();
    void CreateDevices();
    void FreeDevices();
    void FixDeviceId();
    void StartSpeech();
    void BuildWidgets();
    void FillTextTables();
    void ShutDown();
    void StartTimers();
    void ClearReadingBoxes();
    bool ConnectOneCamera(int cameraId, int mode, const QString &address, const QString &screen,
                          const QString &refresh, const QString &typeCode, const QString &password,
                          bool plateCamera, bool laneA, std::array<bool, 4> &plateUsed,
                          std::array<bool, 4> &monitorUsed);
    void StartWeightService();
    QString CameraPasswordOf(int cameraId) const;
    void OpenLiveVideo(int type, const QString &address, const QString &password);
    void ClearLastWeighings();
    void ClearLaneRecords(bool laneA);
    void LoadMaterialGroupStock();
    void DownloadLogo();
    void weightTimerTimer();
    void rasterTimerTimer();
    void inputTimerTimer();
    void outputTimerTimer();
    void inputLikeTimerTimer();
    void outputLikeTimerTimer();
    void SetCurtainColour(QPushButton *button, QFrame *lamp, const QString &state, const QString &latch);
    void RunGuardedTick(bool &busy, const std::function<void()> &tick);

    std::unique_ptr<KtVoice> m_voice;
    bool m_firstShowDone = false;
};

extern TFrmMain_publicWeight *FrmMain_publicWeight;

// Creates the console as the application's main window (runs its whole start-up).
TFrmMain_publicWeight *CreateMainConsole();
