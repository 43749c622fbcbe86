// Printer picker: one row per installed printer, at most one of them ticked.
#include "UFrmLocalPrinter.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "NumberText.h"
#include "OfficeThread.h"
#include "Printers.h"
#include "SettingsWidgets.h"
#include "ketraLogUnit.h"

namespace
{

// Lists the installed print queues in a grid and gives back the one the user ticks. The
// constructor fills the rows, showEvent ticks the row that matches PrinterName, a double click
// moves the tick, and the confirm button turns it into PrinterName again. A row holds its queue
// name twice: trimmed as the visible text, and unchanged under this item role, from where
// QueueName reads it. PrinterName must be set before the window is shown, and it changes only on
// the two confirming buttons.
constexpr int kQueueRole = Qt::UserRole;

// Takes only the edit flag away, so the cell can still be selected. The item has no owner until
// the caller puts it into the grid with setItem.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// FillPrinters comes last because it writes to both the grid and the status label. It also waits
// for the print system, so creating the window can take up to its time limit.
TFrmLocalPrinter::TFrmLocalPrinter(QWidget *parent) : TFrmModalBase(parent)
{
    setObjectName(QStringLiteral("FrmLocalPrinter"));
    setWindowTitle(QStringLiteral("选择本地打印机"));
    resize(720, 460);

    AdvGrid1 = new QTableWidget(0, colCount, this);
    AdvGrid1->setObjectName(QStringLiteral("AdvGrid1"));
    AdvGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AdvGrid1->verticalHeader()->hide();
    const QStringList headers{QStringLiteral("ord"),    QStringLiteral("序号"),   QStringLiteral("编码"),
                              QStringLiteral("名称"),   QStringLiteral("排序"),   QStringLiteral("备注"),
                              QStringLiteral("授权值"), QStringLiteral("期初值"), QStringLiteral("指定打印机")};
    // One width for each Column value, in the order of the enum, as with the headers above; a new
    // column needs an entry in both. Width 0 hides the column, which leaves the row number (40),
    // the name (350) and the tick (200) visible.
    const int widths[colCount] = {0, 40, 0, 350, 0, 0, 0, 0, 200};
    for (int c = 0; c < colCount; ++c) {
        auto *header = new QTableWidgetItem(headers.at(c));
        if (c == colChosen)
            header->setForeground(Qt::red);
        AdvGrid1->setHorizontalHeaderItem(c, header);
        if (widths[c] == 0)
            AdvGrid1->setColumnHidden(c, true);
        else
            AdvGrid1->setColumnWidth(c, widths[c]);
    }
    AdvGrid1->installEventFilter(this);
    connect(AdvGrid1, &QTableWidget::cellDoubleClicked, this, &TFrmLocalPrinter::AdvGrid1DblClickCell);

    lbl_status = new QLabel(QStringLiteral("举例  调取本地安装的打印机，打勾为 指定打印机打印， 没有则是默认打印机\n"
                                           "已选择的打印机不存在，重新选择必须点击保存"),
                            this);
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    ckb_printImage = new QCheckBox(QStringLiteral("打印图片"), this);
    ckb_printImage->setObjectName(QStringLiteral("ckb_printImage"));

    using W = TFrmLocalPrinter;
    btn1 = MakeSettingsButton(this, "btn1", QStringLiteral("确认并保存"), this, &W::btn1Click);
    btnDefault = MakeSettingsButton(this, "btnDefault", QStringLiteral("默认设置"), this, &W::btnDefaultClick);
    btn2 = MakeSettingsButton(this, "btn2", QStringLiteral("取消(ESC)"), this, &W::btn2Click);

    sidePanel = new QWidget(this);
    sidePanel->setObjectName(QStringLiteral("sidePanel"));
    auto *side = new QVBoxLayout(sidePanel);
    // Each entry points at the member that receives its button, so the loop below can create all
    // four and set the fields.
    const struct {
        QPushButton **button;
        const char *name;
        const char *caption;
        int key;
    } sideButtons[] = {{&SpeedButton1, "SpeedButton1", "Insert插入", Qt::Key_Insert},
                       {&SpeedButton2, "SpeedButton2", "Del删除", Qt::Key_Delete},
                       {&BtnUp, "BtnUp", "向上", Qt::Key_Up},
                       {&BtnDown, "BtnDown", "向下", Qt::Key_Down}};
    for (const auto &b : sideButtons) {
        // Copied into a local so that the lambda holds the value; the table and its entries are
        // gone when the button is clicked.
        const int key = b.key;
        *b.button = MakeSettingsButton(sidePanel, b.name, QString::fromUtf8(b.caption), this,
                                       [this, key] { SendGridKey(key); });
        side->addWidget(*b.button);
    }
    side->addStretch(1);
    sidePanel->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ckb_printImage);
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(btnDefault);
    buttons->addWidget(btn2);
    auto *middle = new QHBoxLayout;
    middle->addWidget(AdvGrid1, 1);
    middle->addWidget(sidePanel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    layout->addWidget(lbl_status);

    FillPrinters();
}

// If the lookup fails or takes longer than 10000 ms (10 s), the names stay empty: the grid has no
// rows, the status line says so, and the window still opens. Confirming then gives the default
// printer.
void TFrmLocalPrinter::FillPrinters()
{
    // The print system is asked on the office thread: one that hangs holds the list, not the
    // window.
    constexpr int kPrinterListLimitMs = 10000;
    QStringList names;
    try {
        names = LookUpPrinterNames(QDeadlineTimer(kPrinterListLimitMs));
    } catch (const OfficeError &e) {
        ErrorLog(QStringLiteral("printer list: ") + QString::fromUtf8(e.what()));
        lbl_status->setText(lbl_status->text() + QStringLiteral("\n打印机没有应答,未能列出打印机"));
    }
    AdvGrid1->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        // Every cell gets an item, also in hidden columns. QTableWidget returns null for a cell
        // that was never set, and the other methods use item() without a check.
        for (int c = 0; c < colCount; ++c)
            AdvGrid1->setItem(row, c, readOnlyItem(QString()));
        AdvGrid1->item(row, colNo)->setText(QString::number(row + 1));
        // Shown trimmed; the queue's own name is what a ticket finds it by.
        AdvGrid1->item(row, colName)->setText(KtTrim(names.at(row)));
        AdvGrid1->item(row, colName)->setData(kQueueRole, names.at(row));
        AdvGrid1->item(row, colChosen)->setTextAlignment(Qt::AlignCenter);
    }
}

// Where no installed queue matches the setting, no row is ticked; confirming without a new choice
// then replaces the setting with the default printer.
void TFrmLocalPrinter::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    Confirmed = false;
    // The setting's queue is ticked, also where the setting differs from its name in blanks
    // around it or in case.
    QStringList queues;
    // Collected in row order, so a position in this list is also the row number in the grid.
    for (int row = 0; row < AdvGrid1->rowCount(); ++row)
        queues << QueueName(row);
    const QString wanted = InstalledQueueName(PrinterName, queues);
    if (!wanted.isEmpty())
        AdvGrid1->item(int(queues.indexOf(wanted)), colChosen)->setText(TickText());
    AdvGrid1->setFocus();
}

// Reacts only in the tick column. A double click on the tick removes it, which stands for the
// default printer; on an empty cell it first clears all rows, which keeps at most one tick. With
// row 0 ticked, a double click in row 2 leaves only row 2 ticked.
void TFrmLocalPrinter::AdvGrid1DblClickCell(int row, int column)
{
    if (column != colChosen || row < 0 || row >= AdvGrid1->rowCount())
        return;
    QTableWidgetItem *cell = AdvGrid1->item(row, colChosen);
    if (!cell->text().isEmpty()) {
        cell->setText(QString());
        return;
    }
    for (int r = 0; r < AdvGrid1->rowCount(); ++r)
        AdvGrid1->item(r, colChosen)->setText(QString());
    cell->setText(TickText());
}

// The name check covers the rows down to the ticked one: with the tick in row 1, rows 0 and 1 are
// looked at and row 2 is not. PrinterName is set only after the loop, so a refusal leaves the old
// setting.
void TFrmLocalPrinter::btn1Click()
{
    // From the top down to the first ticked row; no tick: the default printer.
    QString chosen;
    for (int row = 0; row < AdvGrid1->rowCount(); ++row) {
        const QString name = KtTrim(AdvGrid1->item(row, colName)->text());
        if (name.isEmpty()) {
            AdvGrid1->setCurrentCell(row, colName);
            ShowAppMessage(this, QStringLiteral("打印机名称 不能为空！"));
            return;
        }
        if (AdvGrid1->item(row, colChosen)->text() == TickText()) {
            chosen = QueueName(row);
            break;
        }
    }
    PrinterName = chosen;
    Confirmed = true;
    accept();
}

QString TFrmLocalPrinter::QueueName(int row) const
{
    return AdvGrid1->item(row, colName)->data(kQueueRole).toString();
}

// Gives the default printer whatever is ticked; the ticks are not read.
void TFrmLocalPrinter::btnDefaultClick()
{
    PrinterName.clear();
    Confirmed = true;
    accept();
}

void TFrmLocalPrinter::btn2Click()
{
    reject();
}

// Plays a full keystroke to the grid, press and release, as if typed there. sendEvent delivers
// before it returns, so events on the stack are enough. The press passes through eventFilter like
// a real one.
void TFrmLocalPrinter::SendGridKey(int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(AdvGrid1, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(AdvGrid1, &release);
}

// Enter in the grid goes one row down and on the last row does nothing. Returning true in both
// cases ends the key here, so it can't reach the dialog and press a default button.
bool TFrmLocalPrinter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AdvGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Without a current cell currentRow() is -1, so Enter then starts at row 0. The column
            // is raised to the name column at least: from column 1 it goes to 3, from the tick
            // column 8 it stays at 8.
            const int next = AdvGrid1->currentRow() + 1;
            if (next < AdvGrid1->rowCount())
                AdvGrid1->setCurrentCell(next, std::max(AdvGrid1->currentColumn(), int(colName)));
            return true;
        }
    }
    return TFrmModalBase::eventFilter(watched, event);
}
