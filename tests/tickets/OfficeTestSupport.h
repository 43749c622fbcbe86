#pragma once
// Helpers of the tests that drive the installed LibreOffice: fixtures made from their readable
// sources, a private office per test (own profile, so tests run side by side), and the text and
// pictures of a printed PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

#include "LibreOfficeCalc.h"
#include "OfficeAutomation.h"
#include "TemplateSource.h"
#include "TestFolder.h"

inline QString FixtureSource(const QString &name)
{
    return QStringLiteral(STATION_SOURCE_DIR) + "/tests/tickets/fixtures/" + name;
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
    QList<qint64> officePids() const { return ProcessesWithCommandLine(QUrl::fromLocalFile(path("profile")).toEncoded()); }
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

// The offices of one test, found by a text of their command line (a profile or a temporary
// folder of the test): their processes, the sockets they listen on, the processes the test
// stopped. Whatever happens to the test, what it stopped is woken and what is left is killed
// when the watch ends; leftovers() tells what the station left behind.
class OfficeWatch {
public:
    explicit OfficeWatch(QByteArray marker) : m_marker(std::move(marker)) {}
    ~OfficeWatch()
    {
        for (qint64 pid : m_stopped)
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        EndProcessesUsing(m_marker);
        for (const QString &socket : m_sockets)
            QFile::remove(socket);
    }
    OfficeWatch(const OfficeWatch &) = delete;
    OfficeWatch &operator=(const OfficeWatch &) = delete;

    // The office processes (soffice.bin) running now; their sockets are remembered.
    QList<qint64> offices()
    {
        QList<qint64> found;
        const QList<qint64> offices = ProcessesWithCommandLine("soffice.bin");
        for (qint64 pid : ProcessesWithCommandLine(m_marker))
            if (offices.contains(pid))
                found << pid;
        for (qint64 pid : found)
            for (const QString &socket : ListeningSocketFiles({pid}))
                m_sockets.insert(socket);
        return found;
    }
    void stop(qint64 pid)
    {
        m_stopped << pid;
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
    }

    // Processes, sockets and, in folder, scratch folders ("station-office-*") and the office's
    // temporary folders ("lu*.tmp") that are still there.
    QStringList leftovers(const QString &folder = QString()) const
    {
        QStringList left;
        for (qint64 pid : ProcessesWithCommandLine(m_marker))
            left << QString("process %1").arg(pid);
        for (const QString &socket : m_sockets)
            if (QFileInfo::exists(socket))
                left << socket;
        if (!folder.isEmpty())
            for (const QString &entry : QDir(folder).entryList({"station-office-*", "lu*.tmp"}, QDir::AllEntries | QDir::Hidden))
                left << folder + "/" + entry;
        return left;
    }
    // Whether a process exists at all (a zombie, ended and not reaped, still does).
    static bool exists(qint64 pid) { return QFileInfo::exists(QString("/proc/%1").arg(pid)); }

private:
    QByteArray m_marker;
    QSet<QString> m_sockets;
    QList<qint64> m_stopped;
};

// A temporary folder of the test's own as the process's temporary folder (TMPDIR), so that the
// offices' scratch folders land where the test can look; the previous one comes back after.
class ScopedTempFolder {
public:
    ScopedTempFolder() : m_saved(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~ScopedTempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_had;
};

// An office that hands every call to another one; a test overrides what it watches.
class OfficeDecorator : public OfficeApplication {
public:
    explicit OfficeDecorator(std::unique_ptr<OfficeApplication> office) : m_office(std::move(office)) {}
    void setVisible(bool visible) override { m_office->setVisible(visible); }
    bool visible() override { return m_office->visible(); }
    void setDisplayAlerts(bool on) override { m_office->setDisplayAlerts(on); }
    void setCaption(const QString &caption) override { m_office->setCaption(caption); }
    void addWorkbook(const QString &path) override { m_office->addWorkbook(path); }
    int sheetCount() override { return m_office->sheetCount(); }
    QString sheetName(int index) override { return m_office->sheetName(index); }
    void activateSheet(const QString &name) override { m_office->activateSheet(name); }
    void activateSheet(int index) override { m_office->activateSheet(index); }
    QString activeSheetName() override { return m_office->activeSheetName(); }
    void deleteActiveSheet() override { m_office->deleteActiveSheet(); }
    QString cellText(int row, int column) override { return m_office->cellText(row, column); }
    void setCellText(int row, int column, const QString &text) override { m_office->setCellText(row, column, text); }
    void alignCellRight(int row, int column) override { m_office->alignCellRight(row, column); }
    bool keepCellTextClearOf(int row, int column, int picture, double gap) override
    {
        return m_office->keepCellTextClearOf(row, column, picture, gap);
    }
    void setRowHeight(int row, double points) override { m_office->setRowHeight(row, points); }
    OfficeRect rangeRect(int t, int l, int b, int r) override { return m_office->rangeRect(t, l, b, r); }
    int mergeAreaColumns(int row, int column) override { return m_office->mergeAreaColumns(row, column); }
    int insertPicture(const QString &file) override { return m_office->insertPicture(file); }
    void placePicture(int p, bool lock, const OfficeRect &rect) override { m_office->placePicture(p, lock, rect); }
    void setSaved(bool saved) override { m_office->setSaved(saved); }
    QString printQueueFor(const QString &printer) override { return m_office->printQueueFor(printer); }
    void layOutFor(const QString &queue) override { m_office->layOutFor(queue); }
    void printOut(const QString &queue) override { m_office->printOut(queue); }
    void showPrintPreview() override { m_office->showPrintPreview(); }
    bool previewShowing() override { return m_office->previewShowing(); }
    void closeWorkbooks() override { m_office->closeWorkbooks(); }
    void quit() override { m_office->quit(); }
    bool alive() override { return m_office->alive(); }
    bool closedByOperator() override { return m_office->closedByOperator(); }
    void endNow() override { m_office->endNow(); }

private:
    std::unique_ptr<OfficeApplication> m_office;
};
