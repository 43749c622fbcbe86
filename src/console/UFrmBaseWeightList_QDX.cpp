/*
 * Lists weighing records for a date range and lets the operator reprint a ticket, look at the
 * weighing pictures or void an old arrival. A search turns the filter boxes into a query, writes
 * the answer's raw values into the grid cells and adds up the net weight in the footer. The hidden
 * key row names the JSON key of each column, so the column table drives the filling. The delegate
 * asks the form for the text to show, so shortened times and numbers never replace the stored
 * values, which voiding and reprinting read again. The gridBusy flag keeps a search and a voiding
 * from overlapping.
 */
#include "UFrmBaseWeightList_QDX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "JsonRead.h"
#include "NumberText.h"
#include "PlateRules.h"
#include "ScopeGuard.h"
#include "ServiceCore.h"
#include "TicketEngine.h"
#include "UFrmCarKeyboard.h"
#include "UFrmMain_publicWeight.h"
#include "UFrmShowImageUrl3.h"
#include "UMyUtils.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_BaseWeight.h"
#include "WindowFit.h"
#include "ketraLogUnit.h"

namespace {

using L = TFrmBaseWeightList_QDX;

enum class HeaderColour { None, Red, Blue };

// One column of the grid. BuildGrid copies key and header into the two top rows, and the position
// in the table is the column index, so inserting an entry shifts the col constants and the literal
// indexes 27 and 28 used below.
struct ColumnDef {
    const char *key;    // JSON key filling the column ("" none)
    const char *header;
    int width;          // 0: hidden
    HeaderColour colour = HeaderColour::None;
};

// The 45 columns: key row, header row, widths.
const ColumnDef kColumns[L::kColumnCount] = {
    {"id", "ord", 0},
    {"", "序号", 40},
    {"", "全选", 140},
    {"", "状态", 70},
    {"", "过磅时间", 140},
    {"carNo", "车牌号", 100, HeaderColour::Red},
    {"driverId", "证件号", 210},
    {"driver", "司机", 70},
    {"driverMobile", "司机电话", 80},
    {"arriveNo", "称重序号", 0},
    {"arriveWeighSerial", "一次重检斤号", 180},
    {"arriveType", "类型", 120},
    {"arriveTime", "进场时间", 0},
    {"arriveWeighAmount", "一次重量", 80, HeaderColour::Blue},
    {"arriveWeighTime", "一次重时间", 140},
    {"arriveWeighImage", "首次图片", 0},
    {"arriveLoadometerNo", "地磅no", 0},
    {"arriveLoadometerName", "地磅编号", 72},
    {"nfcId", "nfc卡号", 0},
    {"nfcUuid", "nfcUuid", 0},
    {"nfcId", "nfc卡号", 0},
    {"", "操作1", 0},
    {"", "操作2", 0},
    {"", "操作3", 0},
    {"leaveNo", "结算序号", 0},
    {"leaveSerial", "二次重检斤号", 0},
    {"leaveTime", "出场时间", 0},
    {"arriveWeighAmount", "一次重量", 80, HeaderColour::Blue},
    {"leaveWeighAmount", "二次重量", 80, HeaderColour::Blue},
    {"realQuantity", "净重", 80, HeaderColour::Red},
    {"logicQuantity", "逻辑重量", 0},
    {"leaveWeighTime", "二重时间", 140},
    {"leaveWeighImage", "二次图片", 0},
    {"leaveLoadometerNo", "地磅no", 0},
    {"leaveLoadometerName", "地磅编号", 72},
    {"note", "备注", 80},
    {"tFlag", "状态", 0},
    {"tMark", "单据标志", 0},
    {"externalFlag", "上传标识", 0},
    {"externalTime", "打印时间", 0},
    {"externalCode", "关联单号", 120},
    {"", "操作1", 0},
    {"", "操作2", 0},
    {"", "操作3", 0},
    {"", "操作", 140, HeaderColour::Red},
};

const QString kReprintCaption = QStringLiteral("补打称重单");

// The page query has no key for the driver's ID number, so the list filters the rows that came
// back: a row is shown when its ID holds the typed one (a whole number, or a part of it such as
// its last digits; the check letter in either case).
bool driverIdMatches(const QString &driverId, const QString &typed)
{
    // Nothing typed lets every row through. The typed text is expected trimmed, as SBtnSearchClick
    // passes it.
    return typed.isEmpty() || KtTrim(driverId).contains(typed, Qt::CaseInsensitive);
}
// Apart from an empty type, the only arrival type whose rows VoidRow accepts.
const QString kOuterType = QStringLiteral("40外船过磅");

// The plate filter in the form the weighings hold their plates: a whole plate is asked as it is,
// a part of one between two "%". A pattern the operator wrote with "%" (or its full-width twin)
// is sent as written, without more signs.
QString PlateSearchText(const QString &typed)
{
    QString text = typed;
    // NormalizePlate converts full-width letters and digits only, so the full-width percent sign
    // has to be replaced here for the pattern test below to find it.
    text.replace(QChar(0xFF05), QLatin1Char('%'));
    // With no colour given, the rule that shortens yellow internal plates does not apply, but an
    // internal plate still has its "D" turned into "0" as in the normal form.
    const QString plate = PlateRules::NormalizePlate(text, QString());
    if (plate.isEmpty() || plate.contains(QLatin1Char('%')) || IsValidPlateNo(plate))
        return plate;
    // A part such as "l123" becomes "L123" and, when it is not a valid plate by itself, is sent as
    // "%L123%".
    return QLatin1Char('%') + plate + QLatin1Char('%');
}

// Draws what the form says a cell shows, its alignment and its borders.
class ListGridDelegate : public QStyledItemDelegate {
public:
    ListGridDelegate(L *form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

protected:
    // The base call fills the option from the item, so the form's text and alignment must be set
    // after it. Only the option changes; the item keeps its raw text.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_form->AdvGrid1GetDisplText(index.column(), index.row());
        option->displayAlignment = m_form->AdvGrid1GetAlignment(index.row(), index.column());
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QPen(Qt::black, 1));
        // The cell lines are drawn here because BuildGrid switches the table's own grid off. A
        // one-pixel outline reaches one pixel past the rectangle's size, hence the reduced right
        // and bottom edges.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        const int extra = m_form->AdvGrid1GetCellBorder(index.column());
        if (extra > 0) {
            painter->setPen(QPen(Qt::black, extra));
            painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
        }
        painter->restore();
    }

private:
    L *m_form;
};

} // namespace

TAdvStringGrid::TAdvStringGrid(QWidget *parent) : FrozenPaneGrid(parent)
{
    setFrozen(2, 2, 1);
    // Column sizing by mouse is off until the hot key turns it on.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// The order matters: the controls come first, then BuildGrid makes the columns, then FormCreate
// fills the type list and applies the layout calls to the finished grid. The event filter comes
// last, when the controls it must watch exist.
TFrmBaseWeightList_QDX::TFrmBaseWeightList_QDX(TFrmMain_publicWeight *console, QWidget *parent)
    : TConsoleDialog(parent ? parent : console), m_console(console)
{
    setObjectName(QStringLiteral("FrmBaseWeightList_QDX"));
    setWindowTitle(QStringLiteral("过磅单列表"));
    FitWindowToScreen(this, QSize(1360, 760));

    DTPorderdate = new QDateEdit(this);
    DTPorderdate->setObjectName(QStringLiteral("DTPorderdate"));
    DTPorderdate2 = new QDateEdit(this);
    DTPorderdate2->setObjectName(QStringLiteral("DTPorderdate2"));
    for (QDateEdit *d : {DTPorderdate, DTPorderdate2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // Shows the scale's name only; the query uses the number kept in edt_loadometerNo.
    edt_loadometerName = MakeDialogEdit(this, "edt_loadometerName");
    edt_loadometerName->setReadOnly(true);
    edt_carNo = MakeDialogEdit(this, "edt_carNo");
    BtnCarNo_XG = MakeDialogButton(this, "BtnCarNo_XG", QStringLiteral("改"));
    edt_arriveNo = MakeDialogEdit(this, "edt_arriveNo");
    edt_nfcUUid = MakeDialogEdit(this, "edt_nfcUUid");
    edt_externalCode = MakeDialogEdit(this, "edt_externalCode");
    edt_pageSize = MakeDialogEdit(this, "edt_pageSize");
    // The same 500 that SBtnSearchClick falls back to when the box holds no number. Clearing the
    // filters leaves this box alone.
    edt_pageSize->setText(QStringLiteral("500"));
    edt_arriveType = new QComboBox(this);
    edt_arriveType->setObjectName(QStringLiteral("edt_arriveType"));
    ckb1 = new QCheckBox(QStringLiteral("在场"), this);
    ckb1->setObjectName(QStringLiteral("ckb1"));
    ckb2 = new QCheckBox(QStringLiteral("离场"), this);
    ckb2->setObjectName(QStringLiteral("ckb2"));
    ckb_invalid = new QCheckBox(QStringLiteral("含删除"), this);
    ckb_invalid->setObjectName(QStringLiteral("ckb_invalid"));
    SBtnSearch = MakeDialogButton(this, "SBtnSearch", QStringLiteral("查询"));
    SBtnClear = MakeDialogButton(this, "SBtnClear", QStringLiteral("清空"));
    SBtnExit = MakeDialogButton(this, "SBtnExit", QStringLiteral("退出"));
    BtnPrint = MakeDialogButton(this, "BtnPrint", QStringLiteral("打印"));
    BtnPrint->hide();

    auto *filters = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    filters->addWidget(label(QStringLiteral("过磅日期")), 0, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(DTPorderdate);
    dates->addWidget(label(QStringLiteral("至")));
    dates->addWidget(DTPorderdate2);
    filters->addLayout(dates, 0, 1);
    filters->addWidget(label(QStringLiteral("地磅编号")), 0, 2);
    filters->addWidget(edt_loadometerName, 0, 3);
    filters->addWidget(label(QStringLiteral("车 牌 号")), 0, 4);
    auto *plate = new QHBoxLayout;
    plate->addWidget(edt_carNo);
    plate->addWidget(BtnCarNo_XG);
    filters->addLayout(plate, 0, 5);
    filters->addWidget(label(QStringLiteral("称重序号")), 0, 6);
    filters->addWidget(edt_arriveNo, 0, 7);
    filters->addWidget(label(QStringLiteral("证件号")), 1, 0);
    filters->addWidget(edt_nfcUUid, 1, 1);
    filters->addWidget(label(QStringLiteral("关联单号")), 1, 2);
    filters->addWidget(edt_externalCode, 1, 3);
    filters->addWidget(label(QStringLiteral("类型")), 1, 4);
    filters->addWidget(edt_arriveType, 1, 5);
    filters->addWidget(label(QStringLiteral("条数")), 1, 6);
    filters->addWidget(edt_pageSize, 1, 7);
    auto *actions = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{ckb1, ckb2, ckb_invalid})
        actions->addWidget(w);
    actions->addStretch(1);
    for (QPushButton *b : {SBtnSearch, SBtnClear, BtnPrint, SBtnExit})
        actions->addWidget(b);

    AdvGrid1 = new TAdvStringGrid(this);
    AdvGrid1->setObjectName(QStringLiteral("AdvGrid1"));
    auto *box = new QVBoxLayout(this);
    box->addLayout(filters);
    box->addLayout(actions);
    box->addWidget(AdvGrid1, 1);

    WireClick(SBtnSearch, this, [this] { SBtnSearchClick(); });
    WireClick(SBtnClear, this, [this] { SBtnClearClick(); });
    WireClick(SBtnExit, this, [this] { SBtnExitClick(); });
    WireClick(BtnCarNo_XG, this, [this] { BtnCarNo_XGClick(); });
    // The counterpart of WireClick for signals other than a button's click: an exception must not
    // travel out of a slot into Qt's event loop.
    auto guarded = [](auto handler) {
        return [handler] {
            try {
                handler();
            } catch (...) {
            }
        };
    };
    connect(edt_carNo, &QLineEdit::returnPressed, this, guarded([this] { edt_carNoKeyPress(); }));
    connect(edt_nfcUUid, &QLineEdit::returnPressed, this, guarded([this] { edt_nfcUUidKeyPress(); }));
    connect(edt_pageSize, &QLineEdit::returnPressed, this, guarded([this] { edt_nfcUUidKeyPress(); }));
    connect(AdvGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) {
                try {
                    AdvGrid1DblClickCell(row, col);
                } catch (...) {
                }
            });

    BuildGrid();
    FormCreate();
    // Key preview: the window sees the keys of every control first.
    installEventFilter(this);
    // Reaches only the widgets that exist now. The reprint buttons made by a later search do not
    // carry the filter themselves.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Built from the two object names, so both must be set before the first call. FormCreate and
// FormClose must pass the same name to GridLayoutIni, and renaming either object changes it.
QString TFrmBaseWeightList_QDX::GridName() const
{
    return objectName() + QStringLiteral("!@#") + AdvGrid1->objectName();
}

// Sets up columns, delegate and the two top rows once; later searches only replace the rows below.
// The table's own headers are hidden because captions are ordinary cells of the header row.
void TFrmBaseWeightList_QDX::BuildGrid()
{
    AdvGrid1->setColumnCount(kColumnCount);
    AdvGrid1->horizontalHeader()->hide();
    AdvGrid1->verticalHeader()->hide();
    AdvGrid1->setShowGrid(false);
    AdvGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // setItemDelegate does not take ownership, so the grid is given as parent and deletes the
    // delegate.
    AdvGrid1->setItemDelegate(new ListGridDelegate(this, AdvGrid1));
    // 状态 and 过磅时间 are drawn from hidden columns, whose changes repaint nothing of their own:
    // a change there repaints those two cells of the row.
    connect(AdvGrid1->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // The signal covers a block of cells, so a source column counts as changed when it
                // lies anywhere between the block's left and right edge.
                const auto within = [&](int col) { return topLeft.column() <= col && col <= bottomRight.column(); };
                if (!within(colTFlag) && !within(colTMark) && !within(colArriveTime) && !within(colLeaveTime))
                    return;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    for (int col : {int(colState), int(colTime)})
                        AdvGrid1->update(AdvGrid1->model()->index(row, col));
            });
    AdvGrid1->setRowCount(kFirstDataRow + 2);
    for (int col = 0; col < kColumnCount; ++col) {
        const ColumnDef &def = kColumns[col];
        // More than a label: SBtnSearchClick reads the key back from this row to know which JSON
        // value goes into the column.
        SetCell(col, kKeyRow, QLatin1String(def.key));
        SetCell(col, kHeaderRow, QString::fromUtf8(def.header));
        // SetCell has just created the header item, so item() cannot be null here.
        if (def.colour != HeaderColour::None)
            AdvGrid1->item(kHeaderRow, col)->setForeground(def.colour == HeaderColour::Red ? Qt::red : Qt::blue);
        if (def.width > 0)
            AdvGrid1->setColumnWidth(col, def.width);
        else
            AdvGrid1->setColumnHidden(col, true);
    }
    AdvGrid1->setRowHidden(kKeyRow, true);
    ResetGrid();
}

void TFrmBaseWeightList_QDX::FormCreate()
{
    edt_arriveType->clear();
    // The blank first entry means no type filter; SBtnClearClick returns to it by index 0.
    edt_arriveType->addItem(QString());
    for (TArriveType t : {TArriveType::atSalesDelivery, TArriveType::atPurchaseReceipt, TArriveType::atTransferWeighing})
        edt_arriveType->addItem(ArriveTypeText(t));
    GridLayoutIni(AdvGrid1, 3, GridName());
    InstallGridHotKeys(AdvGrid1, GridName());
}

// Takes column before row, the reverse of QTableWidget::item. A cell without an item reads as
// empty text, so callers need no null check.
QString TFrmBaseWeightList_QDX::Cell(int col, int row) const
{
    const QTableWidgetItem *item = AdvGrid1->item(row, col);
    return item ? item->text() : QString();
}

// An existing item keeps its flags and colour and only gets new text. A new one is made read-only
// unless AdvGrid1CanEditCell allows editing, and setItem hands it to the grid.
void TFrmBaseWeightList_QDX::SetCell(int col, int row, const QString &text)
{
    if (QTableWidgetItem *item = AdvGrid1->item(row, col)) {
        item->setText(text);
        return;
    }
    auto *item = new QTableWidgetItem(text);
    if (!AdvGrid1CanEditCell(row, col))
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    AdvGrid1->setItem(row, col, item);
}

// The grid down to one empty data row and the footer.
void TFrmBaseWeightList_QDX::ResetGrid()
{
    AdvGrid1->setRowCount(kFirstDataRow); // the rows' buttons go with them
    AdvGrid1->setRowCount(kFirstDataRow + 2);
    // Rows just added hold no items; writing empty text creates them with the right edit flags.
    for (int row : {kFirstDataRow, kFirstDataRow + 1})
        for (int col = 0; col < kColumnCount; ++col)
            SetCell(col, row, QString());
    // The old footer was removed with the data rows, so its label is written again.
    SetCell(colCarNo, FooterRow(), QStringLiteral("合计:"));
}

// Sets the default dates and the scale each time the window is shown. A failed or empty server
// time is replaced by this computer's clock, so the window opens without the service too.
void TFrmBaseWeightList_QDX::FormShow()
{
    serverTime.clear();
    try {
        PublicWeight_GetPrintTime(serverTime);
    } catch (...) {
    }
    if (KtTrim(serverTime).isEmpty())
        serverTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString dateFormat = m_console ? m_console->formatSettings.shortDateFormat : QStringLiteral("yyyy-MM-dd");
    QDate today = QDate::fromString(serverTime.left(10), dateFormat);
    // Also covers the fallback time above, which is written as yyyy-MM-dd and may not match the
    // console's own short date format.
    if (!today.isValid())
        today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    DTPorderdate->setDate(yesterday);
    // Stops the operator from changing the start date by hand; setDate still works from code, as
    // below and in SetFirstDayMonthBack.
    DTPorderdate->setReadOnly(true);
    DTPorderdate2->setDate(today);
    // Kept as yyyy-MM-dd text because VoidRow compares it with the start of a cell's text. It
    // stays at yesterday however far queryDays moves the list's start.
    voidCutOff = yesterday.toString(QStringLiteral("yyyy-MM-dd"));
    const int queryDays = StrToIntDef(PWBaseConfigs[TPWConfigKey::queryDays].configName, 0);
    // Counted back from yesterday: with today the 10th and queryDays 3, the list starts on the
    // 6th.
    if (queryDays > 0)
        DTPorderdate->setDate(yesterday.addDays(-queryDays));
    // Must come before the scale is filled in, since clearing empties both the scale's number and
    // its name.
    SBtnClearClick();
    edt_loadometerNo = PWLoadometer.loadometerNo;
    edt_loadometerName->setText(PWLoadometer.loadometerName);
}

// Goes back to the boxes that fit Mode: 1 ticks 在场, 2 ticks 离场, any other value neither. Dates and
// page size stay. The scale is emptied too, so a search after this sends no scale number.
void TFrmBaseWeightList_QDX::SBtnClearClick()
{
    ckb1->setChecked(Mode == 1);
    ckb2->setChecked(Mode == 2);
    ckb_invalid->setChecked(false);
    edt_loadometerNo.clear();
    edt_loadometerName->clear();
    edt_carNo->clear();
    edt_arriveNo->clear();
    edt_externalCode->clear();
    edt_nfcUUid->clear();
    edt_idHidden.clear();
    edt_arriveType->setCurrentIndex(0);
}

void TFrmBaseWeightList_QDX::SBtnExitClick()
{
    // Closing a visible dialog rejects it, which runs done() and through it FormClose.
    close();
}

void TFrmBaseWeightList_QDX::SBtnSearchClick()
{
    // The request can let window messages through while it waits; a second search in that time
    // would reset the rows this one is filling. VoidRow holds the same flag.
    if (gridBusy)
        return;
    BusyGuard busy(gridBusy);
    double sum = 0;
    try {
        TPWBaseWeight filter;
        // tMark "1" marks a deleted record, so asking for "0" leaves those out unless the box is
        // ticked.
        if (!ckb_invalid->isChecked())
            filter.tMark = QStringLiteral("0");
        if (ckb1->isChecked())
            filter.tFlag = QStringLiteral("2");
        // Set after ckb1, so with both boxes ticked the query asks for "4".
        if (ckb2->isChecked())
            filter.tFlag = QStringLiteral("4");
        // In a query these two fields carry the start and the end of the date range, not the times
        // of one record. The end gets 23:59:59 so that the whole last day is included.
        filter.arriveTime = DTPorderdate->date().toString(QStringLiteral("yyyy-MM-dd"));
        filter.arriveWeighTime = DTPorderdate2->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
        const QString scale = KtTrim(edt_loadometerNo);
        // Mode 1 sends the scale as loadometerNo1 only, Mode 2 as loadometerNo2 only, and any
        // other mode as both.
        if (Mode != 2)
            filter.loadometerNo1 = scale;
        if (Mode != 1)
            filter.loadometerNo2 = scale;
        filter.carNo = PlateSearchText(edt_carNo->text());
        filter.arriveWeighSerial = KtTrim(edt_arriveNo->text());
        filter.externalCode = KtTrim(edt_externalCode->text());
        filter.sort = QStringLiteral("1");
        filter.arriveType = KtTrim(edt_arriveType->currentText());
        const QString driverId = KtTrim(edt_nfcUUid->text());

        // Emptied before the request, so a failed query leaves an empty grid and not the rows of
        // the previous search.
        ResetGrid();
        QString response;
        BaseWeight_QueryPage(filter, 1, StrToIntDef(edt_pageSize->text(), 500), response);
        QJsonObject answer;
        // Anything but a JSON object with code "0" counts as a failure. It goes to the log, with
        // the response passed through MaskSecrets first, and the grid stays empty.
        if (!ParseJsonObject(response, answer) || JsonText(answer, QStringLiteral("code")) != QLatin1String("0")) {
            FailLog(QStringLiteral("过磅单列表查询失败") + MaskSecrets(response));
        } else {
            // A missing data or list turns into an empty array here, so such an answer shows no
            // rows and raises no error.
            const QJsonArray list = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray();
            int row = kFirstDataRow;
            for (const QJsonValue &value : list) {
                if (!value.isObject())
                    continue;
                const QJsonObject item = value.toObject();
                // Applied after the page has come back, so the list can show fewer rows than the
                // page size even when more records match on the service.
                if (!driverIdMatches(JsonText(item, Cell(colDriverId, kKeyRow)), driverId))
                    continue;
                // ResetGrid left one empty data row for the first record. From the second on, row
                // has reached the footer, and inserting there pushes the footer down by one.
                if (row == FooterRow()) {
                    AdvGrid1->insertRow(row);
                    for (int col = 0; col < kColumnCount; ++col)
                        SetCell(col, row, QString());
                }
                SetCell(colId, row, JsonText(item, QStringLiteral("id")));
                // Counts the rows shown, so records skipped by the ID filter leave no gap.
                SetCell(colNumber, row, QString::number(row - kFirstDataRow + 1));
                // Columns without a key are left as they are; they are computed for display or
                // hold buttons. A key used twice, such as arriveWeighAmount, fills both of its
                // columns.
                for (int col = colCarNo; col < kColumnCount; ++col) {
                    const QString key = Cell(col, kKeyRow);
                    if (!key.isEmpty())
                        SetCell(col, row, KtTrim(JsonText(item, key)));
                }
                // Added from the raw cell, not the shortened display text; a value that is no
                // number counts as 0.
                sum += StrToFloatDef(Cell(colRealQuantity, row), 0);
                // Only records that have left can be reprinted from a button, and a list in Mode 1
                // offers none.
                if (Cell(colTFlag, row) == QLatin1String("4") && Mode != 1) {
                    for (int col : {int(colButton), int(colButton2)}) {
                        auto *button = new QPushButton(kReprintCaption);
                        button->setObjectName(QStringLiteral("reprint_%1_%2").arg(row).arg(col));
                        button->setAutoDefault(false);
                        // The row number can be captured by value: later records are inserted
                        // below this row, and ResetGrid deletes the button together with its row.
                        connect(button, &QPushButton::clicked, this, [this, col, row] {
                            try {
                                AdvGrid1ButtonClick(col, row);
                            } catch (...) {
                            }
                        });
                        AdvGrid1->setCellWidget(row, col, button);
                    }
                }
                ++row;
            }
        }
    } catch (const std::exception &e) {
        FailLog(QStringLiteral("过磅单列表查询报错") + QString::fromUtf8(e.what()));
    } catch (...) {
        FailLog(QStringLiteral("过磅单列表查询报错"));
    }
    // Runs after a failure as well, so the footer then shows the sum of the rows read so far, or
    // 0.
    SetCell(colRealQuantity, FooterRow(), FormatFloat(QStringLiteral("0.####"), sum));
}

// Enter in an empty plate box does nothing; a search without a plate is started by the search
// button.
void TFrmBaseWeightList_QDX::edt_carNoKeyPress()
{
    if (!KtTrim(edt_carNo->text()).isEmpty())
        SBtnSearchClick();
}

void TFrmBaseWeightList_QDX::edt_nfcUUidKeyPress()
{
    // The ID stays in its box: it is the filter of the rows now shown.
    if (!KtTrim(edt_nfcUUid->text()).isEmpty())
        SBtnSearchClick();
}

void TFrmBaseWeightList_QDX::BtnCarNo_XGClick()
{
    QString typed;
    bool confirmed = false;
    // When set, the hook replaces the keyboard window: it gets the present text, fills typed and
    // answers whether the input was confirmed.
    if (m_console && m_console->plateKeyboardHook) {
        confirmed = m_console->plateKeyboardHook(edt_carNo->text(), typed);
    } else {
        TFrmCarKeyboard keyboard(this);
        keyboard.edt_carNumber->setText(edt_carNo->text());
        // The box is a filter and may hold just part of a plate, which a full plate check would
        // refuse.
        keyboard.ValidatePlate = false;
        keyboard.exec();
        confirmed = keyboard.Confirmed;
        typed = keyboard.edt_carNumber->text();
    }
    // Without confirmation the filter keeps its old text.
    if (confirmed)
        edt_carNo->setText(KtTrim(typed));
}

// Prints from a freshly loaded record, not from the cells: the row supplies only its arriveNo, and
// BaseWeight_GetByArriveNo fills in the rest. A row without that number is left alone silently.
// The mode goes unchanged to the console's ReprintRecord.
void TFrmBaseWeightList_QDX::ReprintRow(int row, const QString &mode)
{
    if (!IsDataRow(row))
        return;
    // Marks the row being printed. The current column is -1 when no cell is current, and column 0
    // is hidden, so colNumber is the lowest one used.
    AdvGrid1->setCurrentCell(row, std::max(AdvGrid1->currentColumn(), int(colNumber)));
    TPWBaseWeight rec;
    rec.arriveNo = KtTrim(Cell(colArriveNo, row));
    if (rec.arriveNo.isEmpty())
        return;
    if (!BaseWeight_GetByArriveNo(rec) || KtTrim(rec.id).isEmpty())
        return; // not found: nothing to say
    if (!m_console)
        return;
    // The box says why, as the memo does (a ticket that failed names its cause).
    const TicketFailureWatch ticket;
    if (!m_console->ReprintRecord(rec, mode, QString(), true))
        m_console->ShowOKMessage(QStringLiteral("补打失败！") + ticket.failure());
}

void TFrmBaseWeightList_QDX::AdvGrid1ButtonClick(int col, int row)
{
    if (col == colButton || col == colButton2)
        ReprintRow(row, QStringLiteral("PrintOut"));
}

// Reached by Ctrl+F1 or Ctrl+P in the grid. It uses the mode "ExcelOut" where the row buttons use
// "PrintOut", and it does not depend on the row having a button.
void TFrmBaseWeightList_QDX::AdvGrid1KeyDown(int row)
{
    ReprintRow(row, QStringLiteral("ExcelOut"));
}

bool TFrmBaseWeightList_QDX::AdvGrid1CanEditCell(int, int col) const
{
    return col == colButton || col == colButton2;
}

// Shows the pictures of both weighings; a double click on the first weight column then goes on to
// voiding. Column 27 repeats that weight but does not start it.
void TFrmBaseWeightList_QDX::AdvGrid1DblClickCell(int row, int col)
{
    if (!IsDataRow(row) || KtTrim(Cell(colCarNo, row)).isEmpty())
        return;
    {
        // The inner block destroys the viewer before VoidRow opens its own questions.
        TFrmShowImageUrl3 viewer(this);
        int n = 0;
        for (int source : {int(colArriveImage), int(colLeaveImage)}) {
            QString rest = Cell(source, row);
            for (int part = 0; part < 3; ++part, ++n) {
                // Each cell holds up to three addresses separated by commas. "a,b" gives a, b and
                // an empty one; the third slot takes all that remains, further commas included.
                // The arrival fills slots 0 to 2, the departure 3 to 5.
                const qsizetype comma = part < 2 ? rest.indexOf(QLatin1Char(',')) : -1;
                viewer.imageUrls[n] = KtTrim(comma < 0 ? rest : rest.left(comma));
                rest = comma < 0 ? QString() : rest.mid(comma + 1);
            }
        }
        viewer.exec();
    }
    if (col == colArriveWeighAmount)
        VoidRow(row);
}

// Voids an arrival that was never followed up: it needs an id, tFlag "1", no deletion mark, an
// empty or outside-ship type and a first weighing before yesterday. Other rows are refused
// silently, since the double click that leads here is also the way to see the pictures.
void TFrmBaseWeightList_QDX::VoidRow(int row)
{
    const QString type = Cell(colArriveType, row);
    // The times compare as text, which matches date order because year, month and day have fixed
    // widths: "2000-01-08" sorts before "2000-01-09".
    const bool qualifies = !KtTrim(Cell(colId, row)).isEmpty() && Cell(colTFlag, row) == QLatin1String("1")
                           && Cell(colTMark, row) == QLatin1String("0") && (type.isEmpty() || type == kOuterType)
                           && Cell(colArriveWeighTime, row).left(10) < voidCutOff;
    if (!qualifies || !m_console || gridBusy)
        return;
    // Held through both questions and the request, so no search can rebuild the grid while row
    // still has to point at the same record.
    BusyGuard busy(gridBusy);
    if (!m_console->AskConfirm3(QStringLiteral("是否确认 该入场数据作废？（请输入密码）")))
        return;
    if (!m_console->CheckOperatorPassword(PWOperatePassword))
        return;
    TPWBaseWeight rec;
    rec.id = Cell(colId, row);
    if (BaseWeight_DeleteArrive(rec)) {
        // The row is updated in place without a new query. The dataChanged handler repaints its
        // state, which now reads 已删除, and the new tFlag keeps it from qualifying a second time.
        SetCell(colTFlag, row, QStringLiteral("-2"));
        SetCell(colTMark, row, QStringLiteral("1"));
        m_console->ShowOKMessage(QStringLiteral("作废成功！"));
    } else {
        m_console->ShowOKMessage(QStringLiteral("作废失败！") + rec.msg);
    }
}

Qt::Alignment TFrmBaseWeightList_QDX::AdvGrid1GetAlignment(int row, int col) const
{
    if (row == kKeyRow || row == kHeaderRow || col == colNumber)
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Width of a heavier line on the cell's left edge, which sets off groups of columns; 0 draws none.
// Column 27 is the second arriveWeighAmount, where the departure figures begin.
int TFrmBaseWeightList_QDX::AdvGrid1GetCellBorder(int col) const
{
    return col == colArriveNo || col == 27 || col == colButton2 ? 2 : 0;
}

// The deletion mark is tested first and wins over any tFlag: "4" with mark "1" reads 已删除. An
// unknown flag gives an empty text.
QString TFrmBaseWeightList_QDX::StateText(const QString &tFlag, const QString &tMark)
{
    if (tMark == QLatin1String("1"))
        return QStringLiteral("已删除");
    if (tFlag == QLatin1String("0"))
        return QStringLiteral("登记");
    if (tFlag == QLatin1String("1"))
        return QStringLiteral("进场打印");
    if (tFlag == QLatin1String("2") || tFlag == QLatin1String("3"))
        return QStringLiteral("在场");
    if (tFlag == QLatin1String("4"))
        return QStringLiteral("离场");
    return QString();
}

QString TFrmBaseWeightList_QDX::ShortTime(const QString &raw)
{
    // Drops the century and the seconds: "2000-01-09 08:05:30" becomes "00-01-09 08:05". A shorter
    // text gives what is left after its first two characters, possibly nothing.
    return raw.mid(2, 14);
}

// Keeps at most four decimals and drops a leading zero: "0.50" becomes ".5" and "-0.25" becomes
// "-.25". Zero is shown as blank, and text that is no number comes back unchanged.
QString TFrmBaseWeightList_QDX::ShortNumber(const QString &raw)
{
    if (!IsNumberText(raw))
        return raw;
    QString text = FormatFloat(QStringLiteral("0.####"), StrToFloatDef(raw, 0));
    if (text == QLatin1String("0"))
        return QString();
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

// Called by the delegate for each cell it draws. State and time have no stored value and are
// worked out from hidden columns of the same row.
QString TFrmBaseWeightList_QDX::AdvGrid1GetDisplText(int col, int row) const
{
    const QString raw = Cell(col, row);
    // The top rows and the footer are shown as stored, so a total of 0 stays visible where a zero
    // in a data row would be blank.
    if (!IsDataRow(row))
        return raw;
    switch (col) {
    case colState:
        return StateText(Cell(colTFlag, row), Cell(colTMark, row));
    case colTime: {
        // A departed record shows when it left, any other when it arrived.
        const QString time = Cell(colTFlag, row) == QLatin1String("4") ? Cell(colLeaveTime, row) : Cell(colArriveTime, row);
        return ShortTime(time);
    }
    case colArriveWeighTime:
    case colLeaveWeighTime:
        return ShortTime(raw);
    case colArriveWeighAmount:
    case 27:
    case 28:
    case colRealQuantity:
        return raw.isEmpty() ? raw : ShortNumber(raw);
    default:
        return raw;
    }
}

void TFrmBaseWeightList_QDX::SetFirstDayMonthBack()
{
    // Counts from this computer's date, not the server's, and changes the start date only; the
    // operator still has to search, and voidCutOff is untouched.
    DTPorderdate->setDate(QDate::currentDate().addDays(-30));
}

// Sees the keys before the control they were meant for; returning true keeps them from that
// control. Everything not claimed here, and a key whose handling threw, goes on to the base class.
bool TFrmBaseWeightList_QDX::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TConsoleDialog::eventFilter(watched, event);
    try {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool ctrl = ke->modifiers() & Qt::ControlModifier;
        const int key = ke->key();
        // Must be tested before the date key below, because both use Ctrl+F1: with the grid as
        // receiver it prints, elsewhere it moves the start date.
        if (ctrl && watched == AdvGrid1 && (key == Qt::Key_F1 || key == Qt::Key_P)) {
            AdvGrid1KeyDown(AdvGrid1->currentRow());
            return true;
        }
        if (ctrl && (key == Qt::Key_F1 || key == Qt::Key_F2 || key == Qt::Key_Q)) {
            SetFirstDayMonthBack();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key == Qt::Key_F8)
            return true;
        // Enter belongs to the edits that give it a role; no button is clicked by it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<QLineEdit *>(watched))
            return true;
    } catch (...) {
    }
    return TConsoleDialog::eventFilter(watched, event);
}

// Called from TConsoleDialog::done however the window ends. It is the closing counterpart of the
// GridLayoutIni call in FormCreate and uses the same grid name.
void TFrmBaseWeightList_QDX::FormClose()
{
    GridLayoutIni(AdvGrid1, 4, GridName());
}
