#pragma once
#include <QList>
#include <QString>
#include <functional>

class OfficeApplication;

// The ticket engine: every weigh ticket is a workbook made from a site template, filled, then
// printed, previewed or left open for the operator. A printer states only its parameters in a
// TicketJob; the engine runs the steps in their fixed order.

// The print slots of the configuration, read at each ticket.
struct TicketSettings {
    QString printMode;
    QString printCompany;
    QString printSubTitle;
    QString printTimeLen;
    QString qrcodeInternalTransfer;
};

// What the engine takes from the rest of the station. The defaults read the configuration slots,
// ask the main back office for its time and draw QR bitmaps; unit tests may replace a member.
struct TicketServices {
    std::function<TicketSettings()> settings;
    std::function<QString()> serverTime;
    std::function<bool(const QString &fileName, const QString &text, int width, int height)> saveQrBitmap;
};
TicketServices &TicketHooks();
void ResetTicketHooks();
// The station's company line (its setting 打印抬头), read by the default settings at each ticket:
// when not empty it is every ticket's A1; empty, the template's own line prints. tell gets the
// notice (also in the error log) that the line does not fit beside the site's logo at full size.
// The owner that set the source clears it (a later owner's source stays).
void SetTicketCompanyLine(const void *owner, std::function<QString()> read,
                          std::function<void(const QString &)> tell = {});
void ClearTicketCompanyLine(const void *owner);

enum class TicketTitleRule { None, A, B, C, D, E, F, M, R };
// Where the print time comes from when the record carries none.
enum class TicketTimeSource { RecordServerClock, RecordClock, RecordServer, NotShown };

// The ticket sheet as the cell maps see it; addresses like "B13".
class TicketSheet {
public:
    explicit TicketSheet(OfficeApplication &app) : m_app(app) {}
    void set(const QString &address, const QString &text);
    QString text(const QString &address);
    void hideRow(int row);
    OfficeApplication &app() { return m_app; }

private:
    OfficeApplication &m_app;
};

// "B13" -> row 13, column 2; false for anything else.
bool ParseCellAddress(const QString &address, int &row, int &column);

// One cell of a printer's cell map: the value written into the cell at the address.
struct TicketCell {
    QString address;
    QString value;
};
using TicketCells = QList<TicketCell>;

// A layout probe: the template's text at address (compared without regard to case) tells two
// site layouts apart. When it matches, the cells of the map named in moves are written to the
// other address instead (all moves at once, so a column of cells can move down by a row).
struct TicketProbe {
    QString address;
    QString text;
    QList<QPair<QString, QString>> moves;
};

// A cell range, rows and columns counted from 1.
struct TicketRange {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct TicketJob {
    QString templateFolder;
    QString templateFile;   // e.g. "进场过磅单.xlsx"
    QString caption;
    TicketTitleRule titleRule = TicketTitleRule::None;
    QString markText = QStringLiteral("（补打）");
    QString titleText;      // rule R: the title the record carries
    bool markA2 = true;     // rule R: whether A2 gets the reprint mark
    bool readPrintModeSlot = true;

    // Check texts in order: the text is appended when the value is empty.
    struct Check {
        QString value;
        QString text;
    };
    QList<Check> checks;

    TicketTimeSource timeSource = TicketTimeSource::RecordServerClock;
    QString printTime;      // the record's, trimmed
    QString reprintMark;    // the record's, trimmed

    // Written before the title rule (a printer that retitles its ticket).
    TicketCells beforeTitle;
    // The cell map, written in order after the title rule: the print time first (when the
    // ticket shows it), then the cells, then the hidden rows. The probes are read before.
    QString printTimeCell;
    TicketCells cells;
    QList<TicketProbe> probes;
    QList<int> hiddenRows;

    // A picture at its own size (a site logo): anchored at the cell, moved by the offsets in
    // points. A missing file leaves the ticket without it.
    QString logoFile;
    QString logoCell;
    double logoLeft = 0, logoTop = 0;

    // The QR picture, when the ticket has one.
    bool qrPicture = false;
    // The picture only when qrcodeInternalTransfer is "1"; otherwise the rows of its range are
    // hidden.
    bool qrSwitched = false;
    // When this cell is merged across columns the picture goes into qrMergedRange instead, and
    // the rows of the usual range are hidden. Chosen only once the bitmap exists.
    QString qrMergedCell;
    TicketRange qrMergedRange;
    // The square is centred along the range's longer side (5 points in on the other side).
    bool qrCentred = false;
    QString qrText;
    QString qrNumber;       // weighing number for the bitmap's file name
    QString qrFolder;       // folder of the bitmap; empty: the template folder
    int qrTop = 15, qrLeft = 1, qrBottom = 20, qrRight = 3;
    // The picture's offset from the range's top-left corner and how much shorter its side is
    // than the range's shorter side, in points.
    double qrInset = 5, qrShrink = 6;

    // Step 11: the printer's cells, given the print time and the settings of this call.
    std::function<void(TicketSheet &, const QString &printTime, const TicketSettings &)> writeCells;
    // Runs after the cells and before the QR picture: a printer whose picture depends on the
    // settings or the template sets qrPicture and the range here, or hides the rows instead.
    std::function<void(TicketSheet &, TicketJob &, const TicketSettings &)> beforeQr;
};

// Runs one ticket. result is set to -1 and message emptied at the start; check texts or the text
// of the failure's cause go into message (and the cause into the error log). True when printed,
// previewed or left open. The office work runs on the office thread; the call waits for it with
// window messages pumped, within TicketTimeLimitMs (TicketOffice.h).
bool RunTicket(const QString &mode, const QString &printerName, TicketJob &job, int &result, QString &message);
// The cause of a failed ticket for callers whose printer writes it into a record they do not
// hold: the message of the last ticket that ended since the watch began, empty when none ran or
// the last one printed.
class TicketFailureWatch {
public:
    TicketFailureWatch();
    QString failure() const;

private:
    quint64 m_serial;
};

// Shared helpers of the printers.
QString TicketWeight(const QString &text);                      // "0.####" of the number (0 when none)
QString TicketTimeCut(const QString &time, const TicketSettings &settings); // first printTimeLen chars
QString TicketQrFileName(const QString &folder, const QString &number);    // <folder>/<number>-<secs>.bmp

// The causes of a failed ticket, as the operator reads them after "小票打印失败".
inline const char *const kTicketNoOfficeText = "创建Excel对象失败！请确认已经安装EXCEL!";
inline const char *const kTicketNoSheetText = "的Excel模板没有sheet1"; // after the template's name
inline const char *const kTicketNoDefaultPrinterText = "没有默认打印机";
inline const char *const kTicketNoSuchPrinterText = "找不到打印机"; // the printer's name follows
inline const char *const kTicketPrinterTimeoutText = "打印机没有应答";
inline const char *const kTicketOfficeTimeoutText = "Excel没有应答";
inline const char *const kTicketOfficeGoneText = "Excel意外退出";
inline const char *const kTicketOfficeFailedText = "Excel出错";
// Failures once the ticket was handed to the printer: it may have come out.
inline const char *const kTicketOfficeTimeoutPrintingText = "Excel打印时没有应答,请核对是否已出票";
inline const char *const kTicketOfficeGonePrintingText = "Excel打印时退出,请核对是否已出票";
inline const char *const kTicketPrintFailedText = "Excel打印出错,请核对是否已出票";
