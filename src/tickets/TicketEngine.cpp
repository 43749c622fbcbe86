#include "TicketEngine.h"

#include "MessagePump.h"
#include "NumberText.h"
#include "OfficeAutomation.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraQRCode.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

TicketServices defaultServices()
{
    TicketServices services;
    services.settings = [] {
        TicketSettings s;
        s.printMode = PWBaseConfigs[TPWConfigKey::printMode].configName;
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
        return;
    case TicketTitleRule::M:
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
    const double side = range.height > range.width ? range.width - 6 : range.height - 6;
    OfficeRect place{range.left + 5, range.top + 5, side, side};
    if (job.qrCentred) {
        if (range.height > range.width)
            place.top = range.top + std::trunc((range.height - side) / 2);
        else
            place.left = range.left + std::trunc((range.width - side) / 2);
    }
    app.placePicture(picture, false, place);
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

bool RunTicket(const QString &mode, const QString &printerName, TicketJob &job, int &result, QString &message)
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

    std::unique_ptr<OfficeApplication> app;
    auto dropOffice = [&app](const QString &why) {
        ErrorLog("ticket office start: " + why);
        if (app) {
            try {
                app->quit();
            } catch (...) {
            }
        }
        app.reset();
    };
    try {
        app = CreateOfficeApplication();
        if (app)
            app->setVisible(false);
    } catch (const std::exception &e) {
        dropOffice(QString::fromUtf8(e.what()));
    } catch (...) {
        dropOffice(QStringLiteral("unknown failure"));
    }
    if (!app) {
        message = QString::fromUtf8(kTicketNoOfficeText);
        return false;
    }

    const bool leaveOpen = sameText(effectiveMode, "Excelout") || sameText(effectiveMode, "out");
    const bool preview = sameText(effectiveMode, "Preview");
    WaitCursor cursor;
    try {
        PumpMessages();
        app->addWorkbook(templatePath);
        app->activateSheet(QStringLiteral("sheet1"));
        const QString ticketSheet = app->activeSheetName();
        app->setDisplayAlerts(false);
        keepTicketSheetOnly(*app, ticketSheet);
        app->setDisplayAlerts(true);
        app->activateSheet(ticketSheet);
        app->setCaption(job.caption);

        TicketSheet sheet(*app);
        writeCells(sheet, job.beforeTitle);
        applyTitleRule(sheet, job, settings);
        insertLogo(*app, job);
        writeCellMap(sheet, job, printTime);
        if (job.writeCells)
            job.writeCells(sheet, printTime, settings);
        if (job.beforeQr)
            job.beforeQr(sheet, job, settings);
        if (job.qrPicture) {
            if (job.qrSwitched && settings.qrcodeInternalTransfer != "1")
                hideRows(*app, job.qrTop, job.qrBottom);
            else
                insertQrPicture(*app, job, job.templateFolder);
        }

        app->setSaved(true);
        if (leaveOpen) {
            app->setVisible(true);
            cursor.restore();
            return true;
        }
        if (preview) {
            app->setVisible(true);
            app->printPreview();
        } else if (!KtTrim(printerName).isEmpty()) {
            app->printOut(printerName);
        } else {
            app->printOut(QString());
        }
        app->setVisible(false);
        app->setSaved(true);
        app->closeWorkbooks();
        app->quit();
        cursor.restore();
        return true;
    } catch (const std::exception &e) {
        ErrorLog("ticket " + job.caption + ": " + QString::fromUtf8(e.what()));
        qWarning("ticket %s: %s", qPrintable(job.caption), e.what());
    } catch (...) {
        ErrorLog("ticket " + job.caption + ": unknown failure");
    }
    cursor.restore();
    // A failed ticket is closed, unless it was already handed to the user to work on.
    if (!(leaveOpen && app->visible())) {
        try {
            app->setSaved(true);
        } catch (...) {
        }
        try {
            app->quit();
        } catch (...) {
        }
    }
    return false;
}
