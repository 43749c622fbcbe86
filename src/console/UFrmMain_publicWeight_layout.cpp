// Window layout: the size rules of the panels, the video columns, the Ctrl shortcuts and the
// double click that opens a camera's live video.
#include "UFrmMain_publicWeight.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>

#include "NumberText.h"
#include "StationAddresses.h"
#include "UMyUtils.h"
#include "ketraLogUnit.h"

namespace Console {

// Half the window height, but at least 300, so a low window still gets a usable video strip: 1080
// gives 540, 500 gives 300.
int TopPanelHeight(int windowHeight)
{
    return std::max(300, windowHeight / 2);
}

// Centres a button in the strip and keeps at least 10 from its top: a strip of 120 with a button
// of 28 gives 46.
int FlowButtonTop(int listHeight, int refreshButtonHeight)
{
    return std::max(10, (listHeight - refreshButtonHeight) / 2);
}

// The close button's left edge, measured back from the right end of the message line;
// edt_msgResize passes at least 300, so it never gets a negative result.
int CloseButtonLeft(int msgLineWidth)
{
    return msgLineWidth - 140;
}

// The result can exceed a strip narrower than 870, so the caller must clamp what is left for the
// right-hand panel.
int MidLeftWidth(int midWidth)
{
    return std::max(870, midWidth / 2);
}

// Shares the width equally among the columns that have a camera of either kind and gives the
// others width 0: 1200 with three used columns gives 400 each. A height of -1 means "no camera
// here" and must not be used as a size; LayoutScreenColumns replaces it with its own split.
VideoColumns LayoutVideoColumns(int topWidth, int columnHeight, const std::array<bool, 4> &plateUsed,
                                const std::array<bool, 4> &monitorUsed)
{
    VideoColumns out;
    int used = 0;
    for (int i = 0; i < 4; ++i)
        if (plateUsed[i] || monitorUsed[i])
            ++used;
    // With no camera at all the division by used below would be by zero, so four equal columns are
    // returned here.
    if (used == 0) {
        for (int i = 0; i < 4; ++i) {
            out.width[i] = topWidth / 4;
            out.plateHeight[i] = -1;
            out.monitorHeight[i] = -1;
        }
        return out;
    }
    const int w = topWidth / used;
    const int h = columnHeight;
    // The plate picture gets 40 percent, rounded down, and the monitor gets the remainder instead
    // of its own 60 percent, so both always add up to h: 541 gives 216 and 325.
    const int c = static_cast<int>(0.4 * h);
    for (int i = 0; i < 4; ++i) {
        if (!plateUsed[i] && !monitorUsed[i]) {
            out.width[i] = 0;
            out.plateHeight[i] = -1;
            out.monitorHeight[i] = -1;
            continue;
        }
        out.width[i] = w;
        if (plateUsed[i] && !monitorUsed[i]) {
            out.plateHeight[i] = h;
            out.monitorHeight[i] = 0;
        } else if (!plateUsed[i]) {
            out.plateHeight[i] = 0;
            out.monitorHeight[i] = h;
        } else {
            out.plateHeight[i] = c;
            out.monitorHeight[i] = h - c;
        }
    }
    return out;
}

// A dot in the trimmed text is all that counts as an address here; empty text fails, and the
// format is not checked further.
bool CameraConfigured(const QString &address)
{
    return KtTrim(address).contains(QLatin1Char('.'));
}

// Returns 1 to 4 for exactly these texts after trimming and 0 for anything else, including "01"
// and empty text. Callers must test for 0 before using the result minus one as an index.
int ScreenColumn(const QString &screen)
{
    const QString s = KtTrim(screen);
    if (s == QLatin1String("1"))
        return 1;
    if (s == QLatin1String("2"))
        return 2;
    if (s == QLatin1String("3"))
        return 3;
    if (s == QLatin1String("4"))
        return 4;
    return 0;
}

// Mode 0 connects regardless of the setting, mode 1 needs a setting of at least 1, and mode 2
// needs at least 2 and a camera that is offline. A setting that is no number counts as 0, which
// leaves mode 0 alone.
bool ShouldConnectCamera(int mode, const QString &refreshMode, bool online)
{
    const int refresh = StrToIntDef(refreshMode, 0);
    if (mode == 0)
        return true;
    if (mode == 1)
        return refresh >= 1;
    if (mode == 2)
        return refresh >= 2 && !online;
    return false;
}

// ReadPlcAddress answers with a text that is empty when the address could be read; the parsed
// address itself is dropped.
bool PlcAddressUsable(const QString &rasterIP)
{
    PeerAddress address;
    return ReadPlcAddress(rasterIP, address).isEmpty();
}

// Turns a Qt key into the Windows virtual key number that CtrlKeyActions compares with: F3 gives
// 114, keypad 5 gives 101. Digits without the keypad flag take the general mapping, so the two
// rows of digits stay distinct.
int VirtualKeyCode(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    return VirtualKeyFromQt(qtKey);
}

// One key may start several actions, listed in ascending order: 112 gives 1 and 5, 113 gives 1 and
// 2. Action 3 is left out unless updateWeightZero is set; an empty list means the key is no
// shortcut.
QList<int> CtrlKeyActions(int vk, bool updateWeightZero)
{
    QList<int> actions;
    if (vk == 112 || vk == 113 || vk == 81)
        actions << 1;
    if (vk == 113 || vk == 119 || vk == 87)
        actions << 2;
    if ((vk == 114 || vk == 101 || vk == 69) && updateWeightZero)
        actions << 3;
    if (vk == 116 || vk == 84)
        actions << 4;
    if (vk == 112 || vk == 80)
        actions << 5;
    return actions;
}

// The default replaces only text that is no number; a stored "0" is passed on, and StartTimers
// then leaves that timer stopped.
int TimerInterval(const QString &text, int def)
{
    return StrToIntDef(text, def);
}

} // namespace Console

void TFrmMain_publicWeight::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // FormResize: the video strip takes half the window, then the panels below share the rest.
    QWidget *client = centralWidget();
    if (!client)
        return;
    const int w = client->width();
    const int h = client->height();
    const int top = Console::TopPanelHeight(height());
    const int bottom = 40;
    // The list strip gets a third of what remains, at least 120, and the middle takes the rest:
    // client and window height 1000 give top 500, list 153, middle 307 and bottom 40.
    const int list = std::max(120, (h - top - bottom) / 3);
    const int mid = std::max(0, h - top - bottom - list);
    RzPanel_Top->setGeometry(0, 0, w, std::min(top, h));
    RzPanel_Mid->setGeometry(0, top, w, mid);
    RzPanel_List->setGeometry(0, top + mid, w, list);
    RzPanel_Close->setGeometry(0, h - bottom, w, bottom);
    // These four read the sizes of the panels set just above, so they must run after the
    // setGeometry calls.
    RzPanel_TopResize();
    RzPanel_MidResize();
    RzPanel_ListResize();
    edt_msgResize();
}

// isHidden asks whether the panel was hidden explicitly, so lane B's cameras also count while the
// window itself is not yet on screen.
void TFrmMain_publicWeight::RzPanel_TopResize()
{
    LayoutScreenColumns(RzPanel_MidRight && !RzPanel_MidRight->isHidden());
}

// Marks which of the four columns hold a plate or a monitor camera, has LayoutVideoColumns work
// out the sizes, then places the column panels side by side with both pictures inside.
void TFrmMain_publicWeight::LayoutScreenColumns(bool countLaneB)
{
    if (!RzPanel_Top)
        return;
    std::array<bool, 4> plateUsed{}, monitorUsed{};
    // Holds references to the configuration strings instead of copies, so the table must not
    // outlive this call.
    struct Cam {
        const QString &ip;
        const QString &screen;
        bool plate;
        bool laneB;
    };
    const Cam cams[] = {
        {aLeftIP, aLeftScreen, true, false},   {aRightIP, aRightScreen, true, false},
        {bLeftIP, bLeftScreen, true, true},    {bRightIP, bRightScreen, true, true},
        {aMidIP, aMidScreen, false, false},    {aMidIP2, aMidScreen2, false, false},
        {aMidIP3, aMidScreen3, false, false},  {bMidIP, bMidScreen, false, true},
        {bMidIP2, bMidScreen2, false, true},
    };
    for (const Cam &c : cams) {
        if (c.laneB && !countLaneB)
            continue;
        const int col = Console::ScreenColumn(c.screen);
        // Column 0 has to be skipped before col - 1 is used as an index. Two cameras of one kind
        // on the same column just set the same flag twice.
        if (!Console::CameraConfigured(c.ip) || col == 0)
            continue;
        (c.plate ? plateUsed : monitorUsed)[col - 1] = true;
    }
    const int topHeight = RzPanel_Top->height();
    const Console::VideoColumns cols =
        Console::LayoutVideoColumns(RzPanel_Top->width(), topHeight, plateUsed, monitorUsed);
    // The order must match the screen numbers 1 to 4, left to right.
    QWidget *columns[4] = {RzPanel_TopLeft, RzPanel_TopMidLeft, RzPanel_TopMidRight, RzPanel_TopRight};
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        columns[i]->setGeometry(x, 0, cols.width[i], topHeight);
        x += cols.width[i];
        int monitorH = cols.monitorHeight[i];
        int plateH = cols.plateHeight[i];
        if (monitorH < 0 || plateH < 0) {
            // Columns without cameras keep a plain split.
            plateH = static_cast<int>(0.4 * topHeight);
            monitorH = topHeight - plateH;
        }
        monitorPanels[i]->setGeometry(0, 0, cols.width[i], monitorH);
        // The monitor starts at the top and the plate picture is aligned to the bottom edge of the
        // column.
        carPanels[i]->setGeometry(0, topHeight - plateH, cols.width[i], plateH);
        monitorPanels[i]->update();
        carPanels[i]->update();
    }
}

// BtnRefresh is needed for its height, which stands for that of the whole button row; hidden
// buttons keep their old position.
void TFrmMain_publicWeight::RzPanel_ListResize()
{
    if (!RzPanel_List || !BtnRefresh)
        return;
    const int top = Console::FlowButtonTop(RzPanel_List->height(), BtnRefresh->height());
    for (QPushButton *b : {BtnNFC, BtnBaseClassWeigh, BtnNFCShip, BtnNFCCheck, BtnShipOutside2, BtnRepeat})
        if (!b->isHidden())
            b->move(b->x(), top);
    // The memo takes the strip.
    edt_memo->setGeometry(0, 0, RzPanel_List->width(), RzPanel_List->height());
}

void TFrmMain_publicWeight::RzPanel_MidResize()
{
    if (!RzPanel_Mid)
        return;
    const int h = RzPanel_Mid->height();
    if (!RzPanel_MidRight->isHidden()) {
        const int left = Console::MidLeftWidth(RzPanel_Mid->width());
        RzPanel_MidLeft->setGeometry(0, 0, left, h);
        // Below a width of 870 the left panel alone covers the strip, and the clamp gives the
        // right one width 0 instead of a negative one.
        RzPanel_MidRight->setGeometry(left, 0, std::max(0, RzPanel_Mid->width() - left), h);
    } else {
        RzPanel_MidLeft->setGeometry(0, 0, RzPanel_Mid->width(), h);
    }
}

void TFrmMain_publicWeight::edt_msgResize()
{
    if (!RzPanel_Close)
        return;
    const int w = RzPanel_Close->width();
    // Message line on the left, then the device number and the clock.
    const int msgWidth = std::max(300, w - 520);
    edt_msg->setGeometry(0, 4, msgWidth, 32);
    BtnRefresh->setGeometry(std::max(0, Console::CloseButtonLeft(msgWidth) - 240), 6, 100, 28);
    BtnList->setGeometry(std::max(0, Console::CloseButtonLeft(msgWidth) - 130), 6, 120, 28);
    BtnClose->setGeometry(Console::CloseButtonLeft(msgWidth), 6, 100, 28);
    // The three buttons lie on top of the message line, so they must be raised or it could cover
    // them.
    BtnRefresh->raise();
    BtnList->raise();
    BtnClose->raise();
    edt_MachineCode->setGeometry(msgWidth + 10, 4, 330, 32);
    edt_time->setGeometry(msgWidth + 350, 4, 170, 32);
}

void TFrmMain_publicWeight::keyPressEvent(QKeyEvent *event)
{
    // Ctrl shortcuts are taken in eventFilter, before any box of the window sees the key.
    QMainWindow::keyPressEvent(event);
}

bool TFrmMain_publicWeight::eventFilter(QObject *watched, QEvent *event)
{
    try {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            // Key preview: the window sees every Ctrl key first, whichever box has the focus.
            auto *ke = static_cast<QKeyEvent *>(event);
            auto *w = static_cast<QWidget *>(watched);
            // Keys pressed in other windows, such as a dialog, fail the window() test and are left
            // alone.
            if ((ke->modifiers() & Qt::ControlModifier) && w->window() == this) {
                const int vk = Console::VirtualKeyCode(ke->key(), ke->modifiers() & Qt::KeypadModifier);
                // Passing true makes the keys of action 3 count as shortcuts here whatever the
                // current setting. A Ctrl key without any action goes on to the focused box.
                if (!Console::CtrlKeyActions(vk, true).isEmpty()) {
                    HandleCtrlKey(vk);
                    return true;
                }
            }
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            for (int i = 0; i < 4; ++i) {
                if (watched == monitorPanels[i] || watched == carPanels[i]) {
                    ShowCameraVideo(static_cast<QWidget *>(watched));
                    return true;
                }
            }
        }
        // Only moves the focus to the plate box; the click is not consumed and still reaches the
        // panel.
        if (event->type() == QEvent::MouseButtonPress && watched == RzPanel_MidLeft) {
            if (RzPanel_MidLeft->isVisible() && edt_carNo_input->isVisible())
                edt_carNo_input->setFocus();
        }
    } catch (...) {
        // An exception must not travel out of a Qt event handler, so it is logged and the event
        // goes on to the base class.
        LogTag(QStringLiteral("事件处理异常"), appKey + QStringLiteral("_memo"));
    }
    return QMainWindow::eventFilter(watched, event);
}
