/*
 * Keeps settings and grid column layouts in two ini files, and adds key filtering, hot keys, a
 * search bar and clipboard copy to line edits and table grids. Settings and layout access share
 * one mutex, and the file is loaded anew for each access. The Install functions attach event
 * filter objects owned by the widget they serve; these turn Qt events into calls of EditKeyFilter
 * or GridHotKey, which set the key to 0 for a refused character or a handled arrow key. GridHotKey
 * reaches the layout sections through GridLayoutIni and creates the search bar on first use.
 */
#include "UMyUtils.h"

#include "NumberText.h"
#include "ProgramFolder.h"
#include "UFrmDialogKit.h"
#include "WinIni.h"
#include "ketraLogUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

// ---- file names -----------------------------------------------------------------------------

TUserPath UserPath()
{
    // Only composes the names; the folder need not exist yet. IniSetting, IniSettingsWrite and
    // GridLayoutIni call mkpath on binDir before they open a file in it.
    TUserPath p;
    p.binDir = ExeDir() + QStringLiteral("/bin/");
    p.iniFile = p.binDir + QStringLiteral("FormLayout.ini");
    p.gridFile = p.binDir + QStringLiteral("Gridswidth.ini");
    return p;
}

// Only a to z change and any other character keeps its code, so "ab-é" becomes "AB-é". Section and
// key names pass through here on their way to the settings file, so callers may spell them in
// either ASCII case.
QString UpperAsciiName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// ---- IniSetting ------------------------------------------------------------------------------

namespace {
// One read-modify-write of a settings file at a time.
QMutex g_iniMutex;

// A failed save is logged here, so a caller that ignores the result still leaves a trace of it.
// why is filled only on failure.
bool saveOrReport(const WinIniFile &ini, QString *why = nullptr)
{
    QString error;
    if (ini.save(&error))
        return true;
    ErrorLog(QStringLiteral("写入配置文件失败：") + ini.path() + QLatin1Char(' ') + error);
    if (why)
        *why = error;
    return false;
}
} // namespace

namespace {
// True when the section carries the deletion marker.
bool markedDeleted(const WinIniFile &ini, const QString &sec)
{
    // Both the key and its value must match; a section that has the marker key with another value
    // counts as live.
    const QString marker = QLatin1String(kIniDelFlagKey);
    return ini.hasKey(sec, marker) && KtTrim(ini.value(sec, marker)) == QLatin1String(kIniDelFlagValue);
}
} // namespace

// Mode 0 reads into value, 1 writes value, 2 removes the key and marks its section deleted. value
// changes only on a successful read, so a caller can preset a default.
bool IniSetting(const QString &section, const QString &key, QString &value, int mode)
{
    if (mode < 0 || mode > 2)
        return false;
    // Handed over before the lock is taken: IniSettingsWrite locks the same mutex, which is not
    // recursive, so a call from under the lock would hang.
    if (mode == 1)
        return IniSettingsWrite(section, {{key, value}});
    try {
        QMutexLocker lock(&g_iniMutex);
        const TUserPath paths = UserPath();
        QDir().mkpath(paths.binDir);
        const QString sec = UpperAsciiName(section);
        const QString k = UpperAsciiName(key);
        // A name that holds nothing storable after cleaning cannot be kept apart from others.
        if (WinIniFile::cleanName(sec).isEmpty() || WinIniFile::cleanName(k).isEmpty())
            return false;

        WinIniFile ini(paths.iniFile);
        ini.setOwnerOnly(true); // the file keeps the back-office password digest
        if (!ini.load())
            return false;
        switch (mode) {
        case 0:
            // The first read after a deletion clears the section from the file. The result of the
            // save can be ignored: if it fails, the marker is still on disk and the next read
            // tries again.
            if (markedDeleted(ini, sec)) {
                ini.eraseSection(sec);
                saveOrReport(ini);
                return false;
            }
            if (!ini.hasKey(sec, k))
                return false;
            value = KtTrim(ini.value(sec, k));
            return true;
        case 2:
            // When removeKey fails, no marker is written. Otherwise the marker applies to the
            // whole section, so the next read in mode 0 erases the section's other keys as well.
            if (!ini.removeKey(sec, k))
                return false;
            ini.setValue(sec, QLatin1String(kIniDelFlagKey), QLatin1String(kIniDelFlagValue));
            return saveOrReport(ini);
        }
    } catch (...) {
        ErrorLog(QStringLiteral("配置文件操作失败：") + UserPath().iniFile);
    }
    return false;
}

// Reads a whole section under one lock, so its values belong to the same state of the file. A file
// that fails to load and a section marked deleted both give an empty result; callers cannot tell
// them apart.
QHash<QString, QString> IniSettingsRead(const QString &section, bool eraseDeleted)
{
    QHash<QString, QString> out;
    try {
        QMutexLocker lock(&g_iniMutex);
        const QString sec = UpperAsciiName(section);
        WinIniFile ini(UserPath().iniFile);
        ini.setOwnerOnly(true); // the file keeps the back-office password digest
        if (!ini.load())
            return out;
        if (markedDeleted(ini, sec)) {
            // With eraseDeleted false the marked section stays in the file, so the call changes
            // nothing on disk.
            if (eraseDeleted) {
                ini.eraseSection(sec);
                saveOrReport(ini);
            }
            return out;
        }
        // The first line of a key counts, as a read of that key finds it.
        for (const QString &k : ini.keys(sec)) {
            // QHash compares keys by exact case, so a lookup in the result needs the upper-case
            // name: a line "Port=1" is found as "PORT".
            const QString name = k.toUpper();
            if (!out.contains(name))
                out.insert(name, KtTrim(ini.value(sec, k)));
        }
    } catch (...) {
        ErrorLog(QStringLiteral("配置文件操作失败：") + UserPath().iniFile);
    }
    return out;
}

// Writes all values with one save. An unusable key name or a refused setValue returns before that
// save, so the file on disk never holds only a part of the values. error is filled only when
// loading or saving fails, not for a refused name.
bool IniSettingsWrite(const QString &section, const std::vector<std::pair<QString, QString>> &values,
                      QString *error)
{
    try {
        QMutexLocker lock(&g_iniMutex);
        const TUserPath paths = UserPath();
        QDir().mkpath(paths.binDir);
        const QString sec = UpperAsciiName(section);
        if (WinIniFile::cleanName(sec).isEmpty())
            return false;
        WinIniFile ini(paths.iniFile);
        ini.setOwnerOnly(true); // the file keeps the back-office password digest
        // Going on after a failed load could replace the file's other sections with just the new
        // values.
        if (!ini.load()) {
            ErrorLog(QStringLiteral("读取配置文件失败：") + paths.iniFile + QLatin1Char(' ') + ini.loadError());
            if (error)
                *error = ini.loadError();
            return false;
        }
        // A section marked deleted is gone for every read: the values go into a fresh one, so
        // that the next read finds them instead of erasing them with the section.
        if (markedDeleted(ini, sec))
            ini.eraseSection(sec);
        for (const auto &[key, value] : values) {
            const QString k = UpperAsciiName(key);
            if (WinIniFile::cleanName(k).isEmpty())
                return false;
            // A value that reads back as it stands (reads trim) leaves its line as it is:
            // written anew, bytes GBK cannot read would become "?".
            if (ini.hasKey(sec, k) && KtTrim(ini.value(sec, k)) == value)
                continue;
            if (!ini.setValue(sec, k, value))
                return false;
        }
        return saveOrReport(ini, error);
    } catch (...) {
        ErrorLog(QStringLiteral("配置文件操作失败：") + UserPath().iniFile);
    }
    return false;
}

// ---- EditKeyFilter ---------------------------------------------------------------------------

QLineEdit *GridCellEditor(QTableWidget *grid)
{
    if (!grid)
        return nullptr;
    // The open editor of the current cell. Our grids place no line edits into cells, so a
    // visible line edit there is the in-place editor.
    QWidget *w = grid->indexWidget(grid->currentIndex());
    if (!w || !w->isVisible())
        return nullptr;
    return qobject_cast<QLineEdit *>(w);
}

namespace {
// What EditKeyFilter needs to know of a line edit before the key takes effect. Positions count
// from 0 and selEnd lies behind the last selected character; without a selection both hold the
// cursor position.
struct EditState {
    QString text;
    int selStart = 0;
    int selEnd = 0;
};

bool readEditState(QLineEdit *edit, EditState &st)
{
    if (!edit)
        return false;
    st.text = KtTrim(edit->text());
    // In "12.5" with "2." selected the positions are 1 and 3; with nothing selected and the cursor
    // behind the 5 they are 4 and 4.
    if (edit->hasSelectedText()) {
        st.selStart = edit->selectionStart();
        st.selEnd = edit->selectionEnd();
    } else {
        st.selStart = st.selEnd = edit->cursorPosition();
    }
    return true;
}

// Compares code ranges because QChar::isLetter and isDigit would also accept Chinese characters
// and full-width digits.
bool isIdentifierChar(QChar c)
{
    const ushort u = c.unicode();
    return u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
} // namespace

// Decides on one typed character and sets key to 0 to refuse it. Codes below 10 expect a QLineEdit
// as control, codes 20 to 29 a QTableWidget whose open cell editor is examined. The last digit
// picks the rule, so 4 and 24 check alike. Codes outside both ranges only drop the single quote.
QChar EditKeyFilter(QWidget *control, QChar &key, int typeCode)
{
    try {
        const ushort k = key.unicode();
        // Control characters such as Backspace (8) and Enter (13) must pass, or the field could
        // not be corrected or confirmed by keyboard.
        if (k < 32)
            return key;
        if (k == '\'') {
            key = QChar(0);
            return key;
        }
        const bool editTypes = typeCode < 10;
        const bool gridTypes = typeCode >= 20 && typeCode <= 29;
        if (!editTypes && !gridTypes)
            return key;

        EditState st;
        bool haveState = false;
        if (editTypes)
            haveState = readEditState(qobject_cast<QLineEdit *>(control), st);
        else
            haveState = readEditState(GridCellEditor(qobject_cast<QTableWidget *>(control)), st);
        // Without an editor to look at, for instance when no cell of the grid is being edited,
        // there is no text to check the character against and it passes.
        if (!haveState)
            return key;

        const int unit = typeCode % 10;
        const bool identifier = typeCode == 0 || typeCode == 20;
        const bool textType = identifier || typeCode == 1 || typeCode == 21;
        if (identifier && !isIdentifierChar(key)) {
            key = QChar(0);
            return key;
        }
        if (textType) {
            // The text may not begin with a hyphen, an underscore or a dot. A selection start of 0
            // covers the cursor at the front as well as a selection from there, since in both
            // cases the typed character would come first.
            if (st.selStart == 0 && (k == '-' || k == '_' || k == '.'))
                key = QChar(0);
            return key;
        }
        if (typeCode >= 0 && unit >= 2 && unit <= 7) {
            // Units 2 to 7 allow 0 to 5 decimals, so code 6 gives d = 4. The characters from s up
            // to e are the ones the key would replace.
            const int d = unit - 2;
            const int p = st.text.indexOf(QLatin1Char('.')) + 1; // 1-based, 0 when absent
            const int m = st.text.indexOf(QLatin1Char('-')) + 1;
            const int n = st.text.size();
            const int s = st.selStart;
            const int e = st.selEnd;
            bool refuse = false;
            if (k == '-') {
                // A minus goes only to the front. If one is already there, a selection from the
                // front must be replaced with it: with "-5" and the cursor at 0 the key is
                // refused, with the whole text selected it is accepted.
                refuse = s != 0 || (m > 0 && e == 0);
            } else if (k == '.') {
                // A dot is refused when no decimals are allowed, when another dot would remain
                // because the selection does not cover it, when it would replace a leading minus,
                // or when too many digits would follow it. With d = 2 and "12345", a dot behind
                // the 1 is refused because n - e = 4 digits would become decimals; behind the 3 it
                // is accepted.
                refuse = d == 0 || (p > 0 && !(s < p && p <= e)) || (m > 0 && s == 0 && e > s) || (p == 0 && n - e > d);
            } else if (k >= '0' && k <= '9') {
                // Digits before the dot are unlimited. Behind it the length left after the
                // selection is replaced counts: with d = 2, "1.25" has p = 2 and n = 4, so at the
                // end 2 + 2 <= 4 refuses another digit. With the 5 selected, 4 <= 3 fails and the
                // digit may replace it.
                refuse = p > 0 && p <= s && p + d <= n - (e - s);
            } else {
                refuse = true;
            }
            if (refuse)
                key = QChar(0);
            return key;
        }
        return key; // other types only drop the single quote
    } catch (...) {
        return key;
    }
}

namespace {
// Passes a typed character to the handler and swallows the key press when the handler sets it to
// 0. Replacing it by another character has no effect, since the event itself goes on unaltered.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QObject *parent, std::function<void(QChar &)> handler) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        try {
            const auto *ke = static_cast<QKeyEvent *>(event);
            const QString text = ke->text();
            // Keys without text, such as the arrows, and input of several characters at once go on
            // to the widget without a check.
            if (text.size() != 1)
                return false;
            QChar key = text.at(0);
            m_handler(key);
            return key.isNull();
        } catch (...) {
            return false;
        }
    }

private:
    std::function<void(QChar &)> m_handler;
};

// Puts the key filter on every cell editor the grid opens (editors are children of the viewport).
class GridEditorWatcher : public QObject {
public:
    GridEditorWatcher(QTableWidget *grid, int typeCode) : QObject(grid), m_grid(grid), m_type(typeCode) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polished, not added: while a child is being added it is not yet a line edit.
        if (event->type() == QEvent::ChildPolished) {
            auto *edit = qobject_cast<QLineEdit *>(static_cast<QChildEvent *>(event)->child());
            // The property marks an editor that already has the filter, so a further polish event
            // for it does not install a second one.
            if (edit && !edit->property("ktKeyFilter").toBool()) {
                edit->setProperty("ktKeyFilter", true);
                // The guarded pointer turns null if the grid goes first. EditKeyFilter then finds
                // no editor and does no more than drop the single quote.
                QPointer<QTableWidget> grid = m_grid;
                const int type = m_type;
                InstallKeyPressHandler(edit, [grid, type](QChar &key) { EditKeyFilter(grid, key, type); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QTableWidget> m_grid;
    int m_type;
};
} // namespace

// The filter is a child of w and is deleted with it. A second call adds a handler instead of
// replacing the first; Qt runs the one installed last first, and a key it swallows does not reach
// the others.
void InstallKeyPressHandler(QWidget *w, std::function<void(QChar &key)> handler)
{
    if (w && handler)
        w->installEventFilter(new KeyPressFilter(w, std::move(handler)));
}

void InstallEditKeyFilter(QLineEdit *edit, int typeCode)
{
    // The plain pointer holds whenever the handler runs, because the filter that keeps it is a
    // child of edit. A null edit is ignored by InstallKeyPressHandler.
    InstallKeyPressHandler(edit, [edit, typeCode](QChar &key) { EditKeyFilter(edit, key, typeCode); });
}

// Needs a code from 20 to 29 for the text rules to work: with a code below 10, EditKeyFilter looks
// for a line edit, gets the grid and finds no text to check.
void InstallGridKeyFilter(QTableWidget *grid, int typeCode)
{
    if (grid)
        grid->viewport()->installEventFilter(new GridEditorWatcher(grid, typeCode));
}

// ---- grid layout --------------------------------------------------------------------------------

namespace {
// A missing property or a negative value gives 0, so the result can serve directly as the first
// usable row or column or be subtracted from a count.
int gridProperty(const QTableWidget *grid, const char *name)
{
    const QVariant v = grid->property(name);
    return v.isValid() ? std::max(0, v.toInt()) : 0;
}

// Compares the name of the grid's own class only. A derived class that has its own Q_OBJECT
// reports another name and does not match.
bool isAdvStringGrid(const QTableWidget *grid)
{
    return QString::fromLatin1(grid->metaObject()->className()).compare(QLatin1String("TAdvStringGrid"), Qt::CaseInsensitive) == 0;
}

// Width 0 counts as hidden too, since such a column cannot be seen: the arrow keys skip it and
// loadLayout gives it no width.
bool columnHidden(const QTableWidget *grid, int col) { return grid->isColumnHidden(col) || grid->columnWidth(col) == 0; }
bool rowHidden(const QTableWidget *grid, int row) { return grid->isRowHidden(row) || grid->rowHeight(row) == 0; }

// success only selects the icon, warning or critical; the call returns once the user has closed
// the box.
void showMessage(QTableWidget *grid, const QString &text, bool success)
{
    QMessageBox box(success ? QMessageBox::Warning : QMessageBox::Critical, QStringLiteral("提示"), text, QMessageBox::Ok,
                    grid ? grid->window() : nullptr);
    FitMessageBoxCaption(box);
    box.exec();
}

// Modes 3 to 5 use the grid's own name, so grids installed under the same name share one layout.
// Modes 0 to 2 ignore the name.
QString sectionFor(int mode, const QString &gridName)
{
    switch (mode) {
    case 0:
        return QStringLiteral("default");
    case 1:
    case 2:
        return QStringLiteral("public");
    default:
        return UpperAsciiName(gridName);
    }
}

// Returns false only when the file does not load or has no such section. A stored column count
// that differs from the grid's still gives true but applies no width, as the widths would land on
// the wrong columns.
bool loadLayout(QTableWidget *grid, const QString &section)
{
    WinIniFile ini(UserPath().gridFile);
    if (!ini.load() || !ini.hasSection(section))
        return false;
    const int colCount = StrToIntDef(ini.value(section, QStringLiteral("Colcount")), 0);
    QString widths = KtTrim(ini.value(section, QStringLiteral("Colwidths")));
    const QString delFlag = KtTrim(ini.value(section, QStringLiteral("DelFlag"), QStringLiteral("0")));
    // The mark left by deleteLayout is cleared from the file together with its section. The widths
    // on screen stay as they are.
    if (delFlag != QLatin1String("0")) {
        ini.eraseSection(section);
        ini.save();
        return true;
    }
    auto apply = [grid](int col, const QString &text) {
        const int w = StrToIntDef(text, 0);
        // A hidden column stays hidden; 0, a negative or a non-number leaves the column as it is.
        if (!columnHidden(grid, col) && w > 0)
            grid->setColumnWidth(col, w);
    };
    // Takes the widths off the front of the list one by one: "80,0,120" for three columns sets the
    // first to 80, leaves the second and sets the third to 120. A list that is too short ends the
    // loop at its last number and the remaining columns keep their widths.
    for (int col = 0; grid->columnCount() == colCount && col < colCount; ++col) {
        const qsizetype comma = widths.indexOf(QLatin1Char(','));
        if (comma < 0) {
            apply(col, widths);
            break;
        }
        apply(col, widths.left(comma));
        widths = KtTrim(widths.mid(comma + 1));
    }
    return true;
}

// A hidden column is written as 0, which loadLayout takes as no change. When the file fails to
// load nothing is saved, so that layouts of other grids are not lost.
bool saveLayout(QTableWidget *grid, const QString &section)
{
    WinIniFile ini(UserPath().gridFile);
    if (!ini.load())
        return false;
    QStringList widths;
    for (int col = 0; col < grid->columnCount(); ++col)
        widths << QString::number(grid->isColumnHidden(col) ? 0 : grid->columnWidth(col));
    ini.setValue(section, QStringLiteral("Colcount"), QString::number(grid->columnCount()));
    ini.setValue(section, QStringLiteral("Colwidths"), widths.join(QLatin1Char(',')));
    return ini.save();
}

// Leaves a section that holds only the deletion mark. The mark is saved even when there was no
// layout before, but the result is then false.
bool deleteLayout(const QString &section)
{
    WinIniFile ini(UserPath().gridFile);
    if (!ini.load())
        return false;
    const bool existed = ini.hasSection(section);
    ini.eraseSection(section);
    ini.setValue(section, QStringLiteral("DelFlag"), QStringLiteral("1"));
    return ini.save() && existed;
}
} // namespace

// Modes 0, 1 and 3 load the default, public and own layout, 2 and 4 save the public and own one, 5
// deletes the own one. Modes 10 and 11 only allow or block resizing by mouse and touch no file.
// The load, save and delete helpers do not lock, so they must be called under the mutex taken
// here.
bool GridLayoutIni(QTableWidget *grid, int mode, const QString &gridName)
{
    if (!grid)
        return false;
    try {
        switch (mode) {
        case 10:
            grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            return true;
        case 11:
            grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            return true;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            break;
        default:
            return false;
        }
        QMutexLocker lock(&g_iniMutex);
        QDir().mkpath(UserPath().binDir);
        const QString section = sectionFor(mode, gridName);
        if (WinIniFile::cleanName(section).isEmpty())
            return false;
        if (mode == 0 || mode == 1 || mode == 3)
            return loadLayout(grid, section);
        if (mode == 2 || mode == 4)
            return saveLayout(grid, section);
        return deleteLayout(section);
    } catch (...) {
        return false;
    }
}

// ---- grid search footer -------------------------------------------------------------------------

namespace {
// The grid's search bar: searches the current column while typing, next and previous match,
// a highlight of every match on demand; case is ignored.
class GridSearchFooter : public QWidget {
public:
    explicit GridSearchFooter(QTableWidget *grid) : QWidget(grid), m_grid(grid), m_gridObject(grid)
    {
        setObjectName(QStringLiteral("GridSearchFooter"));
        setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *closeButton = new QToolButton(this);
        closeButton->setText(QStringLiteral("×"));
        closeButton->setToolTip(QStringLiteral("关闭"));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("searchText"));
        m_edit->setToolTip(QStringLiteral("查找"));
        auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
        next->setToolTip(QStringLiteral("查找\"当前列\"下一个"));
        auto *prev = new QPushButton(QStringLiteral("查找上一个"), this);
        prev->setToolTip(QStringLiteral("查找\"当前列\"上一个"));
        auto *highlight = new QPushButton(QStringLiteral("匹配高亮"), this);
        highlight->setToolTip(QStringLiteral("匹配高亮"));
        layout->addWidget(closeButton);
        layout->addWidget(m_edit, 1);
        layout->addWidget(next);
        layout->addWidget(prev);
        layout->addWidget(highlight);
        connect(closeButton, &QToolButton::clicked, this, &QWidget::hide);
        // textEdited fires for the user's typing only, so text set by code would not start a
        // search.
        connect(m_edit, &QLineEdit::textEdited, this, [this] { guarded([this] { find(0); }); });
        connect(next, &QPushButton::clicked, this, [this] { guarded([this] { find(1); }); });
        connect(prev, &QPushButton::clicked, this, [this] { guarded([this] { find(-1); }); });
        connect(highlight, &QPushButton::clicked, this, [this] { guarded([this] { highlightAll(); }); });
        grid->installEventFilter(this);
    }

    // Places the bar first, because size changes of the grid are not followed while the bar is
    // hidden. Closing only hides it, so the last search text is still there, selected and ready to
    // be typed over.
    void open()
    {
        place();
        show();
        raise();
        m_edit->setFocus();
        m_edit->selectAll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: a grid being destroyed still sends events and must not be called into.
        if (event->type() == QEvent::Resize && watched == m_gridObject && isVisible())
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Qt does not support exceptions that leave a slot, so each button and the text field run
    // their action through here.
    template <typename F> void guarded(F f)
    {
        try {
            f();
        } catch (...) {
        }
    }

    // The bar belongs to no layout: it lies over the lowest h pixels of the grid at full width and
    // has to be moved by hand on each resize.
    void place()
    {
        const int h = sizeHint().height();
        setGeometry(0, m_grid->height() - h, m_grid->width(), h);
    }

    bool matches(int row, int col) const
    {
        const QTableWidgetItem *item = m_grid->item(row, col);
        return item && item->text().contains(m_edit->text(), Qt::CaseInsensitive);
    }

    // step 0: from the current row on (typing); 1 / -1: the next / previous row. Rows are
    // walked in their shown order, so a sorted grid finds its matches too.
    void find(int step)
    {
        const int col = m_grid->currentColumn();
        if (m_edit->text().isEmpty() || col < 0 || m_grid->rowCount() == 0)
            return;
        const int rows = m_grid->rowCount();
        const int start = std::max(0, m_grid->currentRow());
        const int dir = step < 0 ? -1 : 1;
        for (int i = (step == 0 ? 0 : 1); i <= rows; ++i) {
            // Wraps around at both ends; the added rows keep the index from going negative. With 5
            // rows and start 0, step -1 gives (-1 % 5 + 5) % 5 = 4. As i runs up to rows, the
            // current row is tried last and a sole match is found again.
            const int row = ((start + dir * i) % rows + rows) % rows;
            if (!m_grid->isRowHidden(row) && matches(row, col)) {
                m_grid->setCurrentCell(row, col);
                return;
            }
        }
    }

    void highlightAll()
    {
        const int col = m_grid->currentColumn();
        if (m_edit->text().isEmpty() || col < 0)
            return;
        // Matches are shown by selecting them, so the earlier selection has to go first or it
        // would look like a match.
        m_grid->clearSelection();
        for (int row = 0; row < m_grid->rowCount(); ++row)
            if (matches(row, col))
                if (QTableWidgetItem *item = m_grid->item(row, col))
                    item->setSelected(true);
    }

    QTableWidget *m_grid;
    // Only compared with the sender of an event and never called through, so it can be used even
    // while the grid is being destroyed.
    const QObject *m_gridObject;
    QLineEdit *m_edit;
};

// Copies the smallest rectangle around all selected ranges, with tabs between cells and CR LF
// between rows. Unselected cells inside it become empty text so that columns stay aligned: A at
// row 0, column 0 and B at row 1, column 1 give "A", tab, line end, tab, "B".
void copySelection(QTableWidget *grid)
{
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (ranges.isEmpty())
        return;
    // The start values lie outside the grid on the opposite side, so the first range replaces all
    // four.
    int top = grid->rowCount(), left = grid->columnCount(), bottom = -1, right = -1;
    for (const QTableWidgetSelectionRange &r : ranges) {
        top = std::min(top, r.topRow());
        left = std::min(left, r.leftColumn());
        bottom = std::max(bottom, r.bottomRow());
        right = std::max(right, r.rightColumn());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int col = left; col <= right; ++col) {
            const QTableWidgetItem *item = grid->item(row, col);
            cells << (item && item->isSelected() ? item->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

// Windows virtual key codes, the form in which GridHotKey takes its keys; VirtualKeyFromQt
// produces them from Qt's.
constexpr int VK_DELETE = 0x2E, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
} // namespace

// Asks the desktop's file manager over D-Bus to show the file selected in its folder. The call
// blocks for at most 2000 ms; without a bus or a proper reply, only the folder is opened.
void ShowFileInFileManager(const QString &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("/org/freedesktop/FileManager1"),
                                                           QStringLiteral("org.freedesktop.FileManager1"),
                                                           QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        if (bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

// Alt is tried first for the layout commands, then the arrows, then Ctrl for copy and search. key
// comes back as 0 only for a handled arrow; after a layout command or a copy it is unchanged, so
// GridHotKeyFilter works out for itself whether to swallow those.
void GridHotKey(QTableWidget *grid, int &key, Qt::KeyboardModifiers shift, const QString &gridName)
{
    if (!grid)
        return;
    try {
        if (shift & Qt::AltModifier) {
            switch (key) {
            case 0x4F:
            case 0x6F:
                if (GridLayoutIni(grid, 10, gridName))
                    showMessage(grid, QStringLiteral("开启可变列宽！"), true);
                else
                    showMessage(grid, QStringLiteral("开启失败！"), false);
                return;
            case 0x52:
            case 0x72:
                if (GridLayoutIni(grid, 3, gridName))
                    showMessage(grid, QStringLiteral("读取配置成功！"), true);
                else
                    showMessage(grid, QStringLiteral("ini文件不存在或当前配置不存在！"), false);
                return;
            case 0x53:
            case 0x73:
            case 0x57:
            case 0x77:
                if (GridLayoutIni(grid, 4, gridName))
                    showMessage(grid, QStringLiteral("设置配置成功！"), true);
                else
                    showMessage(grid, QStringLiteral("设置当前配置失败！"), false);
                return;
            case VK_DELETE:
            case 0x44:
            case 0x64:
                if (GridLayoutIni(grid, 5, gridName))
                    showMessage(grid, QStringLiteral("删除配置成功！"), true);
                else
                    showMessage(grid, QStringLiteral("删除当前配置失败！"), false);
                return;
            case 0x50:
                ShowFileInFileManager(UserPath().gridFile);
                break;
            default:
                break;
            }
        }

        const int fixedCols = gridProperty(grid, "FixedCols");
        const int fixedRows = gridProperty(grid, "FixedRows");
        const int lastCol = grid->columnCount() - 1;
        // Footer rows at the bottom are kept out of the arrow walk for a TAdvStringGrid only: with
        // 10 rows and FixedFooters 1 the last reachable row is 8.
        const int footers = isAdvStringGrid(grid) ? gridProperty(grid, "FixedFooters") : 0;
        const int lastRow = grid->rowCount() - 1 - footers;
        const bool editing = GridCellEditor(grid) != nullptr;
        const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
        // Left and Right stay with an open cell editor, where they move the text cursor. Up and
        // Down change the row even then.
        if (arrow && !((key == VK_LEFT || key == VK_RIGHT) && editing)) {
            const int startRow = grid->currentRow();
            const int startCol = grid->currentColumn();
            int row = startRow;
            int col = startCol;
            // Hidden columns and rows are skipped; at the edge the walk turns back. When every
            // one of them is hidden the walk would turn for ever: after the second turn it stops
            // and the current cell stays where it was.
            int turns = 0;
            int k = key;
            // One step of the walk; true when the cell reached is hidden and the key is handled again.
            auto step = [&k, &turns](int &pos, int dir, int first, int last, const std::function<bool(int)> &hidden, int backKey) {
                // At the border the walk ends where it stands. With columns 0 to 3, of which 2 and
                // 3 are hidden, Right from 1 goes to 2 and 3, turns there, goes back over 2 and
                // ends at 1, so the current cell does not change.
                if (dir < 0 ? pos <= first : pos >= last)
                    return false;
                pos += dir;
                if (!hidden(pos))
                    return false;
                if (pos == (dir < 0 ? first : last)) {
                    k = backKey;
                    ++turns;
                }
                return true;
            };
            const auto colHidden = [grid](int c) { return columnHidden(grid, c); };
            const auto rowIsHidden = [grid](int r) { return rowHidden(grid, r); };
            bool again = true;
            while (again) {
                if (k == VK_LEFT)
                    again = step(col, -1, fixedCols, lastCol, colHidden, VK_RIGHT);
                else if (k == VK_RIGHT)
                    again = step(col, 1, fixedCols, lastCol, colHidden, VK_LEFT);
                else if (k == VK_UP)
                    again = step(row, -1, fixedRows, lastRow, rowIsHidden, VK_DOWN);
                else
                    again = step(row, 1, fixedRows, lastRow, rowIsHidden, VK_UP);
                if (again && turns >= 2) {
                    row = startRow;
                    col = startCol;
                    break;
                }
            }
            if (row != startRow || col != startCol)
                grid->setCurrentCell(row, col);
            // Set even when the cell did not move, or the view would handle the arrow itself and
            // could step into the fixed or footer rows.
            key = 0;
            return;
        }

        if (shift & Qt::ControlModifier) {
            if (key == 0x43 || (key == 0x63 && isAdvStringGrid(grid))) {
                copySelection(grid);
            } else if (key == 0x46) {
                // The bar is found again by its object name, so a grid gets only one. qobject_cast
                // would not do here, because GridSearchFooter has no Q_OBJECT macro.
                auto *footer = dynamic_cast<GridSearchFooter *>(
                    grid->findChild<QWidget *>(QStringLiteral("GridSearchFooter"), Qt::FindDirectChildrenOnly));
                if (!footer)
                    footer = new GridSearchFooter(grid);
                footer->open();
            }
        }
    } catch (...) {
    }
}

// Moves a current cell that lies past the end back to the first unfixed row or column: row 7 in a
// grid of 5 rows with FixedRows 1 becomes row 1. A current cell of -1 stays, and setCurrentCell is
// called only for a real change, so no needless signals are sent.
void GridFixCurrentCell(QTableWidget *grid)
{
    if (!grid)
        return;
    const int fixedRows = gridProperty(grid, "FixedRows");
    const int fixedCols = gridProperty(grid, "FixedCols");
    int row = grid->currentRow();
    int col = grid->currentColumn();
    if (row >= grid->rowCount())
        row = fixedRows;
    if (col >= grid->columnCount())
        col = fixedCols;
    if (row != grid->currentRow() || col != grid->currentColumn())
        grid->setCurrentCell(row, col);
}

int VirtualKeyFromQt(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        break;
    }
    // Other keys must give 0 and not their own code, because Qt's codes for some signs equal
    // virtual key codes: the period is 0x2E, the same as VK_DELETE, and would otherwise delete a
    // layout when pressed with Alt.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey; // the same codes
    return 0;
}

namespace {
// One object serves both the grid and its viewport, as key presses arrive at the grid and mouse
// releases at the viewport. It is a child of the grid and goes with it.
class GridHotKeyFilter : public QObject {
public:
    GridHotKeyFilter(QTableWidget *grid, QString name)
        : QObject(grid), m_grid(grid), m_gridObject(grid), m_viewport(grid->viewport()), m_name(std::move(name))
    {
    }

protected:
    // Looks only at key presses on the grid and mouse releases on its viewport, and tells them
    // apart by the plain object addresses: while the grid is being destroyed it still sends
    // events (its children go), and the grid must then not be called into.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        try {
            const QEvent::Type type = event->type();
            if (type == QEvent::KeyPress && watched == m_gridObject) {
                const auto *ke = static_cast<QKeyEvent *>(event);
                int key = VirtualKeyFromQt(ke->key());
                if (key == 0)
                    return false;
                const bool copy = (ke->modifiers() & Qt::ControlModifier) && key == 0x43;
                // Must be kept in step with the Alt cases of GridHotKey that return after their
                // message: a key missing here would run its command and then reach the view too.
                // It is tested before the call because GridHotKey may change key.
                static const QList<int> layoutKeys{0x4F, 0x52, 0x53, 0x57, VK_DELETE, 0x44};
                const bool layout = (ke->modifiers() & Qt::AltModifier) && layoutKeys.contains(key);
                GridHotKey(m_grid, key, ke->modifiers(), m_name);
                // Our copy takes the whole selection; the view's own would put back one cell.
                // A layout key is done once its message was shown; the view must not search for it.
                return key == 0 || copy || layout;
            }
            if (type == QEvent::MouseButtonRelease && watched == m_viewport)
                GridFixCurrentCell(m_grid);
        } catch (...) {
        }
        return false;
    }

private:
    QTableWidget *m_grid;
    const QObject *m_gridObject;
    // Taken once in the constructor, so a viewport set on the grid later would not be recognised.
    const QObject *m_viewport;
    QString m_name;
};
} // namespace

// Meant to be called once for a grid, since each call adds another filter. gridName becomes the
// section name of the grid's own layout.
void InstallGridHotKeys(QTableWidget *grid, const QString &gridName)
{
    if (!grid)
        return;
    auto *filter = new GridHotKeyFilter(grid, gridName);
    grid->installEventFilter(filter);
    grid->viewport()->installEventFilter(filter);
}
