// Every ticket a weighing prints can be printed again: lane A's business weighings, a shift tare
// and lane B's cement weighings print their ticket, the lane's 补打 right after prints it again,
// and the record list's 补打称重单 prints it once more from the weighing the main back office lists
// after the truck left. The shipped templates open in the recording office; each reprint is the
// same ticket with its title marked.
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "../console/LaneBStation.h"
#include "../console/ModalWindows.h"
#include "BusinessStation.h"
#include "CardScreenStation.h"
#include "OfficeFake.h"
#include "TemplateSource.h"
#include "TestFolder.h"
#include "UFrmBaseClassWeigh.h"
#include "UFrmBaseWeightList_QDX.h"
#include "UnitHalden2_WhDeliver.h"

namespace {

// The card's number kCard is what the main back office's open weighings carry. The site records
// scripted below are matched by UU1, the second identity handed over with a card weighing.
const QString kPlate = QStringLiteral("闽A12345");
const QString kCard = QStringLiteral("AB12CD34");
using Cells = QMap<QPair<int, int>, QString>;

// Every shipped template, as the office opens it and as a file in the template folder.
void InstallShippedTemplates(FakeOfficeState &office)
{
    // The source folder is a macro joined to the path as adjacent literals, so it has to expand to
    // a string literal. PWExcelDir is read here too, so a test calls this once its station is set
    // up.
    const QDir sources(QStringLiteral(STATION_SOURCE_DIR "/data/Excel"));
    for (const QString &file : sources.entryList({QStringLiteral("*.fods")})) {
        const QString name = QFileInfo(file).completeBaseName();
        // The templates are kept as .fods sources but asked for as .xlsx, so both the office's
        // table and the folder use the changed ending. The cells come from the table; the file
        // written next holds just a word, so nothing can be read from it.
        office.templates[name + QStringLiteral(".xlsx")] = {{"sheet1", ReadTemplateSource(ShippedTemplateSource(name)).cells}};
        WriteFileBytes(PWExcelDir + QLatin1Char('/') + name + QStringLiteral(".xlsx"), "template");
    }
}

// The ticket the last print wrote: its template and the cells of its sheet.
struct Ticket {
    // The name as the office was asked for it, with its ending but without a path. It stays empty
    // when nothing was printed.
    QString workbook;
    Cells cells;
};

// Reads the ticket back from what the fake office recorded. Neither loop stops at its first hit,
// so with several tickets in one recording the last one counts.
Ticket LastTicket(const FakeOfficeState &office)
{
    Ticket t;
    // The prefix "addWorkbook " is 12 characters long, so mid(12) leaves the bare template name.
    for (const QString &call : office.calls)
        if (call.startsWith(QStringLiteral("addWorkbook ")))
            t.workbook = call.mid(12);
    for (const auto &sheet : office.sheets)
        if (sheet.name == QLatin1String("sheet1"))
            t.cells = sheet.cells;
    return t;
}

// Runs action and answers the ticket it printed (an empty workbook when nothing printed).
Ticket Printed(FakeOfficeState &office, const std::function<void()> &action)
{
    // Both records must be emptied first. Otherwise an action that prints nothing would hand back
    // the ticket before it, and a dead reprint button would pass as a perfect copy.
    office.calls.clear();
    office.sheets.clear();
    action();
    return LastTicket(office);
}

// The reprint is the printed ticket with its title marked: every other cell as printed, but the
// print time, which a reprint takes from the moment it prints.
void ExpectSameTicketMarked(const Ticket &printed, const Ticket &again, const QString &mark = QStringLiteral("（补打）"))
{
    // Two empty tickets would agree in every cell, so a first print that failed has to stop the
    // comparison here.
    ASSERT_FALSE(printed.workbook.isEmpty());
    EXPECT_EQ(again.workbook, printed.workbook);
    const QPair<int, int> title{2, 1};
    // The mark is added behind the title as printed, so the original ticket must not carry it
    // already.
    EXPECT_EQ(again.cells.value(title), printed.cells.value(title) + mark);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The positions of both tickets are joined. A cell filled on one side and missing on the other
    // is then compared with an empty text and reported, whichever ticket lacks it.
    QSet<QPair<int, int>> where;
    for (const Cells *c : {&printed.cells, &again.cells})
        for (auto it = c->cbegin(); it != c->cend(); ++it)
            where << it.key();
    int printTimes = 0;
    for (const auto &cell : where) {
        if (cell == title)
            continue;
        const QString was = printed.cells.value(cell), is = again.cells.value(cell);
        // Recognises a time by its shape, such as 2026-12-16 09:00:00: 19 characters with a dash
        // at index 4 and a colon at index 13. A changed name or weight does not fit and falls
        // through to the comparison.
        const bool wasTime = was.size() == 19 && was.at(4) == QLatin1Char('-') && was.at(13) == QLatin1Char(':');
        // The difference is forgiven under two conditions: the old cell was a time and the new one
        // begins with today's date. A weighing time that changed to some other day is still an
        // error.
        if (was != is && is.startsWith(today) && wasTime) {
            ++printTimes;
            continue;
        }
        EXPECT_EQ(is, was) << "cell " << cell.first << "," << cell.second;
    }
    // One changed time is the print time. A second one would mean that the reprint also replaced a
    // weighing time with the clock. None is fine as well, since both prints can fall in the same
    // second.
    EXPECT_LE(printTimes, 1);
}

// The record list's 补打称重单 of the weighing as the back office lists it after the truck left.
bool ReprintFromTheList(TFrmMain_publicWeight &w, FakeBackOffice &office, const TPWBaseWeight &stored)
{
    // Builds the row the list would show from the record the lane kept. Just the named fields are
    // carried over, so a reprint that leaned on something else in memory would come out different
    // from the ticket.
    QJsonObject listed;
    const auto &t = TPWBaseWeight::Fields();
    for (const char *k : {"id", "carNo", "arriveNo", "arriveSerial", "arriveType", "arriveTime", "arriveWeighAmount",
                          "arriveWeighTime", "leaveNo", "leaveSerial", "leaveTime", "leaveWeighAmount", "leaveWeighTime",
                          "realQuantity", "loadometerNo1", "loadometerName1", "loadometerNo2", "loadometerName2", "nfcId",
                          "nfcUuid", "note", "tMark", "externalCode"})
        listed.insert(QLatin1String(k), t.ref(stored, k));
    // These two replace what the loop may have copied, as insert() overwrites an existing key. The
    // row therefore reads as a finished weighing in mode 0, even for the flow weighed under mode
    // 4.
    listed.insert(QStringLiteral("tFlag"), QStringLiteral("4"));
    listed.insert(QStringLiteral("tMark"), QStringLiteral("0"));
    // The leading :: reaches the shared helper of the same name outside this namespace, which
    // takes the row as JSON and works the list window.
    return ::ReprintFromTheList(w, office, listed);
}

FakeReply ItAnswer(const QJsonValue &result) { return BusinessStation::itAnswer(result); }
// Wraps one item as a list of one, the form in which the list questions of this service are
// answered.
FakeReply ItList(const QJsonObject &item) { return BusinessStation::itList(QJsonArray{item}); }

// A business weighing of lane A: its peers scripted as they answer the weighing and the reprints
// afterwards, and the weighing itself.
struct Flow {
    // A row of the table below. The weigh function scripts the peers and then weighs, so the truck
    // must already stand on the scale when it is called. What it scripts has to last beyond the
    // weighing, because the two reprints may ask the same peers again.
    const char *name;
    // The template the first print must choose. It tells gross tickets from full ones, for
    // instance 船毛重单 from 船过磅单.
    QString workbook;
    QString tMark; // the station's weigh mode
    // What the scale shows before the weighing starts. It has to agree with the tonnes written
    // into the flow's answers, so 14800 here goes with 14.8 there.
    double kilograms;
    std::function<bool(BusinessStation &)> weigh;
    QString mark = QStringLiteral("（补打）"); // the receipt ticket marks its title half-width
};

bool CardWeighing(BusinessStation &s, const TITNFCMaterial &card, const QString &isTare)
{
    // The card is handed over by address and is often a temporary of the caller. It lives until
    // the caller's full expression ends, which covers this call but nothing later.
    return s.w().WeighLaneABusiness(QString(), kCard, QStringLiteral("UU1"), isTare, &card, true);
}

void ShiftTare(BusinessStation &s, const QString &tare)
{
    // The truck's tare on file for the shift. With a weight such as 14.2 a loaded truck is
    // finished in one pass; 0 stands for no shift tare and leaves a gross weighing that waits for
    // the empty truck.
    s.it.reply(QStringLiteral("api/class/weigh/select_car"),
               ItAnswer(QJsonObject{{"id", "T1"}, {"tareWeigh", tare}, {"useCount", "0"}}));
}

// The inside weighing of a card, as the internal-transfer service holds it after the gross.
void InsideWeighing(BusinessStation &s, const QString &tare)
{
    // Two answers for one trip: the arrival gives its id, and the list then shows the trip the
    // ticket is filled from. An empty tare makes it a gross ticket, and 14.2 a full one. The key
    // is inWeighNo in the first and InWeighNo in the second, and the difference in case matters to
    // the lookup.
    s.it.reply(QStringLiteral("api/inside/arrive_app"), ItAnswer(QJsonObject{{"id", "X9"}, {"inWeighNo", "N9"}}));
    s.it.reply(QStringLiteral("api/inside/list"),
               ItList(QJsonObject{{"id", "X9"}, {"InWeighNo", "N9"}, {"idCard", "UU1"}, {"carNo", kPlate},
                                  {"InGrossWeigh", "30.5"}, {"InTareWeigh", tare}, {"goodsId", "G1"},
                                  {"goodsName", "废钢"}, {"loadId", "P1"}, {"loadName", "一号料场"}}));
}

// A ship load's first weighing by card: gross only without a shift tare, else in one pass; the
// service's ship line as it holds it afterwards.
bool ShipScrapIn(BusinessStation &s, const QString &shiftTare)
{
    // With no open weighing the truck counts as arriving, whatever the shift tare says.
    s.openWeighing();
    s.saves();
    ShiftTare(s, shiftTare);
    s.it.reply(QStringLiteral("api/class/weigh/update"), FakeReply::json(R"({"code":"0"})"));
    s.it.reply(QStringLiteral("api/deliver/list"),
               ItList(QJsonObject{{"id", "D1"}, {"deliverNo", "FH1"}, {"carNumber", "船8"}, {"consignorId", "K1"},
                                  {"consignorName", "甲厂"}, {"flag", "1"}}));
    s.it.reply(QStringLiteral("api/weigh/inShipWeight"), ItAnswer(QJsonObject{{"id", "SL1"}}));
    s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
    s.it.reply(QStringLiteral("api/nfc/getNFCList"),
               ItList(QJsonObject{{"NFCId", "UU1"}, {"deliverId", "D1"}, {"shipNo", "船8"}, {"consignorId", "K1"},
                                  {"consignorName", "甲厂"}, {"goodsId", "G1"}, {"goodsName", "废钢"}, {"loadId1", "P1"},
                                  {"loadName1", "一号料场"}}));
    QJsonObject line{{"id", "SL1"}, {"deliverId", "D1"}, {"idCard", "UU1"}, {"carNo", kPlate}, {"grossWeight", "30.5"}};
    // The service holds a tare and an unloading place once the load is finished. With a shift tare
    // of 0 both must stay off the line, or the gross ticket would be taken for a full one.
    if (shiftTare != QLatin1String("0")) {
        line.insert(QStringLiteral("tareWeight"), shiftTare);
        line.insert(QStringLiteral("placeId"), QStringLiteral("P1"));
        line.insert(QStringLiteral("placeName"), QStringLiteral("一号料场"));
    }
    // The address is spelt delicer and must stay so: answers are matched to the path that is
    // requested.
    s.it.reply(QStringLiteral("api/delicer/detail/list"), ItAnswer(QJsonArray{line}));
    return CardWeighing(s, PhaseOneCard(QStringLiteral("1")), QStringLiteral("0"));
}

// The tare of a truck whose gross was weighed against its delivery (graded or stainless scrap).
bool TruckScrapTare(BusinessStation &s, const QString &category)
{
    // Both kinds of scrap start from the same open type, 12车评铁. What sends them to different
    // tickets is the category on the goods line: 评铁 prints 废钢评铁单, 不锈钢 prints 废不锈钢单.
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("12车评铁"), QStringLiteral("32")));
    s.detailLines(QJsonArray{QJsonObject{{"id", "L1"}, {"arriveType", category}, {"carType", "0"}, {"deliverGuid", "D1"},
                                         {"orderNo", "FH1"}}});
    s.saves(QStringLiteral("32"));
    s.it.reply(QStringLiteral("api/deliver/list"),
               ItList(QJsonObject{{"id", "D1"}, {"deliverNo", "FH1"}, {"carNumber", kPlate}, {"flag", "3"}}));
    // The weigh record is answered as it looks after the tare, 32 in and 12.5 out, from the first
    // question on. The truck therefore has to be weighed at 12500 kg for the ticket and its
    // reprints to agree.
    s.it.reply(QStringLiteral("api/weigh/list"),
               ItList(QJsonObject{{"id", "W1"}, {"weighNo", "WN1"}, {"deliverId", "D1"}, {"deliverNo", "FH1"}, {"goodsName", "废钢"},
                                  {"carNumber", kPlate}, {"arriveWeigh", "32"}, {"leaveWeigh", "12.5"}}));
    // An inspection without a single detail line; the ticket has to print with that part left
    // empty.
    s.it.reply(QStringLiteral("api/access/list"),
               ItList(QJsonObject{{"id", "G1"}, {"deliverId", "D1"}, {"detailList", QJsonArray{}}}));
    return s.weighNoCard();
}


// Both saves as BusinessStation::saves, the second answering the back office's own net.
void SavesWithNet(BusinessStation &s, const QString &first, const QString &net)
{
    // The order matters: saves() scripts an answer for the same address, and the one given
    // afterwards is the one that holds. Called the other way round, the net would be lost.
    s.saves(first);
    s.office.reply(QStringLiteral("api/sys/updateBaseWeight"),
                   FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveNo", "RK1"}, {"arriveWeighAmount", first},
                                             {"arriveWeighTime", "2026-12-16 08:00:00"}, {"loadometerNo1", "DB01"},
                                             {"leaveNo", "CK1"}, {"leaveWeighTime", "2026-12-16 09:00:00"},
                                             {"realQuantity", net}}));
}

// A second weighing against its goods lines (sales pickup, warehouse transfer): the loaded truck
// leaves with two lines of the same order.
bool GoodsLinesOut(BusinessStation &s, const QString &category)
{
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("00无"), QStringLiteral("15.2")));
    QJsonArray lines;
    // The braces form an initializer list, so the tuples must be of one type: four C strings each.
    // Writing a weight as a number in one of them would not compile.
    for (const auto &[weight, unit, goods, order] :
         {std::tuple{"10", "支", "螺纹钢", "CK1"}, std::tuple{"5000", "KG", "盘螺", "CK2"}})
        lines << QJsonObject{{"id", "L1"}, {"arriveType", category}, {"weight", weight}, {"goodsUnit", unit},
                             {"goodsName2", goods}, {"outWarehouseName", "一号库"}, {"inWarehouseName", "二号库"},
                             {"outOrderNo", order}, {"customerName", "甲公司"}};
    s.detailLines(lines);
    // 30.21 - 15.2 = 15.01 against 10 + 5 = 15 shipped lies inside the default band of 15.0075 to
    // 15.0195. With another scale weight the flow would be refused and print no ticket.
    SavesWithNet(s, QStringLiteral("15.2"), QStringLiteral("15.01"));
    s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
    return s.weighNoCard();
}

// A second-site receipt: the empty truck leaves, its receipt sale updated with the tare.
bool ReceiptOut(BusinessStation &s, const QString &category)
{
    // Runs for two categories that share one ticket, 销售收料单. It is the ticket that marks its title
    // in half-width brackets, which is why both rows set their own mark.
    s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("00无"), QStringLiteral("40.5")));
    s.detailLines(QJsonArray{QJsonObject{{"id", "L1"}, {"arriveType", category}, {"deliverGuid", "RS1"},
                                         {"goodsName", "废料"}, {"supplierName", "乙供方"}, {"orderNo", "XS-1"}}});
    SavesWithNet(s, QStringLiteral("40.5"), QStringLiteral("28.5"));
    // A standing answer, not one for a single use, so that the reprints can fetch the document
    // again after the weighing.
    s.hl2.reply(QStringLiteral("api/sys/getReceiptSale"),
                FakeReply::json(R"({"code":"0","data":{"id":"RS1","serialNumber":"XS-1","remark":" 发票A ",)"
                                R"("goodName":"废料","numberCases":"7","supplierName":"乙供方","loadName1":"一号库"}})"));
    s.hl2.reply(QStringLiteral("api/sys/updateReceiptSale"), FakeReply::json(R"({"code":"0","data":{}})"));
    return s.weighNoCard();
}

// The open card weighing of a phase-2 card, its gross on the main back office.
void OpenCardWeighing(BusinessStation &s, const QString &type, const QString &trip)
{
    // externalCode holds the id of the second site's record and is the sole link from the open
    // weighing to it: a trip such as X1 or a ship line such as L1, not the delivery D1.
    QJsonObject open = BusinessStation::openRecord(kPlate, type, QStringLiteral("30.5"), kCard);
    open.insert(QStringLiteral("externalCode"), trip);
    open.insert(QStringLiteral("tFlag"), QStringLiteral("1"));
    s.openWeighing(open);
    // The net is fixed at 15.7, so the flows that use this helper weigh the empty truck at 14800
    // kg: 30.5 - 14.8 = 15.7.
    SavesWithNet(s, QStringLiteral("30.5"), QStringLiteral("15.7"));
    // An empty id with a tare of 0 says that no shift tare is on file, so the weight on the scale
    // is used.
    s.it.reply(QStringLiteral("api/class/weigh/select_car"), ItAnswer(QJsonObject{{"id", ""}, {"tareWeigh", "0"}}));
    s.it.reply(QStringLiteral("api/class/weigh/add"), FakeReply::json(R"({"code":"0"})"));
}

// The second site's record of a trip: as it answers before the tare, then as it holds it after.
void SiteRecordAroundTheTare(FakeBackOffice &site, const QString &path, const QJsonObject &record,
                             const QJsonObject &before, const QJsonObject &after)
{
    // Both copies start from the shared record and then take their own changes, which win over a
    // key the record already has.
    QJsonObject was = record, is = record;
    for (auto it = before.begin(); it != before.end(); ++it)
        was.insert(it.key(), it.value());
    for (auto it = after.begin(); it != after.end(); ++it)
        is.insert(it.key(), it.value());
    // The first question is answered with the state before the tare, and the ones after it with
    // the finished record. If the weighing asked twice before saving, the second answer would
    // already show the trip as closed, so a new lookup in that path needs a change here.
    site.replyOnce(path, FakeReply::ok(was));
    site.reply(path, FakeReply::ok(is));
}

// The same card as in phase one but for its project, which is what sends the weighing to the
// second site. In the flows carType 0 goes with trips inside the works and 1 with ships.
TITNFCMaterial PhaseTwoCard(const QString &carType)
{
    TITNFCMaterial card = PhaseOneCard(carType);
    card.project = QStringLiteral("二期");
    return card;
}

// The table is built on the first call and kept, so the reference stays valid while the test walks
// through it. The rows share nothing through the station, as each gets a new one. What they write
// to PWBaseConfigs or PWLoadometer lies outside it.
const std::vector<Flow> &Flows()
{
    static const std::vector<Flow> flows{
        {"plain first weighing", QStringLiteral("进场过磅单.xlsx"), QStringLiteral("0"), 25140,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             return s.weighNoCard();
         }},
        {"plain second weighing", QStringLiteral("出场过磅单.xlsx"), QStringLiteral("0"), 10200,
         [](BusinessStation &s) {
             // With this config at 0 and no goods lines, the open type 05采购收货 leads to no special
             // weighing, and the plain exit ticket is printed.
             PWBaseConfigs[TPWConfigKey::arriveType].configName = QStringLiteral("0");
             s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("05采购收货"), QStringLiteral("30.5")));
             s.detailLines(QJsonArray{});
             s.saves();
             return s.weighNoCard();
         }},
        {"internal transfer, gross only", QStringLiteral("内转毛重单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             // The trip comes back without a tare, so the gross ticket 内转毛重单 is due, now and at
             // both reprints.
             InsideWeighing(s, QString());
             return CardWeighing(s, PhaseOneCard(QStringLiteral("0")), QStringLiteral("1"));
         }},
        {"internal transfer in one pass with the shift tare", QStringLiteral("内转过磅单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             // The same 14.2 has to stand in two places: as the truck's shift tare, which lets the
             // weighing finish, and as the trip's tare, which the ticket shows.
             ShiftTare(s, QStringLiteral("14.2"));
             InsideWeighing(s, QStringLiteral("14.2"));
             return CardWeighing(s, PhaseOneCard(QStringLiteral("0")), QStringLiteral("0"));
         }},
        {"ship scrap, gross only", QStringLiteral("船毛重单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) { return ShipScrapIn(s, QStringLiteral("0")); }},
        {"ship scrap in one pass with the shift tare", QStringLiteral("船过磅单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) { return ShipScrapIn(s, QStringLiteral("14.2")); }},
        {"truck scrap gross against its delivery note", QStringLiteral("车毛重单.xlsx"), QStringLiteral("4"), 32000,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             s.it.reply(QStringLiteral("api/deliver/list"),
                        ItList(QJsonObject{{"id", "D1"}, {"deliverNo", "FH1"}, {"flag", "1"}, {"supplierId", "S1"},
                                           {"supplierName", "甲供方"}, {"consignorId", "K1"}, {"consignorName", "甲厂"},
                                           {"carNumber", kPlate}}));
             // The delivery note gives the parties, the arrival gives the id W1, and the weigh
             // list then holds the record under that id. It has no leaveWeigh, which keeps this on
             // the gross ticket 车毛重单.
             s.it.reply(QStringLiteral("api/weigh/arrive_weigh"), ItAnswer(QJsonObject{{"id", "W1"}}));
             s.it.reply(QStringLiteral("api/weigh/list"),
                        ItList(QJsonObject{{"id", "W1"}, {"deliverId", "D1"}, {"deliverNo", "FH1"}, {"consignorId", "K1"},
                                           {"consignorName", "甲厂"}, {"supplierId", "S1"}, {"supplierName", "甲供方"},
                                           {"goodsId", "1"}, {"goodsName", "废钢"}, {"carNumber", kPlate},
                                           {"arriveWeigh", "32"}}));
             return s.weighNoCard();
         }},
        {"internal transfer, the empty truck back", QStringLiteral("内转过磅单.xlsx"), QStringLiteral("0"), 14800,
         [](BusinessStation &s) {
             // The open weighing holds the gross of 30.5 under the card's number, so the 14800 kg
             // on the scale become the tare. The trip is scripted with 14.8 from the start, and
             // the ticket is the same one the one-pass weighing prints.
             s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("01内转称重"), QStringLiteral("30.5"), kCard));
             s.saves();
             s.it.reply(QStringLiteral("api/inside/list"),
                        ItList(QJsonObject{{"id", "X9"}, {"InWeighNo", "N9"}, {"idCard", "UU1"}, {"carNo", kPlate},
                                           {"InGrossWeigh", "30.5"}, {"InTareWeigh", "14.8"}, {"goodsId", "G1"},
                                           {"goodsName", "废钢"}, {"loadId", "P1"}, {"loadName", "一号料场"}, {"flag", "3"}}));
             s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
             s.it.reply(QStringLiteral("api/inside/leave"), FakeReply::json(R"({"code":"0"})"));
             return CardWeighing(s, PhaseOneCard(QStringLiteral("0")), QStringLiteral("0"));
         }},
        {"sales pickup against its goods lines", QStringLiteral("销售提货单.xlsx"), QStringLiteral("0"), 30210,
         [](BusinessStation &s) {
             s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("00无"), QStringLiteral("15.2")));
             QJsonArray lines;
             for (const auto &[weight, unit, goods, order] :
                  {std::tuple{"10", "支", "螺纹钢", "CK1"}, std::tuple{"5000", "KG", "盘螺", "CK2"}})
                 lines << QJsonObject{{"id", "L1"}, {"arriveType", "销售提货"}, {"weight", weight}, {"goodsUnit", unit},
                                      {"goodsName2", goods}, {"outWarehouseName", "一号库"}, {"outOrderNo", order},
                                      {"customerName", "甲公司"}};
             s.detailLines(lines);
             // Unlike GoodsLinesOut, this row takes the answer of saves() as it is, without a net
             // set by the flow.
             s.saves(QStringLiteral("15.2"));
             s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
             return s.weighNoCard();
         }},
        {"phase-2 issue trip, gross only", QStringLiteral("内转毛重单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             // Without a shift tare the trip stops at its gross, although the same loaded truck
             // with 14.2 on file would be finished at once.
             ShiftTare(s, QStringLiteral("0"));
             // The two empty pages say that the second site has no trip running for this card and
             // no receipt sale waiting, so a new trip is begun by the arrive request.
             s.hl2.reply(QStringLiteral("api/sys/inside/getWhInsideWeighPage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
             s.hl2.reply(QStringLiteral("api/sys/getReceiptSalePage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
             s.hl2.reply(QStringLiteral("api/sys/inside/arrive"), FakeReply::json(R"({"code":"0","data":{"id":"X1","inWeighNo":"N1"}})"));
             // The trip is read back as the site holds it after the arrival. Its tare is the text
             // 0 and not a missing key, and this too must be taken as a gross that still waits for
             // its tare.
             s.hl2.reply(QStringLiteral("api/sys/inside/getWhInsideWeigh"),
                         FakeReply::ok(QJsonObject{{"id", "X1"}, {"inWeighNo", "N1"}, {"idCard", "UU1"}, {"carNo", kPlate},
                                                   {"inGrossWeigh", "30.5"}, {"inTareWeigh", "0"}, {"goodsId", "G1"},
                                                   {"goodsName", "废钢"}, {"loadId", "P1"}, {"loadName", "一号料场"},
                                                   {"flag", "1"}}));
             TITNFCMaterial card = PhaseOneCard(QStringLiteral("0"));
             card.project = QStringLiteral("二期");
             return CardWeighing(s, card, QStringLiteral("0"));
         }},
        {"phase-2 ship sale, gross only", QStringLiteral("内船毛重单.xlsx"), QStringLiteral("0"), 30500,
         [](BusinessStation &s) {
             s.openWeighing();
             s.saves();
             ShiftTare(s, QStringLiteral("0"));
             const QJsonObject delivery{{"id", "D1"}, {"deliverNo", "HF-1"}, {"carNumber", "船1"}, {"supplierName", "供方"},
                                        {"goodsName", "铁矿"}, {"flag", "2"}};
             s.hl2.reply(QStringLiteral("api/sys/getWhDeliver"), FakeReply::ok(delivery));
             // The delivery has no lines yet, so this load opens the first one, which the arrival
             // answers as L1.
             s.hl2.reply(QStringLiteral("api/sys/getWhDeliverDetailPage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
             s.hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"0","data":{"id":"L1"}})"));
             // The line repeats the delivery's fields and also carries the whole delivery in
             // whDeliver. Both are made from the same values, so the ticket does not depend on
             // which of them is read.
             s.hl2.reply(QStringLiteral("api/sys/getWhDeliverDetail"),
                         FakeReply::ok(QJsonObject{{"id", "L1"}, {"idCard", "UU1"}, {"deliverId", "D1"}, {"carNo", kPlate},
                                                   {"grossWeight", "30.5"}, {"tareWeight", "0"}, {"weighPerson", "DB01"},
                                                   {"deliverNo", "HF-1"}, {"carNumber", "船1"}, {"supplierName", "供方"},
                                                   {"goodsName", "铁矿"}, {"whDeliver", delivery}}));
             TITNFCMaterial card = PhaseOneCard(QStringLiteral("1"));
             card.project = QStringLiteral("二期");
             return CardWeighing(s, card, QStringLiteral("0"));
         }},
        {"graded truck scrap, the tare", QStringLiteral("废钢评铁单.xlsx"), QStringLiteral("0"), 12500,
         [](BusinessStation &s) { return TruckScrapTare(s, QStringLiteral("评铁")); }},
        {"stainless truck scrap, the tare", QStringLiteral("废不锈钢单.xlsx"), QStringLiteral("0"), 12500,
         [](BusinessStation &s) { return TruckScrapTare(s, QStringLiteral("不锈钢")); }},
        {"loaded truck re-weighed against its warehouse transfer", QStringLiteral("复检过磅单.xlsx"), QStringLiteral("0"),
         30010,
         [](BusinessStation &s) {
             // The limits are written out, -20 and 20 kg, so 30.01 lies inside 29.98 to 30.02 of
             // the source's 30 and no password is asked. The counter in the test would otherwise
             // see two.
             PWBaseConfigs[TPWConfigKey::enableCarRepeat].configName = QStringLiteral("1");
             PWBaseConfigs[TPWConfigKey::enableCarRepeat].configValue2 = QStringLiteral("-20");
             PWBaseConfigs[TPWConfigKey::enableCarRepeat].configValue3 = QStringLiteral("20");
             // The own number must differ from the source's DB02, because a truck may not be
             // re-weighed on the scale it came from.
             PWLoadometer.selfLoadometerNo = QStringLiteral("DB01");
             s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                            FakeReply::ok(QJsonObject{{"id", "R1"}, {"arriveNo", "RK1"}, {"leaveNo", "CK1"},
                                                      {"arriveWeighTime", "2026-12-16 10:00:00"},
                                                      {"leaveWeighTime", "2026-12-16 10:00:00"}, {"realQuantity", "15.01"}}));
             s.hl2.reply(QStringLiteral("api/sys/saveReceiptSale"), FakeReply::json(R"({"code":0})"));
             s.detailLines(QJsonArray{});
             // The source transfer, then the page of earlier re-weighings.
             s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"),
                                FakeReply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{
                                                                       {"id", "T9"}, {"arriveNo", "RK9"},
                                                                       {"arriveWeighAmount", "15"}, {"leaveWeighAmount", "30"},
                                                                       {"leaveTime", "2026-12-15 17:30:00"},
                                                                       {"loadometerNo2", "DB02"},
                                                                       {"loadometerName2", "二号地磅"}}}}}));
             s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
             s.w().BtnRepeat->click();
             // A click returns nothing, so the lane's own mark tells whether the weighing was
             // completed.
             return s.w().weighedA;
         }},
        {"phase-2 product receipt", QStringLiteral("销售收料单.xlsx"), QStringLiteral("0"), 12000,
         [](BusinessStation &s) { return ReceiptOut(s, QStringLiteral("二期成品收料")); },
         QStringLiteral("(补打)")},
        {"phase-2 other return", QStringLiteral("销售收料单.xlsx"), QStringLiteral("0"), 12000,
         [](BusinessStation &s) { return ReceiptOut(s, QStringLiteral("二期其它退货")); },
         QStringLiteral("(补打)")},
        {"warehouse transfer against its goods lines", QStringLiteral("仓库调拨单.xlsx"), QStringLiteral("0"), 30210,
         [](BusinessStation &s) { return GoodsLinesOut(s, QStringLiteral("仓库调拨")); }},
        {"outside ship, the gross", QStringLiteral("外船毛重单.xlsx"), QStringLiteral("0"), 18000,
         [](BusinessStation &s) {
             s.openWeighing();
             // The first save is answered with a record still open, and the site's arrive_weigh
             // then gives the line id L7.
             s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                            FakeReply::ok(QJsonObject{{"id", "W9"}, {"arriveNo", "N1"}, {"tFlag", "1"},
                                                      {"arriveWeighTime", "2026-12-16 08:00:00"}}));
             s.hl2.reply(QStringLiteral("api/sys/arrive_weigh"), FakeReply::json(R"({"code":"0","data":{"id":"L7"}})"));
             const QJsonObject delivery{{"id", "D1"}, {"deliverNo", "FH-1"}, {"carNumber", "外船1"}, {"goodsId", "G1"},
                                        {"goodsName", "矿石"}, {"flag", "1"}, {"mark", "2"}};
             s.hl2.reply(QStringLiteral("api/sys/getWhDeliverDetail"),
                         FakeReply::ok(QJsonObject{{"id", "L7"}, {"carNo", kPlate}, {"deliverId", "D1"}, {"grossWeight", "18"},
                                                   {"flag", "1"}, {"weighPerson", "DB01"}, {"whDeliver", delivery}}));
             // The delivery goes through the program's own reader, so the weighing is called with
             // the same structure a real answer would give. It is a local object handed over by
             // address, which is enough as the weighing ends within this function.
             THL2WhDeliver deliver;
             HL2WhDeliver_ReadJson(deliver, delivery);
             TPWBaseWeight reply;
             return s.w().WeighShipOutsideIn(reply, &deliver);
         }},
        {"outside ship, the tare", QStringLiteral("外船过磅单.xlsx"), QStringLiteral("0"), 9000,
         [](BusinessStation &s) {
             QJsonObject open = BusinessStation::openRecord(kPlate, QStringLiteral("40外船过磅"), QStringLiteral("18"));
             // L7 is the line of the earlier gross weighing. No card is involved here, so this
             // link is what leads the tare back to the right ship.
             open.insert(QStringLiteral("externalCode"), QStringLiteral("L7"));
             open.insert(QStringLiteral("tFlag"), QStringLiteral("1"));
             s.openWeighing(open);
             s.detailLines(QJsonArray{});
             // 18 in and 9 out leave a net of 9, the same figure as the tare, so this row cannot
             // show the two being mixed up. The rows with 14.8 and 15.7 can.
             SavesWithNet(s, QStringLiteral("18"), QStringLiteral("9"));
             const QJsonObject delivery{{"id", "D1"}, {"deliverNo", "FH-1"}, {"carNumber", "外船1"}, {"goodsId", "G1"},
                                        {"goodsName", "矿石"}, {"flag", "1"}, {"mark", "2"}};
             const QJsonObject line{{"id", "L7"}, {"carNo", kPlate}, {"deliverId", "D1"}, {"grossWeight", "18"},
                                    {"weighPerson", "DB01"}, {"whDeliver", delivery}};
             // Before the tare the line has flag 1 and no second weigher; afterwards it has flag
             // 5, the tare of 9 and weighPerson2. The reprints see the second state, from which
             // the full ticket must come out again.
             SiteRecordAroundTheTare(s.hl2, QStringLiteral("api/sys/getWhDeliverDetail"), line, {{"flag", "1"}},
                                     {{"flag", "5"}, {"tareWeight", "9"}, {"weighPerson2", "DB01"}});
             s.hl2.reply(QStringLiteral("api/sys/leave_weigh"), FakeReply::json(R"({"code":"0"})"));
             return s.weighNoCard();
         }},
        {"phase-2 issue trip, the tare", QStringLiteral("发料过磅单.xlsx"), QStringLiteral("0"), 14800,
         [](BusinessStation &s) {
             // X1 is the trip's own id. The type 44内转发料 with its open gross turns the 14800 kg
             // into the tare of that trip.
             OpenCardWeighing(s, QStringLiteral("44内转发料"), QStringLiteral("X1"));
             s.hl2.reply(QStringLiteral("api/sys/getReceiptSalePage"), FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
             const QJsonObject trip{{"id", "X1"}, {"inWeighNo", "N1"}, {"idCard", "UU1"}, {"carNo", kPlate},
                                    {"inGrossWeigh", "30.5"}, {"goodsId", "G1"}, {"goodsName", "废钢"}, {"loadId", "P1"},
                                    {"loadName", "一号料场"}, {"weighPerson", "DB01"}};
             // An issue trip closes with flag 2, where a ship line closes with flag 5, so the two
             // flows cannot share their changes.
             SiteRecordAroundTheTare(s.hl2, QStringLiteral("api/sys/inside/getWhInsideWeigh"), trip, {{"flag", "1"}},
                                     {{"flag", "2"}, {"inTareWeigh", "14.8"}, {"weighPerson2", "DB01"}});
             s.hl2.reply(QStringLiteral("api/sys/inside/leave"), FakeReply::json(R"({"code":"0"})"));
             return CardWeighing(s, PhaseTwoCard(QStringLiteral("0")), QStringLiteral("1"));
         }},
        {"phase-2 ship sale, the tare", QStringLiteral("内船过磅单.xlsx"), QStringLiteral("0"), 14800,
         [](BusinessStation &s) {
             // Here the link is the ship line L1 and not the delivery D1, since one delivery can
             // be made up of many truck loads.
             OpenCardWeighing(s, QStringLiteral("42船销售"), QStringLiteral("L1"));
             const QJsonObject delivery{{"id", "D1"}, {"deliverNo", "HF-1"}, {"carNumber", "船1"}, {"supplierName", "供方"},
                                        {"goodsName", "铁矿"}, {"flag", "2"}};
             s.hl2.reply(QStringLiteral("api/sys/getWhDeliver"), FakeReply::ok(delivery));
             const QJsonObject line{{"id", "L1"}, {"idCard", "UU1"}, {"deliverId", "D1"}, {"carNo", kPlate},
                                    {"grossWeight", "30.5"}, {"weighPerson", "DB01"}, {"placeId", "P1"},
                                    {"placeName", "一号料场"}, {"whDeliver", delivery}};
             SiteRecordAroundTheTare(s.hl2, QStringLiteral("api/sys/getWhDeliverDetail"), line, {{"flag", "1"}},
                                     {{"flag", "5"}, {"tareWeight", "14.8"}});
             s.hl2.reply(QStringLiteral("api/sys/leave_weigh"), FakeReply::json(R"({"code":"0"})"));
             return CardWeighing(s, PhaseTwoCard(QStringLiteral("1")), QStringLiteral("1"));
         }},
        {"ship scrap, the tare", QStringLiteral("船过磅单.xlsx"), QStringLiteral("0"), 14800,
         [](BusinessStation &s) {
             // The open type 15船评铁 and the card's number belong to the main back office, while the
             // load itself is kept by the other service. Both have to agree on the gross of 30.5.
             s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("15船评铁"), QStringLiteral("30.5"), kCard));
             SavesWithNet(s, QStringLiteral("30.5"), QStringLiteral("15.7"));
             s.it.reply(QStringLiteral("api/deliver/list"),
                        ItList(QJsonObject{{"id", "D1"}, {"deliverNo", "FH1"}, {"carNumber", "船8"}, {"consignorId", "K1"},
                                           {"consignorName", "甲厂"}, {"flag", "1"}}));
             // The ship line before the tare, then as the service holds it after.
             const QJsonObject line{{"id", "SL1"}, {"deliverId", "D1"}, {"idCard", "UU1"}, {"carNo", kPlate},
                                    {"grossWeight", "30.5"}, {"placeId", "P7"}, {"placeName", "七号泊位"}};
             // The same two states as in SiteRecordAroundTheTare, built by hand because this
             // service answers with an array in its own envelope. The line was unloaded at P7
             // while the card's list names P1, so a ticket and a reprint that read the place from
             // different sources would not match.
             QJsonObject after = line;
             after.insert(QStringLiteral("tareWeight"), QStringLiteral("14.8"));
             s.it.replyOnce(QStringLiteral("api/delicer/detail/list"), ItAnswer(QJsonArray{line}));
             s.it.reply(QStringLiteral("api/delicer/detail/list"), ItAnswer(QJsonArray{after}));
             s.it.reply(QStringLiteral("api/nfc/getNFCList"),
                        ItList(QJsonObject{{"NFCId", "UU1"}, {"deliverId", "D1"}, {"shipNo", "船8"}, {"consignorId", "K1"},
                                           {"consignorName", "甲厂"}, {"goodsId", "G1"}, {"goodsName", "废钢"},
                                           {"loadId1", "P1"}, {"loadName1", "一号料场"}}));
             s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
             s.it.reply(QStringLiteral("api/weigh/outShipWeight"), FakeReply::json(R"({"code":"0"})"));
             return CardWeighing(s, PhaseOneCard(QStringLiteral("1"), QString()), QStringLiteral("0"));
         }},
    };
    return flows;
}

// For each flow the weighing's own ticket is the yardstick, and both reprints are held against it
// and not against each other. A new kind of ticket is covered by adding a row to Flows().
TEST(BusinessReprint, EachWeighingsTicketPrintsAgainFromTheLaneAndFromTheList)
{
    for (const Flow &flow : Flows()) {
        SCOPED_TRACE(flow.name);
        // The weigh mode is given when the station is made, so it is in force before begin() opens
        // the window.
        BusinessStation s(flow.tMark);
        TFrmMain_publicWeight &w = s.begin();
        w.businessTicketHook = nullptr; // the real tickets
        // The wait around a reprint is replaced by nothing; it would just slow down a test that
        // runs through so many tickets.
        w.reprintPauseHook = [](int) {};
        int passwords = 0;
        w.passwordDialogHook = [&passwords](const QString &) {
            ++passwords;
            return true;
        };
        // The fake office has to be in place before the first print, and so do its templates, as a
        // ticket is opened from one of them.
        FakeOfficeInstaller office;
        InstallShippedTemplates(office.state());
        // Scripted for every row in advance, so a flow that links its weighing to another record
        // needs no answer of its own for it.
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        ASSERT_TRUE(s.truckOn(kPlate, flow.kilograms));

        // An ASSERT inside a lambda leaves just the lambda. A failed weighing is therefore
        // recorded here, and the test goes on to the checks below, where the ASSERT on the lane's
        // text ends it.
        const Ticket printed = Printed(office.state(), [&] { ASSERT_TRUE(flow.weigh(s)); });
        EXPECT_EQ(printed.workbook, flow.workbook);
        ASSERT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));

        // 补打 right after the weighing: one password, the same ticket.
        const Ticket lane = Printed(office.state(), [&] { w.BtnPrintBDA->click(); });
        ExpectSameTicketMarked(printed, lane, flow.mark);
        // Checked before the list is used, so that the count belongs to the lane's reprint alone:
        // one question, and none during the weighing itself.
        EXPECT_EQ(passwords, 1);

        // The list after the truck left, from the weighing the station saved.
        const TPWBaseWeight stored = w.laneTicketA.weighing;
        Ticket listed;
        listed = Printed(office.state(), [&] { ASSERT_TRUE(ReprintFromTheList(w, s.office, stored)); });
        // Compared with the first print again. The title must carry the mark once, which would
        // fail if the list's reprint had started from the ticket already marked.
        ExpectSameTicketMarked(printed, listed, flow.mark);
        // A reprint that fails may do so quietly, so the message boxes and the memo are checked as
        // well as the cells.
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        EXPECT_FALSE(s.memoHas(QStringLiteral("补打失败"))) << s.f.memoLines().join('\n').toStdString();
    }
}

using ShiftTareReprint = CardScreenStation;

// The alias gives the fixture's tests a suite name of their own. A shift tare is not a weighing of
// the main back office, so just the lane can print it again and the record list has no part here.
TEST_F(ShiftTareReprint, TheShiftTareTicketPrintsAgainFromTheLane)
{
    InstallShippedTemplates(office.state());
    w->passwordDialogHook = [](const QString &) { return true; };
    laneReady(kPlate);
    it.reply(QStringLiteral("api/base/class/class_time"),
             FakeReply::json(R"({"code":"0","result":{"startDateTime":"2026-12-16 08:00:00","endDateTime":"2026-12-16 20:00:00","startDateClass":"早","endDateClass":"晚"}})"));
    it.reply(QStringLiteral("api/class/weigh/add"), FakeReply::json(R"({"code":"0","msg":"成功"})"));
    // No tare is on file for the shift yet, so the one weighed now is the first and is added.
    it.reply(QStringLiteral("api/class/weigh/select_car"), ItResultObject(QJsonObject{{"id", ""}, {"tareWeigh", "0"}}));
    // Clicks the button inside the dialog that the next call opens, so it has to be set
    // beforehand. The cast is unchecked and holds as long as that dialog is the shift tare window.
    drive = [](QDialog &d) { static_cast<TFrmBaseClassWeigh &>(d).BtnLeave->click(); };
    const Ticket printed = Printed(office.state(), [&] { w->BtnBaseClassWeighClick(); });
    EXPECT_EQ(printed.workbook, QStringLiteral("班次皮重.xlsx"));
    ASSERT_EQ(w->lbl_inputPlate->text(), QStringLiteral("已完成"));
    const Ticket lane = Printed(office.state(), [&] { w->BtnPrintBDA->click(); });
    ExpectSameTicketMarked(printed, lane);
    EXPECT_FALSE(s.memoHas(QStringLiteral("无法补打")));
}

// Both lanes with the shipped templates, the typed plate taken as shown and the operator password
// counted.
struct LaneBReprintBench {
    // The second hook keeps a pointer to this bench, so the bench must stay where it was made: a
    // copy would go on counting into the original.
    LaneBReprintBench()
    {
        w = &s.start();
        InstallShippedTemplates(s.officeApp.state());
        // Returning true accepts the plate. Handing back the text shown keeps the plate the test
        // has put in the field.
        w->plateKeyboardHook = [](const QString &shown, QString &typed) {
            typed = shown;
            return true;
        };
        w->passwordDialogHook = [this](const QString &) {
            ++passwords;
            return true;
        };
    }
    LaneBStation s;
    TFrmMain_publicWeight *w = nullptr;
    // Runs on over the whole test and is not reset by a print; a test that wants one reprint's
    // share takes the difference or sets it to zero.
    int passwords = 0;
};

// Lane B's cement weighings, purchase and sale, each step: the weighing's ticket, and lane B's 补打
// right after it. The record list holds the main back office's weighings, not these.
TEST(LaneBReprint, EachCementTicketPrintsAgainFromLaneB)
{
    LaneBReprintBench b;
    LaneBStation &s = b.s;
    TFrmMain_publicWeight &w = *b.w;
    int &passwords = b.passwords;
    const QString plate = QStringLiteral("闽C12345");
    const QString purchase = QStringLiteral("pur_arrival_entry");
    const QString sale = QStringLiteral("sal_order_entry");
    const QJsonObject bill{{QStringLiteral("billNo"), QStringLiteral("CG2026001")}};
    // A second weighing has to bring the first along in extra, its number and its weight in
    // tonnes: the purchase came in with 40 and leaves with 14, the sale came in with 15.2 and
    // leaves with 45.23. That makes 30.03, the net the sale's second weighing is answered with.
    struct Step {
        QString table, carFlag, workbook;
        double kilograms;
        QJsonObject extra;
    } steps[] = {
        {purchase, "0", "03卸货单.xlsx", 40000, bill},
        {purchase, "2", "04采购入库单.xlsx", 14000, {{"billNo", "CG2026001"}, {"carArriveNo", "in1"}, {"carArriveWeightAmount", "40"}}},
        {sale, "1", "01装货单.xlsx", 15200, {}},
        {sale, "2", "02销售出库单.xlsx", 45230, {{"carArriveNo", "in2"}, {"carArriveWeightAmount", "15.2"}}},
    };
    // Scripts the purchase side; the sale's answers follow one by one. They stay in force for all
    // four steps, so the loop has to change just the order line and the weight.
    s.acceptPurchase();
    s.office.reply(QStringLiteral("api/sys/sal/firstWeigh"), FakeReply::ok());
    s.office.reply(QStringLiteral("api/sys/sal/secondWeigh"), FakeReply::ok(QJsonObject{{"netWeight", "30.03"}}));
    s.office.reply(QStringLiteral("api/sys/stk/saveStkOutSale"), FakeReply::ok());
    s.office.reply(QStringLiteral("api/sys/stk/getStkOutSalePage"),
                   FakeReply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"billNo", "XSCK001"}}}}}));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.workbook.toStdString());
        // The step before has left the lane finished, and a finished lane takes no new truck until
        // it is cleared.
        w.BtnClearB->click();
        // The order line must be scripted before the plate is confirmed, since the confirmation
        // looks it up. Only then does the weight settle and the button weigh.
        s.due(LaneBStation::line(plate, step.table, step.carFlag, step.extra));
        w.edt_outputPlate->setText(plate);
        w.BtnCarOutput->click();
        ASSERT_TRUE(s.settleB(step.kilograms));
        const Ticket printed = Printed(s.officeApp.state(), [&] { w.BtnWeightB->click(); });
        EXPECT_EQ(printed.workbook, step.workbook);
        ASSERT_EQ(w.lbl_outputPlate->text(), QStringLiteral("已完成"));
        // The counter runs on through the steps, so the reprint's own question is the difference,
        // which must be one.
        const int before = passwords;
        const Ticket lane = Printed(s.officeApp.state(), [&] { w.BtnPrintBDB->click(); });
        ExpectSameTicketMarked(printed, lane);
        EXPECT_EQ(passwords, before + 1);
        EXPECT_FALSE(s.memoHas(QStringLiteral("补打失败"))) << s.f.memoLines().join('\n').toStdString();
    }
}

// The reprint shortcut with a weighed truck on each lane: each lane's ticket once, one password.
TEST(LaneBReprint, TheShortcutReprintsEachLaneOnceAfterOnePassword)
{
    // Two different kinds of ticket are put on the lanes, a tracking weighing and a cement one, so
    // the names of the templates show which lane was printed.
    LaneBReprintBench b;
    LaneBStation &s = b.s;
    TFrmMain_publicWeight &w = *b.w;
    int &passwords = b.passwords;
    // Lane A: a tracking first weighing.
    s.firstDue(kPlate);
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    // The plate arrives from the camera in its own time. Going on before the field shows it would
    // settle the weight for a lane without a truck.
    ASSERT_TRUE(WaitUntil([&] { return w.edt_carNo_input->text() == kPlate; }));
    ASSERT_TRUE(s.settle(25140));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{{"id", "W1"}}));
    w.BtnWeightA->click();
    ASSERT_EQ(w.lbl_inputPlate->text(), QStringLiteral("已完成"));
    // Lane B: a cement first weighing.
    s.due(LaneBStation::line(QStringLiteral("闽C12345"), QStringLiteral("pur_arrival_entry"), QStringLiteral("0")));
    w.edt_outputPlate->setText(QStringLiteral("闽C12345"));
    w.BtnCarOutput->click();
    ASSERT_TRUE(s.settleB(40000));
    s.office.reply(QStringLiteral("api/sys/pur/onceWeigh"), FakeReply::ok());
    w.BtnWeightB->click();
    ASSERT_EQ(w.lbl_outputPlate->text(), QStringLiteral("已完成"));

    // The two weighings have already opened these same templates. Without clearing the calls, the
    // list below would hold each name twice and say nothing about the shortcut.
    s.officeApp.state().calls.clear();
    passwords = 0;
    w.HandleCtrlKey(112); // Ctrl+F1
    QStringList workbooks;
    for (const QString &call : s.officeApp.state().calls)
        if (call.startsWith(QStringLiteral("addWorkbook ")))
            workbooks << call.mid(12);
    // The list is compared as a whole, so it also fixes the order, lane A before lane B, and that
    // neither ticket is printed twice.
    EXPECT_EQ(workbooks, (QStringList{QStringLiteral("进场过磅单.xlsx"), QStringLiteral("03卸货单.xlsx")}));
    // One answer opens both lanes. The 补打 buttons ask for each lane, so the shortcut must not
    // simply run the two of them one after the other.
    EXPECT_EQ(passwords, 1);
}

} // namespace
