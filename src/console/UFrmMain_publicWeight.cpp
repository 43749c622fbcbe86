// The console window: its state, start-up, first showing, close rule and shut-down.
#include "UFrmMain_publicWeight.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTimer>
#include <QShowEvent>
#include <QVBoxLayout>

#include "InstallSettings.h"
#include "WinIni.h"
#include "NumberText.h"
#include "UnitModbusTcp.h"
#include "UnitPLC_XinJe.h"
#include "RegistryFile.h"
#include "Speech.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "ketraToolUnit.h"
#include "ketraLogUnit.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "TicketEngine.h"
#include "TicketOffice.h"
#include "TicketTemplates.h"
#include "UFrmDialogKit.h"

// Brings up the weighing console window, keeps it open until the operator may leave, and takes it
// down again. Construction publishes the global pointer, builds the widgets with the station
// timers still stopped, applies the start values, and then installs the handlers of the two lanes.
// The first showing queues the configuration reload on the event loop. Leaving by the exit button
// goes through BtnCloseClick, which sets the closeAllowed flag that closeEvent tests. The order is
// fixed at both ends: the start-up writes into widgets that must already exist, and the shut-down
// stops the timers before it frees the devices.
TFrmMain_publicWeight *FrmMain_publicWeight = nullptr;

namespace {

// The button takes no keyboard focus, so a click leaves the cursor in the plate box the operator
// was typing in. The object name goes through QLatin1String and must stay plain ASCII, which is
// why the Chinese caption is a separate QString.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFrame *makePanel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Box);
    // The style names this one frame, for example QFrame#carPanel1. Without the name the border
    // would also fall on child widgets derived from QFrame, QLabel among them.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: #202020; border: 1px solid #808080; }")
                         .arg(QLatin1String(name)));
    f->setAttribute(Qt::WA_NativeWindow); // the camera draws its video into this window
    return f;
}

QFrame *makeLamp(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFixedSize(28, 28);
    // The radius is half of the fixed 28 pixel side, which turns the square frame into a full
    // circle. Change both numbers together.
    f->setStyleSheet(QStringLiteral("background: #00c000; border-radius: 14px;"));
    return f;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, int pixelSize)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    QFont f = e->font();
    // A pixel size, unlike a point size, does not follow the logical DPI of the screen, so the
    // text keeps its height relative to the fixed pixel sizes used elsewhere in the window.
    f.setPixelSize(pixelSize);
    e->setFont(f);
    return e;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int pixelSize)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    return l;
}

} // namespace

// The callbacks given to SetTicketCompanyLine capture this object, so the destructor has to take
// them back under the same key. BuildWidgets must precede StartUp, which sets captions and hides
// buttons without testing the pointers for null.
TFrmMain_publicWeight::TFrmMain_publicWeight(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrmMain_publicWeight"));
    setWindowTitle(QStringLiteral("duzera"));
    FrmMain_publicWeight = this;
    // Every ticket's company line is the station's 打印抬头 as it stands when the ticket prints; a
    // line that does not fit beside the site's logo is told in the memo.
    SetTicketCompanyLine(this, [this] { return printCompany; }, [this](const QString &text) { AddMemoLog(text); });
    BuildWidgets();
    StartUp();
    InstallLaneARoad();
    InstallLaneBRoad();
}

TFrmMain_publicWeight::~TFrmMain_publicWeight()
{
    ShutDown();
    ClearTicketCompanyLine(this);
    // Cleared only while it still points here: if a second console was created meanwhile, the
    // pointer belongs to that one and must survive this destructor.
    if (FrmMain_publicWeight == this)
        FrmMain_publicWeight = nullptr;
}

// Creates the widgets as children, so Qt deletes them with the window after the destructor body
// has run; ShutDown can therefore still reach them. The large panels get no layout here, only the
// inside of the two lane panels does. Captions set here are provisional where StartUp writes them
// again.
void TFrmMain_publicWeight::BuildWidgets()
{
    // The window's font is set before a child exists, because makeEdit and makeLabel copy the font
    // a new widget inherited and change only its size. The copies then already carry this family.
    QFont base = font();
    base.setFamily(QStringLiteral("宋体"));
    setFont(base);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    RzPanel_Top = new QWidget(client);
    RzPanel_Top->setObjectName(QStringLiteral("RzPanel_Top"));
    RzPanel_TopLeft = new QWidget(RzPanel_Top);
    RzPanel_TopLeft->setObjectName(QStringLiteral("RzPanel_TopLeft"));
    RzPanel_TopMidLeft = new QWidget(RzPanel_Top);
    RzPanel_TopMidLeft->setObjectName(QStringLiteral("RzPanel_TopMidLeft"));
    RzPanel_TopMidRight = new QWidget(RzPanel_Top);
    RzPanel_TopMidRight->setObjectName(QStringLiteral("RzPanel_TopMidRight"));
    RzPanel_TopRight = new QWidget(RzPanel_Top);
    RzPanel_TopRight->setObjectName(QStringLiteral("RzPanel_TopRight"));
    QWidget *columns[4] = {RzPanel_TopLeft, RzPanel_TopMidLeft, RzPanel_TopMidRight, RzPanel_TopRight};
    static const char *monitorNames[4] = {"monitorPanel1", "monitorPanel2", "monitorPanel3", "monitorPanel4"};
    static const char *carNames[4] = {"carPanel1", "carPanel2", "carPanel3", "carPanel4"};
    for (int i = 0; i < 4; ++i) {
        // The index ties a column to its two frames: i = 2 makes monitorPanel3 and carPanel3
        // inside RzPanel_TopMidRight. The three arrays must keep the same left-to-right order.
        monitorPanels[i] = makePanel(columns[i], monitorNames[i]);
        carPanels[i] = makePanel(columns[i], carNames[i]);
        monitorPanels[i]->installEventFilter(this);
        carPanels[i]->installEventFilter(this);
    }

    RzPanel_Mid = new QWidget(client);
    RzPanel_Mid->setObjectName(QStringLiteral("RzPanel_Mid"));
    RzPanel_MidLeft = new QWidget(RzPanel_Mid);
    RzPanel_MidLeft->setObjectName(QStringLiteral("RzPanel_MidLeft"));
    RzPanel_MidLeft->installEventFilter(this);
    RzPanel_MidRight = new QWidget(RzPanel_Mid);
    RzPanel_MidRight->setObjectName(QStringLiteral("RzPanel_MidRight"));

    // Lane A: weight panel with its lamp, plate boxes, buttons and curtains.
    {
        QWidget *p = RzPanel_MidLeft;
        auto *grid = new QVBoxLayout(p);
        auto *row1 = new QHBoxLayout;
        StaticText_AutoGetWeight = makeLabel(p, "StaticText_AutoGetWeight", QStringLiteral("0.00"), 72);
        StaticText_AutoGetWeight->setStyleSheet(QStringLiteral("color: #ff2020; background: black;"));
        StaticText_AutoGetWeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StaticText_AutoGetWeight->setMinimumWidth(380);
        Shape1 = makeLamp(p, "Shape1");
        row1->addWidget(StaticText_AutoGetWeight, 3);
        row1->addWidget(Shape1);
        auto *boxes = new QVBoxLayout;
        // The label comes in as a reference to the pointer, so the member itself receives the new
        // label. Its caption is empty until StartUp adds the lane letter. The common minimum width
        // lines the boxes up although the captions differ in length, and the stretch of 1 gives
        // the rest of the row to the box.
        auto addBox = [&](QLabel *&label, const char *labelName, QWidget *box) {
            auto *r = new QHBoxLayout;
            label = makeLabel(p, labelName, QString(), 20);
            label->setMinimumWidth(90);
            r->addWidget(label);
            r->addWidget(box, 1);
            boxes->addLayout(r);
        };
        edt_carNo_input = makeEdit(p, "edt_carNo_input", 28);
        edt_inputPlate = makeEdit(p, "edt_inputPlate", 22);
        edt_idcard_input = makeEdit(p, "edt_idcard_input", 20);
        addBox(lbl_carNo_input, "lbl_carNo_input", edt_carNo_input);
        addBox(lbl_edt_inputPlate, "lbl_edt_inputPlate", edt_inputPlate);
        addBox(lbl_idcard_input, "lbl_idcard_input", edt_idcard_input);
        lbl_inputPlate = makeLabel(p, "lbl_inputPlate", QString(), 24);
        lbl_inputPlate->setStyleSheet(QStringLiteral("color: #0000c0;"));
        boxes->addWidget(lbl_inputPlate);
        row1->addLayout(boxes, 2);
        grid->addLayout(row1);

        auto *row2 = new QHBoxLayout;
        BtnWeightA = makeButton(p, "BtnWeightA", QStringLiteral("称重A"));
        BtnWeightPasswordA = makeButton(p, "BtnWeightPasswordA", QStringLiteral("密码"));
        BtnDownA = makeButton(p, "BtnDownA", QStringLiteral("下A磅"));
        BtnCarInput = makeButton(p, "BtnCarInput", QStringLiteral("改车牌"));
        BtnClearA = makeButton(p, "BtnClearA", QStringLiteral("清"));
        BtnPrintBDA = makeButton(p, "BtnPrintBDA", QStringLiteral("补打"));
        BtnTestA = makeButton(p, "BtnTestA", QStringLiteral("地A"));
        BtnImage = makeButton(p, "BtnImage", QStringLiteral("图"));
        BtnG = makeButton(p, "BtnG", QStringLiteral("光"));
        BtnG1 = makeButton(p, "BtnG1", QStringLiteral("A光1"));
        BtnG2 = makeButton(p, "BtnG2", QStringLiteral("A光2"));
        ShapeG1 = makeLamp(p, "ShapeG1");
        ShapeG2 = makeLamp(p, "ShapeG2");
        // The element type is spelled out because buttons and lamp frames share only QWidget, and
        // a bare brace list would not deduce it. The order is the order on screen, so each curtain
        // lamp follows its button.
        for (QWidget *w : std::initializer_list<QWidget *>{BtnWeightA, BtnWeightPasswordA, BtnDownA, BtnCarInput,
                                                           BtnClearA, BtnPrintBDA, BtnTestA, BtnImage, BtnG, BtnG1,
                                                           ShapeG1, BtnG2, ShapeG2})
            row2->addWidget(w);
        row2->addStretch(1);
        grid->addLayout(row2);
        // Hidden buttons stay in the layout but take no room there, and their pointers remain
        // valid for the code that uses them.
        BtnWeightPasswordA->hide();
        BtnG->hide();
    }

    // Lane B's twins (the panel stays hidden).
    {
        // These widgets have to exist even though they are not seen: StartUp colours BtnG3 and
        // BtnG4 and clears both of this lane's edit boxes without a null test.
        QWidget *p = RzPanel_MidRight;
        auto *grid = new QVBoxLayout(p);
        StaticText_AutoGetWeight2 = makeLabel(p, "StaticText_AutoGetWeight2", QStringLiteral("0.00"), 72);
        Shape2 = makeLamp(p, "Shape2");
        edt_carNo_output = makeEdit(p, "edt_carNo_output", 28);
        edt_outputPlate = makeEdit(p, "edt_outputPlate", 22);
        lbl_outputPlate = makeLabel(p, "lbl_outputPlate", QString(), 24);
        BtnWeightB = makeButton(p, "BtnWeightB", QStringLiteral("B称重"));
        BtnWeightPasswordB = makeButton(p, "BtnWeightPasswordB", QStringLiteral("密码"));
        BtnDownB = makeButton(p, "BtnDownB", QStringLiteral("下B磅"));
        BtnCarOutput = makeButton(p, "BtnCarOutput", QStringLiteral("改车牌"));
        BtnClearB = makeButton(p, "BtnClearB", QStringLiteral("清"));
        BtnPrintBDB = makeButton(p, "BtnPrintBDB", QStringLiteral("补打"));
        BtnTestB = makeButton(p, "BtnTestB", QStringLiteral("地B"));
        BtnG3 = makeButton(p, "BtnG3", QStringLiteral("B光3"));
        BtnG4 = makeButton(p, "BtnG4", QStringLiteral("B光4"));
        for (QWidget *w : std::initializer_list<QWidget *>{StaticText_AutoGetWeight2, Shape2, edt_carNo_output,
                                                           edt_outputPlate, lbl_outputPlate, BtnWeightB, BtnWeightPasswordB,
                                                           BtnDownB, BtnCarOutput, BtnClearB, BtnPrintBDB, BtnTestB,
                                                           BtnG3, BtnG4})
            grid->addWidget(w);
        BtnWeightPasswordB->hide();
    }

    RzPanel_List = new QWidget(client);
    RzPanel_List->setObjectName(QStringLiteral("RzPanel_List"));
    edt_memo = new QPlainTextEdit(RzPanel_List);
    edt_memo->setObjectName(QStringLiteral("edt_memo"));
    edt_memo->setReadOnly(true);
    // Lines are only ever added: an undo history of each would grow with every line for as
    // long as the station runs.
    edt_memo->setUndoRedoEnabled(false);
    {
        QFont f = edt_memo->font();
        f.setPixelSize(16);
        edt_memo->setFont(f);
    }
    BtnNFC = makeButton(RzPanel_List, "BtnNFC", QStringLiteral("内转刷卡"));
    BtnBaseClassWeigh = makeButton(RzPanel_List, "BtnBaseClassWeigh", QStringLiteral("班次称皮"));
    BtnNFCShip = makeButton(RzPanel_List, "BtnNFCShip", QStringLiteral("船刷卡"));
    BtnNFCCheck = makeButton(RzPanel_List, "BtnNFCCheck", QStringLiteral("解绑收料"));
    BtnShipOutside2 = makeButton(RzPanel_List, "BtnShipOutside2", QStringLiteral("外船过磅"));
    BtnRepeat = makeButton(RzPanel_List, "BtnRepeat", QStringLiteral("重车复磅"));
    BtnLeave = makeButton(RzPanel_List, "BtnLeave", QStringLiteral("下地磅"));
    BtnLeaveRight = makeButton(RzPanel_List, "BtnLeaveRight", QStringLiteral("右下"));
    BtnLeave->hide();
    BtnLeaveRight->hide();

    RzPanel_Close = new QWidget(client);
    RzPanel_Close->setObjectName(QStringLiteral("RzPanel_Close"));
    edt_msg = makeEdit(RzPanel_Close, "edt_msg", 18);
    edt_msg->setReadOnly(true);
    edt_msg->setStyleSheet(QStringLiteral("color: red;"));
    BtnRefresh = makeButton(RzPanel_Close, "BtnRefresh", QStringLiteral("刷新"));
    BtnList = makeButton(RzPanel_Close, "BtnList", QStringLiteral("过磅单列表"));
    BtnClose = makeButton(RzPanel_Close, "BtnClose", QStringLiteral("退出"));
    edt_MachineCode = makeLabel(RzPanel_Close, "edt_MachineCode", QString(), 18);
    edt_time = makeLabel(RzPanel_Close, "edt_time", QString(), 18);

    // A child of the window itself, created after the central widget and placed in no layout, so
    // it lies on top of the panels when it is shown instead of pushing them aside.
    msgPanel = new QLabel(this);
    msgPanel->setObjectName(QStringLiteral("msgPanel"));
    msgPanel->setAlignment(Qt::AlignCenter);
    msgPanel->setStyleSheet(QStringLiteral("background: #ffffc0; border: 2px solid #c08000; font-size: 24px;"));
    msgPanel->hide();

    // The handler lets no exception out, because Qt does not support throwing through its event
    // loop.
    connect(BtnClose, &QPushButton::clicked, this, [this] {
        try {
            BtnCloseClick();
        } catch (...) {
        }
    });
    connect(BtnRefresh, &QPushButton::clicked, this, [this] {
        try {
            BtnRefreshClick();
        } catch (...) {
        }
    });

    // The clock runs from the start; the weight poll writes the same form, so the two never
    // alternate on the screen.
    clockTimer = new QTimer(this);
    connect(clockTimer, &QTimer::timeout, this, [this] { ShowClock(); });
    // Called once by hand, since the timer first fires after a full second and the label would
    // stay blank until then.
    ShowClock();
    clockTimer->start(1000);

    // The seven timers of the station; all stay off until the configuration reload.
    auto makeTimer = [this](QTimer *&t, const char *name, void (TFrmMain_publicWeight::*tick)()) {
        // The timer is passed as a reference to the member pointer, so one helper fills the seven
        // members. No interval is set and nothing is started here; whoever starts a timer must
        // give it its interval.
        t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        const QString timerName = QLatin1String(name);
        // The tick is called through a member pointer, and the name is captured as its own QString
        // for the log. A tick that throws is logged and dropped, and the timer goes on to its next
        // tick. The std::exception branch must come first, or the catch-all would take the error
        // and lose its text.
        connect(t, &QTimer::timeout, this, [this, tick, timerName] {
            try {
                (this->*tick)();
            } catch (const std::exception &e) {
                // appKey is read when the tick fails, not when the lambda is made, because StartUp
                // fills it only after BuildWidgets has returned. The log key is then
                // ketraCementCamera_memo.
                LogTag(timerName + QStringLiteral(" 异常 ") + QString::fromLocal8Bit(e.what()), appKey + QStringLiteral("_memo"));
            } catch (...) {
                LogTag(timerName + QStringLiteral(" 异常"), appKey + QStringLiteral("_memo"));
            }
        });
    };
    makeTimer(weightTimer, "weightTimer", &TFrmMain_publicWeight::weightTimerTimer);
    makeTimer(rasterTimer, "rasterTimer", &TFrmMain_publicWeight::rasterTimerTimer);
    makeTimer(cameraTimer, "cameraTimer", &TFrmMain_publicWeight::cameraTimerTimer);
    makeTimer(inputTimer, "inputTimer", &TFrmMain_publicWeight::inputTimerTimer);
    makeTimer(outputTimer, "outputTimer", &TFrmMain_publicWeight::outputTimerTimer);
    makeTimer(inputLikeTimer, "inputLikeTimer", &TFrmMain_publicWeight::inputLikeTimerTimer);
    makeTimer(outputLikeTimer, "outputLikeTimer", &TFrmMain_publicWeight::outputLikeTimerTimer);

    // As an application filter, eventFilter sees the events of the whole program. Events of the
    // panels that also have this filter installed directly reach it a second time, unless the
    // first call returned true, so its handling must allow for being called twice.
    qApp->installEventFilter(this);
    resize(1280, 900);
}

// Runs once, from the constructor, after BuildWidgets. The numbered steps build on each other: the
// names come before the first log lines, the setting defaults before the device id is looked up,
// and the memo must exist before the problem reports. The full configuration reload is not made
// here but after the first showing.
void TFrmMain_publicWeight::StartUp()
{
    // The service clients' start values come first: the settings read below write into them.
    PublicWeight_InitDefaults();
    InternalTransfer_InitDefaults();
    Halden2_InitDefaults();

    // Ticket templates: the defaults where a site has none of its own; then the office that
    // prints the tickets starts in the background (when the station has one).
    for (const QString &folder : {PWExcelDir, ITExcelDir, HL2ExcelDir})
        InstallDefaultTemplates(folder);
    StartTicketOffice();

    // 1. Identity and fixed values.
    versionText = QStringLiteral("22.01.15.134");
    // The start-up lines below and the timers' error log build their text or key from this value,
    // so it has to be set before the first of them.
    appKey = QStringLiteral("ketraCementCamera");
    kioskMode = false;
    speechEnabled = true;
    forceIdTimers = false;
    showShape1 = true;
    showShape2 = true;
    SetLogSwitch(true);
    closeAllowed = false;
    formatSettings = FormatSettings();

    // 2.-3. Devices owned by the console.
    CreateDevices();
    unitText = QStringLiteral("吨");
    kgDivisor = QStringLiteral("1000");

    // 4. Defaults; every curtain "0".
    SetSettingDefaults();
    curtainState1 = curtainState2 = curtainState3 = curtainState4 = QStringLiteral("0");
    curtainLatch1 = curtainLatch2 = curtainLatch3 = curtainLatch4 = QStringLiteral("0");

    // 5. Curtain buttons.
    for (QPushButton *b : {BtnG1, BtnG2, BtnG3, BtnG4}) {
        b->setStyleSheet(QStringLiteral("color: black;"));
        b->show();
    }
    ShapeG1->hide();
    ShapeG2->hide();

    // 6. Device id: settings file, else registry, else a new GUID.
    FixDeviceId();

    // 7. Device number caption and text tables.
    edt_MachineCode->setText(QStringLiteral("设备编号:"));
    FillTextTables();

    // 8.
    minWeight = 0.8;
    zeroThreshold = QStringLiteral("0");
    Shape1->setVisible(showShape1);
    // Shape2 sits in lane B's panel, which is hidden further down, so it stays out of sight even
    // when showShape2 is true.
    Shape2->setVisible(showShape2);
    // Qt hides a window whose flags change, so this belongs here, before the window is first
    // shown.
    if (kioskMode)
        setWindowFlags((windowFlags() | Qt::FramelessWindowHint) & ~Qt::WindowCloseButtonHint);

    // 9.
    LogDebug(appKey + QStringLiteral(" 开始启动"));
    AddMemoLog(appKey + QStringLiteral(" 开始启动") + versionText);

    // A program folder that takes no file (read-only, full disk) keeps logs, tickets, the
    // settings and the office from working while the window looks normal: tell it once.
    TellProgramFolderProblem();
    // Without the installation's operator password every password window refuses; the site
    // must learn that the file is the cause, not a mistyped password.
    TellInstallSettingsProblem();

    // 10. Speech test, then the console's own voice.
    StartSpeech();

    // 11.
    useDefaultImageUrls = false;
    defaultImageUrls = QStringLiteral("/image/halden_gps.png,/image/halden_gps.png");
    logoName = QStringLiteral("ostrelLogo.png");
    logoFile = ExePath(QStringLiteral("Excel/") + logoName);
    logoUrl.clear();

    // 12. Lane B and the six flow buttons stay out of use.
    for (QPushButton *b : {BtnNFC, BtnBaseClassWeigh, BtnNFCShip, BtnNFCCheck, BtnShipOutside2, BtnRepeat})
        b->hide();
    // Hiding the parent hides lane B's widgets as a group. The earlier show() on BtnG3 and BtnG4
    // does not bring them to the screen while this panel is hidden.
    RzPanel_MidRight->hide();

    // 13. Lane letters and lane-A captions.
    laneLetterA.clear();
    laneLetterB = QStringLiteral("B");
    BtnTestA->setText(QStringLiteral("地") + laneLetterA);
    BtnG1->setText(QStringLiteral("光1"));
    BtnG2->setText(QStringLiteral("光2"));
    lbl_carNo_input->setText(QStringLiteral("当前车牌") + laneLetterA);
    lbl_idcard_input->setText(QStringLiteral("证件") + laneLetterA);
    lbl_edt_inputPlate->setText(QStringLiteral("车牌") + laneLetterA);
    BtnWeightA->setText(QStringLiteral("称重") + laneLetterA);
    BtnDownA->setText(QStringLiteral("下地磅"));

    // 14.
    edt_idcard_input->clear();
    edt_inputPlate->clear();
    edt_carNo_input->clear();
    edt_outputPlate->clear();
    edt_carNo_output->clear();
}

// The text is itself the value records are compared by, so changing one breaks the match with
// stored records. The two digits do not follow the enum's position: atTruckScrapGrade is the tenth
// enumerator, position 9 from zero, yet reads 10. The name alone is not unique either, as 03 and
// 44 are both 内转发料.
QString ArriveTypeText(TArriveType type)
{
    switch (type) {
    case TArriveType::atNone: return QStringLiteral("00无");
    case TArriveType::atInternalTransfer: return QStringLiteral("01内转称重");
    case TArriveType::atLoadedRecheck: return QStringLiteral("02重车复磅");
    case TArriveType::atInternalIssue: return QStringLiteral("03内转发料");
    case TArriveType::atSalesDelivery: return QStringLiteral("04销售发货");
    case TArriveType::atPurchaseReceipt: return QStringLiteral("05采购收货");
    case TArriveType::atTransferWeighing: return QStringLiteral("06调拨计量");
    case TArriveType::atManualSales: return QStringLiteral("07手工销售");
    case TArriveType::atManualPurchase: return QStringLiteral("08手工采购");
    case TArriveType::atTruckScrapGrade: return QStringLiteral("10车废钢评铁");
    case TArriveType::atTruckStainlessScrap: return QStringLiteral("11车废不锈钢");
    case TArriveType::atTruckGrade: return QStringLiteral("12车评铁");
    case TArriveType::atShipGrade: return QStringLiteral("15船评铁");
    case TArriveType::atP2ProductReceipt: return QStringLiteral("20二期成品收料");
    case TArriveType::atP2ProductReturn: return QStringLiteral("21二期成品退料");
    case TArriveType::atP2MaterialReceipt: return QStringLiteral("22二期原料收料");
    case TArriveType::atP2MaterialReturn: return QStringLiteral("23二期原料退料");
    case TArriveType::atP2OtherReceipt: return QStringLiteral("24二期其他收料");
    case TArriveType::atP2OtherReturn: return QStringLiteral("25二期其他退料");
    case TArriveType::atP2MaterialIssue: return QStringLiteral("26二期原料发料");
    case TArriveType::atP2OtherIssue: return QStringLiteral("27二期其他发料");
    case TArriveType::atSalesPickup: return QStringLiteral("30销售提货");
    case TArriveType::atWarehouseTransfer: return QStringLiteral("32仓库调拨");
    case TArriveType::atOutsideShip: return QStringLiteral("40外船过磅");
    case TArriveType::atShipSales: return QStringLiteral("42船销售");
    case TArriveType::atP2InternalIssue: return QStringLiteral("44内转发料");
    }
    // Reached only by a value outside the enumerators, such as a cast number. The switch has no
    // default on purpose of this line, so a compiler can warn when a new enumerator lacks its
    // text.
    return QString();
}

// The whole text has to match, digits and name together: 04销售发货 is accepted, while 04 alone or an
// empty text is not.
bool IsTrackingBillType(const QString &type)
{
    using T = TArriveType;
    for (T t : {T::atSalesDelivery, T::atPurchaseReceipt, T::atTransferWeighing, T::atManualSales, T::atManualPurchase})
        if (type.compare(ArriveTypeText(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TFrmMain_publicWeight::FillTextTables()
{
    using T = TArriveType;
    weighStateTexts = {QStringLiteral("进场过磅"), QStringLiteral("出场过磅")};
    // A flat list of pairs, type at the even index and its name right after it: index 2 is 04销售发货
    // and index 3 is 销售计量. Entries must be added two at a time. The manual types share the name of
    // their ordinary counterpart.
    billTypeTexts = {ArriveTypeText(T::atPurchaseReceipt),  QStringLiteral("采购计量"),
                     ArriveTypeText(T::atSalesDelivery),    QStringLiteral("销售计量"),
                     ArriveTypeText(T::atTransferWeighing), QStringLiteral("调拨计量"),
                     ArriveTypeText(T::atManualSales),      QStringLiteral("销售计量"),
                     ArriveTypeText(T::atManualPurchase),   QStringLiteral("采购计量")};
    tableCodes = {QStringLiteral("pur_arrival_entry"), QStringLiteral("sal_order_entry"),
                  QStringLiteral("base_car_log")};
    // This table is appended to, not assigned like the others, so without the clear a second call
    // would double its entries.
    arriveTypeTexts.clear();
    for (T t : {T::atInternalTransfer, T::atLoadedRecheck, T::atInternalIssue, T::atShipGrade, T::atOutsideShip,
                T::atShipSales, T::atP2InternalIssue, T::atSalesPickup, T::atWarehouseTransfer})
        arriveTypeTexts << ArriveTypeText(t);
    steelSectionNames = {QStringLiteral("型钢"), QStringLiteral("热轧H型钢"), QStringLiteral("工字钢"),
                         QStringLiteral("热轧工字钢")};
}

// Both arguments are input and output. With "sales" the type becomes 04销售发货 and the name 销售计量;
// other text leaves both untouched, so a second call on a mapped record changes nothing. The
// result is true even when nothing matched, so it does not tell a caller whether a mapping took
// place; the template overload answers false for a null record only.
bool TFrmMain_publicWeight::MapBillTypeNames(QString &arriveType, QString &arriveTypeName)
{
    const QString bill = KtTrim(arriveType).toUpper();
    if (bill == QLatin1String("SALES")) {
        arriveType = ArriveTypeText(TArriveType::atSalesDelivery);
        arriveTypeName = QStringLiteral("销售计量");
    } else if (bill == QLatin1String("PURCHASE")) {
        arriveType = ArriveTypeText(TArriveType::atPurchaseReceipt);
        arriveTypeName = QStringLiteral("采购计量");
    }
    return true;
}

void TFrmMain_publicWeight::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and must not start the reload.
    if (m_firstShowDone || event->spontaneous())
        return;
    // Set before the reload is queued, so that hiding and showing the window again in the meantime
    // cannot queue a second one.
    m_firstShowDone = true;
    edt_carNo_input->setFocus();
    // The reload talks to devices and the back office; let the window paint first.
    QTimer::singleShot(0, this, [this] {
        try {
            ReloadConfiguration();
        } catch (...) {
        }
    });
}

void TFrmMain_publicWeight::TellProgramFolderProblem()
{
    const QString problem = ProgramFolderWriteProblem();
    if (problem.isEmpty())
        return;
    // The two-argument form of arg fills both places in one pass, so a folder name that happens to
    // contain %2 is not filled in by mistake.
    const QString text = QStringLiteral("程序文件夹无法写入：%1（%2）。日志、过磅单、设置都无法保存，过磅单也无法打印；请腾出磁盘空间或改为可写后重启程序")
                             .arg(ExeDir(), problem);
    AddMemoLog(text);
    // Shown once the window runs, without holding the start-up or the reload up.
    QTimer::singleShot(0, this, [this, text] {
        // The hook is looked at when the queued call runs, not when it is queued, so a test can
        // still set it after constructing the window.
        if (okMessageHook) {
            okMessageHook(text);
            return;
        }
        // Allocated on the heap because show() returns at once and a local box would vanish with
        // the lambda. WA_DeleteOnClose frees it when the operator closes it.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("消息提示"), text, QMessageBox::Ok, this);
        FitMessageBoxCaption(*box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
}

// The two checks are independent and both may report, each line going to the memo and to the error
// log. An empty answer means no problem: SkipEmptyParts turns an empty notice into no lines, where
// a plain split would give one blank line to report.
void TFrmMain_publicWeight::TellInstallSettingsProblem()
{
    auto tell = [this](const QString &text) {
        AddMemoLog(text);
        ErrorLog(text);
    };
    if (const QString problem = InstallOperatorPasswordProblem(); !problem.isEmpty())
        tell(QStringLiteral("没有默认操作密码，在后台送来操作密码之前，任何操作密码都无法通过（设置、后台设置和退出都要操作密码）：")
             + problem + QStringLiteral("。改好后，下次输入操作密码时即读取，无需重启程序"));
    // One memo line for each line of the file the reader names.
    for (const QString &notice : IniFileReadNotice(InstallSettingsPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tell(QStringLiteral("安装设置文件 %1 %2").arg(InstallSettingsPath(), notice));
}

// An ignored event leaves the window open, so the title bar's close button and Alt+F4 have no
// effect until BtnCloseClick has set the flag.
void TFrmMain_publicWeight::closeEvent(QCloseEvent *event)
{
    // Only the exit button (closeAllowed) closes the console.
    if (closeAllowed)
        event->accept();
    else
        event->ignore();
}

void TFrmMain_publicWeight::ShutDown()
{
    // The timers stop first, so that no further tick starts on devices that are about to be freed.
    // clockTimer is not in the list; as a child object it goes with the window.
    for (QTimer *t : {weightTimer, rasterTimer, cameraTimer, inputTimer, outputTimer, inputLikeTimer, outputLikeTimer})
        if (t)
            t->stop();
    // Removed by hand because QObject's own destructor would do it only after this class's members
    // are gone.
    qApp->removeEventFilter(this);
    FreeDevices();
    StopTicketOffice();
}

void TFrmMain_publicWeight::BtnCloseClick()
{
    if (!CheckOperatorPassword(PWOperatePassword))
        return;
    // The label of lane A tells whether a truck is still being handled. Empty means none and 已完成
    // means finished, so both close without a question, while 进场过磅 asks first. The text must stay
    // equal to ConsoleTexts::kDone.
    const QString state = lbl_inputPlate->text();
    if (!state.isEmpty() && state != QStringLiteral("已完成")) {
        if (!AskConfirm(QStringLiteral("未过磅,确定关闭吗？")))
            return;
    }
    // close() delivers the close event before it returns, so the flag has to be set first or
    // closeEvent would refuse. A wrong password or a declined question returns earlier and leaves
    // it false.
    closeAllowed = true;
    close();
}

void TFrmMain_publicWeight::EndProgramForUpdate()
{
    // Leaves the event loop without sending the window a close event, so closeEvent is not asked
    // and closeAllowed may still be false.
    QCoreApplication::exit(0);
}

// The registry, speech engine and ticket office must be installed before the window is
// constructed, because its constructor already runs the start-up that uses them. The window has no
// parent, so the caller owns the returned pointer.
TFrmMain_publicWeight *CreateMainConsole()
{
    // The station's own stand-ins; tests install fakes and build the window directly.
    InstallFileRegistry();
    InstallSpeechEngine();
    InstallTicketOffice(StationTicketOfficeFactory());
    return new TFrmMain_publicWeight();
}
