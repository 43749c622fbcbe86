// The office layer on the installed LibreOffice Calc: what the tickets rely on beyond filling
// cells (literal text, geometry, merges, hidden rows, embedded pictures, the office going away).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "OfficeTestSupport.h"
#include "ScopeGuard.h"

TEST(LibreOfficeCalc, SheetCellsGeometryAndPictures)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    OfficeTestBench bench;
    ASSERT_TRUE(bench.makeTemplates({"entry.fods"}, {bench.path("entry.xlsx")}));
    {
        std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options(bench.path("out.pdf")));
        ASSERT_TRUE(app);
        app->setVisible(false);
        app->addWorkbook(bench.path("entry.xlsx"));
        EXPECT_EQ(app->sheetCount(), 3);
        EXPECT_EQ(app->sheetName(1), "封面");
        app->activateSheet("SHEET1"); // names compare without regard to case
        EXPECT_EQ(app->activeSheetName(), "sheet1");
        EXPECT_THROW(app->activateSheet("没有这页"), OfficeError);
        EXPECT_EQ(app->cellText(2, 1), "进场过磅单");

        // Outside text is text: nothing that looks like a formula is evaluated.
        struct Case {
            QString text;
        } cases[] = {{"=1+1"}, {"=HYPERLINK(\"http://x\")"}, {"+1"}, {"@SUM(1)"}, {"粤A12345"}};
        for (const Case &c : cases) {
            app->setCellText(9, 2, c.text);
            EXPECT_EQ(app->cellText(9, 2), c.text) << c.text.toStdString();
        }

        // Column A 30 mm, B..D 60 mm, rows 8 mm: A15:C20 is 150 mm by 48 mm.
        const OfficeRect r = app->rangeRect(15, 1, 20, 3);
        EXPECT_NEAR(r.width, 150 * 72 / 25.4, 1.0);
        EXPECT_NEAR(r.height, 48 * 72 / 25.4, 1.0);
        EXPECT_NEAR(r.left, 0, 0.5);
        EXPECT_NEAR(r.top, 14 * 8 * 72 / 25.4, 1.0);
        EXPECT_EQ(app->mergeAreaColumns(4, 3), 1);

        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QString bmp = bench.path("p.bmp");
        ASSERT_TRUE(image.save(bmp, "BMP"));
        const int picture = app->insertPicture(bmp);
        app->placePicture(picture, false, OfficeRect{r.left + 5, r.top + 5, 34, 34});
        QFile::remove(bmp); // embedded: the file may go at once
        EXPECT_THROW(app->insertPicture(bench.path("missing.bmp")), OfficeError);

        app->setRowHeight(3, 0);
        app->setSaved(true);
        app->printOut(QString());
        app->closeWorkbooks();
        app->quit();
    }
    EXPECT_EQ(bench.officesRunning(), 0);
    const QString text = PdfText(bench.path("out.pdf"));
    EXPECT_TRUE(text.contains("进场过磅单"));
    EXPECT_FALSE(text.contains("称重序号")) << "row 3 is hidden";
    EXPECT_EQ(PdfImageCount(bench.path("out.pdf")), 1);
}

TEST(LibreOfficeCalc, OfficesAreNotLeftBehindAndFailuresAreOfficeErrors)
{
    OfficeTestBench bench;
    std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    ASSERT_GT(bench.officesRunning(), 0);
    // An instance never shown is not left behind when it is dropped.
    app.reset();
    EXPECT_EQ(bench.officesRunning(), 0);

    // A template that is not there is an OfficeError, not a crash.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    EXPECT_THROW(app->addWorkbook(bench.path("nothing.xlsx")), OfficeError);
    // Headless, nothing can be handed to the user: showing and previewing fail.
    EXPECT_THROW(app->setVisible(true), OfficeError);
    EXPECT_FALSE(app->visible());
    EXPECT_THROW(app->showPrintPreview(), OfficeError);
    EXPECT_THROW(app->cellText(1, 1), OfficeError);
    // A printer that is not there fails the print instead of printing nowhere.
    EXPECT_THROW(app->printQueueFor("没有这台打印机-4711"), OfficeNoPrinter);
    app->quit();
    EXPECT_EQ(bench.officesRunning(), 0);

    QFile csv(bench.path("x.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n");
    csv.close();
    OfficeWatch watch(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    auto nothingLeft = [&](const QList<qint64> &processes) {
        QElapsedTimer clock;
        clock.start();
        auto anyLeft = [&] {
            for (qint64 pid : processes)
                if (OfficeWatch::exists(pid))
                    return true;
            return false;
        };
        while (anyLeft() && clock.elapsed() < 5000)
            QThread::msleep(20);
        return !anyLeft() && bench.officesRunning() == 0;
    };

    // An office that dies on the way (its soffice.bin killed): it counts as ended, its calls fail
    // as OfficeGone, quit returns, and nothing of it is left, not even a process nobody reaped.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    QList<qint64> processes = bench.officePids();
    QList<qint64> offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    ::kill(static_cast<pid_t>(offices[0]), SIGKILL);
    QElapsedTimer clock;
    clock.start();
    while (app->alive() && clock.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(app->alive());
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));

    // An office that hangs (stopped): it is there, only it does not answer. A call fails after the
    // office's own last-resort limit, and the office is ended.
    LibreOfficeOptions quick = bench.options();
    quick.callTimeoutMs = 1500;
    app = StartLibreOffice(quick);
    ASSERT_TRUE(app);
    processes = bench.officePids();
    offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    watch.stop(offices[0]);
    EXPECT_TRUE(app->alive());
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    EXPECT_FALSE(app->alive());
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));

    // Ended from another thread while a call waits (a caller's time limit passed): the call
    // returns at once.
    app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    processes = bench.officePids();
    offices = watch.offices();
    ASSERT_EQ(offices.size(), 1);
    watch.stop(offices[0]);
    std::thread caller([&app] {
        QThread::msleep(500);
        app->endNow();
    });
    clock.restart();
    EXPECT_THROW(app->addWorkbook(bench.path("x.csv")), OfficeGone);
    EXPECT_LT(clock.elapsed(), 5000);
    caller.join();
    app->quit();
    EXPECT_TRUE(nothingLeft(processes));
    EXPECT_EQ(watch.leftovers(), QStringList());
}

// A warm office left on the profile by a station that was killed: the next start that owns the
// profile ends it first. It stands here as a process with the profile on its command line.
TEST(LibreOfficeCalc, AStaleOfficeOnTheProfileIsEndedAtTheNextStart)
{
    OfficeTestBench bench;
    std::unique_ptr<OfficeApplication> app;
    const QByteArray staleArg = "-env:UserInstallation=" + QUrl::fromLocalFile(bench.path("profile")).toEncoded();
    // The stand-in waits on a pipe with the shell's own read: it starts no child, which would
    // carry the profile on its command line too until it runs its own program.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t stale = ::fork();
    if (stale == 0) {
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execl("/bin/sh", "sh", "-c", "read line", "stale-office", staleArg.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    ScopeExit closePipe([&] { ::close(pipeFds[1]); });
    ASSERT_GT(stale, 0);
    std::atomic<bool> reaped{false};
    int staleStatus = 0;
    std::thread reaper([&] {
        ::waitpid(stale, &staleStatus, 0);
        reaped = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (bench.officesRunning() == 0 && waited.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_EQ(bench.officesRunning(), 1);
    LibreOfficeOptions owner = bench.options();
    owner.endStaleOffices = true;
    app = StartLibreOffice(owner);
    EXPECT_TRUE(app);
    waited.restart();
    while (!reaped && waited.elapsed() < 5000)
        QThread::msleep(20);
    const bool ended = reaped;
    if (!ended)
        ::kill(stale, SIGKILL);
    reaper.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(staleStatus) && WTERMSIG(staleStatus) == SIGKILL);
    if (app)
        app->quit();
    EXPECT_EQ(bench.officesRunning(), 0);
}
