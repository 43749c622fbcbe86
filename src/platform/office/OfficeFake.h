#pragma once
#include "OfficeAutomation.h"

#include <QMap>
#include <QStringList>
#include <atomic>
#include <memory>

// A scriptable office for unit tests: it keeps the sheets and cells of the workbook in memory
// and records every call in order, so that a test can read what a ticket did. It is called on the
// office thread: a test reads its state once the ticket has returned and the office thread has
// run what was posted before (RunOnOfficeThread with an empty job).
// A flag or count that the office thread and the test both touch, copied with the state.
template <class T>
struct SharedValue {
    SharedValue(T value = T()) : v(value) {}
    SharedValue(const SharedValue &other) : v(other.v.load()) {}
    SharedValue &operator=(const SharedValue &other)
    {
        v = other.v.load();
        return *this;
    }
    SharedValue &operator=(T value)
    {
        v = value;
        return *this;
    }
    operator T() const { return v; }
    std::atomic<T> v;
};

struct FakeOfficeState {
    struct Sheet {
        QString name;
        QMap<QPair<int, int>, QString> cells;
    };
    // What a template path opens as (by file name); templates not listed open as one "sheet1".
    QMap<QString, QList<Sheet>> templates;
    // Geometry answered for any range, and merge widths by "row,column".
    OfficeRect range{0, 0, 120, 40};
    QMap<QString, int> mergeColumns;
    // The call whose name starts with this text throws (e.g. "printOut", "insertPicture").
    QString failOn;
    // The call whose name starts with this text takes the instance down with it: the call throws
    // OfficeGone, the instance answers alive() false and every later call throws. Cleared once it
    // happened, so that the next instance works.
    QString dieOn;
    // The call whose name starts with this text never answers: it returns (throwing OfficeGone)
    // only when the instance is ended (endNow). Cleared once it happened.
    QString hangOn;
    // Every call takes this long (an office that answers, not at once).
    int callDelayMs = 0;
    // The print preview stays on the screen for this many looks at it.
    int previewLooks = 0;
    // The operator has closed the workbook that was left open.
    SharedValue<bool> operatorClosed;
    // A sheet of this name stays when it is deleted, without a word (a protected sheet).
    QString stuckSheet;
    // The factory answers null (no office installed).
    bool unavailable = false;
    // A text kept clear of a picture beside it needs more than one line.
    bool textBesidePictureWraps = false;
    // A print finds its queue in the installed printer list (Printers.h); otherwise the name
    // given is the queue.
    bool askPrintSystem = false;

    // Results.
    int instancesMade = 0;
    int instancesAlive = 0;
    QStringList calls;
    QList<Sheet> sheets;
    QString activeSheet;
    QMap<int, double> rowHeights;
    struct Picture {
        QString file;
        bool fileExisted = false;
        bool lockAspectRatio = true;
        OfficeRect rect;
    };
    QList<Picture> pictures;
    bool visible = false;
    bool quitCalled = false;
    bool saved = false;
    QString caption;
    QStringList printedOn; // the queues printed to ("" for the default printer unless asked)
    int previews = 0;
    SharedValue<int> endedNow; // instances ended by their caller's time limit

    // The text of a cell of the ticket sheet ("sheet1" if present, else the first).
    QString cell(int row, int column) const;
    bool hasCall(const QString &prefix) const;
};

// Installs a factory that makes fake offices sharing one state; restores the real factory when
// the returned guard goes away.
class FakeOfficeInstaller {
public:
    FakeOfficeInstaller();
    ~FakeOfficeInstaller();
    FakeOfficeState &state() { return *m_state; }

private:
    std::shared_ptr<FakeOfficeState> m_state;
};

std::unique_ptr<OfficeApplication> MakeFakeOffice(std::shared_ptr<FakeOfficeState> state);
