// The reprint of stored weighings through the console: the three back offices are fakes on
// loopback, the tickets go to the recording office.
#include <vector>
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ConsoleFixture.h"
#include "FakeBackOffice.h"
#include "OfficeFake.h"
#include "TicketEngine.h"
#include "UnitHalden2.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "UnitPublicWeight_BaseLoadometer.h"

namespace {

// Taken once when the test program starts, so rows built on it presume the run stays within that
// one day.
const QString kToday = QDate::currentDate().toString("yyyy-MM-dd");

// Wraps a single object in the envelope the `it` fake answers with: code as the string "0" and the
// records under result.list. kItEmptyList is the same envelope with no record in it.
QByteArray itList(const QJsonObject &item)
{
    return QJsonDocument(QJsonObject{{"code", "0"}, {"result", QJsonObject{{"list", QJsonArray{item}}}}})
        .toJson(QJsonDocument::Compact);
}

const QByteArray kItEmptyList = R"({"code":"0","result":{"list":[]}})";

// Plain byte concatenation, so the argument must already be valid JSON. The record sits directly
// under "data" as an object, not in a list as itList builds it.
QByteArray hl2Record(const QByteArray &record)
{
    return R"({"code":"0","data":)" + record + "}";
}

const QByteArray kHl2Line = R"({"id":"L1","carNo":"粤A1","deliverId":"D1","grossWeight":"30","idCard":"C1",
    "whDeliver":{"deliverNo":"HF-1","mark":"2","carNumber":"船1","supplierName":"供方","goodsName":"铁矿","departureName":"北港"}})";
const QByteArray kHl2Trip = R"({"id":"H1","idCard":"C1","carNo":"粤A1","inWeighNo":"NZ-9","loadName":"甲库","goodsName":"煤"})";
// Its values differ on purpose from the goods line in scriptPartners (品名 "改正品名" against "原品名", 7
// cases against quantity 2), so a ticket cell shows which of the two it was filled from. The
// spaces around the supplier name are there to be trimmed off.
const QByteArray kReceiptSale = R"({"id":"RS1","serialNumber":"XS-1","goodName":"改正品名","loadName1":"正库",
    "supplierName":" 正供方 ","impurities":"300","numberCases":"7"})";

// Gives every test a freshly opened console and three fake back offices that already answer as if
// all partner records exist. A test then overrides just the answer it is about, with reply for the
// rest of the test or replyOnce for a single request, and calls ReprintTicketByBusinessType
// directly.
class ReprintTest : public ::testing::Test {
protected:
    // The order matters: the answers of `pw` and the ini naming its address are in place before
    // the console is opened and its configuration reloaded. The other two back offices are
    // configured afterwards, by direct calls instead of through the ini.
    void SetUp() override
    {
        pw.reply("api/sys/login", FakeReply::ok(QJsonObject{{"token", "T1"}, {"user", QJsonObject{{"nickName", "值班员"}}}}));
        // DB01 is also the scale number in record(), so a default record counts as weighed on this
        // station. InsideTransferIsCreatedOnlyForThisScaleToday depends on that match.
        pw.reply("api/sys/base/getBaseLoadometerDeliver",
                 FakeReply::ok(QJsonObject{{"loadometerNo", "DB01"}, {"loadometerName", "一号地磅"}, {"commPort", "0"}}));
        pw.reply("api/sys/base/getBaseConfigPage", FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}));
        // The address is filled in at run time because it belongs to this test's own fake.
        f.writeIni(QStringLiteral("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\nPW_PLATFORMURL=%1\r\n"
                                  "PW_LOGINPWD=e10adc3949ba59abbe56e057f20f883e\r\n")
                       .arg(pw.baseUrl())
                       .toUtf8());
        w = &f.open();
        w->ReloadConfiguration();
        it.reply("sso/login", FakeReply::json(R"({"code":"0","result":{"Token":"tok","Client":"cli","user":{"userName":"u"}}})"));
        hl2.reply("api/sys/login", FakeReply::json(R"({"code":0,"data":{"token":"tok-hl","user":{"nickName":"N"}}})"));
        // Both modules are set through free functions, so they have to be pointed at the new fakes
        // again for each test.
        InternalTransfer_Configure(it.baseUrl(), "Admin", "digest", false, "30");
        Halden2_Configure(hl2.baseUrl(), "Admin", "digest", false, "30");
        // All three template folders are the same directory, so one set of files serves every
        // branch of the dispatcher.
        PWExcelDir = ITExcelDir = HL2ExcelDir = f.folder.file("Excel");
        QDir().mkpath(PWExcelDir);
        // Placeholder bytes are enough, since the recording office stands in for Excel. The files
        // must exist all the same: with one removed, the reprint ends with the "没有…的Excel模板"
        // message, as AReprintThatFailsTellsItsCause shows.
        for (const char *name : {"进场过磅单", "出场过磅单", "复检过磅单", "内转毛重单", "内转过磅单", "车毛重单", "船毛重单",
                                 "船过磅单", "销售收料单", "销售提货单", "仓库调拨单", "废不锈钢单", "废钢评铁单",
                                 "外船毛重单", "外船过磅单", "内船毛重单", "内船过磅单", "发料过磅单"})
            WriteFileBytes(PWExcelDir + "/" + QString::fromUtf8(name) + ".xlsx", "template");
        // A fixed server time, distinct from the weighing times in record(). The row that asks for
        // the current time expects kToday, the machine's own date, and not this value.
        TicketHooks().serverTime = [] { return QString("2026-12-16 09:00:00"); };
        // Reports that no QR picture was saved; the successful rows still expect their ticket, so
        // a missing picture must not stop a reprint.
        TicketHooks().saveQrBitmap = [](const QString &, const QString &, int, int) { return false; };
        // Collects the requested pauses in milliseconds, which lets a test tell a failure that
        // pauses (500) from one that does not.
        w->reprintPauseHook = [this](int ms) { pauses << ms; };
        scriptPartners();
    }
    // The hooks live outside the fixture, so without this reset the fixed time and the QR answer
    // would carry over into later tests.
    void TearDown() override { ResetTicketHooks(); }

    // Standing answers of the partner records every branch finds.
    void scriptPartners()
    {
        // The goods line of the weighing. Its deliverGuid "RS1" is the id with which the receipt
        // branch asks for the receipt sale, and kReceiptSale answers under the same id.
        pw.reply("api/sys/getBaseWeightDetailPage",
                 FakeReply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"id", "L1"}, {"arriveNo", "RK1"},
                                                                           {"goodsName", "原品名"}, {"goodsName2", "螺纹钢"},
                                                                           {"outOrderNo", "CK1"}, {"richardWeight", "100"},
                                                                           {"deliverGuid", "RS1"}, {"quantity", "2"}}}}}));
        pw.reply("api/sys/updateExternalCode", FakeReply::json(R"({"code":0})"));
        // The delivery id D1 ties the answers together: the weighing, access, card and ship detail
        // records below all name it. Change it in one place and the others no longer belong to the
        // same delivery.
        it.reply("api/deliver/list", FakeReply::json(itList({{"id", "D1"}, {"deliverNo", "FH1"}, {"consignorId", "K1"},
                                                             {"consignorName", "甲厂"}, {"flag", "1"}})));
        it.reply("api/weigh/list", FakeReply::json(itList({{"id", "W1"}, {"deliverId", "D1"}, {"weighNo", "WN1"},
                                                           {"deliverNo", "FH1"}, {"carNumber", "粤A1"}})));
        it.reply("api/access/list", FakeReply::json(itList({{"deliverId", "D1"}, {"id", "G1"}, {"detailList", QJsonArray{}}})));
        it.reply("api/inside/list", FakeReply::json(itList({{"id", "X1"}, {"InWeighNo", "N1"}, {"goodsName", "矿粉"}})));
        // UU1 is the nfcUuid of record(). The card also supplies the place, P1 "一号泊位", which the
        // ship test expects both in the request it sends and on the ticket.
        it.reply("api/nfc/getNFCList", FakeReply::json(itList({{"NFCId", "UU1"}, {"deliverId", "D1"}, {"shipNo", "船8"},
                                                               {"goodsName", "废钢"}, {"loadId1", "P1"}, {"loadName1", "一号泊位"}})));
        // Here result is a bare array, without the inner "list" object, so itList cannot build it.
        it.reply("api/delicer/detail/list", FakeReply::json(R"({"code":"0","result":[{"id":"S1","deliverId":"D1"}]})"));
        hl2.reply("api/sys/inside/getWhInsideWeigh", FakeReply::json(hl2Record(kHl2Trip)));
        hl2.reply("api/sys/getWhDeliverDetail", FakeReply::json(hl2Record(kHl2Line)));
        hl2.reply("api/sys/getReceiptSale", FakeReply::json(hl2Record(kReceiptSale)));
    }

    // A weighing with both steps done: 30 in, 10 out, 20 net. Because the second weight is always
    // filled in, a test about the first step alone has to clear the leave fields itself. The set
    // externalCode stands for a partner record that already exists; tests of the creating branches
    // blank it.
    TPWBaseWeight record(const QString &type, const QString &tFlag)
    {
        TPWBaseWeight r;
        r.id = "PW1";
        r.arriveNo = "RK1";
        r.carNo = "粤A1";
        r.arriveType = type;
        r.tFlag = tFlag;
        r.arriveWeighAmount = "30";
        r.arriveWeighTime = "2026-12-15 08:00:00";
        r.leaveWeighAmount = "10";
        r.leaveWeighTime = "2026-12-15 09:00:00";
        r.realQuantity = "20";
        r.nfcUuid = "UU1";
        r.externalCode = "EXT1";
        r.loadometerNo1 = r.loadometerNo2 = "DB01";
        return r;
    }

    // Declared before the fakes, so it is destroyed after them. `w` points to the window that
    // f.open() returned by reference; it is not owned here and must not be deleted.
    ConsoleFixture f;
    FakeBackOffice pw, it, hl2;
    TFrmMain_publicWeight *w = nullptr;
    QList<int> pauses;
};

// Walks the dispatcher's table of type and step. An empty type has a ticket for step 1 but a blank
// one fails at step 2, while "00无" is the reverse: it prints at step 2 and fails at step 1. Every
// row uses the same complete weighing, so type and tFlag alone make the difference.
TEST_F(ReprintTest, EachTypeAndStepPrintsItsTicketOrFails)
{
    // Template file and caption are kept apart because they do not always agree: "11车废不锈钢" opens
    // 废不锈钢单 but is captioned 废不锈钢过磅单, and step 1 of "44内转发料" opens 内转毛重单 with the caption 车毛重单.
    struct Row {
        QString type, tFlag;
        QString file, caption;   // empty: the reprint fails
        bool pause = true;       // a failure pauses 500 ms (not on the second site's types)
    } rows[] = {
        {"", "1", "进场过磅单", "进场过磅单"},
        {" ", "2", "", ""},
        {"00无", "2", "出场过磅单", "出场过磅单"},
        {"00无", "1", "", ""},
        {"02重车复磅", "2", "复检过磅单", "复检过磅单"},
        {"12车评铁", "1", "车毛重单", "车毛重单"},
        {"12车评铁", "2", "", ""},
        {"01内转称重", "1", "内转毛重单", "内转毛重单"},
        {"01内转称重", "2", "内转过磅单", "内转过磅单"},
        {"01内转称重", "3", "内转过磅单", "内转过磅单"},
        {"15船评铁", "1", "船毛重单", "船毛重单"},
        {"15船评铁", "2", "船过磅单", "船过磅单"},
        {"22二期原料收料", "2", "销售收料单", "销售收料单"},
        {"24二期其它收料", "2", "销售收料单", "销售收料单"},
        {"27二期其他发料", "2", "销售收料单", "销售收料单"},
        {"20二期成品收料", "1", "", ""},
        {"10车废钢评铁", "2", "废钢评铁单", "废钢评铁单"},
        {"11车废不锈钢", "2", "废不锈钢单", "废不锈钢过磅单"},
        {"30销售提货", "2", "销售提货单", "销售提货单"},
        {"32仓库调拨", "2", "仓库调拨单", "仓库调拨单"},
        {"44内转发料", "1", "内转毛重单", "车毛重单"},
        {"44内转发料", "2", "发料过磅单", "车过磅单"},
        {"44内转发料", "4", "发料过磅单", "车过磅单"},
        {"44内转发料", "0", "", "", false},
        {"40外船过磅", "1", "外船毛重单", "外船毛重单"},
        {"40外船过磅", "2", "外船过磅单", "船过磅单"},
        {"42船销售", "1", "内船毛重单", "船毛重单"},
        {"42船销售", "2", "内船过磅单", "船过磅单"},
        {"03内转发料", "2", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.type + "/" + row.tFlag).toStdString());
        // Lives for one row, so the recorded calls and the instance count belong to that row's
        // reprint alone.
        FakeOfficeInstaller office;
        pauses.clear();
        TPWBaseWeight rec = record(row.type, row.tFlag);
        // Kept for comparison: a reprint must not leave a new number, print time or reprint mark
        // in the record its caller handed over.
        const TPWBaseWeight before = rec;
        const bool ok = w->ReprintTicketByBusinessType(rec, "PrintOut", "补打机", false);
        EXPECT_EQ(ok, !row.file.isEmpty());
        // The panel is hidden again whatever the outcome. Its text stays readable and shows how
        // far the reprint got: the waiting message after success, "补打失败" after these failures.
        EXPECT_TRUE(w->msgPanel->isHidden());
        EXPECT_EQ(rec.externalCode, before.externalCode);
        EXPECT_EQ(rec.printTime, before.printTime);
        EXPECT_EQ(rec.reprintMark, before.reprintMark);
        if (ok) {
            EXPECT_TRUE(office.state().hasCall("addWorkbook " + row.file + ".xlsx"));
            EXPECT_EQ(office.state().caption, row.caption);
            EXPECT_EQ(office.state().printedOn, QStringList{"补打机"});
            EXPECT_EQ(w->msgPanel->text(), "正在补打,请稍等...");
            EXPECT_TRUE(pauses.isEmpty());
        } else {
            // These failures are decided before the office is started, so no instance may have
            // been made.
            EXPECT_EQ(office.state().instancesMade, 0);
            EXPECT_EQ(w->msgPanel->text(), "补打失败");
            // As std::vector: Qt's own list compare hands a null pointer to memcmp for an empty list.
            EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.end()), row.pause ? std::vector<int>{500} : std::vector<int>{});
        }
    }
}

// Example: "15船评铁" in state "4" with a leave weight of 10 prints 船过磅单, the ticket of step 2; in
// state "3" without one it prints 船毛重单, that of step 1. "20二期成品收料" without a second weight falls
// back to step 1, which has no ticket, and so fails.
TEST_F(ReprintTest, AWeighingPastItsWeighingsPrintsTheStepItHolds)
{
    // The back office counts the yard after the weighings ("3" in the yard, "4" left): a record
    // with its second weight prints the second weighing's ticket, one without it the first's.
    struct Row {
        QString type, tFlag;
        bool second;
        QString file; // empty: the reprint fails (no first-weighing ticket for the type)
    } rows[] = {
        {"", "4", false, "进场过磅单"},
        {"00无", "4", true, "出场过磅单"},
        {"01内转称重", "4", false, "内转毛重单"},
        {"15船评铁", "3", false, "船毛重单"},
        {"15船评铁", "4", true, "船过磅单"},
        {"12车评铁", "4", false, "车毛重单"},
        {"10车废钢评铁", "4", true, "废钢评铁单"},
        {"30销售提货", "4", true, "销售提货单"},
        {"44内转发料", "4", false, "内转毛重单"},
        {"42船销售", "3", true, "内船过磅单"},
        {"20二期成品收料", "4", false, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE((r.type + "/" + r.tFlag).toStdString());
        FakeOfficeInstaller office;
        TPWBaseWeight rec = record(r.type, r.tFlag);
        // An amount of "0" together with an empty time is how a missing second weight looks here;
        // the tracking test below leaves both empty instead.
        if (!r.second) {
            rec.leaveWeighAmount = "0";
            rec.leaveWeighTime.clear();
        }
        EXPECT_EQ(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false), !r.file.isEmpty());
        // The step to print is worked out without rewriting the state in the caller's record.
        EXPECT_EQ(rec.tFlag, r.tFlag);
        if (!r.file.isEmpty())
            EXPECT_TRUE(office.state().hasCall("addWorkbook " + r.file + ".xlsx"));
    }
}

// The last argument chooses the time. With false the ticket carries the time of its own weighing,
// 08:00 for step 1 and 09:00 for step 2; with true it carries the current time.
TEST_F(ReprintTest, PrintTimeIsTheStepsOrNowAndTheTitleIsMarked)
{
    struct Row {
        QString type, tFlag;
        bool now;
        QString file;
        // Depends on the template: the entry and exit tickets hold the time in row 13, 发料过磅单 in
        // row 12.
        int row;                 // row of the print time in column B
        QString time;            // expected start of the print time
    } rows[] = {
        {"", "1", false, "进场过磅单", 13, "2026-12-15 08:00:00"},
        {"", "1", true, "进场过磅单", 13, kToday},
        {"00无", "2", false, "出场过磅单", 13, "2026-12-15 09:00:00"},
        {"44内转发料", "2", false, "发料过磅单", 12, "2026-12-15 09:00:00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file.toStdString());
        FakeOfficeInstaller office;
        // Seeds the title cell (row 2, column 1), since the reprint mark is appended to the text
        // found there: "标题" becomes "标题（补打）".
        office.state().templates[r.file + ".xlsx"] = {{"sheet1", {{{2, 1}, "标题"}}}};
        TPWBaseWeight rec = record(r.type, r.tFlag);
        ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", r.now));
        // Compares the start only, because for the current time just the date can be known
        // beforehand.
        EXPECT_TRUE(office.state().cell(r.row, 2).startsWith(r.time)) << office.state().cell(r.row, 2).toStdString();
        EXPECT_EQ(office.state().cell(2, 1), "标题（补打）");
    }
}

// For these types the second weighing decides, not tFlag: "04销售发货" in state "2" without a leave
// weight prints the entry ticket, although "2" selects the exit ticket for "00无".
TEST_F(ReprintTest, TrackingWeighingsPrintTheirEntryOrExitTicketWhateverTheirState)
{
    // Lane A's bill types: the entry ticket until the second weighing is saved, then the exit
    // ticket; the record's state counts the yard's steps (2 in the yard, 4 left).
    struct Row {
        QString type, tFlag;
        bool finished;
        QString file, time;
    } rows[] = {
        {"04销售发货", "2", false, "进场过磅单", "2026-12-15 08:00:00"},
        {"06调拨计量", "1", false, "进场过磅单", "2026-12-15 08:00:00"},
        {"05采购收货", "4", true, "出场过磅单", "2026-12-15 09:00:00"},
        {"08手工采购", "3", true, "出场过磅单", "2026-12-15 09:00:00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE((r.type + "/" + r.tFlag).toStdString());
        FakeOfficeInstaller office;
        // The file name doubles as the title, so the title check also proves which template the
        // cells came from.
        office.state().templates[r.file + ".xlsx"] = {{"sheet1", {{{2, 1}, r.file}}}};
        TPWBaseWeight rec = record(r.type, r.tFlag);
        if (!r.finished) {
            rec.leaveWeighTime.clear();
            rec.leaveWeighAmount.clear();
        }
        ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "补打机", false));
        EXPECT_TRUE(office.state().hasCall("addWorkbook " + r.file + ".xlsx"));
        EXPECT_EQ(office.state().cell(2, 1), r.file + "（补打）");
        EXPECT_EQ(office.state().cell(13, 2), r.time);
        EXPECT_EQ(office.state().printedOn, QStringList{"补打机"});
    }
}

// Covers three points at which a reprint can break: the template is missing, the office quits
// while printing, or no office is available. In each case the memo must name the plate and the
// cause.
TEST_F(ReprintTest, AReprintThatFailsTellsItsCause)
{
    struct Row {
        QString type, tFlag;
        // A plain function pointer is enough, as the lambdas capture nothing: the folder is a
        // global and the office state comes in as the argument. The template deleted by the first
        // row stays gone, so the later rows use other tickets.
        void (*breakIt)(FakeOfficeState &);
        QString told; // after "车号:粤A1 补打失败 "
    } rows[] = {
        {"", "1", [](FakeOfficeState &) { QFile::remove(PWExcelDir + "/进场过磅单.xlsx"); }, "没有进场过磅单的Excel模板！"},
        {"00无", "2", [](FakeOfficeState &o) { o.dieOn = "printOut"; }, "Excel打印时退出,请核对是否已出票"},
        {"44内转发料", "2", [](FakeOfficeState &o) { o.unavailable = true; }, kTicketNoOfficeText},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.told.toStdString());
        FakeOfficeInstaller office;
        r.breakIt(office.state());
        TPWBaseWeight rec = record(r.type, r.tFlag);
        EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        const QString told = "车号:粤A1 补打失败 " + r.told;
        EXPECT_TRUE(f.memoLines().join('\n').contains(told)) << f.memoLines().join('\n').toStdString();
    }
    // A reprint that printed tells nothing of the kind.
    FakeOfficeInstaller office;
    const int before = static_cast<int>(f.memoLines().size());
    TPWBaseWeight rec = record("00无", "2");
    ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
    for (const QString &line : f.memoLines().mid(before))
        EXPECT_FALSE(line.contains("补打失败")) << line.toStdString();
}

TEST_F(ReprintTest, InsideTransferIsCreatedOnlyForThisScaleToday)
{
    // No number on the weighing and no trip for the card: a trip is made from the card when the
    // weighing was on this scale today.
    it.reply("api/inside/list", FakeReply::json(kItEmptyList));
    // The number in this answer, NZ-NEW, is what must arrive at the main back office as
    // externalCode.
    it.reply("api/inside/arrive_app", FakeReply::json(R"({"code":"0","result":{"id":"X9","inWeighNo":"NZ-NEW"}})"));
    // One condition is broken at a time: DB01 today creates the trip, DB02 today does not, and
    // DB01 on an old day does not either.
    struct Row {
        QString scale, day;
        bool created;
    } rows[] = {{"DB01", kToday, true}, {"DB02", kToday, false}, {"DB01", "2020-01-01", false}};
    for (const Row &r : rows) {
        SCOPED_TRACE((r.scale + " " + r.day).toStdString());
        FakeOfficeInstaller office;
        // The fakes outlive a row, so earlier requests are dropped to let the counts below speak
        // for this row alone.
        it.clearRequests();
        pw.clearRequests();
        TPWBaseWeight rec = record("01内转称重", "1");
        rec.externalCode = "";
        rec.loadometerNo1 = r.scale;
        rec.arriveWeighTime = r.day + " 08:00:00";
        // The ticket prints in all three rows; whether a trip was created affects only the
        // requests sent.
        ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        EXPECT_EQ(it.count("api/inside/arrive_app"), r.created ? 1 : 0);
        // The new number goes to the main back office, never to the caller's record.
        EXPECT_EQ(pw.count("api/sys/updateExternalCode"), r.created ? 1 : 0);
        if (r.created) {
            EXPECT_EQ(pw.requestsTo("api/sys/updateExternalCode").first().json().value("externalCode").toString(), "NZ-NEW");
        }
        EXPECT_EQ(rec.externalCode, "");
    }
}

// With no partner number on the weighing, the ship detail is created from the card, and the
// returned id S77 goes to the main back office as the weighing's externalCode.
TEST_F(ReprintTest, ShipDetailIsCreatedAndItsIdWrittenBack)
{
    it.reply("api/weigh/inShipWeight", FakeReply::json(R"({"code":"0","result":{"id":"S77"}})"));
    FakeOfficeInstaller office;
    TPWBaseWeight rec = record("15船评铁", "2");
    // A single space, so the test also shows that a blank number counts as none.
    rec.externalCode = " ";
    ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
    // Asserted, not just expected, because first() on the next line needs a request to be there.
    ASSERT_EQ(it.count("api/weigh/inShipWeight"), 1);
    const QJsonObject sent = it.requestsTo("api/weigh/inShipWeight").first().json();
    EXPECT_EQ(sent.value("idCard").toString(), "UU1");
    EXPECT_EQ(sent.value("placeId").toString(), "P1");
    EXPECT_EQ(pw.requestsTo("api/sys/updateExternalCode").value(0).json().value("externalCode").toString(), "S77");
    // The ship line's place comes from the card; its id is the QR's fifth field.
    EXPECT_EQ(office.state().cell(6, 5), "一号泊位");
}

TEST_F(ReprintTest, TruckArrivalIsRecreatedOnlyWithAConsignor)
{
    // The open delivery of the plate has no consignor; the supplier's schedule decides.
    it.reply("api/deliver/list", FakeReply::json(itList({{"id", "D5"}, {"deliverNo", "FH5"}, {"flag", "1"},
                                                         {"supplierId", "S1"}, {"supplierName", "供方"}})));
    it.reply("api/weigh/arrive_weigh", FakeReply::json(R"({"code":"0","result":{"id":"W5"}})"));
    // With a scheduled consignor the arrival is created for C1. With an empty schedule the
    // consignor choice is asked next, and as that is empty too, no arrival is created, yet the
    // ticket still prints.
    struct Row {
        QByteArray schedule, choice;
        bool created;
    } rows[] = {
        {R"({"code":"0","result":{"list":[{"consignorId":"C1","consignorName":"收方"}]}})", "", true},
        {R"({"code":"0","result":{"list":[]}})", R"({"code":"0","result":[]})", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.created);
        FakeOfficeInstaller office;
        it.clearRequests();
        it.replyOnce("api/consignor/row_class/list", FakeReply::json(r.schedule));
        // Scripted only for the row whose schedule is empty; the other row finds its consignor
        // without this question.
        if (!r.choice.isEmpty())
            it.replyOnce("api/weigh/select_consignor", FakeReply::json(r.choice));
        TPWBaseWeight rec = record("12车评铁", "1");
        rec.externalCode = "";
        ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        // The schedule is asked for the day of the weighing, the date part of arriveWeighTime, and
        // not for the day of the reprint.
        EXPECT_EQ(it.requestsTo("api/consignor/row_class/list").value(0).json().value("duringDay").toString(),
                  "2026-12-15");
        ASSERT_EQ(it.count("api/weigh/arrive_weigh"), r.created ? 1 : 0);
        if (r.created) {
            const QJsonObject sent = it.requestsTo("api/weigh/arrive_weigh").first().json();
            EXPECT_EQ(sent.value("consignorId").toString(), "C1");
            EXPECT_EQ(sent.value("deliverId").toString(), "D5");
            // Neither the delivery nor the goods line holds this name; it is the one on the card.
            EXPECT_EQ(sent.value("goodsName").toString(), "废钢");
            EXPECT_EQ(sent.value("carNumber").toString(), "粤A1");
        }
        EXPECT_TRUE(office.state().hasCall("addWorkbook 车毛重单.xlsx"));
    }
}

TEST_F(ReprintTest, ReceiptIsCorrectedFromItsReceiptSaleAndNeedsItsGoodsLine)
{
    {
        // The braces end this office before the loop below installs its own.
        FakeOfficeInstaller office;
        TPWBaseWeight rec = record("21二期成品退料", "2");
        ASSERT_TRUE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        EXPECT_EQ(hl2.requestsTo("api/sys/getReceiptSale").value(0).json().value("id").toString(), "RS1");
        // These cells show the receipt sale winning over the goods line: the store from loadName1,
        // the supplier trimmed, the goods name replaced. Impurities are divided by 1000, 300
        // giving 0.3, and the case count is 7 where the goods line has quantity 2.
        EXPECT_EQ(office.state().cell(5, 2), "正库");
        EXPECT_EQ(office.state().cell(6, 2), "正供方");
        EXPECT_EQ(office.state().cell(7, 2), "改正品名");
        EXPECT_EQ(office.state().cell(9, 5), "0.3");
        EXPECT_EQ(office.state().cell(10, 2), "7");
    }
    // No goods line (or no answer): the receipt is not printed blank.
    for (const FakeReply &reply : {FakeReply::ok(QJsonObject{{"list", QJsonArray{}}}), FakeReply::httpStatus(500)}) {
        FakeOfficeInstaller office;
        pauses.clear();
        // Used up by the one request this reprint makes, after which the standing goods line
        // answers again.
        pw.replyOnce("api/sys/getBaseWeightDetailPage", reply);
        TPWBaseWeight rec = record("20二期成品收料", "2");
        EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        EXPECT_EQ(office.state().instancesMade, 0);
        EXPECT_EQ(w->msgPanel->text(), "补打失败");
        EXPECT_EQ(pauses, QList<int>{500});
    }
    // The pickup without a detail list ends the same way.
    FakeOfficeInstaller office;
    // The last loop pass left a 500 in the list; without this the check at the end would see two
    // pauses.
    pauses.clear();
    pw.replyOnce("api/sys/getBaseWeightDetailPage", FakeReply::httpStatus(500));
    TPWBaseWeight rec = record("30销售提货", "2");
    EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
    EXPECT_EQ(office.state().instancesMade, 0);
    EXPECT_EQ(pauses, QList<int>{500});
}

// Three reprints that fail for want of a partner record, none of them pausing. They differ in the
// panel: the scrap type leaves the waiting text standing, the second site's types put "补打失败"
// there.
TEST_F(ReprintTest, ScrapWithoutDeliveryAndSecondSiteWithoutRecordFailQuietly)
{
    struct Row {
        QString type;
        // std::function and not a plain pointer, because the scripts capture the fixture to reach
        // its fakes.
        std::function<void()> script;
        QString panel;
        bool pause;
    } rows[] = {
        // No delivery by number and no delivery id on the goods line: false, no text, no pause.
        {"10车废钢评铁",
         [&] {
             // Both ways to the delivery have to be closed: the lookup by number finds nothing,
             // and the goods line carries no deliverId to fall back on.
             it.replyOnce("api/deliver/list", FakeReply::json(kItEmptyList));
             pw.replyOnce("api/sys/getBaseWeightDetailPage",
                          FakeReply::ok(QJsonObject{{"list", QJsonArray{QJsonObject{{"id", "L1"}}}}}));
         },
         "正在补打,请稍等...", false},
        {"40外船过磅", [&] { hl2.replyOnce("api/sys/getWhDeliverDetail", FakeReply::json(R"({"code":"1","msg":"无"})")); },
         "补打失败", false},
        {"44内转发料", [&] { hl2.replyOnce("api/sys/inside/getWhInsideWeigh", FakeReply::json(R"({"code":"0","data":null})")); },
         "补打失败", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type.toStdString());
        FakeOfficeInstaller office;
        pauses.clear();
        // Run just before the reprint, as its one-time answers are meant for the requests of this
        // row.
        r.script();
        TPWBaseWeight rec = record(r.type, "2");
        EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
        EXPECT_EQ(office.state().instancesMade, 0);
        EXPECT_EQ(w->msgPanel->text(), r.panel);
        EXPECT_EQ(pauses.isEmpty(), !r.pause);
        EXPECT_TRUE(w->msgPanel->isHidden());
    }
    // A second-site weighing without its site number asks nothing.
    hl2.clearRequests();
    TPWBaseWeight rec = record("44内转发料", "1");
    rec.externalCode = "";
    EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
    EXPECT_EQ(hl2.count("api/sys/inside/getWhInsideWeigh"), 0);
    // No number at all: nothing is shown.
    rec.arriveNo = " ";
    // A marker text: were the panel touched before the check of the number, the "x" would be gone.
    w->msgPanel->setText("x");
    EXPECT_FALSE(w->ReprintTicketByBusinessType(rec, "PrintOut", "", false));
    EXPECT_EQ(w->msgPanel->text(), "x");
}

// Drives the real buttons. Lane A needs both the state 已完成, compared after trimming, and a number
// on the held ticket; if either is missing, the click only writes "未过磅,无法补打" to the memo.
TEST_F(ReprintTest, ReprintButtonsRefuseWithoutAFinishedWeighing)
{
    int asked = 0;
    w->passwordDialogHook = [&](const QString &) {
        ++asked;
        return true;
    };
    // `printed` means the reprint got as far as opening the template. The office dies at printOut
    // in every row, so even the accepted one ends with "RK1补打失败".
    struct Row {
        QString state, arriveNo;
        QString said;
        bool printed;
    } rows[] = {
        {"进场过磅", "RK1", "未过磅,无法补打", false},
        {"已完成", "", "未过磅,无法补打", false},
        {" 已完成 ", "RK1", "RK1补打失败", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.state.toStdString());
        FakeOfficeInstaller office;
        office.state().dieOn = "printOut";
        w->lbl_inputPlate->setText(r.state);
        // The lane's last ticket: a business weighing reprints through the dispatcher.
        TPWBaseWeight rec = record("00无", "2");
        rec.arriveNo = r.arriveNo;
        // Puts the record in place as lane A's last ticket, which the button reprints; it must
        // happen before the click.
        w->HoldLaneATicket(rec, "2", QString());
        const int before = static_cast<int>(f.memoLines().size());
        w->BtnPrintBDA->click();
        // Guards first() below and proves that the click wrote something.
        ASSERT_GT(f.memoLines().size(), before);
        EXPECT_TRUE(f.memoLines().first().endsWith(r.said)) << f.memoLines().first().toStdString();
        EXPECT_EQ(office.state().hasCall("addWorkbook 出场过磅单.xlsx"), r.printed);
        EXPECT_FALSE(w->BtnPrintBDA->isHidden());
    }
    // Lane B without a finished cement weighing is told on its own, whatever lane A holds.
    w->lbl_outputPlate->setText("进场过磅");
    const int before = static_cast<int>(f.memoLines().size());
    w->BtnPrintBDB->click();
    ASSERT_EQ(f.memoLines().size(), before + 1);
    EXPECT_TRUE(f.memoLines().first().endsWith("未过磅,无法补打")); // the newest line is on top
    // commPort "0" on this station: the password is never asked.
    EXPECT_EQ(asked, 0);
}

} // namespace
