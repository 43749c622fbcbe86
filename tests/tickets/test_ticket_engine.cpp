// The ticket engine against the recording office: step order, modes, title rules, the QR
// picture and the ways a ticket fails.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "OfficeFake.h"
#include "TestFolder.h"
#include "TicketEngine.h"

namespace {

// Each test gets its own fixture object, with a template file on disk, a fake office and hooks
// that read the fixture's fields. A test steers the engine by changing those fields or the job,
// then reads the fake's state to see what was done.
class TicketEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = program.file("Excel");
        QDir().mkpath(folder);
        WriteFileBytes(folder + "/票.xlsx", "template");
        // The hook captures the fixture and copies settings at the moment it is called, so a test
        // can change a setting between two runs without installing the hook again.
        TicketHooks().settings = [this] { return settings; };
        // Counting the calls lets a test prove that the server was not asked, which the printed
        // time alone cannot show.
        TicketHooks().serverTime = [this] {
            ++serverAsked;
            return serverTime;
        };
    }
    // The hooks hold a pointer to this fixture, so they are reset here, before the object is
    // destroyed.
    void TearDown() override { ResetTicketHooks(); }

    // The smallest job that passes its checks: both checked values are filled in and the template
    // exists. Tests change single fields of it, so whatever differs in the result comes from that
    // change.
    TicketJob job()
    {
        TicketJob j;
        j.templateFolder = folder;
        j.templateFile = "票.xlsx";
        j.caption = "票";
        j.checks = {{"粤A12345", "没有车牌号,"}, {"N001", "没有称重序号,"}};
        // B13 is row 13, column 2, so the print time shows up in the fake as cell(13, 2) and in
        // its call list as "setCellText 13,2".
        j.writeCells = [](TicketSheet &sheet, const QString &time, const TicketSettings &) { sheet.set("B13", time); };
        return j;
    }

    // Both outputs are first set to values the engine must replace: a run that left them alone
    // would show status 0 and "old" instead of the expected -1 and text.
    bool run(TicketJob &j, const QString &mode = "PrintOut", const QString &printer = QString())
    {
        status = 0;
        msg = "old";
        return RunTicket(mode, printer, j, status, msg);
    }

    ScopedProgramFolder program;
    FakeOfficeInstaller office;
    QString folder;
    TicketSettings settings{"PrintOut", "", "", "", ""};
    QString serverTime = "2026-12-16 08:00:00";
    int serverAsked = 0;
    int status = 0;
    QString msg;
};

// A failing check does not stop the ones after it: every empty value adds its text in the order of
// the checks, and a missing template adds its own text last. With both values empty and no
// template, all three texts come back as one message.
TEST_F(TicketEngineTest, ChecksCollectTheirTextsInOrderAndStartNoOffice)
{
    struct Case {
        QString plate, number;
        bool templateThere;
        QString message;
    } cases[] = {
        {"", "", true, "没有车牌号,没有称重序号,"},
        {"", "N1", true, "没有车牌号,"},
        {"粤A1", "", false, "没有称重序号,没有票的Excel模板！"},
        {"粤A1", "N1", false, "没有票的Excel模板！"},
        {"", "", false, "没有车牌号,没有称重序号,没有票的Excel模板！"},
    };
    for (const Case &c : cases) {
        // The file is written again or removed for each case, because the case before may have
        // left the folder in the other state.
        if (c.templateThere)
            WriteFileBytes(folder + "/票.xlsx", "template");
        else
            QFile::remove(folder + "/票.xlsx");
        TicketJob j = job();
        j.checks = {{c.plate, "没有车牌号,"}, {c.number, "没有称重序号,"}};
        EXPECT_FALSE(run(j)) << c.message.toStdString();
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(status, -1);
    }
    // The cases share the fixture's fake, so this one count covers them all: a ticket refused by
    // its checks never creates an office.
    EXPECT_EQ(office.state().instancesMade, 0);
}

// The slot is the print mode from the settings, the mode is the one passed by the caller. Case is
// ignored, and a slot of "excelout" wins even over a Preview request. A mode that is neither a
// leave-open word nor preview prints, the empty one included. A printer name of blanks counts as
// no name, but a real name keeps its leading blank.
TEST_F(TicketEngineTest, ModeDecidesPrintPreviewOrLeaveOpen)
{
    enum Outcome { Printed, Previewed, LeftOpen };
    struct Case {
        QString slot, mode, printer;
        Outcome outcome;
        QString printedOn;
    } cases[] = {
        {"PrintOut", "Excelout", "", LeftOpen, ""},
        {"PrintOut", "EXCELOUT", "", LeftOpen, ""},
        {"PrintOut", "out", "", LeftOpen, ""},
        {"PrintOut", "OUT", "", LeftOpen, ""},
        {"PrintOut", "preview", "", Previewed, ""},
        {"PrintOut", "PrintOut", "", Printed, ""},
        {"PrintOut", "", "", Printed, ""},
        {"PrintOut", "whatever", "", Printed, ""},
        {"PrintOut", "PrintOut", "   ", Printed, ""},
        {"PrintOut", "PrintOut", " 票据打印机", Printed, " 票据打印机"},
        {"excelOUT", "PrintOut", "", LeftOpen, ""},
        {"ExcelOut", "Preview", "", LeftOpen, ""},
    };
    for (const Case &c : cases) {
        // A new fake per case starts with an empty call list and clear flags, so nothing recorded
        // by the case before can satisfy this one.
        FakeOfficeInstaller fresh;
        FakeOfficeState &s = fresh.state();
        settings.printMode = c.slot;
        TicketJob j = job();
        const std::string name = (c.slot + "/" + c.mode + "/" + c.printer).toStdString();
        ASSERT_TRUE(run(j, c.mode, c.printer)) << name;
        EXPECT_EQ(msg, "") << name;
        // Status is -1 after a success too, as it is after a failure; only the return value and
        // the message tell the two apart.
        EXPECT_EQ(status, -1) << name;
        EXPECT_TRUE(s.saved) << name;
        switch (c.outcome) {
        case LeftOpen:
            EXPECT_TRUE(s.visible) << name;
            EXPECT_FALSE(s.quitCalled) << name;
            EXPECT_TRUE(s.printedOn.isEmpty()) << name;
            break;
        case Previewed:
            EXPECT_EQ(s.previews, 1) << name;
            EXPECT_TRUE(s.printedOn.isEmpty()) << name;
            EXPECT_TRUE(s.quitCalled) << name;
            EXPECT_FALSE(s.visible) << name;
            break;
        case Printed: {
            // Comparing the whole list also proves there was exactly one printout. Printing
            // without a named printer is recorded as one empty string, which is not the same as an
            // empty list.
            EXPECT_EQ(s.printedOn, QStringList{c.printedOn}) << name;
            EXPECT_TRUE(s.quitCalled) << name;
            EXPECT_FALSE(s.visible) << name;
            // The workbook is laid out for the queue it prints on before anything is written.
            const qsizetype laidOut = s.calls.indexOf("layOutFor " + c.printedOn);
            // The search always has something to find, since the job's writeCells sets B13 on
            // every run.
            const auto firstWrite = std::find_if(s.calls.begin(), s.calls.end(),
                                                 [](const QString &call) { return call.startsWith("setCellText"); });
            // Without a named printer the layout step is skipped altogether, so its entry is
            // absent and indexOf gives -1.
            if (c.printedOn.isEmpty()) {
                EXPECT_EQ(laidOut, -1) << name;
            } else {
                EXPECT_GE(laidOut, 0) << name;
                // Subtracting begin() turns the iterator into a position in the call list, which
                // can be compared with the index of the layout call.
                EXPECT_LT(laidOut, firstWrite - s.calls.begin()) << name;
            }
            break;
        }
        }
    }
}

TEST_F(TicketEngineTest, StepsRunInOrderOnAThreeSheetTemplate)
{
    // The ticket's sheet stands between two others and is spelled "Sheet1", so the run must find
    // it whatever its case and delete a sheet on either side of it.
    office.state().templates["票.xlsx"] = {{"封面", {}}, {"Sheet1", {{{2, 1}, "票"}}}, {"备注", {}}};
    TicketJob j = job();
    ASSERT_TRUE(run(j));
    const FakeOfficeState &s = office.state();
    ASSERT_EQ(s.sheets.size(), 1);
    EXPECT_EQ(s.sheets[0].name, "Sheet1");
    EXPECT_EQ(s.caption, "票");
    // Sheets are numbered from 1, and a deletion moves the later ones down. After 封面 goes, number
    // 1 is read again and is now Sheet1, which stays; number 2 is then 备注 and goes, and the count
    // of 1 ends the walk. Alerts are off only around the deletions. The caption and cells come
    // before the print, and the workbook is marked saved both before printing and again before
    // closing.
    const QStringList expected{
        "setVisible 0", "addWorkbook 票.xlsx", "activateSheet sheet1", "activeSheetName", "setDisplayAlerts 0", "sheetCount",
        "sheetCount", "sheetName 1", "activateSheet 1", "deleteActiveSheet 封面", "sheetCount", "sheetName 1",
        "sheetCount", "sheetName 2", "activateSheet 2", "deleteActiveSheet 备注", "sheetCount",
        "setDisplayAlerts 1", "activateSheet Sheet1", "setCaption 票", "setCellText 13,2 2026-12-16 08:00:00",
        "setSaved 1", "printOut ", "setVisible 0", "setSaved 1", "closeWorkbooks", "quit"};
    // Joined into one text, the lists must agree in every call and in their number, and a failure
    // shows the differing lines.
    EXPECT_EQ(s.calls.join("\n").toStdString(), expected.join("\n").toStdString());
}

// The company line beside a site logo keeps clear of the picture; where it cannot stand beside it
// on one line, the station says so in the memo and the error log once for that line and logo,
// not at every print: a reprint, or the next ticket, says nothing more; another line, or another
// logo file, is told again.
TEST_F(TicketEngineTest, ACompanyLineTooLongBesideTheLogoIsToldOncePerLineAndLogo)
{
    QStringList told;
    const int owner = 0;
    // The address of owner stands for this registration, and the same address is passed to
    // ClearTicketCompanyLine at the end. The callback writes into the local list, so it must not
    // be used after this test returns.
    SetTicketCompanyLine(&owner, {}, [&told](const QString &text) { told << text; });
    const QString logoFile = program.file("logo.png");
    WriteFileBytes(logoFile, "PNG");
    // A reprint differs from a first print in its mark and also in where the logo starts (3
    // instead of 13). Neither may make an already reported line count as a new one.
    const auto print = [&](const QString &company, const QString &mark) {
        settings.printCompany = company;
        TicketJob j = job();
        j.titleRule = TicketTitleRule::C;
        j.logoFile = logoFile;
        j.logoCell = "A1";
        j.logoLeft = mark.isEmpty() ? 13 : 3;
        j.reprintMark = mark;
        EXPECT_TRUE(run(j)) << msg.toStdString();
    };
    print(QStringLiteral("某某有限公司"), QString());
    EXPECT_TRUE(office.state().hasCall("keepCellTextClearOf 1,1 0 "));
    EXPECT_TRUE(told.isEmpty()) << "a line that fits is not told";

    // From here on the fake reports that the text wraps beside the picture, whatever its length;
    // the prints before this had a line that fits.
    office.state().textBesidePictureWraps = true;
    const QString longLine = QStringLiteral("广东省佛山市南海区狮山镇某某某某某某某再生资源回收有限公司");
    print(longLine, QString());
    print(longLine, QStringLiteral("补打"));
    print(longLine, QString());
    // Three prints of the same line with the same logo, the middle one a reprint, add up to a
    // single notice.
    ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("打印抬头")) && told[0].contains(longLine)) << told[0].toStdString();
    // One more character is enough to make it another line.
    print(longLine + QStringLiteral("二"), QString());
    EXPECT_EQ(told.size(), 2) << "another line";
    // The path stays the same and only the contents change, so the engine has to look at the file
    // itself; remembering its name would not be enough.
    QFile::remove(logoFile);
    WriteFileBytes(logoFile, "another PNG");
    // This line was already told with the old logo; it is told again because line and logo count
    // together.
    print(longLine, QString());
    EXPECT_EQ(told.size(), 3) << "another logo";
    ClearTicketCompanyLine(&owner);
}

// Whatever step fails, the office is quit and no instance stays alive, even in the "out" mode that
// leaves it open after a success. A failing print has a message of its own, asking the user to
// check whether the ticket came out, because the error does not settle that.
TEST_F(TicketEngineTest, FailuresCloseTheOfficeAndNameTheirCause)
{
    struct Case {
        QString failOn, mode;
        QList<FakeOfficeState::Sheet> sheets;
        QString message;
        // Names a sheet that stays although its deletion raises no error. The delete loop must
        // notice this and fail, or it would try the same sheet for ever.
        QString stuckSheet = {};
    } cases[] = {
        {"", "PrintOut", {{"Data", {}}}, "票的Excel模板没有sheet1"},
        {"", "out", {{"Data", {}}}, "票的Excel模板没有sheet1"},
        {"setCellText", "PrintOut", {}, "Excel出错"},
        {"printOut", "PrintOut", {}, "Excel打印出错,请核对是否已出票"},
        {"printPreview", "Preview", {}, "Excel出错"},         // visible by then, still closed
        {"deleteActiveSheet", "PrintOut", {{"sheet1", {}}, {"x", {}}}, "Excel出错"},
        {"setVisible 1", "out", {}, "Excel出错"},
        {"", "PrintOut", {{"sheet1", {}}, {"x", {}}}, "Excel出错", "x"}, // a sheet that will not go ends the loop
    };
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        FakeOfficeState &s = fresh.state();
        s.failOn = c.failOn;
        s.stuckSheet = c.stuckSheet;
        // An empty list means the case keeps the template the fake has by default.
        if (!c.sheets.isEmpty())
            s.templates["票.xlsx"] = c.sheets;
        TicketJob j = job();
        const std::string name = (c.failOn + "/" + c.mode).toStdString();
        // Made before the run so that it catches the failure as it is reported; its text must be
        // the one the caller receives.
        TicketFailureWatch watch;
        EXPECT_FALSE(run(j, c.mode)) << name;
        EXPECT_EQ(msg, c.message) << name;
        EXPECT_EQ(watch.failure(), c.message) << name;
        EXPECT_EQ(status, -1) << name;
        EXPECT_TRUE(s.quitCalled) << name;
        EXPECT_EQ(s.instancesAlive, 0) << name;
        EXPECT_TRUE(s.printedOn.isEmpty()) << name;
    }
}

// Three ways of having no usable office lead to the same text: none can be made, one is made but
// fails its first call, or the factory throws.
TEST_F(TicketEngineTest, NoOfficeGivesTheInstallText)
{
    office.state().unavailable = true;
    TicketJob j = job();
    EXPECT_FALSE(run(j));
    EXPECT_EQ(msg, "创建Excel对象失败！请确认已经安装EXCEL!");

    FakeOfficeInstaller fresh;
    // Hiding the window is the first call on a new office. The office already exists when it
    // fails, so it must be quit as well.
    fresh.state().failOn = "setVisible 0";
    TicketJob k = job();
    EXPECT_FALSE(run(k));
    EXPECT_EQ(msg, "创建Excel对象失败！请确认已经安装EXCEL!");
    EXPECT_TRUE(fresh.state().quitCalled);

    // A start that fails with something other than a standard exception is the same answer.
    SetOfficeFactory([]() -> std::unique_ptr<OfficeApplication> { throw 42; });
    TicketJob m = job();
    EXPECT_FALSE(run(m));
    EXPECT_EQ(msg, "创建Excel对象失败！请确认已经安装EXCEL!");
}

// A sub title of "0", blanks trimmed, drops the two-line heading in rules A to F, each in its own
// way: B puts the mark behind the company and empties A2, C also hides row 2, E and F move the
// title up to A1. An empty sub title acts like "1". A blank company keeps the template's text, and
// only a mark of exactly 补打, blanks trimmed, is added, so 补打了 is ignored.
TEST_F(TicketEngineTest, TitleRules)
{
    struct Case {
        TicketTitleRule rule;
        QString company, sub, mark;
        QString a1, a2;
        bool row2Hidden;
    } cases[] = {
        {TicketTitleRule::A, "甲公司", "", "补打", "甲公司", "标题（补打）", false},
        {TicketTitleRule::A, "", "", "", "模板公司", "标题", false},
        {TicketTitleRule::A, "甲公司", " 0 ", "补打", "标题", "（补打）", false},
        {TicketTitleRule::B, "甲公司", "1", " 补打 ", "甲公司", "标题（补打）", false},
        {TicketTitleRule::B, "甲公司", "0", "补打", "甲公司（补打）", "", false},
        {TicketTitleRule::C, "", "0", "补打", "模板公司（补打）", "", true},
        {TicketTitleRule::D, "甲公司", "0", "补打", "甲公司", "（补打）", false},
        {TicketTitleRule::E, "甲公司", "0", "补打", "标题（补打）", "", true},
        {TicketTitleRule::E, "甲公司", "", "补打", "甲公司", "标题（补打）", false},
        {TicketTitleRule::F, "甲公司", "0", "补打", "标题（补打）", "", false},
        // The tickets without a title rule carry the company line all the same.
        {TicketTitleRule::M, "甲公司", "0", "补打", "甲公司", "标题（补打）", false},
        {TicketTitleRule::M, "", "0", "补打", "模板公司", "标题（补打）", false},
        {TicketTitleRule::None, "甲公司", "0", "补打", "甲公司", "标题", false},
        {TicketTitleRule::None, " ", "", "", "模板公司", "标题", false},
        {TicketTitleRule::A, "", "", "补打了", "模板公司", "标题", false},
        {TicketTitleRule::A, "", "", "(补打)", "模板公司", "标题", false},
    };
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        FakeOfficeState &s = fresh.state();
        s.templates["票.xlsx"] = {{"sheet1", {{{1, 1}, "模板公司"}, {{2, 1}, "标题"}}}};
        settings.printCompany = c.company;
        settings.printSubTitle = c.sub;
        TicketJob j = job();
        j.titleRule = c.rule;
        j.reprintMark = c.mark;
        const std::string name = QString("%1/%2/%3").arg(int(c.rule)).arg(c.sub, c.mark).toStdString();
        ASSERT_TRUE(run(j)) << name;
        EXPECT_EQ(s.cell(1, 1), c.a1) << name;
        EXPECT_EQ(s.cell(2, 1), c.a2) << name;
        // A hidden row is one with height 0. Asking contains first matters, because [] on a
        // missing row would add a zero entry and make the row look hidden.
        EXPECT_EQ(s.rowHeights.contains(2) && s.rowHeights[2] == 0, c.row2Hidden) << name;
    }
}

// Here A1 comes from the job's own titleText instead of the company setting. With markA2 off, A2
// keeps the template's title without the mark, although the job is a reprint.
TEST_F(TicketEngineTest, RuleRWritesTheRecordsTitle)
{
    office.state().templates["票.xlsx"] = {{"sheet1", {{{1, 1}, "模板"}, {{2, 1}, "装货单"}}}};
    settings.printSubTitle = "0"; // rule R does not read it
    TicketJob j = job();
    j.titleRule = TicketTitleRule::R;
    j.titleText = "某水泥厂";
    j.reprintMark = "补打";
    j.markA2 = false;
    ASSERT_TRUE(run(j));
    EXPECT_EQ(office.state().cell(1, 1), "某水泥厂");
    EXPECT_EQ(office.state().cell(2, 1), "装货单");
}

// A record time that is not blank wins and the server is not asked. Otherwise the source decides:
// RecordServerClock asks the server once and falls back to the local clock when the answer is
// empty or the call throws, while RecordClock goes straight to the clock. The server's answer is
// written as it came, trailing blank included.
TEST_F(TicketEngineTest, PrintTimeComesFromRecordThenServerThenClock)
{
    struct Case {
        TicketTimeSource source;
        QString recordTime, server;
        bool throws;
        QString shown; // "clock" for the local time
        int asked;
    } cases[] = {
        {TicketTimeSource::RecordServerClock, "2026-01-01 10:00:00", "x", false, "2026-01-01 10:00:00", 0},
        {TicketTimeSource::RecordServerClock, "", "2026-12-16 08:00:00", false, "2026-12-16 08:00:00", 1},
        {TicketTimeSource::RecordServerClock, " ", "2026-12-16 08:00:00 ", false, "2026-12-16 08:00:00 ", 1},
        {TicketTimeSource::RecordServerClock, "", "", false, "clock", 1},
        {TicketTimeSource::RecordServerClock, "", "", true, "clock", 1},
        {TicketTimeSource::RecordClock, "", "2026-12-16 08:00:00", false, "clock", 0},
        {TicketTimeSource::RecordServer, "", "2026-12-16 08:00:00", false, "2026-12-16 08:00:00", 1},
        {TicketTimeSource::NotShown, "", "2026-12-16 08:00:00", false, "", 0},
    };
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        // The counter belongs to the fixture and would otherwise carry over from the case before.
        serverAsked = 0;
        TicketHooks().serverTime = [&] {
            ++serverAsked;
            if (c.throws)
                throw std::runtime_error("no server");
            return c.server;
        };
        TicketJob j = job();
        j.timeSource = c.source;
        j.printTime = c.recordTime;
        ASSERT_TRUE(run(j));
        // The time can only be read back through the cell that writeCells fills. For the clock
        // cases a difference of up to 5 seconds is allowed, since time passes between the run and
        // the comparison.
        const QString shown = fresh.state().cell(13, 2);
        if (c.shown == "clock")
            EXPECT_LE(qAbs(QDateTime::fromString(shown, "yyyy-MM-dd HH:mm:ss").secsTo(QDateTime::currentDateTime())), 5);
        else
            EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(serverAsked, c.asked);
    }
}

// The side of the square is the shorter side of the range less 6, placed 5 in from its left and
// top. For the range at 10, 300 of 120 by 40 that gives 40 - 6 = 34, at 15, 305.
TEST_F(TicketEngineTest, QrPictureIsASquareInsideItsRangeAndTheBitmapGoes)
{
    FakeOfficeState &s = office.state();
    s.range = OfficeRect{10, 300, 120, 40};
    QString written;
    TicketHooks().saveQrBitmap = [&](const QString &file, const QString &text, int w, int h) {
        written = file;
        EXPECT_EQ(text, "N001,粤A12345,12.5,1号");
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        WriteFileBytes(file, "BM");
        return true;
    };
    TicketJob j = job();
    j.qrPicture = true;
    j.qrText = "N001,粤A12345,12.5,1号";
    j.qrNumber = "../../N/001";
    ASSERT_TRUE(run(j));
    ASSERT_EQ(s.pictures.size(), 1);
    // The bitmap must still exist when the office inserts it; it may be deleted only after that,
    // which the last check on the written path covers.
    EXPECT_TRUE(s.pictures[0].fileExisted);
    EXPECT_FALSE(s.pictures[0].lockAspectRatio);
    EXPECT_DOUBLE_EQ(s.pictures[0].rect.left, 15);
    EXPECT_DOUBLE_EQ(s.pictures[0].rect.top, 305);
    EXPECT_DOUBLE_EQ(s.pictures[0].rect.width, 34);
    EXPECT_DOUBLE_EQ(s.pictures[0].rect.height, 34);
    // The job names no rows of its own, so this is the default range, A15:C20.
    EXPECT_TRUE(s.hasCall("rangeRect 15,1:20,3"));
    // The cleaned number keeps the bitmap in the template folder; it is gone afterwards.
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(written).fileName().endsWith(".bmp"));
    EXPECT_FALSE(QFile::exists(written));

    // A tall range: the width decides.
    FakeOfficeInstaller tall;
    // Now the width of 50 is the shorter side: 50 - 6 = 44.
    tall.state().range = OfficeRect{0, 0, 50, 200};
    TicketJob k = j;
    ASSERT_TRUE(run(k));
    ASSERT_EQ(tall.state().pictures.size(), 1);
    EXPECT_DOUBLE_EQ(tall.state().pictures[0].rect.width, 44);
}

// Trouble while making the bitmap costs only the picture and the ticket still prints. Trouble
// while the office inserts or places it fails the ticket and nothing is printed. Either way the
// file is deleted and no office stays alive.
TEST_F(TicketEngineTest, QrBitmapTroubleNeverStopsTheTicketNorStaysBehind)
{
    struct Case {
        QString name;
        bool writes, throws;
        QString failOn;
        bool printed;
    } cases[] = {
        {"no bitmap", false, false, "", true},
        {"encoder throws", true, true, "", true},
        {"insert fails", true, false, "insertPicture", false},
        {"placing fails", true, false, "placePicture", false},
    };
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        fresh.state().failOn = c.failOn;
        QString written;
        TicketHooks().saveQrBitmap = [&](const QString &file, const QString &, int, int) -> bool {
            written = file;
            if (c.writes)
                WriteFileBytes(file, "BM");
            // The throw comes after the write, so this case leaves a file behind that the engine
            // must remove although the hook never returned.
            if (c.throws)
                throw std::runtime_error("encoder");
            return c.writes;
        };
        TicketJob j = job();
        j.qrPicture = true;
        j.qrText = "N001";
        j.qrNumber = "N001";
        EXPECT_EQ(run(j), c.printed) << c.name.toStdString();
        EXPECT_EQ(fresh.state().printedOn.size(), c.printed ? 1 : 0) << c.name.toStdString();
        // Proves that the hook was called; with an empty path the next check would pass without
        // testing anything.
        EXPECT_FALSE(written.isEmpty()) << c.name.toStdString();
        EXPECT_FALSE(QFile::exists(written)) << c.name.toStdString();
        EXPECT_EQ(fresh.state().instancesAlive, 0) << c.name.toStdString();
        if (c.name == "no bitmap") {
            EXPECT_TRUE(fresh.state().pictures.isEmpty());
        }
    }
}

TEST_F(TicketEngineTest, PrinterDecidesTheQrPictureAfterItsCells)
{
    // The way the switched tickets use it: the picture in A20:C25, or those rows hidden.
    struct Case {
        QString qrSwitch;
        bool picture;
    } cases[] = {{"1", true}, {"0", false}, {"", false}};
    for (const Case &c : cases) {
        FakeOfficeInstaller fresh;
        settings.qrcodeInternalTransfer = c.qrSwitch;
        TicketHooks().saveQrBitmap = [](const QString &file, const QString &, int, int) {
            WriteFileBytes(file, "BM");
            return true;
        };
        TicketJob j = job();
        j.qrText = "N001";
        j.qrNumber = "N001";
        // The hook receives the job being run and may change it, so qrPicture and the rows set
        // here are the ones the engine uses next. Only "1" asks for the picture; "0" and an empty
        // switch both hide the rows.
        j.beforeQr = [](TicketSheet &sheet, TicketJob &self, const TicketSettings &s) {
            self.qrPicture = s.qrcodeInternalTransfer == "1";
            self.qrTop = 20;
            self.qrBottom = 25;
            if (!self.qrPicture)
                for (int row = 20; row <= 25; ++row)
                    sheet.hideRow(row);
        };
        ASSERT_TRUE(run(j));
        EXPECT_EQ(fresh.state().pictures.size(), c.picture ? 1 : 0);
        EXPECT_EQ(fresh.state().hasCall("rangeRect 20,1:25,3"), c.picture);
        // Rows 20 to 25, both included, make six entries; with the picture no row height is
        // touched.
        EXPECT_EQ(fresh.state().rowHeights.size(), c.picture ? 0 : 6);
    }
}

// These helpers need neither office nor hooks, so the test does without the fixture. A weight is
// trimmed, rounded to four decimals and stripped of trailing zeros, and text that is no number
// becomes "0".
TEST(TicketHelpers, WeightsTimesAndAddresses)
{
    EXPECT_EQ(TicketWeight(" 12.50000 "), "12.5");
    EXPECT_EQ(TicketWeight("abc"), "0");
    EXPECT_EQ(TicketWeight(""), "0");
    EXPECT_EQ(TicketWeight("3.123456"), "3.1235");

    // This text has 23 characters. A length that is empty or no number cuts it to 19, which drops
    // the milliseconds; " 10 " is trimmed and leaves the date; 30 is more than there is and leaves
    // the text whole.
    const QString ms = "2026-12-16 08:00:00.123";
    struct Case {
        QString len, shown;
    } cases[] = {{"", "2026-12-16 08:00:00"}, {"x", "2026-12-16 08:00:00"}, {" 10 ", "2026-12-16"}, {"30", ms}};
    for (const Case &c : cases)
        EXPECT_EQ(TicketTimeCut(ms, TicketSettings{"", "", "", c.len, ""}), c.shown) << c.len.toStdString();

    // Column letters count in base 26 with A as 1, so AA is 26 + 1 = 27. Rows start at 1, which is
    // why B0 is refused, and the letters must come before the digits.
    int row = 0, column = 0;
    EXPECT_TRUE(ParseCellAddress("B13", row, column));
    EXPECT_EQ(row, 13);
    EXPECT_EQ(column, 2);
    EXPECT_TRUE(ParseCellAddress("AA1", row, column));
    EXPECT_EQ(column, 27);
    EXPECT_FALSE(ParseCellAddress("B0", row, column));
    EXPECT_FALSE(ParseCellAddress("13B", row, column));
}

} // namespace
