/*
 * Shows records as large tiles in an icon-mode list and supplies the screen frame and table reader
 * around it. A tile's strings live in the item's user-role data: AddTile and SetSubItems write
 * them, and TileDelegate reads them back on each paint and passes the third one to DrawTile. Left
 * clicks pass through QListWidget first and then reach onClick, so the owner's handler finds the
 * new selection. BuildTileScreen uses the same strip and panel heights that WindowHeight adds up,
 * so the two must change together. ReadTileTable leaves storing to its callback and does only the
 * counting and logging.
 */
#include "UNfcTileList.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

#include "Gbk.h"
#include "NumberText.h"
#include "ketraLogUnit.h"

namespace {

class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base paint is not called, so the item's caption, icon and focus frame are not drawn. A
    // sub-item list shorter than three gives an empty text, not an error.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList sub = index.data(Qt::UserRole).toStringList();
        const QString text = KtTrim(sub.value(2));
        const bool selected = option.state & QStyle::State_Selected;
        // DrawTile changes the painter's pen, brush and font and does not put them back; save and
        // restore keep that from the next tile.
        painter->save();
        TNfcTileList::DrawTile(*painter, option.rect.adjusted(4, 4, -4, -4), text, selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {140, 120}; }
};

} // namespace

TNfcTileList::TNfcTileList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("AdvLV1"));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(100, 80));
    setGridSize(QSize(146, 130));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TileDelegate(this));
}

QListWidgetItem *TNfcTileList::AddTile(const QString &caption, const QStringList &subItems)
{
    auto *item = new QListWidgetItem(caption, this);
    SetSubItems(item, subItems);
    return item;
}

QStringList TNfcTileList::SubItems(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toStringList() : QStringList();
}

void TNfcTileList::SetSubItems(QListWidgetItem *item, const QStringList &subItems)
{
    item->setData(Qt::UserRole, subItems);
}

QListWidgetItem *TNfcTileList::SelectedTile() const
{
    const QList<QListWidgetItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Rounds up to whole rows of eight: 9 tiles give ceil(1.125) = 2 rows, so 500 + 20 + 280 = 800. No
// tiles give 0 rows, which still gets the height of one.
int TNfcTileList::WindowHeight(int count)
{
    const int rows = static_cast<int>(std::ceil(count / static_cast<double>(kPerRow)));
    const int extra = rows == 2 ? 280 : rows == 3 ? 420 : 140;
    return kBottomPanel + kTopStrip + extra;
}

// Longer text gets smaller type, and the offset moves it down. "闽HL" is 2 + 1 + 1 = 4 bytes, so it
// gets size 28 and offset 20.
TNfcTileList::TileFont TNfcTileList::FontFor(const QString &text)
{
    const int bytes = Gbk::byteLength(text);
    if (bytes <= 3)
        return {45, 10};
    if (bytes <= 5)
        return {28, 20};
    if (bytes <= 7)
        return {20, 25};
    if (bytes <= 9)
        return {15, 30};
    return {12, 30};
}

void TNfcTileList::DrawTile(QPainter &painter, const QRect &tile, const QString &text, bool selected)
{
    const QRect inner = tile.adjusted(2, 2, -2, -2);
    painter.fillRect(tile, Qt::white);
    if (selected) {
        painter.fillRect(inner, Qt::blue);
        painter.setPen(Qt::red);
    } else {
        // The frame is what stays visible of the black fill once the white one, a pixel further
        // in, covers its middle.
        painter.fillRect(tile.adjusted(1, 1, -1, -1), Qt::black);
        painter.fillRect(inner, Qt::white);
        painter.setPen(Qt::black);
    }
    const TileFont f = FontFor(text);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(f.size);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    const QFontMetrics metrics(font);
    // drawText takes the y of the baseline, so the ascent is added to make the offset count from
    // the top of the letters. The text is neither wrapped nor clipped to the tile.
    painter.drawText(QPoint(inner.left() + 10, inner.top() + f.offset + metrics.ascent()), text);
}

bool TNfcTileList::viewportEvent(QEvent *event)
{
    // A tile is chosen by the left button only, as a list click: other buttons neither select
    // a tile nor count as a click.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    const bool handled = QListWidget::viewportEvent(event);
    // Runs after the base class has dealt with the release. A double click brings two releases, so
    // onClick runs twice for it.
    if (event->type() == QEvent::MouseButtonRelease && onClick) {
        try {
            onClick();
        } catch (...) {
        }
    }
    return handled;
}

QWidget *BuildTileScreen(QDialog &screen, TNfcTileList *&list)
{
    auto *outer = new QVBoxLayout(&screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QWidget(&screen);
    top->setObjectName(QStringLiteral("RzPanel2"));
    top->setFixedHeight(TNfcTileList::kTopStrip);
    top->setStyleSheet(QStringLiteral("background: white;"));
    outer->addWidget(top);
    // The list is handed out through the reference, while the screen owns it as its parent.
    // Stretch 1 gives it the height that the two fixed panels leave.
    list = new TNfcTileList(&screen);
    list->setMinimumHeight(0);
    outer->addWidget(list, 1);
    auto *bottom = new QWidget(&screen);
    bottom->setObjectName(QStringLiteral("RzPanel1"));
    bottom->setFixedHeight(TNfcTileList::kBottomPanel);
    outer->addWidget(bottom);
    return bottom;
}

TileTableRead ReadTileTable(const QJsonArray &elements, const QString &tag,
                            const std::function<bool(const QJsonObject &element, bool store)> &add)
{
    TileTableRead read;
    for (const QJsonValue &element : elements) {
        if (!element.isObject()) {
            LogTag(QStringLiteral("答案元素不是对象,已跳过"), tag);
            continue;
        }
        // Decided before add runs, so the callback knows whether there is room. With 131 elements
        // to show, 128 are kept and 3 are left out.
        const bool store = read.kept < TNfcTileList::kMaxTiles;
        // Caught per element: one that throws is logged, counts as neither kept nor left out, and
        // the reading goes on.
        try {
            if (add(element.toObject(), store))
                ++(store ? read.kept : read.leftOut);
        } catch (const std::exception &e) {
            LogTag(QString::fromUtf8(e.what()), tag);
        }
    }
    if (read.leftOut > 0)
        LogTag(QStringLiteral("超过%1个,未显示%2个").arg(TNfcTileList::kMaxTiles).arg(read.leftOut), tag);
    return read;
}

QString TilesLeftOutText(const QString &what, int leftOut)
{
    return leftOut > 0 ? what + QStringLiteral(" 另有%1条未显示").arg(leftOut) : QString();
}
