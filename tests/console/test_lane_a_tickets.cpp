// Lane A's tracking weighings on paper: the lane's own saved records go through the real ticket
// printers (the recording office opens the shipped templates' cells), and 补打 prints the same
// ticket again with the reprint mark, against real peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDate>
#include <QPushButton>
#include <QTest>

#include "LaneAStation.h"
#include "ModalWindows.h"
#include "OfficeFake.h"
#include "TemplateSource.h"
#include "TicketEngine.h"
#include "TestFolder.h"
#include "UFrmBaseWeightList_QDX.h"
#include "UnitPublicWeight.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");
const QString kServerTime = QStringLiteral("2026-12-16 09:00:00");

// A printed ticket: the office's cells and what was printed where.
struct Printed {
    FakeOfficeState office;
    QString qrText;
    QString cell(const QString &address) const
    {
        return office.cell(address.mid(1).toInt(), address.at(0).unicode() - 'A' + 1);
    }
};

// Lane A with the real printers: the shipped entry and exit templates, a fixed server time,
// the QR text kept, and the operator password given when it is asked.
class LaneATicketBench {
public:
    LaneATicketBench()
    {
        w = &s.start();
        w->ticketHook = nullptr; // the real printers
        w->reprintPauseHook = [](int) {};
        w->passwordDialogHook = [this](const QString &) {
            ++passwordsAsked;
            return true;
        };
        TicketHooks().serverTime = [] { return kServerTime; };
        TicketHooks().saveQrBitmap = [this](const QString &file, const QString &text, int, int) {
            qrText = text;
            WriteFileBytes(file, "BM");
            return true;
        };
        for (const QString &name : {kEntry, kExit})
            WriteFileBytes(PWExcelDir + "/" + name + ".xlsx", "template");
    }
    ~LaneATicketBench() { ResetTicketHooks(); }
    LaneATicketBench(const LaneATicketBench &) = delete;
    LaneATicketBench &operator=(const LaneATicketBench &) = delete;

    // Runs the action with a fresh office whose workbook holds the shipped template's cells.
    Printed print(const QString &file, const std::function<void()> &action)
    {
        FakeOfficeInstaller office;
        office.state().templates[file + ".xlsx"] = {{"sheet1", ReadTemplateSource(ShippedTemplateSource(file)).cells}};
        qrText.clear();
        action();
        return {office.state(), qrText};
    }

    // The ticket's title, and every label of its head (column A, from row 3) has its value
    // beside it: these values, and the print time (or today's date on a reprint).
    void expectTicket(const Printed &p, const QString &file, const QString &title,
                      const QMap<QString, QString> &values, const QString &printTimeCell, bool reprint)
    {
        EXPECT_EQ(p.cell("A2"), title);
        const TemplateSheet sheet = ReadTemplateSource(ShippedTemplateSource(file));
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const auto [row, column] = it.key();
            const QString label = it.value();
            if (row < 3 || column != 1 || !(label.endsWith(':') || label.endsWith(QStringLiteral("："))))
                continue;
            EXPECT_FALSE(KtTrim(p.office.cell(row, 2)).isEmpty()) << file.toStdString() << ": " << label.toStdString();
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_EQ(p.cell(it.key()), it.value()) << file.toStdString() << " " << it.key().toStdString();
        if (reprint)
            EXPECT_TRUE(p.cell(printTimeCell).startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
        else
            EXPECT_EQ(p.cell(printTimeCell), kServerTime);
    }

    bool noTicketFailureTold() const
    {
        return !s.memoHas(QStringLiteral("小票打印失败")) && !s.memoHas(QStringLiteral("补打失败"));
    }

    const QString kEntry = QStringLiteral("进场过磅单");
    const QString kExit = QStringLiteral("出场过磅单");
    LaneAStation s;
    TFrmMain_publicWeight *w = nullptr;
    QString qrText;
    int passwordsAsked = 0;
};

TEST(LaneATickets, FirstWeighingPrintsAWholeEntryTicketAndReprintsIt)
{
    LaneATicketBench b;
    LaneAStation &s = b.s;
    TFrmMain_publicWeight *w = b.w;
    const QString &kEntry = b.kEntry;
    s.firstDue(kPlate);
    ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
    ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
    ASSERT_TRUE(s.settle(25140));
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{{"id", "W1"}}));
    // The station's 打印抬头 is the ticket's company line.
    w->printCompany = QStringLiteral("某某再生资源有限公司");
    const Printed first = b.print(kEntry, [&] { w->BtnWeightA->click(); });
    EXPECT_EQ(first.cell("A1"), QStringLiteral("某某再生资源有限公司"));

    ASSERT_EQ(s.office.count(QStringLiteral("api/sys/saveFirstWeight")), 1);
    const QJsonObject sent = s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).first().json();
    const QString number = sent.value("arriveNo").toString();
    const QString time = sent.value("arriveWeighTime").toString();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_FALSE(time.isEmpty());
    const QMap<QString, QString> cells{
        {"B3", number}, {"B4", kPlate}, {"B5", time}, {"B6", QStringLiteral("25.14吨")}, {"B7", "DB01"}};
    b.expectTicket(first, kEntry, kEntry, cells, "B13", false);
    EXPECT_EQ(first.office.printedOn, QStringList{QStringLiteral("入口打印机")});
    EXPECT_EQ(first.qrText, number + "," + kPlate + ",25.14,DB01");
    EXPECT_TRUE(b.noTicketFailureTold()) << s.f.memoLines().join('\n').toStdString();

    // 补打 while the lane shows the weighing: the same ticket, marked, on the same printer.
    // Emptied, the template's own company line prints.
    ASSERT_EQ(w->lbl_inputPlate->text(), QStringLiteral("已完成"));
    w->printCompany.clear();
    const Printed again = b.print(kEntry, [&] { w->BtnPrintBDA->click(); });
    b.expectTicket(again, kEntry, kEntry + QStringLiteral("（补打）"), cells, "B13", true);
    EXPECT_EQ(again.cell("A1"), QStringLiteral("××××有限公司"));
    EXPECT_EQ(again.office.printedOn, QStringList{QStringLiteral("入口打印机")});
    EXPECT_EQ(again.qrText, first.qrText);
    EXPECT_EQ(b.passwordsAsked, 1); // this scale's record asks it for reprints (commPort not "0")
    EXPECT_TRUE(b.noTicketFailureTold()) << s.f.memoLines().join('\n').toStdString();
    EXPECT_FALSE(w->BtnPrintBDA->isHidden());
}

TEST(LaneATickets, OneWeighingShowsOneNumberAndTheBackOfficesNet)
{
    // The entry ticket, the exit ticket, the lane's 补打 and the list's 补打称重单 of one tracking
    // weighing; the back office answers the second save with its own net (15.00 for weights 15.54
    // apart). When the stored weighing cannot be fetched (no answer, or a page that ignored the
    // id and lists another weighing), the exit ticket keeps the tracking number and the memo says so.
    enum class Lookup { Found, NoAnswer, AnotherWeighing };
    for (const Lookup lookup : {Lookup::Found, Lookup::NoAnswer, Lookup::AnotherWeighing}) {
        SCOPED_TRACE(int(lookup));
        const bool storedFound = lookup == Lookup::Found;
        QString number;
        QJsonObject firstSent;
        {
            LaneATicketBench b;
            LaneAStation &s = b.s;
            TFrmMain_publicWeight *w = b.w;
            s.firstDue(kPlate);
            ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
            ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
            ASSERT_TRUE(s.settle(25140));
            s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{{"id", "W7"}}));
            const Printed entry = b.print(b.kEntry, [&] { w->BtnWeightA->click(); });
            firstSent = s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).value(0).json();
            number = firstSent.value("arriveNo").toString();
            ASSERT_FALSE(number.isEmpty());
            EXPECT_EQ(entry.cell("B3"), number);
            EXPECT_EQ(b.print(b.kEntry, [&] { w->BtnPrintBDA->click(); }).cell("B3"), number);
        }

        // The truck unloaded and comes back empty (a later start of the station).
        LaneATicketBench b;
        LaneAStation &s = b.s;
        TFrmMain_publicWeight *w = b.w;
        const QString &kExit = b.kExit;
        s.exitDue(kPlate, firstSent, QStringLiteral("15.00"));
        // The stored weighing as the back office lists it once the truck left.
        QJsonObject stored{{"id", "W7"},
                           {"carNo", kPlate},
                           {"tFlag", "4"},
                           {"tMark", "0"},
                           {"arriveNo", number},
                           {"arriveType", "05采购收货"},
                           {"arriveWeighAmount", "25.14"},
                           {"arriveWeighTime", firstSent.value("arriveWeighTime")},
                           {"leaveNo", "ou7"},
                           {"leaveWeighAmount", "9.6"},
                           {"realQuantity", "15.00"},
                           {"loadometerNo1", "DB01"},
                           {"loadometerNo2", "DB01"}};
        QJsonObject another = stored;
        another.insert("id", "W8");
        another.insert("arriveNo", "in8");
        s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"),
                       lookup == Lookup::NoAnswer
                           ? FakeReply::httpStatus(500)
                           : LaneAStation::found(QJsonObject{{"list", QJsonArray{storedFound ? stored : another}}}));
        ASSERT_TRUE(s.firePlate(cidARight, kPlate));
        ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
        ASSERT_EQ(w->lbl_inputPlate->text(), QStringLiteral("出场过磅"));
        ASSERT_TRUE(s.settle(9600));
        const Printed out = b.print(kExit, [&] { w->BtnWeightA->click(); });

        const QString leaveTime =
            s.office.requestsTo(QStringLiteral("api/sys/saveSecondWeight")).value(0).json().value("leaveWeighTime").toString();
        ASSERT_FALSE(leaveTime.isEmpty());
        const QString exitNumber = storedFound ? number : QStringLiteral("YD001");
        const QMap<QString, QString> cells{{"B3", exitNumber},
                                           {"B4", leaveTime},
                                           {"B6", kPlate},
                                           {"B8", QStringLiteral("25.14吨")},
                                           {"B9", QStringLiteral("9.6吨")},
                                           {"B10", QStringLiteral("15吨")},
                                           {"B11", "DB01 (DB01) "}};
        b.expectTicket(out, kExit, kExit, cells, "B13", false);
        EXPECT_EQ(out.office.printedOn, QStringList{QStringLiteral("出口打印机")});
        EXPECT_EQ(s.memoHas(QStringLiteral("车号:闽A12345 查询称重序号失败(记录W7),出场过磅单印YD001")), !storedFound);
        EXPECT_TRUE(b.noTicketFailureTold()) << s.f.memoLines().join('\n').toStdString();

        const Printed again = b.print(kExit, [&] { w->BtnPrintBDA->click(); });
        b.expectTicket(again, kExit, kExit + QStringLiteral("（补打）"), cells, "B13", true);
        EXPECT_EQ(again.office.printedOn, QStringList{QStringLiteral("出口打印机")});
        EXPECT_TRUE(b.noTicketFailureTold()) << s.f.memoLines().join('\n').toStdString();
        if (!storedFound)
            continue;

        // The list's 补打称重单 of the stored weighing: the same number and net.
        s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"),
                       LaneAStation::found(QJsonObject{{"list", QJsonArray{stored}}}));
        const Printed listed = b.print(kExit, [&] {
            TFrmBaseWeightList_QDX list(w);
            ShowAndOpen(list);
            QTest::mouseClick(list.SBtnSearch, Qt::LeftButton);
            auto *button = qobject_cast<QPushButton *>(
                list.AdvGrid1->cellWidget(TFrmBaseWeightList_QDX::kFirstDataRow, TFrmBaseWeightList_QDX::colButton));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(listed.cell("A2"), kExit + QStringLiteral("（补打）"));
        for (const QString &cell : {QStringLiteral("B3"), QStringLiteral("B8"), QStringLiteral("B9"), QStringLiteral("B10")})
            EXPECT_EQ(listed.cell(cell), cells.value(cell)) << cell.toStdString();
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
    }
}

} // namespace
