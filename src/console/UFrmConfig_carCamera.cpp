// Station settings window: its controls, the OK checks and the device tests.
#include "UFrmConfig_carCamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "Gbk.h"
#include "InstallSettings.h"
#include "NetAddress.h"
#include "NumberText.h"
#include "OfficeThread.h"
#include "Printers.h"
#include "StationAddresses.h"
#include "SettingsWidgets.h"
#include "UFrmLocalPrinter.h"
#include "UFrmMain_publicWeight.h"
#include "UFrmUrlTest.h"
#include "UMyUtils.h"
#include "UnitModbusTcp.h"
#include "UnitPLC_XinJe.h"
#include "WinIni.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace
{

// The order of items is part of the contract: later code works with item numbers, so callers must
// pass the texts in the order of the numbers they stand for.
QComboBox *makeList(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *list = Named(new QComboBox(parent), name);
    list->addItems(items);
    return list;
}

// The item number is the screen number: 0 shows nothing and 1 to 4 are the screens. CheckScreens
// relies on this when it treats an index of 0 or below as "no screen" and when it prints an index
// as the number in the file. Reordering the texts would change the meaning of settings already
// stored.
const QStringList kScreens{QStringLiteral("不显示"), QStringLiteral("屏幕1"), QStringLiteral("屏幕2"),
                           QStringLiteral("屏幕3"), QStringLiteral("屏幕4")};
// Offered for plate cameras, while monitors get kUpload in the same column. AddCameraRow picks one
// of the two for the shared mode field, and in both lists item 0 is the "off" choice that
// CheckScreens sets for a camera without an address.
const QStringList kRecognition{QStringLiteral("不识别"), QStringLiteral("双向口"), QStringLiteral("入口"),
                               QStringLiteral("出口"), QStringLiteral("出口向内")};
const QStringList kUpload{QStringLiteral("不上传"), QStringLiteral("上传"), QStringLiteral("上传忽略")};
const QStringList kRefresh{QStringLiteral("不刷新"), QStringLiteral("手工刷新"), QStringLiteral("自动刷新")};
// The position of an item is tied to TypeItem and TypeCode: items 0, 1 and 2 go with codes 1, 23
// and 21. A new item needs a branch in both methods, or it would be saved as code 1.
const QStringList kTypes{QStringLiteral("华夏智信"), QStringLiteral("大华ITC"), QStringLiteral("大华IPC")};
// The empty first item lets a lane have no channel. CheckTexts judges the current text of these
// lists, not the item number, because a name may also be typed.
const QStringList kChannels{QString(), QStringLiteral("comm"), QStringLiteral("comm2"), QStringLiteral("comm3"),
                            QStringLiteral("demo")};

} // namespace

// Finds the item for a stored number by comparing texts, so just the plain decimal form matches.
// With a count of 5, " 3 " gives 3 because blanks are trimmed, while "03", "7" and an empty text
// give -1. The -1 lets a caller show the stored text as it is rather than pick a wrong item.
int TFrmConfig_carCamera::ItemNumber(const QString &value, int count)
{
    for (int n = 0; n < count; ++n)
        if (KtTrim(value) == QString::number(n))
            return n;
    return -1;
}

// Turns a camera type code into its item in kTypes: 1 gives item 0, 23 item 1 and 21 item 2.
// Another code, such as 22, gives -1, so that the list shows no item instead of a false one.
int TFrmConfig_carCamera::TypeItem(int code)
{
    return code == 1 ? 0 : code == 23 ? 1 : code == 21 ? 2 : -1;
}

// Puts a stored value into a list. With an item of -1 nothing is selected and the placeholder
// names what the file holds; with a real item the placeholder is cleared, so that an older text
// cannot reappear. The stored text is kept per list, and a later call for the same list replaces
// it.
void TFrmConfig_carCamera::ShowStoredValue(QComboBox *list, int item, const QString &stored)
{
    m_storedListValues.insert(list, stored);
    // A list that cannot be typed into shows its placeholder while no item is current.
    list->setPlaceholderText(item < 0 ? QStringLiteral("文件中为 ") + stored : QString());
    list->setCurrentIndex(item);
}

// The reverse of TypeItem for the three known items. An index of -1 also gives 1, so calling this
// for a list that shows no item would turn a stored 22 into 1; BtnYesClick therefore calls it just
// for a list that was changed.
int TFrmConfig_carCamera::TypeCode(int item)
{
    return item == 1 ? 23 : item == 2 ? 21 : 1;
}

TFrmConfig_carCamera::TFrmConfig_carCamera(QWidget *parent) : TFrmModalBase(parent)
{
    setObjectName(QStringLiteral("FrmConfig_carCamera"));
    setWindowTitle(QStringLiteral("系统设置"));
    // The TCP client belongs to the window and is lent to the PLC object as a plain pointer when
    // the curtain test connects, so it has to outlive that use.
    IdTCPClient1 = std::make_unique<TModbusTcpClient>();
    plc = new TPLC_XinJe(this);
    BuildWidgets();
}

// The body of a destructor runs before the members are destroyed, so the PLC object goes first,
// while the TCP client it may have been connected through still exists.
TFrmConfig_carCamera::~TFrmConfig_carCamera()
{
    // The PLC client is the window's; a failure while letting it go must not stop the close.
    try {
        delete plc;
    } catch (...) {
    }
    // Cleared even when the delete threw, so that the pointer does not keep the address of a
    // destroyed object during the rest of the teardown.
    plc = nullptr;
}

// Builds one camera's row and fills its entry in cameras, which the tab order and the OK checks
// walk later. The key becomes the middle of the object names: "aLeft" gives cmbb_aLeftScreen,
// cmbb_aLeftEnabled and so on. Controls that a camera does not have are not made here, so code
// that walks the entries tests the type and password pointers before use.
void TFrmConfig_carCamera::AddCameraRow(QGridLayout *grid, int row, Camera cam, const QString &caption, const char *key,
                                        bool plate)
{
    CameraControls &c = cameras[cam];
    c.caption = caption;
    QWidget *owner = grid->parentWidget();
    const QString k = QLatin1String(key);
    grid->addWidget(new QLabel(caption, owner), row, 0);
    // Indexed by the Camera value, so the order must follow that enumeration. The address names
    // are listed in full because they do not follow one pattern from the key: compare
    // "edt_weight_bRightIp" with "edt_weight_arightIp".
    static const char *const ipNames[camCount] = {"edt_weight_aleftIp",  "edt_weight_arightIp", "edt_weight_amidIp",
                                                  "edt_weight_amidIp2",  "edt_weight_amidIp3",  "edt_weight_bleftIp",
                                                  "edt_weight_bRightIp", "edt_weight_bMidIp",   "edt_weight_bMidIp2"};
    c.ip = Named(new QLineEdit(owner), QLatin1String(ipNames[cam]));
    c.ip->setMinimumWidth(140);
    grid->addWidget(c.ip, row, 1);
    c.screen = makeList(owner, QStringLiteral("cmbb_%1Screen").arg(k), kScreens);
    grid->addWidget(c.screen, row, 2);
    c.mode = makeList(owner, QStringLiteral("cmbb_%1Enabled").arg(k), plate ? kRecognition : kUpload);
    grid->addWidget(c.mode, row, 3);
    c.refresh = makeList(owner, QStringLiteral("cmbb_%1Refresh").arg(k), kRefresh);
    grid->addWidget(c.refresh, row, 4);
    // camAMid3 is the last camera of lane A, so this test means "lane A". Its cameras get a
    // password field and its plate cameras a type list as well; lane B's rows end at the refresh
    // column. The test depends on lane A's cameras coming first in the enumeration.
    if (cam <= camAMid3) {
        if (plate) {
            c.type = makeList(owner, QStringLiteral("cmbb_%1Type").arg(k), kTypes);
            grid->addWidget(c.type, row, 5);
        }
        grid->addWidget(new QLabel(QStringLiteral("admin密码"), owner), row, 6);
        c.pwd = Named(new QLineEdit(owner), QStringLiteral("edt_%1Pwd").arg(k));
        c.pwd->setEchoMode(QLineEdit::Password);
        c.pwd->setMinimumWidth(110);
        grid->addWidget(c.pwd, row, 7);
    }
}

// Builds row 0 of a lane's grid, above the camera rows that start at 1. The control pointers are
// passed by reference because each lane keeps them in members of its own; the lower-case lane
// letter goes into the object names and the upper-case one into the captions.
void TFrmConfig_carCamera::AddScaleRow(QGridLayout *grid, QChar lane, QCheckBox *&enabled, QComboBox *&channel,
                                       QLineEdit *&interval, QLineEdit *&maxLike)
{
    QWidget *owner = grid->parentWidget();
    const QString upper = QString(lane.toUpper());
    enabled = Named(new QCheckBox(QStringLiteral("启用地磅") + upper, owner),
                    QStringLiteral("ckb_weight_%1Enabled").arg(lane));
    channel = makeList(owner, QStringLiteral("cmbb_weight_%1Caption").arg(lane), kChannels);
    channel->setEditable(true); // a channel name of the weight service may also be typed
    interval = Named(new QLineEdit(owner), QStringLiteral("edt_weight_%1Interval").arg(lane));
    maxLike = Named(new QLineEdit(owner), QStringLiteral("edt_weight_%1MaxLike").arg(lane));
    grid->addWidget(enabled, 0, 0);
    grid->addWidget(new QLabel(upper + QStringLiteral("端口"), owner), 0, 1);
    grid->addWidget(channel, 0, 2);
    grid->addWidget(new QLabel(upper + QStringLiteral("磅间隔"), owner), 0, 3);
    grid->addWidget(interval, 0, 4);
    grid->addWidget(new QLabel(upper + QStringLiteral("磅轮询"), owner), 0, 5);
    grid->addWidget(maxLike, 0, 6);
}

// Makes the controls in groups, then lays them out, then sets the tab order. The order matters in
// two places: AddScaleRow and AddCameraRow fill the pointers that the key filters and the tab
// chain use, and the chain can be linked just when its controls exist.
void TFrmConfig_carCamera::BuildWidgets()
{
    // General settings.
    auto *general = new QGridLayout;
    edt_printCompany = Named(new QLineEdit(this), QStringLiteral("edt_printCompany"));
    edt_inputPrinter = Named(new QLineEdit(this), QStringLiteral("edt_inputPrinter"));
    edt_outputPrinter = Named(new QLineEdit(this), QStringLiteral("edt_outputPrinter"));
    BtnInputPrinter = MakeSettingsButton(this, "BtnInputPrinter", QStringLiteral("..."), this,
                                         &TFrmConfig_carCamera::edt_inputPrinterDblClick);
    BtnOutputPrinter = MakeSettingsButton(this, "BtnOutputPrinter", QStringLiteral("..."), this,
                                          &TFrmConfig_carCamera::edt_outputPrinterDblClick);
    // The window watches both printer fields itself, and eventFilter turns a double click in them
    // into the same picker that the "..." buttons open.
    for (QLineEdit *e : {edt_inputPrinter, edt_outputPrinter})
        e->installEventFilter(this);
    ckb_inputOpenGate = Named(new QCheckBox(QStringLiteral("入口自动抬杆"), this), QStringLiteral("ckb_inputOpenGate"));
    ckb_outputOpenGate =
        Named(new QCheckBox(QStringLiteral("出口打印完自动抬杆"), this), QStringLiteral("ckb_outputOpenGate"));
    ckb_handInput = Named(new QCheckBox(QStringLiteral("启用手工输入"), this), QStringLiteral("ckb_handInput"));
    ckb_handInput->hide();
    ckb_idcard_aEnabled =
        Named(new QCheckBox(QStringLiteral("启用刷卡器A"), this), QStringLiteral("ckb_idcard_aEnabled"));
    ckb_idcard_aCarNo =
        Named(new QCheckBox(QStringLiteral("启用身份证辅助获取车牌号"), this), QStringLiteral("ckb_idcard_aCarNo"));
    ckb_printExcel = Named(new QCheckBox(QStringLiteral("临时导出Excel"), this), QStringLiteral("ckb_printExcel"));
    edt_weightIp = Named(new QLineEdit(this), QStringLiteral("edt_weightIp"));
    edt_weightIPRate = Named(new QLineEdit(this), QStringLiteral("edt_weightIPRate"));
    edt_rasterIp = Named(new QLineEdit(this), QStringLiteral("edt_rasterIp"));
    edt_rasterIPRate = Named(new QLineEdit(this), QStringLiteral("edt_rasterIPRate"));
    ckb_raster_aenabled =
        Named(new QCheckBox(QStringLiteral("启用光栅限制A过磅"), this), QStringLiteral("ckb_raster_aenabled"));
    ckb_raster_bEnabled =
        Named(new QCheckBox(QStringLiteral("启用光栅限制B过磅"), this), QStringLiteral("ckb_raster_bEnabled"));
    const QStringList curtainCaptions{QStringLiteral("左光栅1"), QStringLiteral("右光栅2"), QStringLiteral("左光栅3"),
                                      QStringLiteral("右光栅4")};
    // The list index runs from 0 but the object names and captions from 1, so rasterLists[0] is
    // edt_raster1. The empty first item stands for a curtain without an input, which BtnYesClick
    // refuses or notes when the lane is supervised.
    for (int i = 0; i < 4; ++i)
        rasterLists[i] = makeList(this, QStringLiteral("edt_raster%1").arg(i + 1),
                                  QStringList{QString()} + TPLC_XinJe::InputNames());

    for (QLineEdit *e : {edt_inputPrinter, edt_outputPrinter, edt_weightIp, edt_rasterIp})
        e->setMinimumWidth(160);
    // The general grid has six columns: two pairs of label and field, then two columns of check
    // boxes. r moves on by one for each line, so a new line goes in between without renumbering
    // the others.
    int r = 0;
    general->addWidget(new QLabel(QStringLiteral("打印抬头"), this), r, 0);
    general->addWidget(edt_printCompany, r, 1, 1, 3);
    general->addWidget(ckb_printExcel, r, 4);
    general->addWidget(ckb_handInput, r, 5);
    ++r;
    general->addWidget(new QLabel(QStringLiteral("入口打印机"), this), r, 0);
    auto *inputPrinterRow = new QHBoxLayout;
    inputPrinterRow->addWidget(edt_inputPrinter, 1);
    inputPrinterRow->addWidget(BtnInputPrinter);
    general->addLayout(inputPrinterRow, r, 1);
    general->addWidget(new QLabel(QStringLiteral("出口打印机"), this), r, 2);
    auto *outputPrinterRow = new QHBoxLayout;
    outputPrinterRow->addWidget(edt_outputPrinter, 1);
    outputPrinterRow->addWidget(BtnOutputPrinter);
    general->addLayout(outputPrinterRow, r, 3);
    general->addWidget(ckb_inputOpenGate, r, 4);
    general->addWidget(ckb_outputOpenGate, r, 5);
    ++r;
    general->addWidget(new QLabel(QStringLiteral("地磅IP"), this), r, 0);
    general->addWidget(edt_weightIp, r, 1);
    general->addWidget(new QLabel(QStringLiteral("地磅速率"), this), r, 2);
    general->addWidget(edt_weightIPRate, r, 3);
    general->addWidget(ckb_idcard_aEnabled, r, 4);
    general->addWidget(ckb_idcard_aCarNo, r, 5);
    ++r;
    general->addWidget(new QLabel(QStringLiteral("光栅IP"), this), r, 0);
    general->addWidget(edt_rasterIp, r, 1);
    general->addWidget(new QLabel(QStringLiteral("光栅速率"), this), r, 2);
    general->addWidget(edt_rasterIPRate, r, 3);
    general->addWidget(ckb_raster_aenabled, r, 4);
    general->addWidget(ckb_raster_bEnabled, r, 5);
    ++r;
    auto *curtains = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        curtains->addWidget(new QLabel(curtainCaptions.at(i), this));
        curtains->addWidget(rasterLists[i]);
    }
    curtains->addStretch(1);
    // Spans the six columns, so that the four curtain lists share the width evenly instead of
    // being tied to the widths of the label and field columns above.
    general->addLayout(curtains, r, 0, 1, 6);

    // Lane A.
    GroupBoxA = Named(new QGroupBox(QStringLiteral("地磅A"), this), QStringLiteral("GroupBoxA"));
    auto *gridA = new QGridLayout(GroupBoxA);
    AddScaleRow(gridA, QLatin1Char('a'), ckb_weight_aEnabled, cmbb_weight_aCaption, edt_weight_aInterval,
                edt_weight_aMaxLike);
    AddCameraRow(gridA, 1, camALeft, QStringLiteral("A左摄像头"), "aLeft", true);
    AddCameraRow(gridA, 2, camARight, QStringLiteral("A右摄像头"), "aRight", true);
    AddCameraRow(gridA, 3, camAMid, QStringLiteral("A左监控头"), "aMid", false);
    AddCameraRow(gridA, 4, camAMid2, QStringLiteral("A右监控头"), "aMid2", false);
    AddCameraRow(gridA, 5, camAMid3, QStringLiteral("A中监控头"), "aMid3", false);

    // Lane B.
    GroupBoxB = Named(new QGroupBox(QStringLiteral("地磅B"), this), QStringLiteral("GroupBoxB"));
    auto *gridB = new QGridLayout(GroupBoxB);
    AddScaleRow(gridB, QLatin1Char('b'), ckb_weight_bEnabled, cmbb_weight_bCaption, edt_weight_bInterval,
                edt_weight_bMaxLike);
    AddCameraRow(gridB, 1, camBLeft, QStringLiteral("B左摄像头"), "bLeft", true);
    AddCameraRow(gridB, 2, camBRight, QStringLiteral("B右摄像头"), "bRight", true);
    AddCameraRow(gridB, 3, camBMid, QStringLiteral("B左监控头"), "bMid", false);
    AddCameraRow(gridB, 4, camBMid2, QStringLiteral("B右监控头"), "bMid2", false);

    // Whole numbers only (no sign) in the rates, intervals and retry limits.
    for (QLineEdit *e : {edt_weightIPRate, edt_weight_aInterval, edt_weight_aMaxLike, edt_weight_bInterval,
                         edt_weight_bMaxLike, edt_rasterIPRate}) {
        // The field is captured by value because the loop variable takes the next field on each
        // pass. The minus is dropped here, before EditKeyFilter sees the key. This handles keys as
        // they are pressed; the lower limits are applied in BtnYesClick.
        InstallKeyPressHandler(e, [e](QChar &key) {
            if (key == QLatin1Char('-'))
                key = QChar(0);
            else
                EditKeyFilter(e, key, 2);
        });
    }

    // Buttons and status line.
    using W = TFrmConfig_carCamera;
    BtnYes = MakeSettingsButton(this, "BtnYes", QStringLiteral("确认"), this, &W::BtnYesClick);
    BtnCancle = MakeSettingsButton(this, "BtnCancle", QStringLiteral("取消"), this, &W::BtnCancleClick);
    BtnDefault = MakeSettingsButton(this, "BtnDefault", QStringLiteral("默认"), this, &W::BtnDefaultClick);
    BtnSpVoice = MakeSettingsButton(this, "BtnSpVoice", QStringLiteral("预听语音"), this, &W::BtnSpVoiceClick);
    BtnRasterTest = MakeSettingsButton(this, "BtnRasterTest", QStringLiteral("光栅"), this, &W::BtnRasterTestClick);
    BtnServerIp = MakeSettingsButton(this, "BtnServerIp", QStringLiteral("服务器连接测试"), this, &W::BtnServerIpClick);
    BtnBaidu = MakeSettingsButton(this, "BtnBaidu", QStringLiteral("百度"), this, &W::BtnBaiduClick);
    BtnWeightTest = MakeSettingsButton(this, "BtnWeightTest", QStringLiteral("地磅"), this, &W::BtnWeightTestClick);
    BtnWeightTest->hide();
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BtnDefault, BtnSpVoice, BtnRasterTest, BtnWeightTest, BtnServerIp, BtnBaidu})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnYes);
    buttons->addWidget(BtnCancle);
    lbl_status = Named(new QLabel(QStringLiteral("注意  本地配置  打印抬头为空，以Excel模板中的抬头为准"), this),
                       QStringLiteral("lbl_status"));

    // Where the settings file cannot be read, the window says so above everything it shows.
    lbl_fileProblem = Named(new QLabel(this), QStringLiteral("lbl_fileProblem"));
    lbl_fileProblem->setWordWrap(true);
    lbl_fileProblem->setStyleSheet(QStringLiteral("color: red;"));
    // Starts hidden and takes no room in the layout until ShowFileProblem gives it a text.
    lbl_fileProblem->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_fileProblem);
    layout->addLayout(general);
    layout->addWidget(GroupBoxA);
    layout->addWidget(GroupBoxB);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(lbl_status);

    // Tab walks the rows top to bottom and each row left to right, the buttons last (Qt's own
    // order would be the order in which the controls were made).
    std::vector<QWidget *> chain{edt_printCompany,    ckb_printExcel,      ckb_handInput,     edt_inputPrinter,
                                 BtnInputPrinter,     edt_outputPrinter,   BtnOutputPrinter,  ckb_inputOpenGate,
                                 ckb_outputOpenGate,  edt_weightIp,        edt_weightIPRate,  ckb_idcard_aEnabled,
                                 ckb_idcard_aCarNo,   edt_rasterIp,        edt_rasterIPRate,  ckb_raster_aenabled,
                                 ckb_raster_bEnabled};
    chain.insert(chain.end(), rasterLists.begin(), rasterLists.end());
    // Adds a lane's scale controls and then its cameras row by row, each in column order. It
    // counts through the enumeration from the first camera to the last, so a lane's cameras must
    // have consecutive values. The null test skips the type and password controls that a row does
    // not have.
    auto addLane = [this, &chain](std::initializer_list<QWidget *> scale, Camera from, Camera to) {
        chain.insert(chain.end(), scale);
        for (int cam = from; cam <= to; ++cam) {
            const CameraControls &c = cameras[cam];
            for (QWidget *w : std::initializer_list<QWidget *>{c.ip, c.screen, c.mode, c.refresh, c.type, c.pwd})
                if (w)
                    chain.push_back(w);
        }
    };
    addLane({ckb_weight_aEnabled, cmbb_weight_aCaption, edt_weight_aInterval, edt_weight_aMaxLike}, camALeft,
            camAMid3);
    addLane({ckb_weight_bEnabled, cmbb_weight_bCaption, edt_weight_bInterval, edt_weight_bMaxLike}, camBLeft,
            camBMid2);
    chain.insert(chain.end(),
                 {BtnDefault, BtnSpVoice, BtnRasterTest, BtnWeightTest, BtnServerIp, BtnBaidu, BtnYes, BtnCancle});
    // Links each control to the one before it. A chain of n controls needs n - 1 links, so the
    // loop starts at 1; moving a control in the tab order means moving it in the chain.
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Takes lane B out of use rather than just out of sight: the box is unticked and the addresses are
// cleared, so that CheckScreens finds no camera there and sets the lists of these cameras to item
// 0.
void TFrmConfig_carCamera::HideLaneB()
{
    GroupBoxB->hide();
    resize(width(), GroupBoxA->sizeHint().height() + 330);
    ckb_weight_bEnabled->setChecked(false);
    ckb_weight_bEnabled->setEnabled(false);
    // Marked by hand because comparing values is not enough: if the lane is hidden before the
    // window is shown, RememberShownValues records the cleared state and Changed would find no
    // difference.
    m_changedByRule.insert(ckb_weight_bEnabled);
    for (Camera cam : {camBLeft, camBRight, camBMid, camBMid2}) {
        cameras[cam].ip->clear();
        cameras[cam].ip->setEnabled(false);
        m_changedByRule.insert(cameras[cam].ip);
    }
}

// Prepares the window for one opening: the outcome is reset, the two type lists are set from their
// codes, and then the values shown are recorded. The codes must be set before the window is shown,
// and the recording has to come last, or the type lists would look changed before anyone touched
// them.
void TFrmConfig_carCamera::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    Confirmed = false;
    rasterTestResult.clear();
    ShowStoredValue(cameras[camALeft].type, TypeItem(aLeftTypeCode), QString::number(aLeftTypeCode));
    ShowStoredValue(cameras[camARight].type, TypeItem(aRightTypeCode), QString::number(aRightTypeCode));
    // Once per opening, not when a minimised window comes back.
    if (!event->spontaneous())
        RememberShownValues();
}

// Shows the message and, once it is closed, puts the cursor into the field to correct. A null
// field is allowed for failures that belong to no single control, such as a failed save.
void TFrmConfig_carCamera::Refuse(const QString &text, QWidget *field)
{
    ShowAppMessage(this, text);
    if (field)
        field->setFocus();
}

namespace
{

// Gives a control's state as one text that can be compared. A list needs both index and text: in
// an editable list a typed name can differ while the index stays the same, and in a fixed list
// without a current item "-1|" differs from the "0|" and text of its first item. Other kinds of
// control give an empty text.
QString controlValue(const QWidget *control)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *list = qobject_cast<const QComboBox *>(control))
        return QString::number(list->currentIndex()) + QLatin1Char('|') + list->currentText();
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace

// Records the state against which Changed compares. findChildren searches at every depth, so the
// controls inside the two lane boxes are included. Values must be loaded before this runs; one set
// afterwards counts as a change by the user. The marks in m_changedByRule are left alone.
void TFrmConfig_carCamera::RememberShownValues()
{
    m_shownValues.clear();
    for (const QWidget *control : findChildren<QWidget *>())
        if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QComboBox *>(control)
            || qobject_cast<const QCheckBox *>(control))
            m_shownValues.insert(control, controlValue(control));
}

// Tells whether a control differs from what the window showed at opening. It compares values and
// does not track typing, so a text that was altered and then put back counts as unchanged.
// Controls altered by a rule count as changed whatever they hold, and so does a control that was
// not recorded.
bool TFrmConfig_carCamera::Changed(const QWidget *control) const
{
    if (m_changedByRule.contains(control))
        return true;
    const auto it = m_shownValues.constFind(control);
    return it == m_shownValues.constEnd() || *it != controlValue(control);
}

// Decides what a broken rule does to OK. If any of the controls involved was changed, the user is
// told and the result is true: stop. If they are all as stored, the problem becomes a note shown
// after saving and the result is false: go on. For example, a monitor stored with screen 0 gives a
// note, but typing a new address for it makes the same rule a refusal.
bool TFrmConfig_carCamera::Judge(const QString &text, QWidget *focus, std::initializer_list<const QWidget *> fields,
                                 const QString &note)
{
    if (std::any_of(fields.begin(), fields.end(), [this](const QWidget *w) { return Changed(w); })) {
        Refuse(text, focus);
        return true;
    }
    m_notes << (note.isEmpty() ? text : note);
    return false;
}

// Clears the lists of cameras without an address first, then checks missing screens, then shared
// ones. The first step matters to the last: a leftover screen of an unused camera would otherwise
// clash with a camera in use. Returns false once a refusal has been shown.
bool TFrmConfig_carCamera::CheckScreens()
{
    // Cameras without an address show nothing, upload nothing and are not refreshed.
    for (CameraControls &c : cameras) {
        if (KtTrim(c.ip->text()).isEmpty()) {
            for (QComboBox *list : {c.screen, c.mode, c.refresh}) {
                list->setCurrentIndex(0);
                m_changedByRule.insert(list);
            }
        }
    }
    // An untouched list holds the stored value: the note names it.
    auto storedNote = [this](const QComboBox *list) {
        const QString stored = list->currentIndex() >= 0 ? QString::number(list->currentIndex()) : StoredValue(list);
        return QStringLiteral("（文件中为 %1）").arg(stored);
    };
    // Cameras that need a screen of their own; lane A's plate cameras and its third monitor
    // need none.
    const std::pair<Camera, const char *> needScreen[] = {
        {camAMid, "必选显示屏幕"},      {camAMid2, "必选显示屏幕"}, {camBLeft, "必选显示屏幕3+1"},
        {camBRight, "必选显示屏幕2+4"}, {camBMid, "必选显示屏幕"},  {camBMid2, "必选显示屏幕(不重复)"}};
    // An index of 0 is "not shown" and -1 is a stored value that no item matches; both count as no
    // screen. Address and screen are both passed to Judge, since changing either one makes the
    // missing screen a matter for the user.
    for (const auto &[cam, text] : needScreen) {
        const CameraControls &c = cameras[cam];
        if (!KtTrim(c.ip->text()).isEmpty() && c.screen->currentIndex() <= 0
            && Judge(QString::fromUtf8(text), c.screen, {c.ip, c.screen},
                     c.caption + QLatin1Char(' ') + QString::fromUtf8(text) + storedNote(c.screen)))
            return false;
    }
    // A stored screen that no item is ("03", "7") runs as none: said for the cameras that the
    // rule above does not ask a screen of.
    for (int cam = 0; cam < camCount; ++cam) {
        const CameraControls &c = cameras[cam];
        const bool asked = std::any_of(std::begin(needScreen), std::end(needScreen),
                                       [cam](const auto &need) { return need.first == cam; });
        if (!asked && !KtTrim(c.ip->text()).isEmpty() && c.screen->currentIndex() < 0)
            m_notes << c.caption
                           + QStringLiteral(" 屏幕（文件中为 %1）不是 屏幕1 到 屏幕4 之一，该摄像头的画面不显示")
                                 .arg(StoredValue(c.screen));
    }
    // No two cameras of one kind on one screen (a plate camera and a monitor share a screen:
    // they use its two halves).
    struct Pair {
        Camera first;
        std::initializer_list<Camera> others;
        const char *text;
    };
    // Each clash is listed once, under the earlier camera, so others names just later cameras of
    // the same kind. Four plate cameras make 3 + 2 + 1 = 6 pairs, and so do the four monitors.
    // Lane A's third monitor is in no pair and may share a screen.
    const Pair pairs[] = {
        {camALeft, {camARight, camBLeft, camBRight}, "地磅A 左车牌 屏幕重复！请核对"},
        {camARight, {camBLeft, camBRight}, "地磅A 右车牌 屏幕重复！请核对"},
        {camBLeft, {camBRight}, "地磅B 左车牌 屏幕重复！请核对"},
        {camAMid, {camAMid2, camBMid, camBMid2}, "地磅A 左监控 屏幕重复！请核对"},
        {camAMid2, {camBMid, camBMid2}, "地磅A 右监控 屏幕重复！请核对"},
        {camBMid, {camBMid2}, "地磅B 左监控 屏幕重复！请核对"},
    };
    for (const Pair &p : pairs) {
        const CameraControls &first = cameras[p.first];
        const int screen = first.screen->currentIndex();
        // Skips "not shown" and unmatched values, which several cameras may have at once. Since
        // the other camera must then have the same index above 0, it has an address too; the lists
        // of cameras without one were set to 0 above.
        if (screen <= 0)
            continue;
        for (Camera other : p.others) {
            // A camera's address is part of the rule: one typed into an empty address brings its
            // stored screen into use, and the clash is then the technician's.
            const CameraControls &second = cameras[other];
            if (second.screen->currentIndex() == screen
                && Judge(QString::fromUtf8(p.text), first.screen, {first.ip, first.screen, second.ip, second.screen},
                         QString::fromUtf8(p.text) + QStringLiteral("（文件中均为 %1）").arg(screen)))
                return false;
        }
    }
    return true;
}

// Checks that each changed text will come back from the settings file as it was typed, and refuses
// at the first that will not. Texts left as stored are not held to these rules, so an old value
// cannot block the saving of other settings.
bool TFrmConfig_carCamera::CheckTexts()
{
    enum Kind {
        Plain,  // blanks around it are dropped, as a read drops them
        Exact,  // read back without its blanks it would name something else
        Secret, // as Exact, and its characters are never shown
    };
    // focus has two uses: it is the control Changed is asked about and the one that gets the
    // cursor after a refusal. It must therefore be the control the text was taken from.
    struct Field {
        QString label;
        QWidget *focus;
        QString text;
        Kind kind;
    };
    std::vector<Field> fields{
        {QStringLiteral("打印抬头"), edt_printCompany, edt_printCompany->text(), Plain},
        {QStringLiteral("入口打印机"), edt_inputPrinter, edt_inputPrinter->text(), Plain},
        {QStringLiteral("出口打印机"), edt_outputPrinter, edt_outputPrinter->text(), Plain},
        {QStringLiteral("地磅IP"), edt_weightIp, edt_weightIp->text(), Plain},
        // The weight service's answer names its channels exactly.
        {QStringLiteral("A端口"), cmbb_weight_aCaption, cmbb_weight_aCaption->currentText(), Exact},
        {QStringLiteral("B端口"), cmbb_weight_bCaption, cmbb_weight_bCaption->currentText(), Exact},
        {QStringLiteral("光栅IP"), edt_rasterIp, edt_rasterIp->text(), Plain},
    };
    for (const CameraControls &c : cameras) {
        fields.push_back({c.caption, c.ip, c.ip->text(), Plain});
        // Only cameras with a password field have one to check; the pointer is null for the
        // others.
        if (c.pwd)
            fields.push_back({c.caption + QStringLiteral(" admin密码"), c.pwd, c.pwd->text(), Secret});
    }
    for (const Field &f : fields) {
        // Left as stored, it goes back to the file as it came.
        if (!Changed(f.focus)) {
            // A byte GBK cannot read was read as U+FFFD, and so it prints.
            if (f.kind != Secret && f.text.contains(QChar::ReplacementCharacter))
                m_notes << f.label + QStringLiteral(" 含有无法识别的字节，打印或使用时显示为“\uFFFD”，请重新填写");
            continue;
        }
        // The checks run from the most basic on, and the first that fails gives the reason. Length
        // comes last because a byte count means something just when GBK can encode the text. A
        // Plain text with outer blanks passes, as its trimmed form is what gets judged.
        const QString kept = KtTrim(f.text);
        QString why;
        if (const QString control = WinIniFile::controlCharacterIn(kept); !control.isEmpty()) {
            why = QStringLiteral("不能含有%1（配置文件存不下）").arg(control);
        } else if (f.kind != Plain && kept != f.text) {
            why = QStringLiteral("首尾不能有空格（重启后读回时会被去掉）");
        } else if (const QString odd = Gbk::unencodable(kept); !odd.isEmpty()) {
            why = QStringLiteral("含有配置文件存不下的字符");
            if (f.kind != Secret) {
                QStringList shown;
                // Goes through whole code points, not QChars, so that a character made of two
                // surrogates is shown as one readable character rather than two broken halves.
                for (const uint code : odd.toUcs4()) {
                    const char32_t u = code;
                    shown << QString::fromUcs4(&u, 1);
                }
                why += QStringLiteral("：") + shown.join(QLatin1Char(' '));
            }
        } else if (const int bytes = Gbk::byteLength(kept); bytes > WinIniFile::kValueReadBytes) {
            why = QStringLiteral("太长：配置文件只能读回 %1 字节（约 %2 个汉字），现有 %3 字节")
                      .arg(WinIniFile::kValueReadBytes)
                      .arg(WinIniFile::kValueReadBytes / 2)
                      .arg(bytes);
        }
        if (!why.isEmpty()) {
            Refuse(f.label + QLatin1Char(' ') + why, f.focus);
            return false;
        }
    }
    return true;
}

// Checks both printer names against the installed queues. An empty name passes, a changed name
// must exist, and a stored name that is missing gives just a note. The queue list is fetched when
// the first name needs it and then serves the second one too.
bool TFrmConfig_carCamera::CheckPrinters()
{
    QStringList installed;
    bool listed = false;
    for (const auto &[label, edit] : {std::pair{QStringLiteral("入口打印机"), edt_inputPrinter},
                                      std::pair{QStringLiteral("出口打印机"), edt_outputPrinter}}) {
        const QString typed = KtTrim(edit->text());
        if (typed.isEmpty())
            continue; // the default printer
        // A stored name left as it was is kept as it stands: a queue renamed or a print system
        // that is restarting must not hold the rest of the settings.
        const bool stored = !Changed(edit);
        // Set once a lookup has succeeded, not when one was tried. If the lookup for a stored
        // input printer fails, a changed output printer still gets its own, so the waits can add
        // up: 3 seconds and then 10.
        if (!listed) {
            // Asked on the office thread: a print system that hangs holds this OK, not the station.
            constexpr int kPrinterListLimitMs = 10000;
            // Shorter because the answer can do no more than add a note for an unchanged name; for
            // a changed name the answer decides whether OK goes through, so it is worth a longer
            // wait.
            constexpr int kStoredPrinterListLimitMs = 3000;
            try {
                installed = LookUpPrinterNames(QDeadlineTimer(stored ? kStoredPrinterListLimitMs : kPrinterListLimitMs));
            } catch (const OfficeError &e) {
                ErrorLog(QStringLiteral("printer list: ") + QString::fromUtf8(e.what()));
                if (stored)
                    continue; // nothing to say of a name that was not changed
                Refuse(label + QStringLiteral("：打印机没有应答，未能核对 ") + typed, edit);
                return false;
            }
            listed = true;
        }
        const QString queue = InstalledQueueName(typed, installed);
        if (stored) {
            if (queue.isEmpty())
                m_notes << label + QStringLiteral("：打印机 ") + typed + QStringLiteral(" 现在不在打印机列表中（未安装或打印服务未就绪），打印前请核对");
            continue;
        }
        if (queue.isEmpty()) {
            Refuse(label + QStringLiteral("：打印机 ") + typed + QStringLiteral(" 未安装"), edit);
            return false;
        }
        // The settings file gives texts back without their outer blanks, so after a restart such a
        // name would no longer match its queue.
        if (queue != KtTrim(queue)) {
            Refuse(label + QStringLiteral("：打印机 ") + queue + QStringLiteral(" 的名称首尾有空格，配置文件存不下"),
                   edit);
            return false;
        }
        // The ticket finds its printer by the queue's own name.
        edit->setText(queue);
    }
    return true;
}

// Checks a device address with the reader that fits the device. The reader returns the reason an
// address cannot be used, or an empty text, and fills in the address, whose outsideLan flag picks
// the wording. The result is the reverse of Judge: true lets OK go on, either because the address
// is usable or because it was left as stored and became a note.
bool TFrmConfig_carCamera::JudgeDeviceAddress(QLineEdit *edit, const QString &field,
                                              QString (*read)(const QString &, Console::PeerAddress &),
                                              const QString &lanRule, const QString &forms)
{
    Console::PeerAddress address;
    const QString why = read(edit->text(), address);
    if (why.isEmpty())
        return true;
    // What was typed is named (never a user part), with why and what the field takes.
    const QString typed = AddressWithoutUserInfo(KtTrim(edit->text()));
    const QString text =
        address.outsideLan
            ? QStringLiteral("%1（%2【%3】%4）").arg(lanRule, field, typed, why)
            : QStringLiteral("%1【%2】无法使用：%3（应为局域网IPv4地址，可填 %4，如 192.168.1.10）").arg(field, typed, why, forms);
    return !Judge(text, edit, {edit});
}

// Runs the OK checks in order and returns at the first refusal, leaving the window open. Two
// polarities meet here: the Check methods and JudgeDeviceAddress return false to stop, while Judge
// returns true to stop. Steps that adjust controls come before the checks that read them, and
// nothing is saved until the checks have passed.
void TFrmConfig_carCamera::BtnYesClick()
{
    // 1. Floors, applied silently; each number is kept as its decimal. The weight rate's floor
    // is the one a start applies, so that a restart keeps the rate that OK set.
    const std::pair<QLineEdit *, int> floors[] = {{edt_weightIPRate, 700},      {edt_rasterIPRate, 800},
                                                  {edt_weight_aInterval, 5000}, {edt_weight_bInterval, 5000},
                                                  {edt_weight_aMaxLike, 30},    {edt_weight_bMaxLike, 30}};
    // A blank or unreadable number counts as 0 and so becomes the floor. For the weight rate,
    // "500" turns into 700 and "1500" stays; a lane interval changed to "08000" is written as
    // "8000".
    for (const auto &[edit, floor] : floors)
        if (Changed(edit)) // a stored number left as it was keeps its form ("05000")
            edit->setText(QString::number(std::max(floor, StrToIntDef(edit->text(), 0))));
    // Emptied on each press of OK. After a refusal the checks run again from the start, and the
    // notes of the earlier pass would otherwise be listed twice.
    m_notes.clear();
    // 2. The ID number helps find a plate only where the reader is used.
    if (!ckb_idcard_aEnabled->isChecked())
        ckb_idcard_aCarNo->setChecked(false);
    // Texts the settings file would give back otherwise.
    if (!CheckTexts())
        return;
    // 3. The weight service: an address the poll can use, in the site's network.
    if (KtTrim(edt_weightIp->text()).isEmpty()) {
        ckb_weight_aEnabled->setChecked(false);
        ckb_weight_bEnabled->setChecked(false);
    } else if (!JudgeDeviceAddress(edt_weightIp, QStringLiteral("地磅IP"), Console::ReadWeightServiceAddress,
                                   QStringLiteral("过磅服务 必须是局域网ip eg: 127.0.0.1"),
                                   QStringLiteral("地址、地址:端口 或 http://地址:端口/getdata"))) {
        return;
    }
    // 4, 5. Screens.
    if (!CheckScreens())
        return;
    // 6. The curtain PLC too.
    if (KtTrim(edt_rasterIp->text()).isEmpty()) {
        ckb_raster_aenabled->setChecked(false);
        ckb_raster_bEnabled->setChecked(false);
    } else if (!JudgeDeviceAddress(edt_rasterIp, QStringLiteral("光栅IP"), Console::ReadPlcAddress,
                                   QStringLiteral("光栅服务 必须是局域网ip eg: 192.168.0.1"),
                                   QStringLiteral("地址 或 地址:端口"))) {
        return;
    }
    // 7. A supervised lane needs both its curtains' inputs.
    const std::pair<QCheckBox *, std::array<int, 2>> lanes[] = {{ckb_raster_aenabled, {0, 1}},
                                                                {ckb_raster_bEnabled, {2, 3}}};
    for (const auto &[box, curtains] : lanes) {
        if (!box->isChecked())
            continue;
        for (int i : curtains) {
            // A stored input the list does not offer (written by hand, in lower case) is
            // what the station reads while the list is left as it is.
            const QString input =
                KtTrim(Changed(rasterLists[i]) ? rasterLists[i]->currentText() : storedRasterInputs[i]);
            if (input.isEmpty()) {
                // The lane's box is among the controls judged, so ticking it now turns an old
                // empty input into a refusal. If box and list are both as stored, OK goes on with
                // a note.
                if (Judge(QStringLiteral("光栅%1不能为空！").arg(i + 1), rasterLists[i], {box, rasterLists[i]}))
                    return;
            } else if (!TPLC_XinJe::IsInputName(input)) {
                // Only a stored value gets here: the list offers the PLC's inputs alone. Ticked
                // now, the curtain would be read from an input the PLC does not have.
                if (Judge(QStringLiteral("光栅%1 的输入 %2 不是PLC的输入（X0 到 X7、X10 到 X13），该光栅读不到")
                              .arg(i + 1)
                              .arg(input),
                          rasterLists[i], {box, rasterLists[i]}))
                    return;
            }
        }
    }
    // The printers last: they may ask the print system.
    if (!CheckPrinters())
        return;
    // 8. Done.
    // A stored code the list cannot show (22) stays while its list is left as it is.
    if (Changed(cameras[camALeft].type))
        aLeftTypeCode = TypeCode(cameras[camALeft].type->currentIndex());
    if (Changed(cameras[camARight].type))
        aRightTypeCode = TypeCode(cameras[camARight].type->currentIndex());
    // The hook returns an empty text on success and otherwise the reason, which is shown while the
    // window stays open with the entries intact. With no hook set, the window simply closes as
    // confirmed.
    if (SaveHook) {
        const QString failure = SaveHook();
        if (!failure.isEmpty())
            return Refuse(failure, nullptr);
    }
    // Shown after the save because its text says that the settings were saved. It collects the
    // notes from all the checks in one message, so the user is not stopped once for each old
    // value.
    if (!m_notes.isEmpty())
        ShowAppMessage(this, QStringLiteral("设置已保存。以下未改动的设置现在无法使用，已照原样保留：\n")
                                 + m_notes.join(QLatin1Char('\n')));
    // Set before accept, which ends a modal run of the window, so that the caller finds the flag
    // already in place. showEvent resets it at the next opening.
    Confirmed = true;
    accept();
}

// An empty text hides the line again, so the same call both reports a problem and withdraws it.
void TFrmConfig_carCamera::ShowFileProblem(const QString &text)
{
    lbl_fileProblem->setText(text);
    lbl_fileProblem->setVisible(!text.isEmpty());
}

void TFrmConfig_carCamera::BtnCancleClick()
{
    reject();
}

// Changes controls and saves nothing; the values take effect through OK, and Cancel drops them.
// The boxes are unticked too, so the lanes stay off until someone ticks them again.
void TFrmConfig_carCamera::BtnDefaultClick()
{
    edt_weightIp->setText(QStringLiteral("127.0.0.1"));
    ckb_weight_aEnabled->setChecked(false);
    ckb_weight_bEnabled->setChecked(false);
}

void TFrmConfig_carCamera::BtnSpVoiceClick()
{
    if (!Speak(QStringLiteral("正在测试文字转语音，请稍等")))
        ShowAppMessage(this, QStringLiteral("文字转语音 播放失败"));
}

// Works on a copy of the list's own palette, so its other colours are kept. Both roles are set
// because the widget style decides which one draws the current text.
void TFrmConfig_carCamera::SetListColour(QComboBox *list, const QColor &colour)
{
    QPalette p = list->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    list->setPalette(p);
}

// Reads the curtain inputs once from the PLC at the address now typed, saved or not, and colours
// each list by its signal. Failures go into rasterTestResult, which is emptied at the start of
// each test and on opening the window.
void TFrmConfig_carCamera::BtnRasterTestClick()
{
    const QString host = KtTrim(edt_rasterIp->text());
    Console::PeerAddress address;
    if (!Console::ReadPlcAddress(host, address).isEmpty())
        return;
    rasterTestResult.clear();
    if (!plc->Connect(IdTCPClient1.get(), address.host, 0, uint16_t(address.port))) {
        rasterTestResult = QStringLiteral("连上不网口PLC地址: ") + host;
        return;
    }
    std::array<QString, 4> signal;
    // A failed read gives no signal: every input would read "0", which must not pass for clear
    // curtains.
    if (!plc->ReadArea(QStringLiteral("X"), 12)) {
        rasterTestResult = QStringLiteral("读取光栅输入失败: ") + host;
        if (!plc->AppCaption.isEmpty())
            rasterTestResult += QLatin1Char(' ') + plc->AppCaption;
    } else {
        for (int i = 0; i < 4; ++i) {
            // Uses the input now selected, so a change can be tried before OK. A list without a
            // selection leaves its signal empty.
            const QString input = KtTrim(rasterLists[i]->currentText());
            if (!input.isEmpty())
                plc->GetInput(input, signal[i]);
        }
    }
    // Runs after a failed read as well: the signals are then still empty and the lists turn black,
    // which removes the colours of an earlier test. Red is a signal of "1", blue "0", and black
    // means that no signal was read.
    for (int i = 0; i < 4; ++i) {
        SetListColour(rasterLists[i], signal[i] == QLatin1String("1")   ? QColor(Qt::red)
                                      : signal[i] == QLatin1String("0") ? QColor(Qt::blue)
                                                                        : QColor(Qt::black));
    }
}

// The page lives on the stack and exec returns when it is closed, so title and address have to be
// set before that call.
void TFrmConfig_carCamera::OpenWebPage(const QString &title, const QString &address)
{
    TFrmUrlTest page(this);
    page.TitleText = title;
    page.UrlText = address;
    page.exec();
}

void TFrmConfig_carCamera::BtnServerIpClick()
{
    // Tested first because the address comes from configuration and may not be a web address; the
    // user then gets a message instead of a page that cannot load.
    if (!TFrmUrlTest::IsWebAddress(LogoUrl)) {
        ShowAppMessage(this, QStringLiteral("未配置后台信息与logo.jpg图片"));
        return;
    }
    OpenWebPage(QStringLiteral("测试打开 - logo图片"), LogoUrl);
}

void TFrmConfig_carCamera::BtnBaiduClick()
{
    OpenWebPage(QStringLiteral("测试打开 - 百度一下"), InstallSetting(QStringLiteral("SEARCHPAGE")));
}

// Opens the picker with the current name and takes over the choice if it was confirmed; on cancel
// the field keeps its text. A new name makes the field count as changed, so CheckPrinters holds it
// to the strict rules.
void TFrmConfig_carCamera::PickPrinter(QLineEdit *edit)
{
    TFrmLocalPrinter picker(this);
    picker.PrinterName = KtTrim(edit->text());
    picker.exec();
    if (picker.Confirmed)
        edit->setText(picker.PrinterName); // the queue's own name
}

void TFrmConfig_carCamera::edt_inputPrinterDblClick()
{
    PickPrinter(edt_inputPrinter);
}

void TFrmConfig_carCamera::edt_outputPrinterDblClick()
{
    PickPrinter(edt_outputPrinter);
}

// Sees the events of the two printer fields before the fields do. Returning true for a double
// click keeps it from the field, which would otherwise select a word. Other events go on to the
// base class, so typing and focus work as usual.
bool TFrmConfig_carCamera::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edt_inputPrinter) {
            edt_inputPrinterDblClick();
            return true;
        }
        if (watched == edt_outputPrinter) {
            edt_outputPrinterDblClick();
            return true;
        }
    }
    return TFrmModalBase::eventFilter(watched, event);
}
