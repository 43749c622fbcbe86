// The paper a site gets from one truck, printed by the installed LibreOffice from the shipped
// templates with the station's own records: a tracking weighing's entry and exit tickets with the
// lane's 补打 and the record list's 补打称重单 after the truck left, an internal-transfer gross
// with its 补打, an internal transfer in one pass with both reprints, and lane B's cement tickets
// with their 补打. Each print lands as a PDF in the folder
// SITE_TICKETS_DIR names, for a look at the pages; without it the test is skipped.
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "../console/LaneBStation.h"
#include "../console/ModalWindows.h"
#include "../tickets/OfficeTestSupport.h"
#include "BusinessStation.h"
#include "TicketEngine.h"
#include "UFrmBaseWeightList_QDX.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");
const QString kCompany = QStringLiteral("佛山市南海区某某再生资源回收利用有限公司");

// The real office printing each ticket into its own PDF of the folder, and the shipped templates
// in the station's template folder.
class Paper {
public:
    Paper() : m_dir(qEnvironmentVariable("SITE_TICKETS_DIR")) {}
    bool wanted() const { return !m_dir.isEmpty(); }

    // After the station started: the real templates and real QR pictures, the real printers of
    // lane A, and the operator who gives the password and does not wait between reprints.
    void ready(TFrmMain_publicWeight &w)
    {
        w.ticketHook = nullptr;
        w.businessTicketHook = nullptr;
        w.reprintPauseHook = [](int) {};
        w.passwordDialogHook = [](const QString &) { return true; };
        QDir().mkpath(m_dir);
        const QDir shipped(QStringLiteral(STATION_BINARY_DIR "/station/bin/ExcelTemplates"));
        for (const QString &file : shipped.entryList({QStringLiteral("*.xlsx")})) {
            QFile::remove(PWExcelDir + QLatin1Char('/') + file);
            QFile::copy(shipped.filePath(file), PWExcelDir + QLatin1Char('/') + file);
        }
        ResetTicketHooks();
    }

    // Runs the action with the office printing into <folder>/<nn>-<name>.pdf; answers the page's text.
    QString print(const QString &name, const std::function<void()> &action)
    {
        const QString pdf = QStringLiteral("%1/%2-%3.pdf").arg(m_dir).arg(++m_count, 2, 10, QLatin1Char('0')).arg(name);
        QFile::remove(pdf);
        m_bench.installOffice(pdf);
        action();
        EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        return PdfText(pdf).simplified();
    }

private:
    QString m_dir;
    int m_count = 0;
    OfficeTestBench m_bench;
};

// What the lane told, beside the pages.
void ShowMemo(const QStringList &lines)
{
    std::printf("%s\n", qUtf8Printable(lines.join(QLatin1Char('\n'))));
}

// A page's text above its print time, which a reprint takes from the moment it prints.
QString head(const QString &page)
{
    return page.left(page.indexOf(QStringLiteral("打印时间")));
}

TEST(TicketsOnPaper, OneTrucksTickets)
{
    Paper paper;
    if (!paper.wanted())
        GTEST_SKIP() << "SITE_TICKETS_DIR names no folder";
    ASSERT_TRUE(LibreOfficeInstalled());

    // The tracking weighing: the loaded truck in, with the station's company line set.
    QJsonObject firstSent;
    {
        LaneAStation s;
        TFrmMain_publicWeight *w = &s.start();
        paper.ready(*w);
        w->printCompany = kCompany;
        s.firstDue(kPlate);
        ASSERT_TRUE(s.firePlate(cidALeft, kPlate));
        ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
        ASSERT_TRUE(s.settle(25140));
        s.office.reply(QStringLiteral("api/sys/saveFirstWeight"), LaneAStation::found(QJsonObject{{"id", "W7"}}));
        const QString entry = paper.print(QStringLiteral("entry"), [&] { w->BtnWeightA->click(); });
        const QString again = paper.print(QStringLiteral("entry-lane-reprint"), [&] { w->BtnPrintBDA->click(); });
        firstSent = s.office.requestsTo(QStringLiteral("api/sys/saveFirstWeight")).value(0).json();
        const QString number = QStringLiteral("称重序号: ") + firstSent.value("arriveNo").toString();
        for (const QString &page : {entry, again}) {
            EXPECT_TRUE(page.startsWith(kCompany)) << page.toStdString();
            EXPECT_TRUE(page.contains(number)) << page.toStdString();
        }
        EXPECT_TRUE(again.contains(QStringLiteral("进场过磅单（补打）"))) << again.toStdString();
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        ShowMemo(s.f.memoLines());
    }

    // The empty truck out, the company line left empty; the back office deducts to a net of 15.00.
    {
        LaneAStation s;
        TFrmMain_publicWeight *w = &s.start();
        paper.ready(*w);
        w->printCompany.clear();
        const QJsonObject stored{{"id", "W7"},
                                 {"carNo", kPlate},
                                 {"tFlag", "4"},
                                 {"tMark", "0"},
                                 {"arriveNo", firstSent.value("arriveNo")},
                                 {"arriveType", "05采购收货"},
                                 {"arriveWeighAmount", "25.14"},
                                 {"arriveWeighTime", firstSent.value("arriveWeighTime")},
                                 {"leaveNo", "ou7"},
                                 {"leaveWeighAmount", "9.6"},
                                 {"realQuantity", "15.00"},
                                 {"loadometerNo1", "DB01"},
                                 {"loadometerName1", "一号地磅"},
                                 {"loadometerNo2", "DB01"},
                                 {"loadometerName2", "一号地磅"}};
        s.exitDue(kPlate, firstSent, QStringLiteral("15.00"));
        s.office.reply(QStringLiteral("api/sys/getBaseWeightPage"), LaneAStation::found(QJsonObject{{"list", QJsonArray{stored}}}));
        ASSERT_TRUE(s.firePlate(cidARight, kPlate));
        ASSERT_TRUE(WaitUntil([&] { return w->edt_carNo_input->text() == kPlate; }));
        ASSERT_TRUE(s.settle(9600));
        const QString exit = paper.print(QStringLiteral("exit"), [&] { w->BtnWeightA->click(); });
        const QString lane = paper.print(QStringLiteral("exit-lane-reprint"), [&] { w->BtnPrintBDA->click(); });
        // The list fetches the weighing as stored, with the time the second save sent.
        QJsonObject left = stored;
        left.insert("leaveWeighTime",
                    s.office.requestsTo(QStringLiteral("api/sys/saveSecondWeight")).value(0).json().value("leaveWeighTime"));
        const QString listed =
            paper.print(QStringLiteral("exit-list-reprint"), [&] { EXPECT_TRUE(ReprintFromTheList(*w, s.office, left)); });
        // One number, the back office's net and the template's company line on all three; the
        // reprints marked and otherwise as printed (but their print time).
        const QString number = QStringLiteral("称重序号: ") + firstSent.value("arriveNo").toString();
        for (const QString &page : {exit, lane, listed}) {
            EXPECT_TRUE(page.startsWith(QStringLiteral("××××有限公司"))) << page.toStdString();
            EXPECT_TRUE(page.contains(number)) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("净重: 15吨"))) << page.toStdString();
        }
        for (const QString &page : {lane, listed})
            EXPECT_EQ(head(page), QString(head(exit)).replace(QStringLiteral("出场过磅单"), QStringLiteral("出场过磅单（补打）")));
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        ShowMemo(s.f.memoLines());
    }

    // An internal-transfer gross on a card, with the long company line.
    {
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        paper.ready(w);
        w.printCompany = kCompany;
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        ASSERT_TRUE(s.truckOn(kPlate, 30500));
        s.openWeighing();
        s.saves();
        s.it.reply(QStringLiteral("api/inside/arrive_app"),
                   BusinessStation::itAnswer(QJsonObject{{"id", "X9"}, {"inWeighNo", "N9"}}));
        s.it.reply(QStringLiteral("api/inside/list"),
                   BusinessStation::itList(QJsonArray{QJsonObject{
                       {"id", "X9"}, {"InWeighNo", "N9"}, {"idCard", "UU1"}, {"carNo", kPlate}, {"InGrossWeigh", "30.5"},
                       {"InTareWeigh", ""}, {"goodsId", "G1"}, {"goodsName", "重型废钢(一级)"}, {"loadId", "P1"},
                       {"loadName", "一号料场"}}}));
        TITNFCMaterial card = PhaseOneCard(QStringLiteral("0"));
        card.goodsName = QStringLiteral("重型废钢(一级)");
        const QString gross = paper.print(QStringLiteral("internal-gross"), [&] {
            ASSERT_TRUE(w.WeighLaneABusiness(QString(), QStringLiteral("AB12CD34"), QStringLiteral("UU1"),
                                             QStringLiteral("1"), &card, true));
        });
        const QString again = paper.print(QStringLiteral("internal-gross-lane-reprint"), [&] { w.BtnPrintBDA->click(); });
        EXPECT_TRUE(gross.startsWith(kCompany)) << gross.toStdString();
        EXPECT_TRUE(again.contains(QStringLiteral("内转毛重单（补打）"))) << again.toStdString();
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        ShowMemo(s.f.memoLines());
    }

    // An internal transfer weighed in one pass against the shift tare, its 补打, and the list's
    // 补打称重单 of the weighing as the back office lists it once the truck left.
    {
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        paper.ready(w);
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        ASSERT_TRUE(s.truckOn(kPlate, 30500));
        s.openWeighing();
        s.saves();
        s.it.reply(QStringLiteral("api/class/weigh/select_car"),
                   BusinessStation::itAnswer(QJsonObject{{"id", "T1"}, {"tareWeigh", "14.2"}, {"useCount", "0"}}));
        s.it.reply(QStringLiteral("api/inside/arrive_app"),
                   BusinessStation::itAnswer(QJsonObject{{"id", "X9"}, {"inWeighNo", "N9"}}));
        s.it.reply(QStringLiteral("api/inside/list"),
                   BusinessStation::itList(QJsonArray{QJsonObject{
                       {"id", "X9"}, {"InWeighNo", "N9"}, {"idCard", "UU1"}, {"carNo", kPlate}, {"InGrossWeigh", "30.5"},
                       {"InTareWeigh", "14.2"}, {"goodsId", "G1"}, {"goodsName", "普通硅酸盐水泥P.O42.5R(散装)"},
                       {"loadId", "P1"}, {"loadName", "一号料场"}}}));
        // The back office answers the one-pass save with its net.
        s.office.reply(QStringLiteral("api/sys/saveBaseWeight"),
                       FakeReply::ok(QJsonObject{{"id", "B1"}, {"arriveNo", "RK1"}, {"arriveWeighTime", "2026-12-16 08:00:00"},
                                                 {"realQuantity", "16.3"}}));
        TITNFCMaterial card = PhaseOneCard(QStringLiteral("0"));
        card.goodsName = QStringLiteral("普通硅酸盐水泥P.O42.5R(散装)");
        const QString ticket = paper.print(QStringLiteral("internal-transfer"), [&] {
            ASSERT_TRUE(w.WeighLaneABusiness(QString(), QStringLiteral("AB12CD34"), QStringLiteral("UU1"),
                                             QStringLiteral("0"), &card, true));
        });
        const QString again = paper.print(QStringLiteral("internal-transfer-lane-reprint"), [&] { w.BtnPrintBDA->click(); });
        QJsonObject listed;
        for (const auto &f : TPWBaseWeight::Fields().fields())
            listed.insert(QLatin1String(f.key), w.laneTicketA.weighing.*f.member);
        listed.insert("tFlag", "4");
        const QString fromList =
            paper.print(QStringLiteral("internal-transfer-list-reprint"), [&] { EXPECT_TRUE(ReprintFromTheList(w, s.office, listed)); });
        EXPECT_TRUE(ticket.contains(QStringLiteral("净重: 16.3"))) << ticket.toStdString();
        for (const QString &page : {again, fromList})
            EXPECT_EQ(head(page), QString(head(ticket)).replace(QStringLiteral("内转过磅单"), QStringLiteral("内转过磅单（补打）")));
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        ShowMemo(s.f.memoLines());
    }

    // Lane B: a cement purchase, full truck in and empty out, with a long goods name.
    {
        LaneBStation s;
        TFrmMain_publicWeight &w = s.start();
        w.plateKeyboardHook = [](const QString &shown, QString &typed) {
            typed = shown;
            return true;
        };
        paper.ready(w);
        const QString plate = QStringLiteral("闽C12345");
        const QString purchase = QStringLiteral("pur_arrival_entry");
        const QJsonObject goods{{"materialName", "普通硅酸盐水泥P.O42.5R(散装)"},
                                {"partnerName", "佛山市南海区某某建材贸易有限公司"}};
        QJsonObject second = goods;
        second.insert("billNo", "CG2026001");
        second.insert("carArriveNo", "in1");
        second.insert("carArriveWeightAmount", "40");
        QJsonObject first = goods;
        first.insert("billNo", "CG2026001");
        s.acceptPurchase();
        struct Step {
            QString carFlag, name;
            double kilograms;
            QJsonObject extra;
        } steps[] = {{"0", "cement-unload", 40000, first}, {"2", "cement-purchase-in", 14000, second}};
        for (const Step &step : steps) {
            w.BtnClearB->click();
            s.due(LaneBStation::line(plate, purchase, step.carFlag, step.extra));
            w.edt_outputPlate->setText(plate);
            w.BtnCarOutput->click();
            ASSERT_TRUE(s.settleB(step.kilograms));
            const QString page = paper.print(step.name, [&] { w.BtnWeightB->click(); });
            const QString again = paper.print(step.name + QStringLiteral("-lane-reprint"), [&] { w.BtnPrintBDB->click(); });
            EXPECT_TRUE(page.contains(QStringLiteral("普通硅酸盐水泥P.O42.5R(散装)"))) << page.toStdString();
            EXPECT_TRUE(again.contains(QStringLiteral("单（补打）"))) << again.toStdString();
        }
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.join('\n').toStdString();
        ShowMemo(s.f.memoLines());
    }
}

} // namespace
