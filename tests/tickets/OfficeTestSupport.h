#pragma once
// Helpers of the tests that drive the installed LibreOffice: fixtures made from their readable
// sources, a private office per test (own profile, so tests run side by side), and the text and
// pictures of a printed PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "LibreOfficeCalc.h"
#include "OfficeAutomation.h"

inline QString FixtureSource(const QString &name)
{
    return QStringLiteral(STATION_SOURCE_DIR) + "/tests/tickets/fixtures/" + name;
}

// A ticket template the station ships (data/Excel/<name>.fods).
inline QString ShippedTemplate(const QString &name)
{
    return QStringLiteral(STATION_SOURCE_DIR) + "/data/Excel/" + name + ".fods";
}

inline QString RunTool(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class OfficeTestBench {
public:
    OfficeTestBench() { QDir().mkpath(m_dir.path() + "/profile"); }
    ~OfficeTestBench() { SetOfficeFactory({}); }

    QString path(const QString &name) const { return m_dir.path() + "/" + name; }

    // Turns fixture sources (.fods; a name, or a full path) into .xlsx files: fixtures[i] -> targets[i].
    bool makeTemplates(const QStringList &fixtures, const QStringList &targets)
    {
        QStringList args{"-env:UserInstallation=" + QString::fromLatin1(QUrl::fromLocalFile(path("convert")).toEncoded()),
                         "--headless", "--convert-to", "xlsx", "--outdir", path("converted")};
        for (const QString &f : fixtures)
            args << (QDir::isAbsolutePath(f) ? f : FixtureSource(f));
        RunTool("soffice", args, 120000);
        for (int i = 0; i < fixtures.size(); ++i) {
            const QString made = path("converted/" + QFileInfo(fixtures[i]).completeBaseName() + ".xlsx");
            QFile::remove(targets[i]);
            if (!QFile::copy(made, targets[i]))
                return false;
        }
        return true;
    }

    LibreOfficeOptions options(const QString &pdf = QString()) const
    {
        LibreOfficeOptions o = DefaultLibreOfficeOptions();
        o.headless = true;
        o.profileDir = path("profile");
        o.printToPdfFile = pdf;
        return o;
    }

    // Tickets print into pdf.
    void installOffice(const QString &pdf)
    {
        const LibreOfficeOptions o = options(pdf);
        SetOfficeFactory([o] { return StartLibreOffice(o); });
    }

    // Processes of offices still running on this bench's profile.
    QList<qint64> officePids() const
    {
        QList<qint64> pids;
        const QByteArray profile = QUrl::fromLocalFile(path("profile")).toEncoded();
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmd("/proc/" + pid + "/cmdline");
            if (pid.toLongLong() > 0 && cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(profile))
                pids << pid.toLongLong();
        }
        return pids;
    }
    int officesRunning() const { return officePids().size(); }

private:
    QTemporaryDir m_dir;
};

inline QString PdfText(const QString &pdf)
{
    return RunTool("pdftotext", {"-layout", pdf, "-"});
}

inline int PdfImageCount(const QString &pdf)
{
    const QStringList lines = RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    return qMax(0, static_cast<int>(lines.size()) - 2); // two header lines
}

inline int PdfPageCount(const QString &pdf)
{
    for (const QString &line : RunTool("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}
