#include "TicketEngine.h"

#include "MessagePump.h"
#include "NumberText.h"
#include "OfficeThread.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "TicketOffice.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraQRCode.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Where the station's own company line is read; set while the console runs.
struct CompanyLineSource {
    const void *owner = nullptr;
    std::function<QString()> read;
    std::function<void(const QString &)> tell;
};

CompanyLineSource &companyLineSource()
{
    static CompanyLineSource source;
    return source;
}

TicketServices defaultServices()
{
    TicketServices services;
    services.settings = [] {
        TicketSettings s;
        s.printMode = PWBaseConfigs[TPWConfigKey::printMode].configName;
        // The station's company line (打印抬头) wins; without one, the configuration's.
        const CompanyLineSource &station = companyLineSource();
        s.printCompany = station.read ? KtTrim(station.read()) : QString();
        if (s.printCompany.isEmpty())
            s.printCompany = PWBaseConfigs[TPWConfigKey::printCompany].configName;
        s.printSubTitle = PWBaseConfigs[TPWConfigKey::printSubTitle].configName;
        s.printTimeLen = PWBaseConfigs[TPWConfigKey::printTimeLen].configName;
        s.qrcodeInternalTransfer = PWBaseConfigs[TPWConfigKey::qrcodeInternalTransfer].configName;
        return s;
    };
    services.serverTime = [] {
        QString text;
        PublicWeight_GetPrintTime(text);
        return text;
    };
    services.saveQrBitmap = [](const QString &fileName, const QString &text, int width, int height) {
        return SaveQrCodeBmp(fileName, text, width, height);
    };
    return services;
}

TicketServices &hooks()
{
    static TicketServices services = defaultServices();
    return services;
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The hourglass for the time the ticket takes; taken back on every way out.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
        m_set = false;
    }

private:
    bool m_set = false;
};

QString printTimeFor(const TicketJob &job)
{
    if (job.timeSource == TicketTimeSource::NotShown)
        return QString();
    QString time = KtTrim(job.printTime);
    if (time.isEmpty() && job.timeSource != TicketTimeSource::RecordClock) {
        // The server's text goes onto the ticket as it came.
        try {
            time = hooks().serverTime ? hooks().serverTime() : QString();
        } catch (...) {
            time.clear();
        }
    }
    if (time.isEmpty())
        time = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    return time;
}

void applyTitleRule(TicketSheet &sheet, const TicketJob &job, const TicketSettings &settings)
{
    const QString company = KtTrim(settings.printCompany);
    const bool second = KtTrim(settings.printSubTitle) == "0";
    auto mark = [&](const QString &address) {
        if (KtTrim(job.reprintMark) == QStringLiteral("补打"))
            sheet.set(address, sheet.text(address) + job.markText);
    };
    auto companyToA1 = [&] {
        if (!company.isEmpty())
            sheet.set("A1", company);
    };
    auto titleToA1 = [&] {
        sheet.set("A1", sheet.text("A2"));
        sheet.set("A2", QString());
    };
    switch (job.titleRule) {
    case TicketTitleRule::None:
        // Every ticket carries the station's company line when it has one.
        companyToA1();
        return;
    case TicketTitleRule::M:
        companyToA1();
        mark("A2");
        return;
    case TicketTitleRule::R:
        if (!job.titleText.isEmpty())
            sheet.set("A1", job.titleText);
        if (job.markA2)
            mark("A2");
        return;
    default:
        break;
    }
    if (!second) {
        companyToA1();
        mark("A2");
        return;
    }
    switch (job.titleRule) {
    case TicketTitleRule::A:
        titleToA1();
        mark("A2");
        break;
    case TicketTitleRule::B:
        companyToA1();
        sheet.set("A2", QString());
        mark("A1");
        break;
    case TicketTitleRule::C:
        companyToA1();
        sheet.set("A2", QString());
        sheet.hideRow(2);
        mark("A1");
        break;
    case TicketTitleRule::D:
        companyToA1();
        sheet.set("A2", QString());
        mark("A2");
        break;
    case TicketTitleRule::E:
    case TicketTitleRule::F:
        titleToA1();
        mark("A1");
        if (job.titleRule == TicketTitleRule::E)
            sheet.hideRow(2);
        break;
    default:
        break;
    }
}

// Keeps only the ticket sheet. Each round either deletes a sheet or moves on, and the number of
// rounds is bounded, so a sheet that refuses to go cannot hold the station in a loop.
void keepTicketSheetOnly(OfficeApplication &app, const QString &ticketName)
{
    int rounds = app.sheetCount() * 2 + 2;
    int i = 1;
    while (i <= app.sheetCount()) {
        if (--rounds < 0)
            throw OfficeError("the template's other sheets cannot be deleted");
        if (app.sheetName(i) != ticketName) {
            app.activateSheet(i);
            app.deleteActiveSheet();
        } else {
            ++i;
        }
    }
}

void hideRows(OfficeApplication &app, int top, int bottom)
{
    for (int row = top; row <= bottom; ++row)
        app.setRowHeight(row, 0);
}

void insertQrPicture(OfficeApplication &app, const TicketJob &job, const QString &templateFolder)
{
    const QString folder = job.qrFolder.isEmpty() ? templateFolder : job.qrFolder;
    const QString fileName = TicketQrFileName(folder, job.qrNumber);
    // The bitmap is only a carrier for the picture: it goes on every way out.
    ScopeExit removeBitmap([fileName] { QFile::remove(fileName); });
    try {
        if (hooks().saveQrBitmap)
            hooks().saveQrBitmap(fileName, job.qrText, 32, 32);
    } catch (...) {
        // No picture then; the ticket is printed without it.
    }
    if (!QFileInfo::exists(fileName))
        return;
    TicketRange target{job.qrTop, job.qrLeft, job.qrBottom, job.qrRight};
    int mergedRow = 0, mergedColumn = 0;
    if (ParseCellAddress(job.qrMergedCell, mergedRow, mergedColumn) && app.mergeAreaColumns(mergedRow, mergedColumn) > 1) {
        // The site's layout has room for the code beside the head cells: the block goes.
        hideRows(app, target.top, target.bottom);
        target = job.qrMergedRange;
    }
    const OfficeRect range = app.rangeRect(target.top, target.left, target.bottom, target.right);
    const int picture = app.insertPicture(fileName);
    const double side = (range.height > range.width ? range.width : range.height) - job.qrShrink;
    OfficeRect place{range.left + job.qrInset, range.top + job.qrInset, side, side};
    if (job.qrCentred) {
        if (range.height > range.width)
            place.top = range.top + std::trunc((range.height - side) / 2);
        else
            place.left = range.left + std::trunc((range.width - side) / 2);
    }
    app.placePicture(picture, false, place);
}

// How far the company line keeps from the logo beside it, in points (1.5 mm).
constexpr double kClearOfLogo = 1.5 * 72 / 25.4;

// A company line that does not fit beside the site's logo at its full size is told once for each
// line and logo while the station runs, not at every ticket.
void tellCompanyLineBesideLogo(const QString &line, const QString &logoFile)
{
    static QSet<QString> told;
    const QFileInfo logo(logoFile);
    const QString key = line + '\n' + logo.absoluteFilePath() + '\n' + QString::number(logo.size()) + '\n'
                        + QString::number(logo.lastModified().toMSecsSinceEpoch());
    if (told.contains(key))
        return;
    told.insert(key);
    const QString text = QStringLiteral("打印抬头“%1”与标志图片（%2）全尺寸并排放不下，抬头已缩小分两行打印；请缩短打印抬头或换用较窄的标志图片")
                             .arg(line, logo.fileName());
    ErrorLog(text);
    const CompanyLineSource &station = companyLineSource();
    if (station.tell)
        station.tell(text);
}

void insertLogo(OfficeApplication &app, const TicketJob &job)
{
    int row = 0, column = 0;
    if (job.logoFile.isEmpty() || !QFileInfo::exists(job.logoFile) || !ParseCellAddress(job.logoCell, row, column))
        return;
    const OfficeRect anchor = app.rangeRect(row, column, row, column);
    const int picture = app.insertPicture(job.logoFile);
    // No size: the picture keeps its own.
    app.placePicture(picture, false, OfficeRect{anchor.left + job.logoLeft, anchor.top + job.logoTop, 0, 0});
    // The cell's own text (the company line) moves to the right of its row and keeps clear of the
    // picture, drawn smaller where the room beside it is short, on two lines where even that is
    // not enough.
    app.alignCellRight(row, column);
    if (!app.keepCellTextClearOf(row, column, picture, kClearOfLogo))
        tellCompanyLineBesideLogo(app.cellText(row, column), job.logoFile);
}

void writeCells(TicketSheet &sheet, const TicketCells &cells)
{
    for (const TicketCell &cell : cells)
        sheet.set(cell.address, cell.value);
}

void writeCellMap(TicketSheet &sheet, const TicketJob &job, const QString &printTime)
{
    TicketCells cells;
    if (!job.printTimeCell.isEmpty())
        cells << TicketCell{job.printTimeCell, printTime};
    cells << job.cells;
    for (const TicketProbe &probe : job.probes) {
        if (sheet.text(probe.address).compare(probe.text, Qt::CaseInsensitive) != 0)
            continue;
        for (TicketCell &cell : cells)
            for (const auto &move : probe.moves)
                if (cell.address == move.first) {
                    cell.address = move.second;
                    break;
                }
    }
    writeCells(sheet, cells);
    for (int row : job.hiddenRows)
        sheet.hideRow(row);
}

} // namespace

TicketServices &TicketHooks()
{
    return hooks();
}

void ResetTicketHooks()
{
    hooks() = defaultServices();
}

void SetTicketCompanyLine(const void *owner, std::function<QString()> read, std::function<void(const QString &)> tell)
{
    companyLineSource() = {owner, std::move(read), std::move(tell)};
}

void ClearTicketCompanyLine(const void *owner)
{
    if (companyLineSource().owner == owner)
        companyLineSource() = {};
}

bool ParseCellAddress(const QString &address, int &row, int &column)
{
    static const QRegularExpression re("^([A-Za-z]{1,3})([1-9][0-9]{0,6})$");
    const QRegularExpressionMatch m = re.match(address);
    if (!m.hasMatch())
        return false;
    column = 0;
    for (QChar c : m.captured(1).toUpper())
        column = column * 26 + (c.unicode() - 'A' + 1);
    row = m.captured(2).toInt();
    return true;
}

void TicketSheet::set(const QString &address, const QString &text)
{
    int row = 0, column = 0;
    if (!ParseCellAddress(address, row, column))
        throw OfficeError("bad cell address " + address.toStdString());
    m_app.setCellText(row, column, text);
}

QString TicketSheet::text(const QString &address)
{
    int row = 0, column = 0;
    if (!ParseCellAddress(address, row, column))
        throw OfficeError("bad cell address " + address.toStdString());
    return m_app.cellText(row, column);
}

void TicketSheet::hideRow(int row)
{
    m_app.setRowHeight(row, 0);
}

QString TicketWeight(const QString &text)
{
    return FormatWeight(StrToFloatDef(KtTrim(text), 0));
}

QString TicketTimeCut(const QString &time, const TicketSettings &settings)
{
    const QString len = KtTrim(settings.printTimeLen);
    const int n = IsNumberText(len) ? StrToIntDef(len, 19) : 19;
    return n < 0 ? QString() : time.left(n);
}

QString TicketQrFileName(const QString &folder, const QString &number)
{
    // The local clock read as if it were UTC, to the nearest second.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime asUtc(now.date(), now.time(), Qt::UTC);
    const qint64 seconds = (asUtc.toMSecsSinceEpoch() + 500) / 1000;
    // The number comes from the back office: cleaned, so the file stays in its folder.
    return folder + "/" + CleanPathComponent(number) + "-" + QString::number(seconds) + ".bmp";
}

namespace {

// The template has no ticket sheet (step 9.2).
struct TicketNoSheet : OfficeError {
    using OfficeError::OfficeError;
};

// Steps 8 to 13.1 on an office: the workbook from the template with only its ticket sheet, the
// title, the printer's cells and the QR picture; the workbook is left marked saved. A ticket that
// prints is laid out for its queue before anything is written or placed, so that the rows the
// office fits, and what is placed by them, are as that queue's driver prints them.
void fillTicket(OfficeApplication &app, TicketJob &job, const QString &templatePath, const QString &printTime,
                const TicketSettings &settings, const QString &queue)
{
    PumpMessages();
    app.addWorkbook(templatePath);
    try {
        app.activateSheet(QStringLiteral("sheet1"));
    } catch (const OfficeGone &) {
        throw;
    } catch (const OfficeTimeout &) {
        throw;
    } catch (const OfficeError &e) {
        throw TicketNoSheet(e.what());
    }
    const QString ticketSheet = app.activeSheetName();
    app.setDisplayAlerts(false);
    keepTicketSheetOnly(app, ticketSheet);
    app.setDisplayAlerts(true);
    app.activateSheet(ticketSheet);
    app.setCaption(job.caption);
    if (!queue.isEmpty())
        app.layOutFor(queue);

    TicketSheet sheet(app);
    writeCells(sheet, job.beforeTitle);
    applyTitleRule(sheet, job, settings);
    insertLogo(app, job);
    writeCellMap(sheet, job, printTime);
    if (job.writeCells)
        job.writeCells(sheet, printTime, settings);
    if (job.beforeQr)
        job.beforeQr(sheet, job, settings);
    if (job.qrPicture) {
        if (job.qrSwitched && settings.qrcodeInternalTransfer != "1")
            hideRows(app, job.qrTop, job.qrBottom);
        else
            insertQrPicture(app, job, job.templateFolder);
    }
    app.setSaved(true);
}

// How far a ticket got: nothing was handed to the printer yet, the print call was made (the
// ticket may have come out), or it was printed.
enum class TicketStage { Filling, Printing, Printed };

// UnknownQueue: the print system has the queue, the office does not know it.
enum class TicketFailure { None, NoOffice, NoSheet, NoPrinter, UnknownQueue, PrinterTimeout, OfficeTimeout, OfficeGone, OfficeFailed, OfficeUnusable };

struct TicketAttempt {
    TicketFailure failure = TicketFailure::None;
    TicketStage stage = TicketStage::Filling;
    QString detail;
};

TicketFailure failureOf(const std::exception_ptr &error, QString &detail)
{
    try {
        std::rethrow_exception(error);
    } catch (const PrinterTimeout &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::PrinterTimeout;
    } catch (const OfficeTimeout &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::OfficeTimeout;
    } catch (const OfficeGone &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::OfficeGone;
    } catch (const OfficeUnknownQueue &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::UnknownQueue;
    } catch (const OfficeNoPrinter &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::NoPrinter;
    } catch (const TicketNoSheet &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::NoSheet;
    } catch (const OfficeUnusable &e) {
        detail = QString::fromUtf8(e.what());
        return TicketFailure::OfficeUnusable;
    } catch (const std::exception &e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
        detail = QStringLiteral("unknown failure");
    }
    return TicketFailure::OfficeFailed;
}

// Runs office steps of a ticket; the steps move the stage on as they go.
template <class Steps>
TicketAttempt attempt(Steps steps)
{
    TicketAttempt a;
    try {
        steps(a.stage);
    } catch (...) {
        a.failure = failureOf(std::current_exception(), a.detail);
    }
    return a;
}

// The operator's text for a failed ticket (the memo and the error log carry it).
QString failureText(const TicketAttempt &a, const TicketJob &job, const QString &printerName)
{
    const bool mayHavePrinted = a.stage != TicketStage::Filling;
    switch (a.failure) {
    case TicketFailure::None:
        break;
    case TicketFailure::NoOffice:
        return QString::fromUtf8(kTicketNoOfficeText);
    case TicketFailure::NoSheet:
        return QFileInfo(job.templateFile).completeBaseName() + QString::fromUtf8(kTicketNoSheetText);
    case TicketFailure::NoPrinter:
    case TicketFailure::UnknownQueue:
        return KtTrim(printerName).isEmpty() ? QString::fromUtf8(kTicketNoDefaultPrinterText)
                                             : QString::fromUtf8(kTicketNoSuchPrinterText) + printerName;
    case TicketFailure::PrinterTimeout:
        return QString::fromUtf8(kTicketPrinterTimeoutText);
    case TicketFailure::OfficeTimeout:
        return QString::fromUtf8(mayHavePrinted ? kTicketOfficeTimeoutPrintingText : kTicketOfficeTimeoutText);
    case TicketFailure::OfficeGone:
        return QString::fromUtf8(mayHavePrinted ? kTicketOfficeGonePrintingText : kTicketOfficeGoneText);
    case TicketFailure::OfficeFailed:
        return QString::fromUtf8(mayHavePrinted ? kTicketPrintFailedText : kTicketOfficeFailedText);
    case TicketFailure::OfficeUnusable:
        return a.detail; // the office's own words on what to mend

    }
    return QString();
}

// The message of the last ticket that ended, and how many tickets ended.
QString g_lastFailure;
quint64 g_ticketsEnded = 0;

// A workbook left on an office whose calls can no longer be waited for: closed there, after what
// was posted before.
void closeLater(const OfficeOnThread &app)
{
    PostOfficeJob(
        [office = app.office()] {
            office->setSaved(true);
            office->closeWorkbooks();
        },
        "ticket close");
}

// A printed ticket on the station's warm office: the office stays, only the document goes. An
// office that died on the way is replaced; the ticket runs once more on the new one when nothing
// had been handed to the printer yet, so that no ticket comes out twice. An office that did not
// answer within the ticket's time limit has been ended: the ticket fails and a new office starts
// in the background.
bool printOnWarmOffice(TicketOfficeLease &lease, const QString &printerName, TicketJob &job, const QString &templatePath,
                       const QString &printTime, const TicketSettings &settings, TicketAttempt &failed)
{
    for (int round = 1;; ++round) {
        OfficeOnThread &app = *lease;
        const TicketAttempt a = attempt([&](TicketStage &stage) {
            const QString queue = app.printQueueFor(KtTrim(printerName).isEmpty() ? QString() : printerName);
            fillTicket(app, job, templatePath, printTime, settings, queue);
            stage = TicketStage::Printing;
            app.printOut(queue);
            stage = TicketStage::Printed;
            app.setSaved(true);
            app.closeWorkbooks();
        });
        const bool officeLost = a.failure == TicketFailure::OfficeGone || a.failure == TicketFailure::OfficeTimeout;
        if (a.failure == TicketFailure::None)
            return true;
        if (a.failure == TicketFailure::PrinterTimeout) {
            closeLater(app);
        } else if (!officeLost) {
            try {
                app.setSaved(true);
                app.closeWorkbooks();
            } catch (...) {
            }
        }
        if (a.stage == TicketStage::Printed) {
            ErrorLog("ticket " + job.caption + ": printed; afterwards: " + a.detail);
            if (officeLost)
                lease.replaceLater();
            return true;
        }
        failed = a;
        if (a.failure == TicketFailure::UnknownQueue && round == 1) {
            // A queue set up after the warm office started: a new office finds it.
            ErrorLog("ticket " + job.caption + ": " + a.detail + "; the ticket runs once more on a new office");
            if (lease.restart())
                continue;
            return false;
        }
        if (!officeLost)
            return false;
        if (a.failure == TicketFailure::OfficeGone && a.stage == TicketStage::Filling && round == 1) {
            ErrorLog("ticket " + job.caption + ": the office went away before printing (" + a.detail
                     + "); the ticket runs once more on a new one");
            if (lease.restart())
                continue;
            return false;
        }
        lease.replaceLater();
        return false;
    }
}

// Waits while the operator looks at the print preview; a forgotten one does not hold the station
// for ever. Each look at the office has the ticket's time limit.
void waitForPreview(OfficeOnThread &app)
{
    constexpr qint64 kPreviewLimitMs = 30 * 60 * 1000;
    QElapsedTimer shown;
    shown.start();
    for (;;) {
        app.setDeadline(QDeadlineTimer(TicketTimeLimitMs()));
        if (!app.previewShowing() || shown.elapsed() > kPreviewLimitMs)
            break;
        PumpWait(100);
    }
    app.setDeadline(QDeadlineTimer(TicketTimeLimitMs()));
}

// A ticket on an office of its own, which it ends before it returns, unless the workbook is
// handed to the operator.
bool runOnOwnOffice(bool leaveOpen, bool preview, const QString &printerName, TicketJob &job,
                    const QString &templatePath, const QString &printTime, const TicketSettings &settings,
                    const QDeadlineTimer &deadline, TicketAttempt &failed)
{
    SharedOffice office;
    try {
        office = StartOfficeOnThread([] { return CreateOfficeApplication(); }, deadline);
    } catch (...) {
        failed.failure = failureOf(std::current_exception(), failed.detail);
        return false;
    }
    if (!office) {
        failed.failure = TicketFailure::NoOffice;
        failed.detail = QStringLiteral("the office did not start");
        return false;
    }
    OfficeOnThread app(office, deadline);
    try {
        app.setVisible(false);
    } catch (const std::exception &e) {
        failed.failure = app.timedOut() ? TicketFailure::OfficeTimeout : TicketFailure::NoOffice;
        failed.detail = QString::fromUtf8(e.what());
        try {
            app.quit();
        } catch (...) {
        }
        return false;
    }
    const TicketAttempt a = attempt([&](TicketStage &stage) {
        // The workbook handed to the operator, and the preview, keep the office's default printer.
        const QString queue = leaveOpen || preview
                                  ? QString()
                                  : app.printQueueFor(KtTrim(printerName).isEmpty() ? QString() : printerName);
        fillTicket(app, job, templatePath, printTime, settings, queue);
        if (leaveOpen) {
            app.setVisible(true);
            return;
        }
        if (preview) {
            app.setVisible(true);
            app.showPrintPreview();
            waitForPreview(app);
        } else {
            stage = TicketStage::Printing;
            app.printOut(queue);
        }
        stage = TicketStage::Printed;
        app.setVisible(false);
        app.setSaved(true);
        app.closeWorkbooks();
        app.quit();
    });
    if (a.failure == TicketFailure::None && leaveOpen) {
        KeepOfficeForOperator(office);
        return true;
    }
    if (a.failure == TicketFailure::None)
        return true;
    // A failed ticket is closed, unless it was already handed to the operator to work on.
    bool shown = false;
    if (leaveOpen && !app.timedOut()) {
        try {
            shown = app.visible();
        } catch (...) {
        }
    }
    if (shown) {
        KeepOfficeForOperator(office);
    } else if (!app.timedOut()) {
        try {
            app.setSaved(true);
        } catch (...) {
        }
        try {
            app.quit();
        } catch (...) {
        }
    }
    if (a.stage == TicketStage::Printed) {
        ErrorLog("ticket " + job.caption + ": printed; afterwards: " + a.detail);
        return true;
    }
    failed = a;
    return false;
}

} // namespace

TicketFailureWatch::TicketFailureWatch() : m_serial(g_ticketsEnded) {}

QString TicketFailureWatch::failure() const
{
    return g_ticketsEnded != m_serial ? g_lastFailure : QString();
}

namespace {

bool runTicket(const QString &mode, const QString &printerName, TicketJob &job, int &result, QString &message)
{
    const TicketSettings settings = hooks().settings ? hooks().settings() : TicketSettings();
    QString effectiveMode = mode;
    if (job.readPrintModeSlot && sameText(settings.printMode, "ExcelOut"))
        effectiveMode = "ExcelOut";

    result = -1;
    message.clear();
    for (const TicketJob::Check &check : job.checks)
        if (check.value.isEmpty())
            message += check.text;
    const QString templatePath = job.templateFolder + "/" + job.templateFile;
    if (!QFileInfo(templatePath).isFile())
        message += "没有" + QFileInfo(job.templateFile).completeBaseName() + "的Excel模板！";
    if (!KtTrim(message).isEmpty())
        return false;

    const QString printTime = printTimeFor(job);
    const bool leaveOpen = sameText(effectiveMode, "Excelout") || sameText(effectiveMode, "out");
    const bool preview = sameText(effectiveMode, "Preview");
    // The whole ticket, waits for the office included, within one time limit.
    const QDeadlineTimer deadline(TicketTimeLimitMs());

    WaitCursor cursor;
    TicketAttempt failed;
    bool done = false;
    bool warmTried = false;
    // A printed ticket takes the station's warm office when there is one to have; the modes that
    // hand the document to the operator keep an office of their own.
    if (!leaveOpen && !preview) {
        try {
            TicketOfficeLease lease(deadline);
            if (lease) {
                warmTried = true;
                done = printOnWarmOffice(lease, printerName, job, templatePath, printTime, settings, failed);
            }
        } catch (...) {
            // No answer while the warm office started.
            warmTried = true;
            failed.failure = failureOf(std::current_exception(), failed.detail);
        }
    }
    if (!warmTried)
        done = runOnOwnOffice(leaveOpen, preview, printerName, job, templatePath, printTime, settings, deadline, failed);
    cursor.restore();
    if (done)
        return true;
    message = failureText(failed, job, printerName);
    ErrorLog("ticket " + job.caption + ": " + message + " (" + failed.detail + ")");
    qWarning("ticket %s: %s (%s)", qPrintable(job.caption), qPrintable(message), qPrintable(failed.detail));
    return false;
}

} // namespace

bool RunTicket(const QString &mode, const QString &printerName, TicketJob &job, int &result, QString &message)
{
    const bool done = runTicket(mode, printerName, job, result, message);
    // Set when the ticket ends, after any ticket that a window message ran during its waits.
    g_lastFailure = done ? QString() : message;
    ++g_ticketsEnded;
    return done;
}
