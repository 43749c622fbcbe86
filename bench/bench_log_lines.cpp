// The cost of one log line, as every step of the station writes several: one thread, then
// four threads on one tag, then lines spread over the tags of a lane's step. Microseconds per
// line, medians of five runs.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "TestFolder.h"
#include "ketraLogUnit.h"

namespace {

constexpr int kLines = 5000;

double PerLineUs(int threads, const QStringList &tags)
{
    const QString text = QStringLiteral("车号:闽A12345 开始过磅 当前重量: 25.14(350100199001011234)");
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> workers;
        for (int k = 0; k < threads; ++k)
            workers.emplace_back([&] {
                for (int i = 0; i < kLines; ++i)
                    LogFile(text, tags.at(i % tags.size()), true);
            });
        for (std::thread &w : workers)
            w.join();
        runs.push_back(double(t.nsecsElapsed()) / 1000.0 / (double(kLines) * threads));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScopedProgramFolder folder;
    const QStringList one{QStringLiteral("ketraCementCamera_memo")};
    const QStringList step{QStringLiteral("ketraCementCamera_memo"), QStringLiteral("ketraCommLog"),
                           QStringLiteral("aketraCamera"), QStringLiteral("debugLog"), QStringLiteral("ErrorLog")};
    std::printf("one tag, one thread      %7.2f us per line\n", PerLineUs(1, one));
    std::printf("one tag, four threads    %7.2f us per line\n", PerLineUs(4, one));
    std::printf("five tags, one thread    %7.2f us per line\n", PerLineUs(1, step));
    return 0;
}
