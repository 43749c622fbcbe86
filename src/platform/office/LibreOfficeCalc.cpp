#include "LibreOfficeCalc.h"

#include "MessagePump.h"
#include "ScopeGuard.h"
#include "ketraLogUnit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::Sequence;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

const char *const kOfficeProgramDir = "/usr/lib/libreoffice/program";

OUString toOu(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), text.size());
}

QString fromOu(const OUString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getStr()), text.getLength());
}

OUString fileUrl(const QString &path)
{
    return toOu(QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()));
}

beans::PropertyValue prop(const char *name, const uno::Any &value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

Sequence<beans::PropertyValue> props(std::initializer_list<beans::PropertyValue> list)
{
    return Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// 1/100 mm <-> points (1 pt = 2540/72 hundredths of a millimetre).
double toPoints(sal_Int32 hmm) { return hmm * 72.0 / 2540.0; }
sal_Int32 toHmm(double points) { return static_cast<sal_Int32>(points * 2540.0 / 72.0 + (points >= 0 ? 0.5 : -0.5)); }

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// The children of a process (the launcher's office), from /proc.
QList<qint64> childProcesses(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

// The component context of this process, made once; it only serves to reach the office's pipe.
Reference<uno::XComponentContext> localContext()
{
    static std::mutex lock;
    static Reference<uno::XComponentContext> context;
    std::lock_guard<std::mutex> guard(lock);
    if (!context.is()) {
        const QByteArray rc = QByteArray("vnd.sun.star.pathname:") + kOfficeProgramDir + "/fundamentalrc";
        ::setenv("URE_BOOTSTRAP", rc.constData(), 0);
        context = cppu::defaultBootstrap_InitialComponentContext();
    }
    return context;
}

// Ends a hung office: while armed, a call that outlives its deadline gets the office killed,
// which makes the blocked call return with an error.
class CallWatchdog {
public:
    explicit CallWatchdog(std::function<void()> onExpiry) : m_onExpiry(std::move(onExpiry)), m_thread([this] { run(); }) {}
    ~CallWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm(int ms)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        m_armed = true;
        m_wake.notify_all();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armed = false;
        m_wake.notify_all();
    }
    bool fired() const { return m_fired; }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
            } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && !m_stop
                       && std::chrono::steady_clock::now() >= m_deadline) {
                m_armed = false;
                m_fired = true;
                lock.unlock();
                m_onExpiry();
                lock.lock();
            }
        }
    }

    std::function<void()> m_onExpiry;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// Follows the ".uno:PrintPreview" state of a frame, so that the preview can be waited for.
class PreviewListener : public cppu::WeakImplHelper1<frame::XStatusListener> {
public:
    void SAL_CALL statusChanged(const frame::FeatureStateEvent &event) override
    {
        bool state = false;
        if (event.State >>= state) {
            if (state)
                m_seenOn = true;
            m_on = state;
        }
    }
    void SAL_CALL disposing(const lang::EventObject &) override { m_gone = true; }
    bool finished() const { return m_gone || (m_seenOn && !m_on); }

private:
    std::atomic<bool> m_on{false};
    std::atomic<bool> m_seenOn{false};
    std::atomic<bool> m_gone{false};
};

class LibreOfficeApplication final : public OfficeApplication {
public:
    explicit LibreOfficeApplication(const LibreOfficeOptions &options)
        : m_options(options), m_watchdog([this] { killProcess(); })
    {
    }

    ~LibreOfficeApplication() override
    {
        // An instance that the user did not get to see is never left behind.
        if (!m_quitDone && !m_visible) {
            try {
                quit();
            } catch (...) {
            }
        }
    }

    bool start(QString &why)
    {
        // The launcher stays the parent of the office for its whole life and restarts it once
        // when a new profile asks for that.
        QString program = QString::fromLatin1(kOfficeProgramDir) + "/oosplash";
        if (!QFileInfo::exists(program)) {
            why = "office not installed";
            return false;
        }
        if (m_options.profileDir.isEmpty()) {
            QTemporaryDir temp(QDir::tempPath() + "/station-office-XXXXXX");
            if (!temp.isValid()) {
                why = "no temporary folder for the office profile";
                return false;
            }
            temp.setAutoRemove(false);
            m_profileDir = temp.path();
            m_ownProfile = true;
        } else {
            m_profileDir = m_options.profileDir;
            QDir().mkpath(m_profileDir);
        }
        static std::atomic<int> counter{0};
        m_pipe = QString("station_office_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
        QStringList args{"--invisible", "--nologo", "--nodefault", "--norestore", "--nolockcheck",
                         "--nofirststartwizard",
                         "-env:UserInstallation=" + QString::fromLatin1(QUrl::fromLocalFile(m_profileDir).toEncoded()),
                         "--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext"};
        if (m_options.headless)
            args.prepend("--headless");
        qint64 pid = 0;
        const bool started = QProcess::startDetached(program, args, QString(), &pid);
        m_pid = pid;
        if (!started) {
            why = "soffice did not start";
            removeProfile();
            return false;
        }
        // One attempt to reach the pipe may itself hang on an office that hangs.
        m_watchdog.arm(m_options.startTimeoutMs + 5000);
        ScopeExit disarm([this] { m_watchdog.disarm(); });
        try {
            Reference<uno::XComponentContext> local = localContext();
            Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
            const OUString url = toOu("uno:pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext");
            QElapsedTimer clock;
            clock.start();
            while (!m_context.is()) {
                try {
                    m_context.set(resolver->resolve(url), UNO_QUERY_THROW);
                } catch (const uno::Exception &) {
                    if (!processAlive(m_pid) || clock.elapsed() > m_options.startTimeoutMs)
                        throw;
                    PumpMessages();
                    QThread::msleep(100);
                }
            }
            m_desktop = frame::Desktop::create(m_context);
        } catch (const uno::Exception &e) {
            why = "no connection to the office: " + fromOu(e.Message);
        } catch (const std::exception &e) {
            why = QString("no connection to the office: ") + e.what();
        } catch (...) {
            why = "no connection to the office";
        }
        if (!m_desktop.is()) {
            endProcess();
            return false;
        }
        return true;
    }

    void setVisible(bool visible) override
    {
        // A headless office has no window to hand to the user; a workbook "left open" there would
        // be an office nobody can see or close.
        if (visible && m_options.headless)
            throw OfficeError("the office runs without a display");
        call("Visible", [&] {
            if (Reference<frame::XFrame> f = frame(); f.is())
                f->getContainerWindow()->setVisible(visible);
        });
        m_visible = visible;
    }

    bool visible() override { return m_visible; }

    // The office puts no questions to an automation client (deleting a sheet asks nothing).
    void setDisplayAlerts(bool) override {}

    void setCaption(const QString &caption) override
    {
        call("Caption", [&] {
            Reference<frame::XTitle> title(frame(), UNO_QUERY);
            if (title.is())
                title->setTitle(toOu(caption));
        });
    }

    void addWorkbook(const QString &templatePath) override
    {
        if (!QFileInfo::exists(templatePath))
            throw OfficeError("no such template: " + templatePath.toStdString());
        call("Add", [&] {
            Reference<frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> args = props({prop("Hidden", uno::Any(true)), prop("AsTemplate", uno::Any(true))});
            Reference<lang::XComponent> component =
                loader->loadComponentFromURL(fileUrl(templatePath), "_blank", 0, args);
            m_doc.set(component, UNO_QUERY);
            if (!m_doc.is())
                throw OfficeError("the template is no spreadsheet: " + templatePath.toStdString());
            repairImportedSheetNames();
            m_sheet.set(sheetsIndex()->getByIndex(0), UNO_QUERY_THROW);
        });
    }

    int sheetCount() override
    {
        return call("Count", [&] { return static_cast<int>(sheetsIndex()->getCount()); });
    }

    QString sheetName(int index) override
    {
        return call("Name", [&] {
            Reference<container::XNamed> named(sheetAt(index), UNO_QUERY_THROW);
            return fromOu(named->getName());
        });
    }

    void activateSheet(const QString &name) override
    {
        call("Activate", [&] {
            Reference<container::XIndexAccess> sheets = sheetsIndex();
            QStringList names;
            for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
                Reference<container::XNamed> named(sheets->getByIndex(i), UNO_QUERY_THROW);
                names << fromOu(named->getName());
                if (names.last().compare(name, Qt::CaseInsensitive) == 0) {
                    makeActive(Reference<sheet::XSpreadsheet>(named, UNO_QUERY_THROW));
                    return;
                }
            }
            throw OfficeError("no sheet named " + name.toStdString() + " among " + names.join(", ").toStdString());
        });
    }

    void activateSheet(int index) override
    {
        call("Activate", [&] { makeActive(sheetAt(index)); });
    }

    QString activeSheetName() override
    {
        return call("ActiveSheet", [&] {
            Reference<container::XNamed> named(activeSheet(), UNO_QUERY_THROW);
            return fromOu(named->getName());
        });
    }

    void deleteActiveSheet() override
    {
        call("Delete", [&] {
            Reference<container::XNamed> named(activeSheet(), UNO_QUERY_THROW);
            document()->getSheets()->removeByName(named->getName());
            m_sheet.set(sheetsIndex()->getByIndex(0), UNO_QUERY_THROW);
        });
    }

    QString cellText(int row, int column) override
    {
        return call("Cells", [&] {
            Reference<text::XText> text(cell(row, column), UNO_QUERY_THROW);
            return fromOu(text->getString());
        });
    }

    void setCellText(int row, int column, const QString &value) override
    {
        call("Cells", [&] {
            // Literal text: a value starting with '=' stays text and never becomes a formula.
            Reference<text::XText> text(cell(row, column), UNO_QUERY_THROW);
            text->setString(toOu(value));
        });
    }

    void setRowHeight(int row, double points) override
    {
        call("RowHeight", [&] {
            Reference<table::XColumnRowRange> rowRange(activeSheet(), UNO_QUERY_THROW);
            Reference<beans::XPropertySet> rowProps(rowRange->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
            if (points <= 0) {
                rowProps->setPropertyValue("IsVisible", uno::Any(false));
            } else {
                rowProps->setPropertyValue("IsVisible", uno::Any(true));
                rowProps->setPropertyValue("Height", uno::Any(toHmm(points)));
            }
        });
    }

    OfficeRect rangeRect(int topRow, int leftColumn, int bottomRow, int rightColumn) override
    {
        return call("Range", [&] {
            Reference<table::XCellRange> range =
                activeSheet()->getCellRangeByPosition(leftColumn - 1, topRow - 1, rightColumn - 1, bottomRow - 1);
            Reference<beans::XPropertySet> rangeProps(range, UNO_QUERY_THROW);
            awt::Point pos;
            awt::Size size;
            rangeProps->getPropertyValue("Position") >>= pos;
            rangeProps->getPropertyValue("Size") >>= size;
            return OfficeRect{toPoints(pos.X), toPoints(pos.Y), toPoints(size.Width), toPoints(size.Height)};
        });
    }

    int mergeAreaColumns(int row, int column) override
    {
        return call("MergeArea", [&] {
            Reference<sheet::XSheetCellRange> one(
                activeSheet()->getCellRangeByPosition(column - 1, row - 1, column - 1, row - 1), UNO_QUERY_THROW);
            Reference<sheet::XSheetCellCursor> cursor = activeSheet()->createCursorByRange(one);
            cursor->collapseToMergedArea();
            Reference<sheet::XCellRangeAddressable> addr(cursor, UNO_QUERY_THROW);
            table::CellRangeAddress a = addr->getRangeAddress();
            return static_cast<int>(a.EndColumn - a.StartColumn + 1);
        });
    }

    int insertPicture(const QString &filePath) override
    {
        return call("Pictures.Insert", [&] {
            Reference<graphic::XGraphicProvider> provider = graphic::GraphicProvider::create(m_context);
            Sequence<beans::PropertyValue> args = props({prop("URL", uno::Any(fileUrl(filePath)))});
            Reference<graphic::XGraphic> graphic = provider->queryGraphic(args);
            if (!graphic.is())
                throw OfficeError("not a picture: " + filePath.toStdString());
            Reference<lang::XMultiServiceFactory> factory(document(), UNO_QUERY_THROW);
            Reference<drawing::XShape> shape(
                factory->createInstance("com.sun.star.drawing.GraphicObjectShape"), UNO_QUERY_THROW);
            Reference<drawing::XDrawPageSupplier> pageSupplier(activeSheet(), UNO_QUERY_THROW);
            Reference<drawing::XShapes> page(pageSupplier->getDrawPage(), UNO_QUERY_THROW);
            page->add(shape);
            // The graphic is embedded, not linked: the file may go away right after.
            Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Graphic", uno::Any(graphic));
            m_pictures.push_back(shape);
            return static_cast<int>(m_pictures.size()) - 1;
        });
    }

    // An inserted graphic has no size of its own in Calc: the one the picture file states (its
    // pixels at 96 dpi when it states none).
    static awt::Size naturalSize(const Reference<drawing::XShape> &shape)
    {
        Reference<graphic::XGraphic> graphic;
        Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->getPropertyValue("Graphic") >>= graphic;
        Reference<beans::XPropertySet> graphicProps(graphic, UNO_QUERY_THROW);
        awt::Size size;
        graphicProps->getPropertyValue("Size100thMM") >>= size;
        if (size.Width <= 0 || size.Height <= 0) {
            awt::Size pixels;
            graphicProps->getPropertyValue("SizePixel") >>= pixels;
            size = awt::Size(pixels.Width * 2540 / 96, pixels.Height * 2540 / 96);
        }
        return size;
    }

    void placePicture(int picture, bool lockAspectRatio, const OfficeRect &rect) override
    {
        if (picture < 0 || picture >= static_cast<int>(m_pictures.size()))
            throw OfficeError("no such picture");
        // The size is set exactly as given, so a locked aspect ratio has nothing to keep.
        (void)lockAspectRatio;
        call("ShapeRange", [&] {
            const Reference<drawing::XShape> &shape = m_pictures[picture];
            shape->setPosition(awt::Point(toHmm(rect.left), toHmm(rect.top)));
            if (rect.width > 0 && rect.height > 0)
                shape->setSize(awt::Size(toHmm(rect.width), toHmm(rect.height)));
            else
                shape->setSize(naturalSize(shape));
        });
    }

    void setSaved(bool saved) override
    {
        call("Saved", [&] {
            Reference<util::XModifiable> modifiable(document(), UNO_QUERY_THROW);
            modifiable->setModified(!saved);
        });
    }

    void printOut(const QString &printerName) override
    {
        call("PrintOut", [&] {
            if (!m_options.printToPdfFile.isEmpty()) {
                Reference<frame::XStorable> storable(document(), UNO_QUERY_THROW);
                Sequence<beans::PropertyValue> args = props({prop("FilterName", uno::Any(OUString("calc_pdf_Export")))});
                storable->storeToURL(fileUrl(m_options.printToPdfFile), args);
                return;
            }
            // The office "prints" to a printer it does not know without a word; a ticket that
            // went nowhere must fail instead, so the queue is looked up first.
            QString queue = printerName;
            if (printerName.trimmed().isEmpty()) {
                queue = QPrinterInfo::defaultPrinterName();
                if (queue.isEmpty())
                    throw OfficeError("no default printer");
            } else if (QPrinterInfo::printerInfo(printerName).isNull()) {
                throw OfficeError("no printer named " + printerName.toStdString());
            }
            Reference<view::XPrintable> printable(document(), UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> printer = props({prop("Name", uno::Any(toOu(queue)))});
            printable->setPrinter(printer);
            Sequence<beans::PropertyValue> args = props({prop("CopyCount", uno::Any(sal_Int16(1))),
                                                prop("Wait", uno::Any(true))});
            printable->print(args);
        });
    }

    void printPreview() override
    {
        if (m_options.headless)
            throw OfficeError("the print preview needs a display");
        util::URL url;
        url.Complete = ".uno:PrintPreview";
        PreviewListener *state = new PreviewListener;
        Reference<frame::XStatusListener> listener(state);
        Reference<frame::XDispatch> dispatch;
        call("PrintPreview", [&] {
            Reference<frame::XDispatchProvider> provider(frame(), UNO_QUERY_THROW);
            util::URLTransformer::create(m_context)->parseStrict(url);
            dispatch = provider->queryDispatch(url, OUString(), 0);
            if (dispatch.is())
                dispatch->addStatusListener(listener, url);
            frame::DispatchHelper::create(m_context)->executeDispatch(provider, url.Complete, OUString(), 0,
                                                                      Sequence<beans::PropertyValue>());
        });
        // The preview belongs to the user; a generous limit keeps a forgotten one from blocking
        // the station for ever.
        QElapsedTimer clock;
        clock.start();
        while (!state->finished() && processAlive(m_pid) && clock.elapsed() < 30 * 60 * 1000) {
            PumpMessages();
            QThread::msleep(50);
        }
        if (dispatch.is()) {
            try {
                call("PrintPreview", [&] { dispatch->removeStatusListener(listener, url); });
            } catch (const OfficeError &) {
            }
        }
    }

    void closeWorkbooks() override
    {
        call("WorkBooks.Close", [&] {
            if (m_doc.is()) {
                Reference<util::XCloseable> closeable(m_doc, UNO_QUERY);
                m_pictures.clear();
                m_sheet.clear();
                auto doc = m_doc;
                m_doc.clear();
                if (closeable.is())
                    closeable->close(true);
            }
        });
    }

    void quit() override
    {
        if (m_quitDone)
            return;
        m_quitDone = true;
        try {
            closeWorkbooks();
        } catch (...) {
        }
        try {
            m_watchdog.arm(10000);
            ScopeExit disarm([this] { m_watchdog.disarm(); });
            if (m_desktop.is())
                m_desktop->terminate();
        } catch (const uno::Exception &) {
            // The bridge goes down with the office; that is the expected way out.
        }
        m_desktop.clear();
        m_context.clear();
        endProcess();
    }

private:
    // Runs one office call under the watchdog; the office's own exceptions become OfficeError.
    template <class F>
    auto call(const char *what, F &&body) -> decltype(body())
    {
        m_watchdog.arm(m_options.callTimeoutMs);
        ScopeExit disarm([this] { m_watchdog.disarm(); });
        try {
            return body();
        } catch (const uno::Exception &e) {
            if (m_watchdog.fired())
                throw OfficeError(std::string(what) + ": the office did not answer in time");
            throw OfficeError(std::string(what) + ": " + fromOu(e.Message).toStdString());
        }
    }

    void killProcess()
    {
        const qint64 pid = m_pid;
        if (pid <= 0)
            return;
        for (qint64 child : childProcesses(pid))
            ::kill(static_cast<pid_t>(child), SIGKILL);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    Reference<sheet::XSpreadsheetDocument> document()
    {
        if (!m_doc.is())
            throw OfficeError("no workbook open");
        return m_doc;
    }

    Reference<container::XIndexAccess> sheetsIndex()
    {
        return Reference<container::XIndexAccess>(document()->getSheets(), UNO_QUERY_THROW);
    }

    Reference<sheet::XSpreadsheet> sheetAt(int index)
    {
        Reference<container::XIndexAccess> sheets = sheetsIndex();
        if (index < 1 || index > sheets->getCount())
            throw OfficeError("no sheet number " + std::to_string(index));
        return Reference<sheet::XSpreadsheet>(sheets->getByIndex(index - 1), UNO_QUERY_THROW);
    }

    // A workbook made from a template whose sheet is named like the office's default first sheet
    // but in another case ("sheet1") gets that sheet renamed to "sheet1 -1" on import. The
    // template's own name is put back, so that the ticket finds its sheet.
    void repairImportedSheetNames()
    {
        Reference<container::XIndexAccess> sheets = sheetsIndex();
        Reference<container::XNameAccess> byName(sheets, UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<container::XNamed> named(sheets->getByIndex(i), UNO_QUERY_THROW);
            const QString name = fromOu(named->getName());
            if (!name.endsWith(" -1"))
                continue;
            const QString original = name.chopped(3);
            if (original.compare("Sheet1", Qt::CaseInsensitive) == 0 && !byName->hasByName(toOu(original)))
                named->setName(toOu(original));
        }
    }

    Reference<sheet::XSpreadsheet> activeSheet()
    {
        if (!m_sheet.is())
            throw OfficeError("no active sheet");
        return m_sheet;
    }

    void makeActive(const Reference<sheet::XSpreadsheet> &target)
    {
        m_sheet = target;
        Reference<frame::XModel> model(document(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        if (view.is())
            view->setActiveSheet(target);
    }

    Reference<table::XCell> cell(int row, int column)
    {
        if (row < 1 || column < 1)
            throw OfficeError("no such cell");
        return activeSheet()->getCellByPosition(column - 1, row - 1);
    }

    // The workbook's window; none before a workbook is open.
    Reference<frame::XFrame> frame()
    {
        if (!m_doc.is())
            return Reference<frame::XFrame>();
        Reference<frame::XModel> model(m_doc, UNO_QUERY_THROW);
        Reference<frame::XController> controller = model->getCurrentController();
        return controller.is() ? controller->getFrame() : Reference<frame::XFrame>();
    }

    // Waits a bounded time for the office to end, then ends it by force.
    void endProcess()
    {
        if (m_pid > 0) {
            QElapsedTimer clock;
            clock.start();
            // The office takes a second or two to write its profile and go; the station's
            // timers and window messages keep running meanwhile.
            while (processAlive(m_pid) && clock.elapsed() < 10000) {
                PumpMessages();
                QThread::msleep(20);
            }
            if (processAlive(m_pid)) {
                killProcess();
                clock.restart();
                while (processAlive(m_pid) && clock.elapsed() < 5000)
                    QThread::msleep(20);
            }
            m_pid = 0;
        }
        removeProfile();
    }

    void removeProfile()
    {
        if (m_ownProfile && !m_profileDir.isEmpty())
            QDir(m_profileDir).removeRecursively();
        m_ownProfile = false;
    }

    LibreOfficeOptions m_options;
    QString m_profileDir;
    bool m_ownProfile = false;
    QString m_pipe;
    std::atomic<qint64> m_pid{0};
    bool m_visible = false;
    bool m_quitDone = false;
    CallWatchdog m_watchdog;
    Reference<uno::XComponentContext> m_context;
    Reference<frame::XDesktop2> m_desktop;
    Reference<sheet::XSpreadsheetDocument> m_doc;
    Reference<sheet::XSpreadsheet> m_sheet;
    std::vector<Reference<drawing::XShape>> m_pictures;
};

std::mutex g_factoryLock;
OfficeFactory g_factory;

} // namespace

LibreOfficeOptions DefaultLibreOfficeOptions()
{
    LibreOfficeOptions options;
    // Without a window plug-in (the "nogui" office) the office can only run headless.
    const bool windowPlugin = !QDir(QString::fromLatin1(kOfficeProgramDir)).entryList({"libvclplug_*.so"}).isEmpty();
    const QString platform = QGuiApplication::platformName();
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    options.headless = !windowPlugin || noDisplay || platform == "offscreen" || platform == "minimal";
    return options;
}

bool LibreOfficeInstalled()
{
    return QFileInfo::exists(QString::fromLatin1(kOfficeProgramDir) + "/soffice.bin")
           && QFileInfo::exists(QString::fromLatin1(kOfficeProgramDir) + "/oosplash");
}

std::unique_ptr<OfficeApplication> StartLibreOffice(const LibreOfficeOptions &options)
{
    auto app = std::make_unique<LibreOfficeApplication>(options);
    QString why;
    if (!app->start(why)) {
        ErrorLog("LibreOffice start failed: " + why);
        qWarning("LibreOffice start failed: %s", qPrintable(why));
        return nullptr;
    }
    return app;
}

std::unique_ptr<OfficeApplication> CreateOfficeApplication()
{
    OfficeFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return StartLibreOffice(DefaultLibreOfficeOptions());
}

void SetOfficeFactory(OfficeFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}
