#pragma once
#include <QListWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>

class QDialog;
class QPainter;
class QVBoxLayout;

// The tile list of the binding and outside-ship screens: large owner-drawn tiles, eight to a
// row; each tile keeps its sub-items (index 2 is the text drawn on it).
class TNfcTileList : public QListWidget {
public:
    explicit TNfcTileList(QWidget *parent);

    static constexpr int kPerRow = 8;
    static constexpr int kMaxTiles = 128;  // the screens' tables
    static constexpr int kTopStrip = 20;
    static constexpr int kBottomPanel = 500;

    QListWidgetItem *AddTile(const QString &caption, const QStringList &subItems);
    static QStringList SubItems(const QListWidgetItem *item);
    static void SetSubItems(QListWidgetItem *item, const QStringList &subItems);
    // The selected tile, or none.
    QListWidgetItem *SelectedTile() const;

    // Window height of a screen with count tiles: bottom panel + top strip + 140, 280 for two rows,
    // 420 for three.
    static int WindowHeight(int count);
    struct TileFont {
        int size;
        int offset;
    };
    // Font size and vertical offset by the byte length of the text (a Chinese character counts 2).
    static TileFont FontFor(const QString &text);
    // Draws one tile: white, inner blue with red text when selected, else a black frame.
    static void DrawTile(QPainter &painter, const QRect &tile, const QString &text, bool selected);

    // Called by a click on the list (a tile or empty space).
    std::function<void()> onClick;

protected:
    bool viewportEvent(QEvent *event) override;
};

// Lays out a tile screen: top strip RzPanel2, the list, bottom panel RzPanel1 (returned; its
// layout receives the screen's controls).
QWidget *BuildTileScreen(QDialog &screen, TNfcTileList *&list);

// Reads the elements of a tile table's answer in order through add until the table holds
// kMaxTiles: add(element, true) stores the element and answers true, or answers false when it is
// not to be shown; beyond the table add(element, false) only answers whether it would have been
// shown. An element that is no object is a failed read. Failed reads and the elements left out are
// logged under tag.
struct TileTableRead {
    int kept = 0;
    int leftOut = 0; // elements that would have been shown but did not fit the table
};
TileTableRead ReadTileTable(const QJsonArray &elements, const QString &tag,
                            const std::function<bool(const QJsonObject &element, bool store)> &add);
// The message line's note of the elements left out ("启运地 另有3条未显示"); empty when none was.
QString TilesLeftOutText(const QString &what, int leftOut);
