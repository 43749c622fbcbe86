// The weighing record list against a fake main back office on loopback: opening dates, the
// query it sends, the rows it shows, reprint, void, keys and the kept grid layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

#include <map>

#include "../services/ServiceTestSupport.h"
#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "LaneAStation.h"
#include "ModalWindows.h"
#include "OfficeFake.h"
#include "PrintersFake.h"
#include "UFrmBaseWeightList_QDX.h"
#include "UFrmShowImageUrl3.h"
#include "UMyUtils.h"
#include "WinIni.h"

namespace {

using L = TFrmBaseWeightList_QDX;
// Searches, reprint lookups and the counts in these tests share this path, so a test that counts
// page queries counts reprint lookups with them.
const QString kPage = QStringLiteral("api/sys/getBaseWeightPage");
const QString kDelete = QStringLiteral("api/sys/deleteArriveWeight");

// A page answer from JSON object texts (ids written as numbers keep all their digits).
FakeReply page(const QStringList &records)
{
    // The total is taken from the number of records, so the two cannot disagree; no records give
    // "total":0 and an empty list. The number goes in first, so a percent sign inside a record
    // cannot be taken for a place marker.
    return FakeReply::json(QStringLiteral(R"({"code":0,"msg":"ok","data":{"total":%1,"list":[%2]}})")
                               .arg(records.size())
                               .arg(records.join(QLatin1Char(',')))
                               .toUtf8());
}

// Builds one weighing with its id spliced in as plain digits. The id stays out of the QJsonObject
// so that a 19-digit number reaches the list digit for digit. The other values all become JSON
// strings: id 2 with tFlag "1" gives {"id":2,"tFlag":"1"}.
QString record(const QString &id, const std::map<QString, QString> &fields)
{
    QJsonObject o;
    for (const auto &[k, v] : fields)
        o.insert(k, v);
    QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // Position 1 is right behind the opening brace. The comma is left out when there are no other
    // fields, since {"id":2,} would not be valid JSON.
    text.insert(1, QStringLiteral("\"id\":%1%2").arg(id, o.isEmpty() ? QString() : QStringLiteral(",")));
    return text;
}

// The style of a grid that keeps the text each cell was last painted with: what the operator
// sees on the screen, whatever the model holds.
class PaintedTexts : public QProxyStyle {
public:
    // Notes the text on its way through and then lets the base style paint as usual, so the grid
    // looks and behaves as it would without this style.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Other control elements pass through unrecorded. The cast yields null when the option is
        // not an item view's, and then nothing is noted.
        if (element == CE_ItemViewItem)
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
                painted[{item->index.row(), item->index.column()}] = item->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // A cell that was never painted gives a marker text, so a failed check can tell it from a cell
    // painted with an empty text.
    QString at(int row, int col) const
    {
        const auto it = painted.find({row, col});
        return it == painted.end() ? QStringLiteral("<never painted>") : it->second;
    }
    // Keyed by row, then column; the last paint of a cell wins and nothing clears the map. It is
    // mutable because drawControl is const in the style interface.
    mutable std::map<std::pair<int, int>, QString> painted;
};

// Gives the tests an open console form, a fake back office with standing answers and a known
// scale. The scale and configuration values are globals, so what SetUp and the tests change there
// has to be put back by TearDown or by the test itself.
class RecordListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: openList hands this form to the lists it creates, and the tests set
        // their hooks on it.
        w = &f.open();
        UseMainOffice(office);
        // A standing answer, used until a test replaces it. It pins the server's day to
        // 2022-01-15, from which the default first day 2022-01-14, the last day 2022-01-15 and the
        // void cut-off 2022-01-14 in the tests follow.
        office.reply(QStringLiteral("api/sys/printTime"), FakeReply::ok(QStringLiteral("2022-01-15 08:00:00")));
        // Without a replyOnce in front of it, a page query finds no rows.
        office.reply(kPage, page({}));
        // This number comes back in the default query as both loadometerNo1 and loadometerNo2.
        PWLoadometer.loadometerNo = QStringLiteral("DB01");
        PWLoadometer.loadometerName = QStringLiteral("一号地磅");
        // Picture addresses built from this entry lead to the loopback server.
        PWBaseConfigs[TPWConfigKey::Image].configName = office.baseUrl();
    }
    void TearDown() override
    {
        // These globals outlive the fixture; left as they are, the scale, the picture address or a
        // queryDays of 3 would reach the next test.
        BaseLoadometer_Clear(PWLoadometer);
        PWBaseConfigs[TPWConfigKey::Image].configName.clear();
        PWBaseConfigs[TPWConfigKey::queryDays].configName = QStringLiteral("0");
    }
    // Opens a fresh list the way the console does. Answers and configuration that opening reads,
    // such as printTime and queryDays, must be set before the call. The caller owns the list,
    // which goes away at the end of the caller's scope.
    std::unique_ptr<L> openList()
    {
        auto list = std::make_unique<L>(w);
        ShowAndOpen(*list);
        return list;
    }
    // Searches with one page answer; the list's rows then hold it.
    void search(L &list, const QStringList &records)
    {
        // Queued before the click because the query runs to its end inside the click; when
        // mouseClick returns, the rows can be checked without waiting. The standing answer applies
        // again from the next query on.
        office.replyOnce(kPage, page(records));
        QTest::mouseClick(list.SBtnSearch, Qt::LeftButton);
    }
    // Takes the newest request to the page path, which may be a reprint lookup. At least one must
    // have been sent, or the index is -1.
    QJsonObject lastQuery() const { return office.requestsTo(kPage).value(office.count(kPage) - 1).json(); }
    // Counts the rows between the headers and the footer. An emptied list still has one blank row
    // there, so it gives 1 and not 0.
    int dataRows(const L &list) const { return list.FooterRow() - L::kFirstDataRow; }
    // Double-clicks a cell; the picture viewer that opens is closed and its addresses kept.
    std::array<QString, 6> doubleClick(L &list, int row, int col)
    {
        // Returns the six picture addresses the viewer was given, all empty if no viewer opened.
        // Whatever the list does after the viewer closes, such as asking about a void and sending
        // it, is also over when this returns.
        std::array<QString, 6> urls;
        // The viewer is modal and holds up the double click below, so the code that closes it has
        // to be in place beforehand.
        auto answer = WhenModal<TFrmShowImageUrl3>([&urls](TFrmShowImageUrl3 *viewer) {
            urls = viewer->imageUrls;
            viewer->close();
        });
        // The cell is scrolled into view before its rectangle is read; a cell outside the viewport
        // would give a point that the mouse events cannot hit.
        list.AdvGrid1->scrollTo(list.AdvGrid1->model()->index(row, col));
        const QRect cell = list.AdvGrid1->visualRect(list.AdvGrid1->model()->index(row, col));
        // An item view takes a double click only on the cell that the first click pressed.
        QTest::mouseClick(list.AdvGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.AdvGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        return urls;
    }

    // Declared first and so destroyed last, after the fake office; w merely points at the form
    // opened through it.
    ConsoleFixture f;
    FakeBackOffice office;
    TFrmMain_publicWeight *w = nullptr;
};

} // namespace

// The first day is the server's day less one, less queryDays: 15 - 1 - 0 = 14 and 15 - 1 - 3 = 11.
// The void cut-off ignores queryDays and stays one day back. When the time answer is refused or
// not in the expected date form, the local clock's day takes the place of the server's.
TEST_F(RecordListTest, OpeningSetsTheDatesFromTheBackOfficeTime)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    struct Case {
        const char *name;
        FakeReply time;
        const char *queryDays;
        QDate firstDay;
        QDate lastDay;
        QString cutOff;
    };
    const Case cases[] = {
        {"server date", FakeReply::ok(QStringLiteral("2022-01-15 08:00:00")), "0", QDate(2022, 1, 14), QDate(2022, 1, 15),
         QStringLiteral("2022-01-14")},
        {"queryDays", FakeReply::ok(QStringLiteral("2022-01-15 08:00:00")), "3", QDate(2022, 1, 11), QDate(2022, 1, 15),
         QStringLiteral("2022-01-14")},
        {"no date", FakeReply::ok(QStringLiteral("15/01/2022 08:00")), "0", yesterday, QDate::currentDate(),
         yesterday.toString(Qt::ISODate)},
        {"refused", FakeReply::httpStatus(500), "0", yesterday, QDate::currentDate(), yesterday.toString(Qt::ISODate)},
    };
    for (const Case &c : cases) {
        // Both settings go in before the list opens, because opening is when they are read.
        office.reply(QStringLiteral("api/sys/printTime"), c.time);
        PWBaseConfigs[TPWConfigKey::queryDays].configName = QLatin1String(c.queryDays);
        auto list = openList();
        EXPECT_EQ(list->DTPorderdate->date(), c.firstDay) << c.name;
        EXPECT_EQ(list->DTPorderdate2->date(), c.lastDay) << c.name;
        EXPECT_EQ(list->voidCutOff, c.cutOff) << c.name;
        EXPECT_TRUE(list->DTPorderdate->isReadOnly());
        EXPECT_EQ(list->edt_loadometerNo, QStringLiteral("DB01"));
        EXPECT_EQ(list->edt_loadometerName->text(), QStringLiteral("一号地磅"));
        EXPECT_FALSE(list->ckb1->isChecked() || list->ckb2->isChecked() || list->ckb_invalid->isChecked());
    }
    // The refused time answer of the last case still stands here; the type choices and the title
    // do not depend on it.
    auto list = openList();
    QStringList types;
    for (int i = 0; i < list->edt_arriveType->count(); ++i)
        types << list->edt_arriveType->itemText(i);
    // The empty first entry stands for no type filter, so a search with it selected leaves
    // arriveType out of the query.
    EXPECT_EQ(types, (QStringList{QString(), QStringLiteral("04销售发货"), QStringLiteral("05采购收货"),
                                  QStringLiteral("06调拨计量")}));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("过磅单列表"));
    // The count covers the four lists of the loop and this one.
    EXPECT_EQ(office.count(kPage), 0) << "opening asks for no rows";
}

// Runs one search per case and compares the JSON body sent. A case names just the keys it is
// about; page size and page number are checked for all of them.
TEST_F(RecordListTest, SearchSendsTheFilters)
{
    // Marks a key that must not be in the body at all. Reading a missing key as a string gives an
    // empty text, which could not be told from a key sent empty.
    const QString absent = QStringLiteral("<absent>");
    struct Case {
        const char *name;
        std::function<void(L &)> set;
        std::map<QString, QString> expected; // key -> value or <absent>
        int pageSize;
    };
    // A plate is first brought to one form: blanks dropped, letters in upper case, full-width
    // signs made half-width. A whole plate then goes out as it is, so it matches exactly, and a
    // part is wrapped, "a1 23" becoming "%A123%". Text that already holds a percent sign,
    // full-width included, is not wrapped: "％２345" becomes "%2345". By default the last day runs
    // to 23:59:59 so that its weighings fall inside the range.
    const std::vector<Case> cases = {
        {"defaults",
         [](L &) {},
         {{"tMark", "0"}, {"tFlag", absent}, {"carNo", absent}, {"arriveTime", "2022-01-14"},
          {"arriveWeighTime", "2022-01-15 23:59:59"}, {"sort", "1"}, {"loadometerNo1", "DB01"},
          {"loadometerNo2", "DB01"}, {"arriveType", absent}, {"nfcUuid", absent}, {"driverId", absent}},
         500},
        {"whole plate", [](L &l) { l.edt_carNo->setText(QStringLiteral(" 闽A12345 ")); }, {{"carNo", "闽A12345"}}, 500},
        {"part of a plate", [](L &l) { l.edt_carNo->setText(QStringLiteral("A123 ")); }, {{"carNo", "%A123%"}}, 500},
        // Typed plates are asked in the form the weighings hold them.
        {"typed plate", [](L &l) { l.edt_carNo->setText(QStringLiteral("闽a 12345")); }, {{"carNo", "闽A12345"}}, 500},
        {"full-width plate", [](L &l) { l.edt_carNo->setText(QStringLiteral("闽Ａ１２３４５")); }, {{"carNo", "闽A12345"}}, 500},
        {"trailer plate", [](L &l) { l.edt_carNo->setText(QStringLiteral("闽a1234挂")); }, {{"carNo", "闽A1234挂"}}, 500},
        {"part in lower case", [](L &l) { l.edt_carNo->setText(QStringLiteral("a1 23")); }, {{"carNo", "%A123%"}}, 500},
        // A pattern the operator wrote is sent as written, without more signs.
        {"operator's pattern", [](L &l) { l.edt_carNo->setText(QStringLiteral("%a123%")); }, {{"carNo", "%A123%"}}, 500},
        {"ends with", [](L &l) { l.edt_carNo->setText(QStringLiteral("％２345")); }, {{"carNo", "%2345"}}, 500},
        {"in the yard", [](L &l) { l.ckb1->setChecked(true); }, {{"tFlag", "2"}}, 500},
        {"left", [](L &l) { l.ckb2->setChecked(true); }, {{"tFlag", "4"}}, 500},
        {"both yard boxes",
         [](L &l) {
             // With both boxes ticked the query carries the same "4" as the second box alone; it
             // does not ask for both states.
             l.ckb1->setChecked(true);
             l.ckb2->setChecked(true);
         },
         {{"tFlag", "4"}},
         500},
        {"with voided", [](L &l) { l.ckb_invalid->setChecked(true); }, {{"tMark", absent}}, 500},
        {"type", [](L &l) { l.edt_arriveType->setCurrentIndex(1); }, {{"arriveType", "04销售发货"}}, 500},
        {"serial and external number",
         [](L &l) {
             // Blanks before and behind are trimmed from both numbers, and neither is turned into
             // a pattern as a plate would be.
             l.edt_arriveNo->setText(QStringLiteral(" S-9 "));
             l.edt_externalCode->setText(QStringLiteral("EX1 "));
         },
         {{"arriveWeighSerial", "S-9"}, {"externalCode", "EX1"}},
         500},
        {"page size", [](L &l) { l.edt_pageSize->setText(QStringLiteral("20")); }, {}, 20},
        {"empty page size", [](L &l) { l.edt_pageSize->clear(); }, {}, 500},
        {"cleared: every scale",
         [](L &l) { QTest::mouseClick(l.SBtnClear, Qt::LeftButton); },
         {{"loadometerNo1", absent}, {"loadometerNo2", absent}},
         500},
    };
    for (const Case &c : cases) {
        // A new list per case, so that the filters of one case cannot show up in the query of the
        // next.
        auto list = openList();
        c.set(*list);
        QTest::mouseClick(list->SBtnSearch, Qt::LeftButton);
        const QJsonObject body = lastQuery();
        // Filter values must be JSON strings, since toString gives an empty text for a JSON
        // number.
        for (const auto &[key, value] : c.expected) {
            if (value == absent)
                EXPECT_FALSE(body.contains(key)) << c.name << " " << key.toStdString();
            else
                EXPECT_EQ(body.value(key).toString(), value) << c.name << " " << key.toStdString();
        }
        // The two paging values must be JSON numbers; toInt gives 0 for a string such as "500".
        EXPECT_EQ(body.value(QStringLiteral("pageSize")).toInt(), c.pageSize) << c.name;
        EXPECT_EQ(body.value(QStringLiteral("pageNum")).toInt(), 1) << c.name;
    }
}

// The request counts build up through the test, so an unchanged count shows that a key press sent
// nothing.
TEST_F(RecordListTest, KeysAndPlateKeyboardStartTheSearch)
{
    auto list = openList();
    // The plate keyboard fills the plate edit, trimmed; Enter with a plate searches.
    w->plateKeyboardHook = [](const QString &, QString &typed) {
        // The hook stands in for the on-screen keyboard: it hands the plate back through the
        // reference, and true means the operator accepted it.
        typed = QStringLiteral(" 闽A12345 ");
        return true;
    };
    QTest::mouseClick(list->BtnCarNo_XG, Qt::LeftButton);
    EXPECT_EQ(list->edt_carNo->text(), QStringLiteral("闽A12345"));
    // The plate is still in its box from the keyboard, so this Enter sends the first query, taking
    // the count from 0 to 1.
    QTest::keyClick(list->edt_carNo, Qt::Key_Return);
    EXPECT_EQ(office.count(kPage), 1);
    EXPECT_EQ(lastQuery().value(QStringLiteral("carNo")).toString(), QStringLiteral("闽A12345"));

    // Enter in the ID edit (or in the page size) searches only with an ID; the page query has
    // no key for it, and the ID stays in its box.
    list->edt_carNo->clear();
    // Neither the plate nor the ID box holds anything now, so the count must stay at 1.
    QTest::keyClick(list->edt_nfcUUid, Qt::Key_Return);
    EXPECT_EQ(office.count(kPage), 1);
    list->edt_nfcUUid->setText(QStringLiteral("350100199001011234"));
    QTest::keyClick(list->edt_pageSize, Qt::Key_Return);
    EXPECT_EQ(office.count(kPage), 2);
    // The raw body is searched and not a single key, so the ID number must not leave the console
    // under any name.
    EXPECT_FALSE(QString::fromUtf8(office.requestsTo(kPage).last().body).contains(QStringLiteral("350100199001011234")));
    EXPECT_EQ(list->edt_nfcUUid->text(), QStringLiteral("350100199001011234"));
    // Emptied so that no box is left that could start a search with the next Enter.
    list->edt_nfcUUid->clear();
    // Enter with an empty plate does nothing.
    QTest::keyClick(list->edt_carNo, Qt::Key_Return);
    EXPECT_EQ(office.count(kPage), 2);
}

// Three weighings cover a truck that has left, one with its entry printed and a voided one. Cells
// keep the raw answer, while the display text is worked out from it for state, time and weight, so
// both are checked apart.
TEST_F(RecordListTest, RowsShowTheAnswer)
{
    auto list = openList();
    search(*list, {record(QStringLiteral("1234567890123456789"),
                          {{"carNo", " 闽A11111 "}, {"tFlag", "4"}, {"tMark", "0"}, {"arriveNo", "A001"},
                           {"arriveTime", "2022-01-15 07:01:02"}, {"leaveTime", "2022-01-15 09:30:45"},
                           {"arriveWeighTime", "2022-01-15 07:05:00"}, {"arriveWeighAmount", "30.5"},
                           {"leaveWeighAmount", "12.25"}, {"realQuantity", "18.25"}, {"note", "备注一"}}),
                   record(QStringLiteral("2"), {{"carNo", "闽A22222"}, {"tFlag", "1"}, {"tMark", "0"},
                                                {"arriveTime", "2022-01-14 10:00:00"}, {"arriveWeighAmount", "0.5"}}),
                   record(QStringLiteral("3"), {{"carNo", "闽A33333"}, {"tFlag", "2"}, {"tMark", "1"},
                                                {"realQuantity", "0.75"}, {"arriveWeighAmount", "0"}})});
    ASSERT_EQ(dataRows(*list), 3);
    const int r1 = L::kFirstDataRow, r2 = r1 + 1, r3 = r1 + 2;
    // This id is above 2^53; had it gone through a double on the way, its last digits would have
    // changed.
    EXPECT_EQ(list->Cell(L::colId, r1), QStringLiteral("1234567890123456789")) << "ids stay exact";
    EXPECT_EQ(list->Cell(L::colNumber, r3), QStringLiteral("3"));
    EXPECT_EQ(list->Cell(L::colCarNo, r1), QStringLiteral("闽A11111")) << "trimmed";
    EXPECT_EQ(list->Cell(L::colArriveNo, r1), QStringLiteral("A001"));
    EXPECT_EQ(list->Cell(35, r1), QStringLiteral("备注一"));
    EXPECT_EQ(list->Cell(27, r1), QStringLiteral("30.5")) << "the first weight shows twice";

    // Column first and row second, the order that Cell and AdvGrid1GetDisplText take; the grid's
    // own calls take the row first.
    struct Shown {
        int col, row;
        const char *text;
    };
    // The void mark wins over the state: row three has tFlag 2 but shows as deleted because tMark
    // is 1. The time column shows the leaving time where there is one, 09:30 in row one, and
    // otherwise the arrival time, 10:00 in row two. Weights lose the leading zero, "0.5" showing
    // as ".5", and a zero weight shows as nothing.
    for (const Shown &s : {Shown{L::colState, r1, "离场"}, Shown{L::colState, r2, "进场打印"},
                           Shown{L::colState, r3, "已删除"}, Shown{L::colTime, r1, "22-01-15 09:30"},
                           Shown{L::colTime, r2, "22-01-14 10:00"}, Shown{L::colArriveWeighTime, r1, "22-01-15 07:05"},
                           Shown{L::colArriveWeighAmount, r2, ".5"}, Shown{L::colArriveWeighAmount, r3, ""},
                           Shown{L::colRealQuantity, r1, "18.25"}})
        EXPECT_EQ(list->AdvGrid1GetDisplText(s.col, s.row), QString::fromUtf8(s.text)) << s.col << "/" << s.row;
    EXPECT_EQ(list->Cell(L::colArriveWeighTime, r1), QStringLiteral("2022-01-15 07:05:00")) << "cells keep raw texts";
    EXPECT_EQ(list->Cell(L::colArriveWeighAmount, r2), QStringLiteral("0.5"));

    // Reprint buttons only in columns 2 and 44, only for weighings that have left.
    for (int row = r1; row <= r3; ++row)
        for (int col = 0; col < L::kColumnCount; ++col) {
            // The cast passes a null widget through as null, so cells without any widget need no
            // check of their own.
            auto *button = qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(row, col));
            const bool expected = row == r1 && (col == L::colButton || col == L::colButton2);
            EXPECT_EQ(button != nullptr, expected) << row << "/" << col;
            if (button) {
                EXPECT_EQ(button->text(), QStringLiteral("补打称重单"));
            }
        }
    EXPECT_EQ(list->Cell(L::colCarNo, list->FooterRow()), QStringLiteral("合计:"));
    // 18.25 + 0.75 = 19, without trailing zeros. The voided third row is part of the sum, and the
    // second row, which has no net weight, adds nothing.
    EXPECT_EQ(list->Cell(L::colRealQuantity, list->FooterRow()), QStringLiteral("19"));

    // Layout: hidden key row and columns, widths, header colours.
    EXPECT_TRUE(list->AdvGrid1->isRowHidden(L::kKeyRow));
    // The hidden row holds the JSON field name of a column, above the caption the operator reads.
    EXPECT_EQ(list->Cell(L::colCarNo, L::kKeyRow), QStringLiteral("carNo"));
    EXPECT_EQ(list->Cell(L::colCarNo, L::kHeaderRow), QStringLiteral("车牌号"));
    for (int col : {0, 9, 12, 15, 21, 36, 43})
        EXPECT_TRUE(list->AdvGrid1->isColumnHidden(col)) << col;
    EXPECT_EQ(list->AdvGrid1->columnWidth(6), 210);
    EXPECT_EQ(list->AdvGrid1->item(L::kHeaderRow, L::colRealQuantity)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(list->AdvGrid1->item(L::kHeaderRow, 28)->foreground().color(), QColor(Qt::blue));
    // Cells are read-only; an edit here would change nothing in the back office.
    EXPECT_FALSE(list->AdvGrid1->item(r1, L::colCarNo)->flags() & Qt::ItemIsEditable);
}

// After a query the state and time cells show their texts on the screen at once, without a
// scroll: read off what the grid paints. One row (filled into the row the query left) and two.
TEST_F(RecordListTest, StateAndTimeArePaintedRightAfterTheQuery)
{
    // Declared before the list so that it is destroyed after it: setStyle does not take ownership,
    // and the grid must not be left with a style that is gone.
    PaintedTexts style;
    auto list = openList();
    list->AdvGrid1->setStyle(&style);
    // Ticks the box for trucks in the yard, which puts tFlag 2 into the query checked below.
    list->ckb1->setChecked(true);
    const QString first = record(QStringLiteral("7"), {{"carNo", "闽A77777"}, {"tFlag", "2"}, {"tMark", "0"},
                                                       {"arriveTime", "2022-01-15 07:01:02"}});
    const QString second = record(QStringLiteral("8"), {{"carNo", "闽A88888"}, {"tFlag", "3"}, {"tMark", "0"},
                                                        {"arriveTime", "2022-01-14 18:30:00"}});
    // Both ways of filling the grid are covered: one record goes into the blank row that is
    // already there, two records need a row added. The states 2 and 3 both read 在场.
    for (const QStringList &records : {QStringList{first}, QStringList{first, second}}) {
        SCOPED_TRACE(records.size());
        search(*list, records);
        EXPECT_EQ(lastQuery().value(QStringLiteral("tFlag")).toString(), QStringLiteral("2"));
        ASSERT_EQ(dataRows(*list), records.size());
        // The paint events that the query's changes asked for.
        QCoreApplication::sendPostedEvents();
        // Without running the events nothing would have been painted yet, and the style would
        // still hold no text or an older one.
        QCoreApplication::processEvents();
        const int r1 = L::kFirstDataRow;
        // Read from the style and not from the model, because the model can be right while the
        // screen still shows an old text.
        EXPECT_EQ(style.at(r1, L::colState), QStringLiteral("在场"));
        EXPECT_EQ(style.at(r1, L::colTime), QStringLiteral("22-01-15 07:01"));
        if (records.size() == 2) {
            EXPECT_EQ(style.at(r1 + 1, L::colState), QStringLiteral("在场"));
            EXPECT_EQ(style.at(r1 + 1, L::colTime), QStringLiteral("22-01-14 18:30"));
        }
    }
    // The grid goes back to the default style before the list and the local style are destroyed.
    list->AdvGrid1->setStyle(nullptr);
}

// The back office gets no ID, so the list itself drops the rows of other drivers and then numbers
// and sums what is left. Comparison ignores blanks at the ends and the case of the check letter,
// and the last digits of an ID are enough.
TEST_F(RecordListTest, IdNumberFiltersTheRowsShownAndTheFooter)
{
    // Three drivers' weighings come back for every query: the ID filter is the list's own.
    const QStringList rows{
        record(QStringLiteral("1"), {{"carNo", "闽A1"}, {"driverId", "35010019900101123X"}, {"realQuantity", "10"}}),
        record(QStringLiteral("2"), {{"carNo", "闽A2"}, {"driverId", "350100199202025678"}, {"realQuantity", "20"}}),
        record(QStringLiteral("3"), {{"carNo", "闽A3"}, {"driverId", " 35010019900101123X "}, {"realQuantity", "0.5"}}),
        record(QStringLiteral("4"), {{"carNo", "闽A4"}, {"realQuantity", "7"}}),
    };
    struct Case {
        const char *name;
        const char *typed;
        bool byEnter; // Enter in the ID box, else the 查询 button
        QStringList ids;
        const char *sum;
    };
    // With the whole ID, rows 1 and 3 stay, and 10 + 0.5 = 10.5. "5678" ends the ID of row 2
    // alone. Row 4 has no driver ID, so it shows only when no ID is typed, and then 10 + 20 + 0.5
    // + 7 = 37.5.
    const Case cases[] = {
        {"whole ID", "35010019900101123X", true, {"1", "3"}, "10.5"},
        {"check letter in lower case, blanks around", " 35010019900101123x ", true, {"1", "3"}, "10.5"},
        {"last digits", "5678", true, {"2"}, "20"},
        {"no such driver", "110101200001010000", true, {}, "0"},
        {"the search button keeps the filter", "5678", false, {"2"}, "20"},
        {"no ID: every row", "", false, {"1", "2", "3", "4"}, "37.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = openList();
        list->edt_nfcUUid->setText(QString::fromUtf8(c.typed));
        // The office counts requests over all cases, so each case compares with the count just
        // before its own search.
        const int queries = office.count(kPage);
        office.replyOnce(kPage, page(rows));
        if (c.byEnter)
            QTest::keyClick(list->edt_nfcUUid, Qt::Key_Return);
        else
            QTest::mouseClick(list->SBtnSearch, Qt::LeftButton);
        ASSERT_EQ(office.count(kPage), queries + 1);
        EXPECT_EQ(list->edt_nfcUUid->text(), QString::fromUtf8(c.typed)) << "the box keeps the ID";
        QStringList shown;
        for (int row = L::kFirstDataRow; row < list->FooterRow(); ++row) {
            if (list->Cell(L::colId, row).isEmpty())
                continue; // the empty row of an empty list
            shown << list->Cell(L::colId, row);
            // The numbers follow the rows shown and not the records received: ids 1 and 3 are
            // numbered 1 and 2.
            EXPECT_EQ(list->Cell(L::colNumber, row), QString::number(row - L::kFirstDataRow + 1));
        }
        EXPECT_EQ(shown, c.ids);
        EXPECT_EQ(list->Cell(L::colRealQuantity, list->FooterRow()), QString::fromUtf8(c.sum))
            << "the footer sums the rows shown";
    }

    // 清空 empties the ID; the next search shows every driver again.
    auto list = openList();
    list->edt_nfcUUid->setText(QStringLiteral("5678"));
    // Clearing works on the boxes; the rows change with the search that follows.
    QTest::mouseClick(list->SBtnClear, Qt::LeftButton);
    EXPECT_TRUE(list->edt_nfcUUid->text().isEmpty());
    search(*list, rows);
    EXPECT_EQ(dataRows(*list), 4);
}

// The refusal comes as an ordinary JSON answer whose code is not 0, so the list has to look at the
// code and not just at the HTTP status.
TEST_F(RecordListTest, RefusedQueryLeavesTheGridEmptyAndIsLogged)
{
    auto list = openList();
    // Filled first so that leftovers would be noticed. Row one has left the yard and so carries
    // reprint buttons, which have to disappear along with the texts.
    search(*list, {record(QStringLiteral("1"), {{"carNo", "闽A1"}, {"tFlag", "4"}, {"realQuantity", "3"}}),
                   record(QStringLiteral("2"), {{"carNo", "闽A2"}})});
    ASSERT_EQ(dataRows(*list), 2);
    office.replyOnce(kPage, FakeReply::json(R"({"code":500,"msg":"查询无权限"})"));
    QTest::mouseClick(list->SBtnSearch, Qt::LeftButton);
    // The one row left is the blank row of an empty list, checked cell by cell below.
    EXPECT_EQ(dataRows(*list), 1);
    for (int col = 0; col < L::kColumnCount; ++col) {
        EXPECT_TRUE(list->Cell(col, L::kFirstDataRow).isEmpty()) << col;
        EXPECT_EQ(list->AdvGrid1->cellWidget(L::kFirstDataRow, col), nullptr) << col;
    }
    EXPECT_EQ(list->Cell(L::colRealQuantity, list->FooterRow()), QStringLiteral("0"));
    EXPECT_TRUE(LogTextOf(QStringLiteral("FailLog_")).contains(QStringLiteral("查询无权限")));
    EXPECT_TRUE(f.messages.isEmpty()) << "no message box";
}

// A void is offered after the pictures, and only when all conditions hold: the first weight column
// was clicked, tFlag is 1, tMark is 0, the weighing lies before the cut-off day, and the type is
// one that may be voided.
TEST_F(RecordListTest, DoubleClickShowsThePicturesAndVoidsOnlyAStaleFirstWeighing)
{
    struct Case {
        const char *name;
        const char *type;
        const char *tFlag;
        const char *tMark;
        const char *weighTime;
        int col;
        bool voids;
    };
    // The cut-off is 2022-01-14, one day before the server's day: 2022-01-13 23:59:59 is old
    // enough and 2022-01-14 00:00:01 is not. The first two cases are voided; each of the others
    // fails on a single condition.
    const Case cases[] = {
        {"untyped, two days old", "", "1", "0", "2022-01-13 23:59:59", L::colArriveWeighAmount, true},
        {"outside ship", "40外船过磅", "1", "0", "2022-01-02 10:00:00", L::colArriveWeighAmount, true},
        {"loaded re-check", "02重车复磅", "1", "0", "2022-01-10 10:00:00", L::colArriveWeighAmount, false},
        {"yesterday", "", "1", "0", "2022-01-14 00:00:01", L::colArriveWeighAmount, false},
        {"weighed twice", "", "4", "0", "2022-01-10 10:00:00", L::colArriveWeighAmount, false},
        {"voided already", "", "1", "1", "2022-01-10 10:00:00", L::colArriveWeighAmount, false},
        {"other column", "", "1", "0", "2022-01-10 10:00:00", L::colArriveWeighTime, false},
    };
    office.reply(kDelete, FakeReply::ok());
    // Counts the voids expected so far, because the office's own count runs on over all cases.
    int voids = 0;
    for (const Case &c : cases) {
        auto list = openList();
        // The fixture gathers questions and messages for the whole test, so they are emptied
        // before each case.
        f.questions.clear();
        f.messages.clear();
        // The id is 2^53 + 1, the smallest whole number a double cannot hold; a detour through one
        // would void the weighing numbered one lower.
        search(*list, {record(QStringLiteral("9007199254740993"),
                              {{"carNo", "闽A12345"}, {"arriveType", c.type}, {"tFlag", c.tFlag}, {"tMark", c.tMark},
                               {"arriveWeighTime", c.weighTime}, {"arriveWeighImage", "a.jpg, b.jpg ,c.jpg,d.jpg"},
                               {"leaveWeighImage", " e.jpg"}})});
        const auto urls = doubleClick(*list, L::kFirstDataRow, c.col);
        // The first three places belong to the entry pictures and the last three to the exit. The
        // entry text is cut at two commas at most, so the third place keeps "c.jpg,d.jpg" whole.
        // Blanks around a name are dropped and unused places stay empty.
        EXPECT_EQ(urls, (std::array<QString, 6>{"a.jpg", "b.jpg", "c.jpg,d.jpg", "e.jpg", "", ""})) << c.name;
        EXPECT_EQ(office.count(kDelete), voids + (c.voids ? 1 : 0)) << c.name;
        if (!c.voids) {
            EXPECT_TRUE(f.questions.isEmpty()) << c.name;
            EXPECT_EQ(list->Cell(L::colTFlag, L::kFirstDataRow), QString::fromUtf8(c.tFlag)) << c.name;
            continue;
        }
        ++voids;
        EXPECT_EQ(f.questions, QStringList{QStringLiteral("是否确认 该入场数据作废？（请输入密码）")}) << c.name;
        // Going through a variant keeps all digits, whether the id was sent as a number or as a
        // string.
        EXPECT_EQ(office.requestsTo(kDelete).last().json().value(QStringLiteral("id")).toVariant().toString(),
                  QStringLiteral("9007199254740993"))
            << c.name;
        // The list writes the new state into the row itself after the office agrees; it does not
        // ask for the page again.
        EXPECT_EQ(list->Cell(L::colTFlag, L::kFirstDataRow), QStringLiteral("-2"));
        EXPECT_EQ(list->Cell(L::colTMark, L::kFirstDataRow), QStringLiteral("1"));
        EXPECT_EQ(list->AdvGrid1GetDisplText(L::colState, L::kFirstDataRow), QStringLiteral("已删除"));
        EXPECT_EQ(f.messages, QStringList{QStringLiteral("作废成功！")}) << c.name;
    }

    // Refused by the service, by the operator, or by the password: the row stays as it was.
    auto list = openList();
    const QString stale = record(QStringLiteral("5"), {{"carNo", "闽A12345"}, {"tFlag", "1"}, {"tMark", "0"},
                                                       {"arriveWeighTime", "2022-01-01 08:00:00"}});
    search(*list, {stale});
    f.messages.clear();
    // The request gets through here but the answer's code is 1, so the row must keep its state and
    // the operator is told.
    office.replyOnce(kDelete, FakeReply::json(R"({"code":1,"msg":"已出场"})"));
    doubleClick(*list, L::kFirstDataRow, L::colArriveWeighAmount);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("作废失败！")});
    EXPECT_EQ(list->Cell(L::colTFlag, L::kFirstDataRow), QStringLiteral("1"));
    // The next two tries must end before anything is sent, so both are measured against this
    // count.
    const int sent = office.count(kDelete);
    f.confirmAnswer = false;
    doubleClick(*list, L::kFirstDataRow, L::colArriveWeighAmount);
    // Agreeing again lets the next try get past the question and as far as the password, which is
    // then turned down.
    f.confirmAnswer = true;
    PWBaseConfigs[TPWConfigKey::operatePWD].configName = QStringLiteral("1");
    w->passwordDialogHook = [](const QString &) { return false; };
    doubleClick(*list, L::kFirstDataRow, L::colArriveWeighAmount);
    // TearDown does not reset this entry, so it is emptied here to keep the password check out of
    // later tests.
    PWBaseConfigs[TPWConfigKey::operatePWD].configName.clear();
    EXPECT_EQ(office.count(kDelete), sent);

    // A row without a plate opens nothing.
    search(*list, {record(QStringLiteral("6"), {{"tFlag", "1"}, {"tMark", "0"}})});
    bool opened = false;
    // Should a viewer open after all, it is noted and closed; otherwise the modal window would
    // hold up the test.
    auto answer = WhenModal<TFrmShowImageUrl3>([&opened](TFrmShowImageUrl3 *viewer) {
        opened = true;
        viewer->close();
    });
    // Calls the list's handler directly, with the row before the column, the other way round from
    // Cell.
    list->AdvGrid1DblClickCell(L::kFirstDataRow, L::colArriveWeighAmount);
    // Leaves time for a viewer that opens late to be seen before the check.
    QTest::qWait(30);
    EXPECT_FALSE(opened);
}

// Waiting for an answer keeps the event loop running, so the operator can click 查询 again
// meanwhile. Had that click been served, the rows would change under the operation still waiting,
// and a void would mark whatever weighing had moved into its row.
TEST_F(RecordListTest, ASecondQueryInsideAWaitingQueryOrVoidIsIgnored)
{
    const QString stale = record(QStringLiteral("5"), {{"carNo", "闽A12345"}, {"tFlag", "1"}, {"tMark", "0"},
                                                       {"arriveWeighTime", "2022-01-01 08:00:00"}, {"realQuantity", "2"}});
    // The two answers differ in length, ids and sum, 2 + 1.5 = 3.5 against 10 + 20 + 30 = 60, so
    // the grid shows which of them it holds.
    const QStringList first{stale, record(QStringLiteral("6"), {{"carNo", "闽A6"}, {"realQuantity", "1.5"}})};
    const QStringList second{record(QStringLiteral("7"), {{"carNo", "闽A7"}, {"tFlag", "1"}, {"realQuantity", "10"}}),
                             record(QStringLiteral("8"), {{"carNo", "闽A8"}, {"realQuantity", "20"}}),
                             record(QStringLiteral("9"), {{"carNo", "闽A9"}, {"realQuantity", "30"}})};
    struct Case {
        const char *name;
        QString waitingPath;  // answered 1.5 s late; 查询 is clicked inside that wait
        bool voidWaits;
        QString firstRowTFlag;
    };
    const Case cases[] = {
        {"query waits", kPage, false, QStringLiteral("1")},
        {"void waits", kDelete, true, QStringLiteral("-2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = openList();
        // The standing answer holds the other rows: a click that got through during the wait would
        // bring these into the grid.
        office.reply(kPage, page(second));
        office.reply(kDelete, FakeReply::ok());
        if (c.voidWaits) {
            // The void needs rows to work on, so this search comes first and the late answer is
            // set up for the void alone.
            search(*list, first);
            FakeReply late = FakeReply::ok();
            late.delayMs = 1500;
            office.replyOnce(kDelete, late);
        } else {
            FakeReply late = page(first);
            late.delayMs = 1500;
            office.replyOnce(kPage, late);
        }
        // Taken after the search that prepared the void, so it covers only what happens from here
        // on.
        const int queries = office.count(kPage);
        // Set up before the action, since the action does not return until the late answer has
        // come. The click fires once the request has reached the office, which puts it inside the
        // wait.
        WhenRequested secondClick(office, c.waitingPath,
                                  [&] { QTest::mouseClick(list->SBtnSearch, Qt::LeftButton); });
        if (c.voidWaits)
            doubleClick(*list, L::kFirstDataRow, L::colArriveWeighAmount);
        else
            QTest::mouseClick(list->SBtnSearch, Qt::LeftButton);
        EXPECT_TRUE(secondClick.done());
        // The waiting query accounts for one request of its own; a void sends none to the page
        // path.
        EXPECT_EQ(office.count(kPage), c.voidWaits ? queries : queries + 1) << "the click inside the wait asks nothing";
        ASSERT_EQ(dataRows(*list), 2);
        EXPECT_EQ(list->Cell(L::colId, L::kFirstDataRow), QStringLiteral("5"));
        EXPECT_EQ(list->Cell(L::colId, L::kFirstDataRow + 1), QStringLiteral("6"));
        // After the void, -2 has to stand in the row of id 5, the weighing that was
        // double-clicked.
        EXPECT_EQ(list->Cell(L::colTFlag, L::kFirstDataRow), c.firstRowTFlag);
        EXPECT_EQ(list->Cell(L::colRealQuantity, list->FooterRow()), QStringLiteral("3.5")) << "the footer sums its rows";
        // Once the wait is over, 查询 works again.
        QTest::mouseClick(list->SBtnSearch, Qt::LeftButton);
        // The late answer was good for one request, so this search gets the standing one with
        // three rows.
        EXPECT_EQ(dataRows(*list), 3);
        EXPECT_EQ(list->Cell(L::colRealQuantity, list->FooterRow()), QStringLiteral("60"));
    }
}

// A reprint does not print the row as shown. It asks the back office for the weighing by its
// number and hands the fresh record on to the ticket routine.
TEST_F(RecordListTest, ReprintFetchesTheWeighingAgain)
{
    struct Call {
        QString id, mode, printer;
        bool now;
    };
    std::vector<Call> calls;
    bool answer = true;
    // Takes the place of the real ticket printing. Both the record of calls and the result are
    // held by reference, so setting answer later in the test changes what the routine reports.
    w->reprintHook = [&](TPWBaseWeight &rec, const QString &mode, const QString &printer, bool now) {
        calls.push_back({rec.id, mode, printer, now});
        return answer;
    };
    auto list = openList();
    const QString left = record(QStringLiteral("1"), {{"carNo", "闽A12345"}, {"tFlag", "4"}, {"arriveNo", "A001"}});
    // Id 77 differs from the row's id 1, so a call with 77 proves that the record came from the
    // new lookup.
    const QString lookup = record(QStringLiteral("77"), {{"carNo", "闽A12345"}, {"arriveNo", "A001"}, {"tFlag", "4"}});
    // The second row has neither a weighing number nor the state of a truck that left; it serves
    // for the case that asks nothing.
    search(*list, {left, record(QStringLiteral("2"), {{"carNo", "闽B1"}, {"tFlag", "1"}})});
    const int r1 = L::kFirstDataRow;

    // The button prints ("PrintOut"), with the time of now and no printer name.
    office.replyOnce(kPage, page({lookup}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(r1, L::colButton2)), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, QStringLiteral("77"));
    EXPECT_EQ(calls[0].mode, QStringLiteral("PrintOut"));
    EXPECT_TRUE(calls[0].printer.isEmpty());
    EXPECT_TRUE(calls[0].now);
    EXPECT_EQ(lastQuery().value(QStringLiteral("arriveNo")).toString(), QStringLiteral("A001"));
    // The button sits in a cell of its own, so clicking it has to make its row the current one.
    EXPECT_EQ(list->AdvGrid1->currentRow(), r1);

    // Ctrl+P and Ctrl+F1 in the grid reprint the current row ("ExcelOut") and leave the date alone.
    for (Qt::Key key : {Qt::Key_P, Qt::Key_F1}) {
        // The keys reprint only with the focus in the grid; elsewhere Ctrl with a key moves the
        // first day, which is why the date is checked too.
        list->AdvGrid1->setFocus();
        list->AdvGrid1->setCurrentCell(r1, L::colCarNo);
        office.replyOnce(kPage, page({lookup}));
        QTest::keyClick(list->AdvGrid1, key, Qt::ControlModifier);
        EXPECT_EQ(calls.back().mode, QStringLiteral("ExcelOut"));
        EXPECT_EQ(list->DTPorderdate->date(), QDate(2022, 1, 14));
    }
    // One call from the button and one from each of the two keys.
    EXPECT_EQ(calls.size(), 3u);

    // Not found: nothing printed, nothing said. A row without a weighing number asks nothing.
    office.replyOnce(kPage, page({}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(r1, L::colButton)), Qt::LeftButton);
    // The second row came without arriveNo, so there is nothing to look up and no request may go
    // out.
    list->AdvGrid1->setCurrentCell(r1 + 1, L::colCarNo);
    const int queries = office.count(kPage);
    QTest::keyClick(list->AdvGrid1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(office.count(kPage), queries);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(f.messages.isEmpty());

    // A failing ticket says so.
    answer = false;
    office.replyOnce(kPage, page({lookup}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(r1, L::colButton)), Qt::LeftButton);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("补打失败！")});

    // Without a test's routine the console's reprint dispatcher runs: a weighing that left with
    // only its first weighing prints its entry ticket again, and nothing more is said.
    w->reprintHook = nullptr;
    // Gathers the pauses the dispatcher asks for instead of sitting through them; this reprint
    // must not ask for any.
    QList<int> pauses;
    w->reprintPauseHook = [&pauses](int ms) { pauses << ms; };
    FakeOfficeInstaller printer;
    // The bytes are no real workbook; the fake office notes by file name which template was
    // opened.
    WriteFileBytes(PWExcelDir + QStringLiteral("/进场过磅单.xlsx"), "template");
    // The record says the truck left but has no exit weighing data, and so the entry ticket is the
    // one chosen.
    office.replyOnce(kPage, page({lookup}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(r1, L::colButton)), Qt::LeftButton);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(printer.state().hasCall(QStringLiteral("addWorkbook 进场过磅单.xlsx")));
    // Still the single message of the failing ticket above, so this reprint added none.
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("补打失败！")});

    // The list prints on the default printer: where the print system has none, the box says so,
    // as the memo does.
    printer.state().askPrintSystem = true;
    // An empty list means there is no default printer either.
    SetPrinterList(std::make_shared<FixedPrinterList>(QStringList{}));
    f.messages.clear();
    office.replyOnce(kPage, page({lookup}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(r1, L::colButton)), Qt::LeftButton);
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("补打失败！没有默认打印机")});
    EXPECT_TRUE(f.memoLines().join('\n').contains(QStringLiteral("补打失败 没有默认打印机")))
        << f.memoLines().join('\n').toStdString();
    // The printer list is set outside the fixture, so it is taken back here before other tests
    // run.
    SetPrinterList(nullptr);
}

// This record has its exit number, weight and time, so the dispatcher picks the exit ticket and
// not the entry ticket of the test before.
TEST_F(RecordListTest, ALaneATrackingWeighingThatLeftReprintsItsExitTicket)
{
    // Through the console's own dispatcher onto the recording office.
    w->reprintHook = nullptr;
    FakeOfficeInstaller printer;
    // The fake template needs its title in place, because the reprint mark is added to the text
    // found there: 出场过磅单 becomes 出场过磅单（补打）.
    printer.state().templates[QStringLiteral("出场过磅单.xlsx")] = {{"sheet1", {{{2, 1}, QStringLiteral("出场过磅单")}}}};
    WriteFileBytes(PWExcelDir + QStringLiteral("/出场过磅单.xlsx"), "template");
    // The weights fit together, 25.14 - 9.6 = 15.54. The two scales differ so that their order on
    // the ticket can be checked.
    const QString left = record(QStringLiteral("9"), {{"carNo", "闽A12345"},
                                                      {"tFlag", "4"},
                                                      {"arriveNo", "in01"},
                                                      {"arriveType", "05采购收货"},
                                                      {"arriveWeighAmount", "25.14"},
                                                      {"leaveNo", "ou01"},
                                                      {"leaveWeighAmount", "9.6"},
                                                      {"leaveWeighTime", "2022-01-15 09:30:00"},
                                                      {"realQuantity", "15.54"},
                                                      {"loadometerNo1", "DB02"},
                                                      {"loadometerNo2", "DB01"}});
    auto list = openList();
    search(*list, {left});
    // The reprint looks the weighing up again, so the same record is served a second time.
    office.replyOnce(kPage, page({left}));
    QTest::mouseClick(qobject_cast<QPushButton *>(list->AdvGrid1->cellWidget(L::kFirstDataRow, L::colButton)),
                      Qt::LeftButton);
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
    const FakeOfficeState &o = printer.state();
    EXPECT_TRUE(o.hasCall(QStringLiteral("addWorkbook 出场过磅单.xlsx")));
    EXPECT_EQ(o.cell(2, 1), QStringLiteral("出场过磅单（补打）"));
    EXPECT_EQ(o.cell(3, 2), QStringLiteral("in01"));
    EXPECT_EQ(o.cell(8, 2), QStringLiteral("25.14吨"));
    EXPECT_EQ(o.cell(10, 2), QStringLiteral("15.54吨"));
    // The scale of the second weighing comes first and that of the first follows in brackets; the
    // blank at the end is part of the text.
    EXPECT_EQ(o.cell(11, 2), QStringLiteral("DB01 (DB02) "));
}

TEST_F(RecordListTest, CtrlKeysOutsideTheReprintSetTheFirstDayAMonthBack)
{
    // Counted as 30 days from this machine's clock, although the list opened on the server's dates
    // in January 2022.
    const QDate monthBack = QDate::currentDate().addDays(-30);
    struct Case {
        const char *name;
        bool inGrid;
        Qt::Key key;
    };
    // Ctrl+F1 moves the date from the plate edit, while in the grid it reprints, so it appears
    // here for the edit alone.
    for (const Case &c : {Case{"Ctrl+F2 in the grid", true, Qt::Key_F2}, Case{"Ctrl+Q in the grid", true, Qt::Key_Q},
                          Case{"Ctrl+F1 in the plate edit", false, Qt::Key_F1},
                          Case{"Ctrl+Q in the plate edit", false, Qt::Key_Q}}) {
        auto list = openList();
        QWidget *target = c.inGrid ? static_cast<QWidget *>(list->AdvGrid1) : list->edt_carNo;
        QTest::keyClick(target, c.key, Qt::ControlModifier);
        EXPECT_EQ(list->DTPorderdate->date(), monthBack) << c.name;
    }
    auto list = openList();
    // Escape closes the list from inside an edit as well.
    QTest::keyClick(list->edt_carNo, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

// Goes the whole way from the console's button: a column is widened, the list is closed, and both
// the file and a newly opened list must show the width.
TEST_F(RecordListTest, ConsoleButtonOpensTheListAndItsLayoutIsKept)
{
    // The button opens the list as a modal window and waits for it, so the steps to do inside are
    // set up before the click.
    auto answer = WhenModal<L>([](L *list) {
        EXPECT_EQ(list->windowTitle(), QStringLiteral("过磅单列表"));
        list->AdvGrid1->setColumnWidth(L::colCarNo, 155);
        QTest::mouseClick(list->SBtnExit, Qt::LeftButton);
    });
    QTest::mouseClick(w->BtnList, Qt::LeftButton);
    // Read only after the list has closed, when the widths have been written.
    WinIniFile ini(UserPath().gridFile);
    ASSERT_TRUE(ini.load());
    const QString widths = ini.value(QStringLiteral("FRMBASEWEIGHTLIST_QDX!@#ADVGRID1"), QStringLiteral("Colwidths"));
    // The widths stand in column order between commas, so the column number picks the entry.
    EXPECT_EQ(widths.split(QLatin1Char(',')).value(L::colCarNo), QStringLiteral("155"));

    auto list = openList();
    EXPECT_EQ(list->AdvGrid1->columnWidth(L::colCarNo), 155);
    // Bringing back the kept widths must not make a hidden column visible again.
    EXPECT_TRUE(list->AdvGrid1->isColumnHidden(L::colArriveNo));
}

// The grid paints its headers, number column and footer as fixed panes over the scrolled cells.
// The test scrolls to both ends and then asks which cell is shown at given points.
TEST_F(RecordListTest, HeadersFixedColumnsAndFooterStayWhenScrolledToTheEnd)
{
    auto list = openList();
    QStringList records;
    // Fifty rows are enough to need scrolling, and they give a round sum: 50 * 1.5 = 75.
    for (int i = 1; i <= 50; ++i)
        records << record(QString::number(i), {{"carNo", QStringLiteral("闽A%1").arg(10000 + i)},
                                               {"tFlag", "4"},
                                               {"tMark", "0"},
                                               {"arriveNo", QStringLiteral("A%1").arg(i)},
                                               {"realQuantity", "1.5"}});
    search(*list, records);
    ASSERT_EQ(dataRows(*list), 50);
    TAdvStringGrid *grid = list->AdvGrid1;
    const int lastRow = list->FooterRow() - 1;
    // Making the last cell current scrolls the grid down and right until it is in view.
    grid->setCurrentCell(lastRow, L::colButton2);
    QCoreApplication::processEvents();
    // If there were nothing to scroll, the checks below would pass without testing anything, so
    // the test stops here.
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    EXPECT_EQ(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->maximum());

    // What the operator sees at the edges of the grid.
    const QRect vp = grid->viewport()->rect();
    const int numberX = grid->columnWidth(L::colNumber) / 2; // the id column has no width
    const int headerY = grid->rowHeight(L::kHeaderRow) / 2;
    // The footer sticks to the bottom edge, so its middle is half a row up from there, and the
    // last weighing lies one row above that.
    const int footerY = vp.bottom() - grid->rowHeight(list->FooterRow()) / 2;
    const int lastY = footerY - grid->rowHeight(lastRow);
    // A few pixels inside the right edge, which falls into the last column once the grid is
    // scrolled fully right.
    const int right = vp.right() - 5;
    struct Seen {
        const char *where;
        QPoint at;
        int row, col;
        const char *text;
    };
    const Seen seen[] = {
        {"number header", {numberX, headerY}, L::kHeaderRow, L::colNumber, "序号"},
        {"header of the last column", {right, headerY}, L::kHeaderRow, L::colButton2, "操作"},
        {"number of the last row", {numberX, lastY}, lastRow, L::colNumber, "50"},
        {"footer under the last column", {right, footerY}, list->FooterRow(), L::colButton2, ""},
        {"footer under the numbers", {numberX, footerY}, list->FooterRow(), L::colNumber, ""},
        {"the last row's last cell", {right, lastY}, lastRow, L::colButton2, ""},
    };
    for (const Seen &s : seen) {
        // Asks for the cell visible at the point, fixed panes included, and not for the scrolled
        // cell beneath one.
        const QModelIndex index = grid->shownIndexAt(s.at);
        EXPECT_EQ(index.row(), s.row) << s.where;
        EXPECT_EQ(index.column(), s.col) << s.where;
        EXPECT_EQ(list->AdvGrid1GetDisplText(index.column(), index.row()), QString::fromUtf8(s.text)) << s.where;
    }
    // The last row's reprint button lies in the open part of the grid, under no fixed row.
    const QWidget *button = grid->cellWidget(lastRow, L::colButton2);
    ASSERT_NE(button, nullptr);
    // A cell widget is a real child window; lying partly under the fixed footer it would be cut
    // off or take clicks meant for the footer.
    EXPECT_TRUE(grid->bodyRect().contains(button->geometry()));

    // Scrolled to the net weights and the plates of the last rows, the footer shows the sum
    // and its caption.
    for (const auto &[col, text] : {std::pair{int(L::colRealQuantity), "75"}, std::pair{int(L::colCarNo), "合计:"}}) {
        // Scrolls the column into view first, because its x position is only useful while it lies
        // inside the viewport.
        grid->setCurrentCell(lastRow, col);
        QCoreApplication::processEvents();
        const QPoint at(grid->columnViewportPosition(col) + grid->columnWidth(col) / 2, footerY);
        const QModelIndex index = grid->shownIndexAt(at);
        EXPECT_EQ(index.row(), list->FooterRow()) << text;
        EXPECT_EQ(index.column(), col) << text;
        EXPECT_EQ(list->AdvGrid1GetDisplText(col, index.row()), QString::fromUtf8(text));
    }
}

TEST_F(RecordListTest, WindowFitsTheScreen)
{
    auto list = openList();
    QCoreApplication::processEvents();
    // The available area leaves out taskbars and the like, so the window must fit beside them.
    const QRect area = list->screen()->availableGeometry();
    // A run on a given screen says so (the offscreen platform's configuration file sets it).
    const QString expected = qEnvironmentVariable("STATION_TEST_SCREEN");
    // Without the variable the test runs on whatever screen there is and skips this check.
    if (!expected.isEmpty()) {
        EXPECT_EQ(QStringLiteral("%1x%2").arg(list->screen()->geometry().width()).arg(list->screen()->geometry().height()),
                  expected);
    }
    EXPECT_TRUE(area.contains(list->frameGeometry()))
        << "window " << list->frameGeometry().width() << "x" << list->frameGeometry().height() << "+"
        << list->frameGeometry().x() << "+" << list->frameGeometry().y() << " on " << area.width() << "x"
        << area.height();
    // The window's borders and title bar, which frameGeometry counts and size does not.
    const QSize frame = list->frameGeometry().size() - list->size();
    // The full 1360 by 760 is demanded only where it fits with the frame around it; on a smaller
    // screen the window may shrink and just has to stay inside.
    if (area.width() >= 1360 + frame.width() && area.height() >= 760 + frame.height()) {
        EXPECT_EQ(list->size(), QSize(1360, 760));
    }
}

TEST_F(RecordListTest, GridKeysWorkWithTheFixedPanes)
{
    auto list = openList();
    search(*list, {record(QStringLiteral("1"), {{"carNo", "闽A11111"}}), record(QStringLiteral("2"), {{"carNo", "闽A22222"}}),
                   record(QStringLiteral("3"), {{"carNo", "闽B33333"}})});
    TAdvStringGrid *grid = list->AdvGrid1;
    grid->setFocus();
    grid->setCurrentCell(L::kFirstDataRow, L::colCarNo);
    // Up stays on the first weighing, Down goes to the next one, never onto the footer.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->currentRow(), L::kFirstDataRow);
    // Two presses reach the third weighing; the other two would run on to the footer if it could
    // become current.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), L::kFirstDataRow + 2);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the text of the current cell, here the plate in the third row.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("闽B33333"));
    // The search footer opens over the fixed footer row, not under it, and finds a plate.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    auto *footer = grid->findChild<QWidget *>(QStringLiteral("GridSearchFooter"));
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(footer->isVisible());
    const QPoint middle = footer->geometry().center();
    // The topmost child at that point may be the search footer itself or an edit or button inside
    // it; both mean that nothing covers it.
    const QWidget *top = grid->childAt(middle);
    EXPECT_TRUE(top == footer || footer->isAncestorOf(top));
    auto *text = footer->findChild<QLineEdit *>(QStringLiteral("searchText"));
    ASSERT_NE(text, nullptr);
    // The search follows the typing: "A22" is found inside 闽A22222, which moves the current row
    // from the third weighing to the second.
    QTest::keyClicks(text, QStringLiteral("A22"));
    EXPECT_EQ(grid->currentRow(), L::kFirstDataRow + 1);
}
