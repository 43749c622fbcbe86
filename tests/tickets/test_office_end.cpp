// The offices are ended (a stop of the station, a hung office) while another thread is still
// starting one, at any moment of that start: before the launcher has a child, while its helper
// runs, while the office comes up and after it answers. Nothing of that start runs afterwards,
// and the window keeps taking its events while the ended offices are reaped.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <future>
#include <thread>

#include "MessagePump.h"
#include "OfficeTestSupport.h"

namespace {

// One start on its own thread, as the office thread starts the ticket office; its result is
// handed back once the start returns. Returns once the thread is about to start.
std::future<std::unique_ptr<OfficeApplication>> StartOnAThread(const LibreOfficeOptions &options)
{
    std::promise<void> running;
    std::future<void> isRunning = running.get_future();
    auto start = std::async(std::launch::async, [options, running = std::move(running)]() mutable {
        running.set_value();
        return StartLibreOffice(options);
    });
    isRunning.wait();
    return start;
}

} // namespace

TEST(OfficeEnd, AnEndAtAnyMomentOfAStartLeavesNoOfficeRunning)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    ScopedTempFolder temp;
    OfficeTestBench bench;
    OfficeWatch watch(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    const LibreOfficeOptions options = bench.options();

    // How long a start takes here (the profile is made by this one), so that the ends spread
    // over all of it and past it.
    QElapsedTimer clock;
    clock.start();
    {
        std::unique_ptr<OfficeApplication> app = StartLibreOffice(options);
        ASSERT_TRUE(app);
    }
    const int startMs = static_cast<int>(clock.elapsed());
    ASSERT_EQ(bench.officesRunning(), 0);

    // Dense where the launcher runs its helper and starts the office, sparser after.
    QList<int> delays{0, 5, 10, 15, 20, 30, 45, 60, 80, 100, 130, 170, 250, 400, 700};
    for (int ms : {startMs / 2, startMs * 3 / 4, startMs, startMs * 5 / 4})
        delays << ms;
    int started = 0;
    for (int delay : delays) {
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(QString("end %1 ms into the start (of %2 ms), run %3").arg(delay).arg(startMs).arg(run).toStdString());
            auto start = StartOnAThread(options);
            QThread::msleep(static_cast<unsigned long>(delay));
            EndOfficesNow();
            std::unique_ptr<OfficeApplication> app = start.get();
            if (app && app->alive()) {
                // With no delay the end may come before the start has begun; an office started
                // after an end is not the end's to touch.
                EXPECT_EQ(delay, 0) << "an office that answered before the end is ended";
                app.reset();
            } else if (app) {
                ++started;
            }
            QThread::msleep(500);
            EXPECT_EQ(watch.leftovers(temp.path()).join(", ").toStdString(), "") << "nothing of the start runs 0.5 s after the end";
            app.reset();
            EXPECT_EQ(watch.leftovers(temp.path()).join(", ").toStdString(), "");
        }
    }
    // The spread reached past the start's own time: some starts answered before their end.
    RecordProperty("starts_that_answered_before_their_end", started);
}

// An end when nothing runs any more, and an end racing the office's own quit, stay quiet and
// quick.
TEST(OfficeEnd, AnEndWithNothingToEndOrRacingAQuitIsQuick)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    ScopedTempFolder temp;
    OfficeTestBench bench;
    OfficeWatch watch(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    QElapsedTimer clock;
    clock.start();
    EndOfficesNow();
    EXPECT_LT(clock.elapsed(), 100);

    std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options());
    ASSERT_TRUE(app);
    auto quit = std::async(std::launch::async, [&app] { app->quit(); });
    clock.restart();
    EndOfficesNow();
    EXPECT_LT(clock.elapsed(), 3000);
    quit.get();
    app.reset();
    clock.restart();
    EndOfficesNow();
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_EQ(watch.leftovers(temp.path()).join(", ").toStdString(), "");
}

// The window's timers and input go on while an office is ended on its thread (the station's stop
// ends a held office from the window's thread); the longest gap between two ticks stays short.
TEST(OfficeEnd, TheWindowTakesItsEventsWhileAnOfficeIsEnded)
{
    ASSERT_TRUE(LibreOfficeInstalled());
    ScopedTempFolder temp;
    OfficeTestBench bench;
    OfficeWatch watch(QUrl::fromLocalFile(bench.path("profile")).toEncoded());
    for (bool hung : {false, true}) {
        SCOPED_TRACE(hung ? "the office hangs" : "the office answers");
        std::unique_ptr<OfficeApplication> app = StartLibreOffice(bench.options());
        ASSERT_TRUE(app);
        if (hung)
            for (qint64 pid : watch.offices())
                watch.stop(pid);
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
        });
        timer.start(5);
        sinceTick.start();
        PumpWait(50);
        longestGap = 0;
        sinceTick.restart();
        EndOfficesNow();
        PumpWait(20);
        timer.stop();
        EXPECT_LT(longestGap, 100) << "the window waited on the office's end";
        app.reset();
        EXPECT_EQ(watch.leftovers(temp.path()).join(", ").toStdString(), "");
    }
}
