// Resident memory of an idle station: the real program, started from a private copy of its folder
// on the offscreen platform, left to settle, then its VmRSS (and the private part of it) read from
// /proc. The web test page's browser is a plug-in that only an opened page loads, so an idle
// station maps no web engine; with the engine linked in, the figure was about 150 MB (target:
// under 80 MB).
//   bench_idle_memory [station program] [settle seconds] [platform, e.g. xcb with DISPLAY set]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "BenchApplication.h"
#include "TestFolder.h"

namespace {

// A field of /proc/<pid>/status in kB (-1 when missing).
long statusKb(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Mapped files of the process whose path holds the text.
int mappedFiles(qint64 pid, const QByteArray &text)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.contains(text))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString program = args.size() > 1 ? args.at(1) : QStringLiteral(STATION_EXE);
    const int settleSeconds = args.size() > 2 ? args.at(2).toInt() : 10;
    const QString platform = args.size() > 3 ? args.at(3) : QStringLiteral("offscreen");

    // A copy of the program in a folder of its own: the station writes below its folder and
    // keeps its instance lock in TMPDIR.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("program"));
    const QString tmp = root.filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    QDir().mkpath(tmp + QStringLiteral("/runtime"));
    QFile::setPermissions(tmp + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::copy(program, folder + QStringLiteral("/station"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(program));
        return 1;
    }
    QFile::setPermissions(folder + QStringLiteral("/station"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), tmp);
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(tmp);
    station.setStandardOutputFile(QProcess::nullDevice());
    station.setStandardErrorFile(QProcess::nullDevice());
    station.start(folder + QStringLiteral("/station"), {});
    if (!station.waitForStarted(10000)) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    const qint64 pid = station.processId();
    for (int i = 0; i < settleSeconds * 10 && station.state() == QProcess::Running; ++i)
        QThread::msleep(100);
    if (station.state() != QProcess::Running) {
        std::fprintf(stderr, "the station ended while settling (exit code %d)\n", station.exitCode());
        return 1;
    }

    const long rss = statusKb(pid, "VmRSS");
    const long anon = statusKb(pid, "RssAnon");
    const long file = statusKb(pid, "RssFile");
    const int webEngine = mappedFiles(pid, "WebEngine");
    std::printf("idle station (%s) after %d s: VmRSS %.1f MB (private RssAnon %.1f MB, files %.1f MB); "
                "web engine libraries mapped: %d  [target: VmRSS < 80 MB, none mapped]\n",
                qPrintable(platform), settleSeconds, rss / 1024.0, anon / 1024.0, file / 1024.0, webEngine);

    station.kill();
    station.waitForFinished(10000);
    // Offices the station started below its folder end with it.
    EndProcessesUsing(folder.toUtf8());
    return 0;
}
