/*
 * Exercises the settings and grid-layout text files, from the raw bytes on disk up to the key
 * events that change a grid. Tests that touch files first set up a ScopedProgramFolder, seed or
 * read files by path, call one layer and compare exact bytes or a fresh read. IniSetting is driven
 * by mode numbers (0 reads, 1 writes, 2 deletes), WinIniFile by load, setValue and save, and
 * GridLayoutIni and GridHotKey by action and key codes. The widget tests need a QApplication to
 * exist, and a test that raises message boxes needs a MessageBoxCatcher running beforehand.
 */
#include <gtest/gtest.h>

#include "Gbk.h"
#include "TestFolder.h"
#include "UMyUtils.h"
#include "WinIni.h"
#include "ketraLogUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {
// Reads the file directly, because a read through IniSetting may itself erase a marked section and
// so change what is being checked.
QString iniText() { return Gbk::decode(ReadFileBytes(UserPath().iniFile)); }

// On entry value holds the caller's default. The tests rely on it staying untouched when the key
// is missing and the call returns false.
bool read(const char *section, const char *key, QString &value) { return IniSetting(section, key, value, 0); }
bool write(const char *section, const char *key, const QString &value)
{
    // IniSetting also uses this argument as its output, so a const text or a temporary needs a
    // named copy.
    QString v = value;
    return IniSetting(section, key, v, 1);
}

// Closes every message box that a grid hot key shows and keeps its text and icon.
struct MessageBoxCatcher {
    // One "title|text|ok" or "title|text|fail" entry per closed box, in the order the boxes
    // appeared.
    QStringList texts;
    // Declared after texts and therefore destroyed first, so no timeout can reach a list that is
    // already gone.
    QTimer timer;
    MessageBoxCatcher()
    {
        // A modal box blocks its caller in a nested event loop. Timers still fire in that loop,
        // which is how this lambda gets to run while the hot key call is waiting.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The two-argument arg fills %1 and %2 in one pass, so a percent sign in the title
                // or text cannot be taken for a marker there. Success boxes carry the Warning
                // icon, hence Warning maps to "ok" and other icons to "fail".
                texts << QStringLiteral("%1|%2|%3").arg(box->windowTitle(), box->text()).arg(box->icon() == QMessageBox::Warning ? "ok" : "fail");
                // Ends the box's event loop so that the blocked call returns; without it the test
                // would hang.
                box->done(0);
            }
        });
        // Repeats every 10 ms, so boxes that come one after another are each caught by a later
        // tick.
        timer.start(10);
    }
};

// Delivers a press without a release. sendEvent runs synchronously and does not take ownership, so
// the event may live on the stack and its effects can be checked right after the call.
void sendKey(QWidget *w, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(w, &press);
}

void typeText(QWidget *w, const QString &text)
{
    // Digits get their real key code and other characters go as Key_unknown with the character in
    // the text: '7' is sent as Key_7 with "7", '.' as Key_unknown with ".".
    for (QChar c : text)
        sendKey(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// A shown grid of rows x cols with "r,c" texts and a known width per column.
std::unique_ptr<QTableWidget> makeGrid(int rows, int cols)
{
    // The table takes ownership of the items set below, so releasing the grid frees them too.
    auto grid = std::make_unique<QTableWidget>(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    // Widths differ per column (40, 41, 42, ...), so a test can tell a column that kept its design
    // width from one that was loaded.
    for (int c = 0; c < cols; ++c)
        grid->setColumnWidth(c, 40 + c);
    grid->resize(600, 400);
    // A child counts as visible only if its parents are shown, which the footer check in the
    // search test depends on.
    grid->show();
    return grid;
}

// Log lines are GBK on disk, so they are decoded before being searched for Chinese text.
QString errorLogText() { return Gbk::decode(ReadFileBytes(LogFileNameForTag(QStringLiteral("ErrorLog")))); }

} // namespace

// ---- settings file ------------------------------------------------------------------------------

TEST(IniSetting, DeletionMarkerErasesSectionOnFirstRead)
{
    ScopedProgramFolder folder;
    // The marker value has blanks around it and the names are upper case while the reads use lower
    // case, so trimming and case folding are covered along with the erasing.
    WriteFileBytes(UserPath().iniFile, "[KEEP]\r\nA=1\r\n[GONE]\r\nA=2\r\n!@#DelFlag= !@#123 \r\n");
    QString value = QStringLiteral("default");
    // This read meets the marker: it drops the whole section from the file, returns false and
    // leaves the default in place.
    EXPECT_FALSE(read("gone", "a", value));
    EXPECT_EQ(value, QStringLiteral("default"));
    EXPECT_FALSE(iniText().contains(QLatin1String("GONE")));
    // The marker is gone by now, so this read takes the ordinary path for a missing section. The
    // neighbouring section must have survived the rewrite.
    EXPECT_FALSE(read("gone", "a", value));
    EXPECT_TRUE(read("keep", "a", value));
    EXPECT_EQ(value, QStringLiteral("1"));
}

TEST(IniSetting, DeleteMarksSectionSoNextReadErasesIt)
{
    ScopedProgramFolder folder;
    ASSERT_TRUE(write("Sec", "one", "1"));
    ASSERT_TRUE(write("Sec", "two", "2"));
    QString none;
    // Mode 2 needs a key that exists. A missing one gives false, and the section is not marked for
    // erasure.
    EXPECT_FALSE(IniSetting("Sec", "missing", none, 2));
    QString v;
    EXPECT_TRUE(IniSetting("Sec", "one", v, 2));
    // Deleting only adds the marker line; the section stays in the file until the next read erases
    // it.
    EXPECT_TRUE(iniText().contains(QLatin1String("!@#DelFlag=!@#123")));
    QString two = QStringLiteral("keep");
    // The delete named "one", yet "two" is lost as well, because the marker applies to the whole
    // section.
    EXPECT_FALSE(read("Sec", "two", two));
    EXPECT_EQ(two, QStringLiteral("keep"));
    EXPECT_FALSE(iniText().contains(QLatin1String("[SEC]")));
    EXPECT_FALSE(IniSetting("Sec", "two", v, 7)) << "unknown mode";

    // A write after a delete starts the section anew: the next read finds what was written
    // (not the keys the delete gave up, and no marker that would erase the new value).
    ASSERT_TRUE(write("Sec", "one", "1"));
    ASSERT_TRUE(write("Sec", "two", "2"));
    ASSERT_TRUE(IniSetting("Sec", "one", v, 2));
    ASSERT_TRUE(write("Sec", "three", "3"));
    QString three;
    EXPECT_TRUE(read("Sec", "three", three));
    EXPECT_EQ(three, QStringLiteral("3"));
    // "two" was written before the delete, so it must not come back with the new section.
    EXPECT_FALSE(read("Sec", "two", two));
    EXPECT_FALSE(iniText().contains(QLatin1String("DelFlag")));
}

TEST(IniSetting, NamesUpperCasedValuesTrimmedOnReadGbkKept)
{
    ScopedProgramFolder folder;
    // Two leading blanks and one trailing blank: they must be found in the raw bytes below but be
    // absent from the value read back.
    ASSERT_TRUE(write("frmMain_publicWeight", "pw_LoginUser", QStringLiteral("  张三 ")));
    ASSERT_TRUE(write("frmMain_publicWeight", "Plate", QStringLiteral("粤B12345")));
    const QByteArray raw = ReadFileBytes(UserPath().iniFile);
    EXPECT_TRUE(raw.contains("[FRMMAIN_PUBLICWEIGHT]\r\n"));
    EXPECT_TRUE(raw.contains(Gbk::encode(QStringLiteral("PW_LOGINUSER=  张三 \r\n")))) << "stored untrimmed, in GBK";
    QString v;
    EXPECT_TRUE(read("FRMMAIN_PUBLICWEIGHT", "pw_loginuser", v));
    EXPECT_EQ(v, QStringLiteral("张三"));
    EXPECT_TRUE(read("frmmain_publicweight", "PLATE", v));
    EXPECT_EQ(v, QStringLiteral("粤B12345"));
    // The mask 0x0077 covers the read, write and execute bits of group and others in Qt's
    // permission flags, for example 0x0040 for group read and 0x0004 for others read.
    EXPECT_EQ(QFile::permissions(UserPath().iniFile) & 0x0077, 0) << "owner-only: the file keeps a password digest";
    QString missing = QStringLiteral("def");
    EXPECT_FALSE(read("FRMMAIN_PUBLICWEIGHT", "nothing", missing));
    EXPECT_EQ(missing, QStringLiteral("def"));
}

TEST(IniSetting, LineBreaksAndBracketsCannotForgeKeysOrSections)
{
    ScopedProgramFolder folder;
    // If the breaks were stored as they are, this one value would open a section and add a key of
    // its own.
    ASSERT_TRUE(write("S", "note", QStringLiteral("a\r\n[EVIL]\r\nPW_LOGINPWD=x\nb")));
    ASSERT_TRUE(write("S]\r\n[EVIL2", "k", QStringLiteral("1")));
    ASSERT_TRUE(write("S", "k]\r\nPW=1", QStringLiteral("2")));
    WinIniFile ini(UserPath().iniFile);
    ASSERT_TRUE(ini.load());
    // The names lose their line breaks and brackets and stay one name each.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("S"), QStringLiteral("SEVIL2")}));
    // The "=" is dropped from a name too: "k]\r\nPW=1" becomes KPW1, so no key PW comes into
    // being.
    EXPECT_EQ(ini.keys("S"), (QStringList{QStringLiteral("NOTE"), QStringLiteral("KPW1")}));
    QString v;
    EXPECT_FALSE(read("EVIL", "PW_LOGINPWD", v));
    EXPECT_FALSE(read("S", "PW", v));
    EXPECT_TRUE(read("S", "note", v));
    // The first CRLF turned into a blank, so the text after "a" stays in the same value up to the
    // final "b".
    EXPECT_TRUE(v.startsWith(QLatin1String("a ")));
    EXPECT_TRUE(v.endsWith(QLatin1String("b")));
}

TEST(IniSetting, FailedWriteIsReported)
{
    ScopedProgramFolder folder;
    // A plain file occupies the name of the folder, so the folder cannot be created and the write
    // fails whatever rights the test runs with.
    WriteFileBytes(folder.file("bin"), "not a folder");
    QString v = QStringLiteral("1");
    EXPECT_FALSE(IniSetting("S", "k", v, 1));
    EXPECT_FALSE(IniSetting("S", "k", v, 0));
}

// A save that stops half-way (the new text is larger than the file may grow) leaves the old file
// whole and no temporary file behind, both with and without the disk sync; the settings file
// logs the failure. A small file fails only when its buffered text is flushed: that failure
// counts as well.
TEST(IniSetting, SaveFailingHalfWayKeepsTheOldFileAndIsLogged)
{
    // In both pairs the value alone exceeds the limit: 20000 characters against 8192 bytes, and
    // 2000 against 1024.
    const struct {
        int valueSize;
        rlim_t limit;
    } sizes[] = {{20000, 8192}, {2000, 1024}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.valueSize);
        ScopedProgramFolder folder;
        ASSERT_TRUE(write("S", "k", QStringLiteral("old")));
        const QByteArray before = ReadFileBytes(UserPath().iniFile);
        ASSERT_FALSE(before.isEmpty());
        const QString big(size.valueSize, QLatin1Char('x'));
        {
            // The inner block ends the limit right after the failing write, because later steps
            // and the next round have to write files again.
            ScopedFileSizeLimit limit(size.limit);
            EXPECT_FALSE(write("S", "k", big));
        }
        EXPECT_EQ(ReadFileBytes(UserPath().iniFile), before);
        // Compares the complete listing, so a leftover temporary file shows up whatever its name
        // is.
        EXPECT_EQ(QDir(UserPath().binDir).entryList(QDir::Files), QStringList{QStringLiteral("FormLayout.ini")});
        EXPECT_TRUE(errorLogText().contains(QStringLiteral("写入配置文件失败：") + UserPath().iniFile)) << errorLogText().toStdString();
        QString v;
        EXPECT_TRUE(read("S", "k", v));
        EXPECT_EQ(v, QStringLiteral("old"));

        for (const bool sync : {true, false}) {
            // Both variants share one folder but differ in base name, which lets the count below
            // be taken per variant.
            const QString path = folder.file(sync ? "other/synced.ini" : "other/fast.ini");
            WinIniFile ini(path);
            ini.setSyncToDisk(sync);
            // No load comes first: the object starts empty, and save creates the file together
            // with its folder.
            ASSERT_TRUE(ini.setValue("S", "k", "old"));
            ASSERT_TRUE(ini.save());
            const QByteArray old = ReadFileBytes(path);
            ASSERT_TRUE(ini.setValue("S", "k", big));
            QString error;
            {
                ScopedFileSizeLimit limit(size.limit);
                EXPECT_FALSE(ini.save(&error)) << sync;
            }
            // The caller must get a reason as well as the false result.
            EXPECT_FALSE(error.isEmpty()) << sync;
            EXPECT_EQ(ReadFileBytes(path), old) << sync;
            // A temporary file with the base name in its own name would make this count 2.
            EXPECT_EQ(QDir(folder.file("other")).entryList(QDir::Files).filter(sync ? "synced" : "fast").size(), 1) << sync;
        }
    }
}

// Names the file could not give back are refused (false and an error-log line) and nothing is
// stored: a key starting with ";" reads back as a comment, a name GBK cannot hold reads back
// changed.
TEST(WinIniFile, NamesThatWouldReadBackDifferentlyAreRefused)
{
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/names.ini");
    // stored is both the expected result of setValue and whether the value can be read back.
    // "k;ey" passes because a semicolon matters only at the start of a name, and " ;key" fails
    // because blanks before the name do not hide it.
    const struct { QString section, key; bool stored; } cases[] = {
        {"S", ";key", false},
        {"S", " ;key", false},
        {"S", QStringLiteral("key😀"), false},
        {QStringLiteral("S😀"), "key", false},
        {"S", "", false},
        {"S", "k;ey", true},
        {"S", QStringLiteral("闽A"), true},
        {QStringLiteral("磅房"), "key", true},
    };
    for (const auto &c : cases) {
        // The file does not exist in the first round, and load must succeed then as well, giving
        // an empty content.
        WinIniFile ini(path);
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.setValue(c.section, c.key, "v"), c.stored) << c.section.toStdString() << "/" << c.key.toStdString();
        // A refused name does not spoil the object: save still succeeds, just without that entry.
        ASSERT_TRUE(ini.save());
        WinIniFile back(path);
        ASSERT_TRUE(back.load());
        // Reading through a second object proves what is on disk and not what the first one holds
        // in memory.
        EXPECT_EQ(back.value(c.section, c.key, "none"), c.stored ? "v" : "none") << c.key.toStdString();
    }
    WinIniFile all(path);
    ASSERT_TRUE(all.load());
    // The rounds add to one file, so this is the sum of all cases. A refused name must leave no
    // empty section behind either, as with the emoji section.
    EXPECT_EQ(all.sections(), (QStringList{"S", QStringLiteral("磅房")}));
    EXPECT_EQ(all.keys("S"), (QStringList{"k;ey", QStringLiteral("闽A")}));
    EXPECT_TRUE(errorLogText().contains(QStringLiteral("[S] ;key not written"))) << errorLogText().toStdString();
    EXPECT_FALSE(write("S", ";k", "1")) << "the settings file refuses it too";
}

// Lines that a save does not change go back byte for byte as read, also bytes GBK cannot read
// (they would come back as "?"); the changed line is written in GBK.
TEST(WinIniFile, UnchangedLinesKeepTheirBytes)
{
    // before and after are raw file bytes, while section, key and value are UTF-8 text that is
    // converted before the call.
    const struct {
        const char *name;
        QByteArray before;
        const char *section, *key, *value;
        QByteArray after;
    } cases[] = {
        {"a key name GBK cannot read", "[s]\r\nk\x81=1\r\n", "s", "other", "2", "[s]\r\nk\x81=1\r\nother=2\r\n"},
        {"a value GBK cannot read", "[s]\r\nk=a\x81\xff\r\nj=1\r\n", "s", "j", "2", "[s]\r\nk=a\x81\xff\r\nj=2\r\n"},
        {"a section name GBK cannot read", "[s\x81]\r\nk=1\r\n", "t", "k", "2", "[s\x81]\r\nk=1\r\n[t]\r\nk=2\r\n"},
        {"a comment and a line before the first section", "\x81;\r\n[s]\r\n;\xfe\r\nk=1\r\n", "s", "k", "2",
         "\x81;\r\n[s]\r\n;\xfe\r\nk=2\r\n"},
        {"blanks and the case of names as written", "[ S ] \r\n Key = 1 \r\nk2=x\r\n", "s", "K2", "y",
         "[ S ] \r\n Key = 1 \r\nk2=y\r\n"},
        {"a changed value in GBK", "[s]\r\nk=1\r\n", "s", "k", "磅房", "[s]\r\nk=" + Gbk::encode(QStringLiteral("磅房")) + "\r\n"},
        {"a value GBK cannot read, written back as read", "[s]\r\nK = a\xff\r\n", "s", "k", " a\xef\xbf\xbd",
         "[s]\r\nK = a\xff\r\n"},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/bytes.ini");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.before);
        WinIniFile ini(path);
        ASSERT_TRUE(ini.load());
        // Names match without regard to case, but the spelling in the file wins: setting "K2"
        // changes the line "k2=x" to "k2=y". In the last case the byte 0xFF reads as U+FFFD, so
        // setting " a" plus U+FFFD counts as no change and the original byte stays.
        ASSERT_TRUE(ini.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(ReadFileBytes(path), c.after);
    }
    // The settings file likewise; there a value that reads back as the one written (reads
    // trim) keeps its line too.
    WriteFileBytes(UserPath().iniFile, "[S]\r\nk\x81=1\r\nK= a\xff \r\n");
    ASSERT_TRUE(write("S", "OTHER", "2"));
    // This variable hides the helper function of the same name, so the read below calls IniSetting
    // directly with mode 0.
    QString read;
    ASSERT_TRUE(IniSetting("S", "K", read, 0));
    // The stored " a\xff " comes back without its blanks, with U+FFFD in place of the byte that
    // cannot be read.
    EXPECT_EQ(read, QStringLiteral("a\uFFFD"));
    ASSERT_TRUE(write("S", "K", read));
    EXPECT_EQ(ReadFileBytes(UserPath().iniFile), QByteArray("[S]\r\nk\x81=1\r\nK= a\xff \r\nOTHER=2\r\n"));
    // A real change rebuilds the line as "K=b": the blanks around the old value go, and the
    // untouched k\x81 line keeps its bytes.
    ASSERT_TRUE(write("S", "K", "b"));
    EXPECT_EQ(ReadFileBytes(UserPath().iniFile), QByteArray("[S]\r\nk\x81=1\r\nK=b\r\nOTHER=2\r\n"));
}

// A file keeps its form: a changed line keeps its own line end, new lines take the one the file
// uses (CRLF in a new file), a last line without a line end stays so until a line follows it,
// and a file that starts with a UTF-8 byte order mark is read as UTF-8 behind it and keeps it.
TEST(WinIniFile, KeepsItsLineEndsAndByteOrderMark)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray utf8Value = QStringLiteral("磅房").toUtf8();
    const struct {
        const char *name;
        // A null array means that no file exists before the case; this differs from an existing
        // file without content.
        QByteArray before;
        const char *key;
        QString value;
        // New lines follow the prevailing line end. In "[s]\rk=1\rj=2\n" two CR outweigh one LF,
        // so n=4 ends in CR, while "[s]\nk=1\r" has one of each and the new line ends in LF.
        QByteArray after;
    } cases[] = {
        {"LF, a changed line", "[s]\nk=1\nj=2\n", "j", "3", "[s]\nk=1\nj=3\n"},
        {"LF, a new line", "[s]\nk=1\n", "n", "4", "[s]\nk=1\nn=4\n"},
        {"CRLF, a new line", "[s]\r\nk=1\r\n", "n", "4", "[s]\r\nk=1\r\nn=4\r\n"},
        {"mostly LF, one CRLF line changed", "[s]\nk=1\r\nj=2\nm=3\n", "k", "9", "[s]\nk=9\r\nj=2\nm=3\n"},
        {"no line end after the last line", "[s]\nk=1", "n", "4", "[s]\nk=1\nn=4\n"},
        {"no line end after the last line, changed", "[s]\r\nk=1", "k", "2", "[s]\r\nk=2"},
        {"a byte order mark: UTF-8 text behind it", bom + "[s]\r\nk=" + utf8Value + "\r\n", "j", QStringLiteral("地磅"),
         bom + "[s]\r\nk=" + utf8Value + "\r\nj=" + QStringLiteral("地磅").toUtf8() + "\r\n"},
        {"a new file", QByteArray(), "n", "4", "[s]\r\nn=4\r\n"},
        // Lines of a CR alone, mixed with LF and CRLF: each line read at its own end, and kept.
        {"CR, a changed line", "[s]\rk=1\rj=2\r", "j", "3", "[s]\rk=1\rj=3\r"},
        {"CR, a new line", "[s]\rk=1\r", "n", "4", "[s]\rk=1\rn=4\r"},
        {"CR lines and a last LF: one section", "[s]\rk=1\rj=2\n", "j", "3", "[s]\rk=1\rj=3\n"},
        {"CR lines and a last LF, a new line", "[s]\rk=1\rj=2\n", "n", "4", "[s]\rk=1\rj=2\nn=4\r"},
        {"CR, LF and CRLF mixed", "[s]\r\nk=1\rj=2\nm=3\r\n", "j", "5", "[s]\r\nk=1\rj=5\nm=3\r\n"},
        {"a last CR without a following line", "[s]\nk=1\r", "n", "4", "[s]\nk=1\rn=4\n"},
        // A new line's CR before an empty LF line would make one CRLF end and lose that line.
        {"CR, a new line before an empty LF line", "[s]\rk=1\rj=2\rm=3\n\n", "n", "4", "[s]\rk=1\rj=2\rm=3\nn=4\r\n\n"},
        // UTF-8 without a mark (an editor's "UTF-8"): read and written as UTF-8, no mark added.
        {"UTF-8 without a mark", "[s]\r\nk=" + utf8Value + "\r\n", "j", QStringLiteral("地磅"),
         "[s]\r\nk=" + utf8Value + "\r\nj=" + QStringLiteral("地磅").toUtf8() + "\r\n"},
        {"GBK stays GBK", "[s]\r\nk=" + Gbk::encode(QStringLiteral("磅房")) + "\r\n", "j", QStringLiteral("地磅"),
         "[s]\r\nk=" + Gbk::encode(QStringLiteral("磅房")) + "\r\nj=" + Gbk::encode(QStringLiteral("地磅")) + "\r\n"},
        {"ASCII stays GBK", "[s]\r\nk=1\r\n", "j", QStringLiteral("地磅"),
         "[s]\r\nk=1\r\nj=" + Gbk::encode(QStringLiteral("地磅")) + "\r\n"},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/form.ini");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file, which the case for a new file would otherwise load.
        QFile::remove(path);
        if (!c.before.isNull())
            WriteFileBytes(path, c.before);
        WinIniFile ini(path);
        ASSERT_TRUE(ini.load());
        // A line end that was missed would merge lines and change this list, so it also checks the
        // splitting of CR-only and mixed files.
        EXPECT_EQ(ini.sections(), c.before.isNull() ? QStringList() : QStringList{"s"});
        ASSERT_TRUE(ini.setValue("s", QString::fromUtf8(c.key), c.value));
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(ReadFileBytes(path), c.after);
        // Read back as a start reads it: every key, by its own line.
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.value("s", QString::fromUtf8(c.key)), c.value);
        // The old key must still be found on its own line. Checking it against a default tells a
        // lost key from one with a different value.
        if (c.before.contains("k="))
            EXPECT_NE(ini.value("s", "k", "<none>"), QStringLiteral("<none>"));
        EXPECT_EQ(ini.readNotice(), QString());
    }
    // The same text in three encodings (UTF-8 with a mark, UTF-8 without one, and GBK) must decode
    // to the same value through the one-call reader.
    for (const QByteArray &text : {bom + "[s]\nk=" + utf8Value + "\n", "[s]\r\nk=" + utf8Value + "\r\n",
                                   "[s]\r\nk=" + Gbk::encode(QStringLiteral("磅房")) + "\r\n"}) {
        WriteFileBytes(path, text);
        EXPECT_EQ(IniReadString(path, "s", "k", "<none>"), QStringLiteral("磅房"));
    }
}

// A save that gives the bytes on disk writes nothing: the file keeps its modification time.
TEST(WinIniFile, ASaveThatChangesNothingLeavesTheFileAlone)
{
    ScopedProgramFolder folder;
    // One text has no final line end and the other has a byte order mark, two details that a
    // careless rewrite would alter.
    for (const QByteArray &before : {QByteArray("[s]\nk=1\nj=2"), QByteArray("\xEF\xBB\xBF[s]\r\nk=1\r\n")}) {
        const QString path = folder.file("bin/same.ini");
        WriteFileBytes(path, before);
        // An hour in the past, so that a rewrite is noticed even where file times are coarse.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        {
            // The block closes the file before its time is read back.
            QFile f(path);
            // ReadWrite keeps the content, whereas WriteOnly alone would truncate the file. The
            // file has to be open for its time to be set.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Taken from the file and not from old, because the file system may round the time it
        // stores.
        const QDateTime mtime = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
        WinIniFile ini(path);
        ASSERT_TRUE(ini.load());
        ASSERT_TRUE(ini.setValue("s", "k", "1"));
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(QFileInfo(path).fileTime(QFileDevice::FileModificationTime), mtime);
        // IniSettingsWrite with the values the file holds: the same.
        WriteFileBytes(UserPath().iniFile, before);
        {
            QFile f(UserPath().iniFile);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ASSERT_TRUE(IniSettingsWrite("s", {{"k", "1"}}));
        EXPECT_EQ(ReadFileBytes(UserPath().iniFile), before);
        // mtime came from the other file, but both were given the same old time, so the values
        // agree unless this file was written.
        EXPECT_EQ(QFileInfo(UserPath().iniFile).fileTime(QFileDevice::FileModificationTime), mtime);
    }
}

// A file the reader cannot take (UTF-16 with or without its mark) is told by its cause, reads as holding nothing, and is never overwritten: a write refuses and says why.
TEST(WinIniFile, AFileInAFormTheReaderCannotTakeIsToldAndLeftAlone)
{
    QByteArray utf16le("\xFF\xFE");
    // Low byte first: "[" is U+005B and becomes 5B 00.
    for (QChar ch : QStringLiteral("[S]\r\nK=1\r\n")) {
        utf16le += char(ch.unicode() & 0xff);
        utf16le += char(ch.unicode() >> 8);
    }
    QByteArray utf16be("\xFE\xFF");
    // High byte first: "[" becomes 00 5B.
    for (QChar ch : QStringLiteral("[S]\r\nK=1\r\n")) {
        utf16be += char(ch.unicode() >> 8);
        utf16be += char(ch.unicode() & 0xff);
    }
    const struct {
        const char *name;
        QByteArray bytes;
        // A fragment that the load error must contain. Files with a mark are reported as neither
        // GBK nor UTF-8 text. Without the mark (mid(2) cuts off the first two bytes) the zero
        // bytes are what gives the form away.
        const char *cause;
    } cases[] = {
        {"UTF-16 LE", utf16le, "不是 GBK 或 UTF-8 文本"},
        {"UTF-16 BE", utf16be, "不是 GBK 或 UTF-8 文本"},
        {"UTF-16 without its mark", utf16le.mid(2), "空字节"},
    };
    ScopedProgramFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(UserPath().iniFile, c.bytes);
        WinIniFile ini(UserPath().iniFile);
        EXPECT_FALSE(ini.load());
        EXPECT_TRUE(ini.loadError().contains(QString::fromUtf8(c.cause))) << ini.loadError().toStdString();
        EXPECT_EQ(IniFileProblem(UserPath().iniFile), ini.loadError());
        EXPECT_EQ(ini.value("S", "K", "<none>"), QStringLiteral("<none>"));
        // The result is not checked here, because the refusal that counts is the one from save.
        ini.setValue("S", "K", "2");
        QString error;
        EXPECT_FALSE(ini.save(&error));
        // save passes on the cause found by load, so the user learns why the file was refused.
        EXPECT_EQ(error, ini.loadError());
        QString value;
        EXPECT_FALSE(read("S", "K", value));
        EXPECT_FALSE(IniSettingsWrite("S", {{"K", "2"}}, &error));
        EXPECT_EQ(error, ini.loadError());
        EXPECT_EQ(ReadFileBytes(UserPath().iniFile), c.bytes);
    }
    // A missing file is a normal state, not a problem, and gives an empty text.
    EXPECT_EQ(IniFileProblem(folder.file("bin/missing.ini")), QString());
}

// A value never makes the file unreadable or read back otherwise: a NUL or another control
// character is written as a blank (a line break as one), so that a fresh read takes every key;
// the entry fields name the character. Bytes that are neither GBK nor UTF-8 are told by line.
TEST(WinIniFile, WhatIsWrittenReadsBackAndOddBytesAreToldByLine)
{
    const struct {
        const char *name;
        QString value;
        // The character becomes a blank, and reading trims blanks at the ends: U+0001 after the
        // last character vanishes altogether, while a NUL in the middle leaves one blank.
        QString readBack;
        const char *named;
    } cases[] = {
        {"a NUL", QStringLiteral("福州") + QChar(0) + QStringLiteral("建材"), QStringLiteral("福州 建材"), "控制字符 U+0000"},
        {"a control character at the end", QStringLiteral("建材\x01"), QStringLiteral("建材"), "控制字符 U+0001"},
        {"a tab", QStringLiteral("a\tb"), QStringLiteral("a b"), "制表符"},
        {"CRLF", QStringLiteral("a\r\nb"), QStringLiteral("a b"), "换行"},
        {"a CR alone", QStringLiteral("a\rb"), QStringLiteral("a b"), "换行"},
        {"none", QStringLiteral("福州建材"), QStringLiteral("福州建材"), ""},
    };
    ScopedProgramFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WinIniFile::controlCharacterIn(c.value), QString::fromUtf8(c.named));
        // The odd value ends up between A and Z. If it broke its line or the file, one of these
        // neighbours would be lost or changed.
        WriteFileBytes(UserPath().iniFile, "[S]\r\nA=1\r\n");
        ASSERT_TRUE(write("S", "PRINTCOMPANY", c.value));
        ASSERT_TRUE(write("S", "Z", "2"));
        EXPECT_EQ(IniFileProblem(UserPath().iniFile), QString());
        for (const auto &[key, expected] : {std::pair{"A", QStringLiteral("1")}, std::pair{"PRINTCOMPANY", c.readBack},
                                            std::pair{"Z", QStringLiteral("2")}}) {
            QString v;
            EXPECT_TRUE(read("S", key, v)) << key;
            EXPECT_EQ(v, expected) << key;
        }
    }

    const QString path = folder.file("bin/odd.ini");
    for (const auto &[text, notice] :
         {std::pair{QByteArray("[s]\r\nk=1\r\nj=a\x81\xff\r\n"), QStringLiteral("第 3 行")},
          std::pair{QByteArray("[s]\rk=1\nj=\xff\r\n"), QStringLiteral("第 3 行")},
          std::pair{QByteArray("\xEF\xBB\xBF[s]\r\nj=\xB0\xF5\r\n"), QStringLiteral("第 2 行")},
          std::pair{"[s]\r\nj=" + Gbk::encode(QStringLiteral("磅房")) + "\r\n", QString()},
          std::pair{"[s]\r\nj=" + QStringLiteral("磅房").toUtf8() + "\r\n", QString()}}) {
        WriteFileBytes(path, text);
        const QString told = IniFileReadNotice(path);
        EXPECT_EQ(told.left(notice.size()), notice) << told.toStdString();
        // Comparing the start of the text proves nothing when the expected notice is empty, so
        // emptiness is checked separately.
        EXPECT_EQ(told.isEmpty(), notice.isEmpty()) << told.toStdString();
        // Odd bytes give a notice only; the file still counts as readable.
        EXPECT_EQ(IniFileProblem(path), QString());
    }
}

// Both ways of writing an ini file replace it whole and leave no temporary file behind; the
// owner-only mode holds for each.
TEST(WinIniFile, SavedWholeWithAndWithoutDiskSync)
{
    ScopedProgramFolder folder;
    for (const bool sync : {true, false}) {
        const QString path = folder.file(sync ? "bin/synced.ini" : "bin/fast.ini");
        WinIniFile ini(path);
        ini.setSyncToDisk(sync);
        ini.setOwnerOnly(true);
        ASSERT_TRUE(ini.load());
        ini.setValue("CAMERA", "CarNumber", QStringLiteral("闽A12345"));
        ASSERT_TRUE(ini.save());
        // The first save created the file and this second one replaces an existing file, so both
        // paths run.
        ini.setValue("CAMERA", "CarStatus", "1");
        ASSERT_TRUE(ini.save());
        // WinIniFile keeps the case of names as given, unlike IniSetting, which stores them in
        // upper case.
        EXPECT_EQ(ReadFileBytes(path), Gbk::encode(QStringLiteral("[CAMERA]\r\nCarNumber=闽A12345\r\nCarStatus=1\r\n")));
        EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        EXPECT_EQ(QDir(folder.file("bin")).entryList(QDir::Files).filter(sync ? "synced" : "fast").size(), 1);
        QString error;
        // A plain file used as a folder in the path makes the save fail in both modes.
        WriteFileBytes(folder.file("notadir"), "x");
        WinIniFile intoFile(folder.file("notadir/x.ini"));
        intoFile.setSyncToDisk(sync);
        intoFile.setValue("S", "k", "v");
        EXPECT_FALSE(intoFile.save(&error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// ---- key filter -----------------------------------------------------------------------------------

TEST(EditKeyFilter, TableOfTypesTextsAndSelections)
{
    struct Case {
        int type;
        const char *text;
        // Positions in the text; equal values mean a plain cursor without a selection.
        int selStart, selEnd;
        char key;
        bool accepted;
    };
    // The filter judges the text as it would be after the key. With type 4, '.' in "1234" at
    // position 1 would give "1.234" with three decimals and is refused, while '9' over the "34" of
    // "12.34" gives "12.9" and passes. With type 2, '-' over the selected sign of "-12" passes,
    // but in front of it would give "--12".
    const Case cases[] = {
        // two decimals (type 4)
        {4, "12.34", 5, 5, '5', false}, {4, "12.3", 4, 4, '5', true},   {4, "12.3", 4, 4, '.', false},
        {4, "12.3", 0, 4, '.', true},   {4, "12.34", 0, 1, '9', true},  {4, "12.34", 3, 5, '9', true},
        {4, "1234", 4, 4, '.', true},   {4, "1234", 1, 1, '.', false},  {4, "-1", 0, 2, '.', false},
        {4, "12", 2, 2, 'a', false},
        // whole numbers (type 2)
        {2, "12", 2, 2, '.', false},    {2, "12", 0, 0, '-', true},     {2, "12", 1, 1, '-', false},
        {2, "-12", 0, 0, '-', false},   {2, "-12", 0, 1, '-', true},    {2, "12", 2, 2, '7', true},
        // identifiers and free text
        {0, "ab", 2, 2, '_', true},     {0, "", 0, 0, '_', false},      {0, "ab", 2, 2, ' ', false},
        {1, "ab", 2, 2, ' ', true},     {1, "", 0, 0, '.', false},      {1, "ab", 2, 2, '.', true},
        // quote and control characters, other types
        {9, "", 0, 0, '\'', false},     {1, "ab", 2, 2, '\'', false},   {4, "12.34", 5, 5, '\b', true},
        {8, "x", 1, 1, 'x', true},      {30, "", 0, 0, '#', true},
    };
    for (const Case &c : cases) {
        QLineEdit edit;
        edit.setText(QString::fromLatin1(c.text));
        // setSelection takes a start and a length, not an end.
        edit.setSelection(c.selStart, c.selEnd - c.selStart);
        // setText leaves the cursor at the end, so an empty range needs its cursor placed
        // explicitly.
        if (c.selStart == c.selEnd)
            edit.setCursorPosition(c.selStart);
        QChar key = QLatin1Char(c.key);
        const QChar result = EditKeyFilter(&edit, key, c.type);
        EXPECT_EQ(!result.isNull(), c.accepted) << "type " << c.type << " text '" << c.text << "' sel " << c.selStart << "-"
                                               << c.selEnd << " key '" << c.key << "'";
        // The key is changed in place: a refused key must itself become null, in line with the
        // returned value.
        EXPECT_EQ(result, key);
    }
}

TEST(EditKeyFilter, TypedKeysReachEditAndGridCellOnlyWhenAccepted)
{
    QLineEdit edit;
    InstallEditKeyFilter(&edit, 4);
    // After "12.3" the second point is refused, 4 completes the two decimals, and 5, the quote and
    // x are refused, which leaves 12.34.
    typeText(&edit, QStringLiteral("12.3.45'x"));
    EXPECT_EQ(edit.text(), QStringLiteral("12.34"));

    auto grid = makeGrid(2, 2);
    InstallGridKeyFilter(grid.get(), 26);
    grid->item(0, 1)->setText(QString());
    grid->setCurrentCell(0, 1);
    // The cell's line edit exists only while the cell is being edited, so editing must start
    // before GridCellEditor can find it.
    grid->editItem(grid->item(0, 1));
    QLineEdit *editor = GridCellEditor(grid.get());
    ASSERT_NE(editor, nullptr);
    // The digits 6 and 7 come after the fourth decimal and the "a" is no digit, so the three are
    // dropped.
    typeText(editor, QStringLiteral("1.234567a"));
    EXPECT_EQ(editor->text(), QStringLiteral("1.2345")) << "four decimals in the printer grid";
}

// ---- grid layout ----------------------------------------------------------------------------------

TEST(GridLayoutIni, SaveLoadHiddenColumnsCountChangeAndDamage)
{
    ScopedProgramFolder folder;
    const QString name = QStringLiteral("FrmRecords!@#grid");
    auto grid = makeGrid(2, 3);
    grid->setColumnWidth(0, 80);
    grid->setColumnHidden(1, true);
    grid->setColumnWidth(2, 120);
    // Action 4 saves and action 3 loads under the given name, which is upper-cased to form the
    // section name.
    ASSERT_TRUE(GridLayoutIni(grid.get(), 4, name));
    WinIniFile ini(UserPath().gridFile);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value("FRMRECORDS!@#GRID", "Colcount"), QStringLiteral("3"));
    // A hidden column is saved with width 0.
    EXPECT_EQ(ini.value("FRMRECORDS!@#GRID", "Colwidths"), QStringLiteral("80,0,120"));

    auto fresh = makeGrid(2, 3);
    // Hidden again before loading: the stored 0 must neither show the column nor be applied as a
    // width.
    fresh->setColumnHidden(1, true);
    EXPECT_TRUE(GridLayoutIni(fresh.get(), 3, name));
    EXPECT_EQ(fresh->columnWidth(0), 80);
    EXPECT_TRUE(fresh->isColumnHidden(1)) << "a hidden column stays hidden";
    EXPECT_EQ(fresh->columnWidth(2), 120);

    auto wider = makeGrid(2, 4);
    // The stored count is 3 and this grid has 4 columns. The call still returns true but applies
    // no width.
    EXPECT_TRUE(GridLayoutIni(wider.get(), 3, name));
    EXPECT_EQ(wider->columnWidth(0), 40) << "column count changed: design widths stay";

    WriteFileBytes(UserPath().gridFile, "[public]\r\nColcount=3\r\nColwidths=90, abc ,0\r\n");
    auto damaged = makeGrid(2, 3);
    // Action 1 reads the [public] section and ignores the name. 90 is applied, while " abc " is no
    // number and 0 is no usable width, so these two columns keep 41 and 42.
    EXPECT_TRUE(GridLayoutIni(damaged.get(), 1, name));
    EXPECT_EQ(damaged->columnWidth(0), 90);
    EXPECT_EQ(damaged->columnWidth(1), 41);
    EXPECT_EQ(damaged->columnWidth(2), 42);
    EXPECT_FALSE(GridLayoutIni(damaged.get(), 0, name)) << "no default section";
    EXPECT_FALSE(GridLayoutIni(damaged.get(), 6, name));
}

TEST(GridLayoutIni, DeleteDiscardsNextLoadThenSavesCountAgain)
{
    ScopedProgramFolder folder;
    const QString name = QStringLiteral("list");
    auto grid = makeGrid(1, 2);
    grid->setColumnWidth(0, 99);
    // Actions 4, 5 and 3 depend on their order here: a delete marks the saved layout, and the mark
    // outlasts the next save.
    EXPECT_FALSE(GridLayoutIni(grid.get(), 5, name)) << "nothing to delete yet";
    ASSERT_TRUE(GridLayoutIni(grid.get(), 4, name));
    EXPECT_TRUE(GridLayoutIni(grid.get(), 5, name));
    ASSERT_TRUE(GridLayoutIni(grid.get(), 4, name)); // the list saves when it closes

    auto reopened = makeGrid(1, 2);
    // This load finds the mark and discards the width 99 saved after the delete, yet returns true.
    // The save of 77 that follows counts again, as the third grid shows.
    EXPECT_TRUE(GridLayoutIni(reopened.get(), 3, name));
    EXPECT_EQ(reopened->columnWidth(0), 40) << "layout saved after a delete is discarded";
    reopened->setColumnWidth(0, 77);
    ASSERT_TRUE(GridLayoutIni(reopened.get(), 4, name));
    auto third = makeGrid(1, 2);
    EXPECT_TRUE(GridLayoutIni(third.get(), 3, name));
    EXPECT_EQ(third->columnWidth(0), 77);

    // Action 11 locks the column widths and action 10 lets the user drag them again.
    EXPECT_TRUE(GridLayoutIni(third.get(), 11, name));
    EXPECT_EQ(third->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(GridLayoutIni(third.get(), 10, name));
    EXPECT_EQ(third->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

// ---- grid hot keys -----------------------------------------------------------------------------------

TEST(GridHotKey, AltKeysSaveLoadAndDeleteWithMessages)
{
    ScopedProgramFolder folder;
    // Must exist before the first hot key, since GridHotKey does not return until its box is
    // closed.
    MessageBoxCatcher boxes;
    auto grid = makeGrid(1, 2);
    // Held in a variable because GridHotKey changes the key it is given. The codes are character
    // codes, and both cases work: 0x52 is 'R' and 0x72 is 'r'.
    int key = 0x52; // Alt+R before anything was saved
    GridHotKey(grid.get(), key, Qt::AltModifier, "g");
    key = 0x53;
    GridHotKey(grid.get(), key, Qt::AltModifier, "g");
    key = 0x72;
    GridHotKey(grid.get(), key, Qt::AltModifier, "g");
    key = 0x2E; // the Delete key
    GridHotKey(grid.get(), key, Qt::AltModifier, "g");
    // 'd' deletes just as the Delete key does, but nothing was ever saved under "other", so a
    // failure is expected.
    key = 0x64;
    GridHotKey(grid.get(), key, Qt::AltModifier, "other");
    key = 0x4F;
    GridHotKey(grid.get(), key, Qt::AltModifier, "g");
    // Six calls give six boxes in call order, so a missing or an additional box also fails the
    // comparison.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("提示|ini文件不存在或当前配置不存在！|fail"), QStringLiteral("提示|设置配置成功！|ok"),
                                        QStringLiteral("提示|读取配置成功！|ok"), QStringLiteral("提示|删除配置成功！|ok"),
                                        QStringLiteral("提示|删除当前配置失败！|fail"), QStringLiteral("提示|开启可变列宽！|ok")}));
    WinIniFile ini(UserPath().gridFile);
    ASSERT_TRUE(ini.load());
    // The deleted layout stays in the file with a DelFlag key, the mark that makes the next load
    // discard it.
    EXPECT_EQ(ini.value("G", "DelFlag"), QStringLiteral("1"));
}

TEST(GridHotKey, ArrowsSkipHiddenColumnsAndRowsAndStopWhenAllHidden)
{
    struct Case {
        const char *name;
        int startRow, startCol;
        QList<int> hiddenCols, hiddenRows;
        int key;
        // The cell expected after the key press.
        int row, col;
    };
    // Keys 0x25 to 0x28 are left, up, right and down. From column 1 with column 0 hidden, left
    // reaches the hidden edge, turns round and ends on column 1 again. With all columns or rows
    // hidden the search must end after one pass and stay at the start, not loop forever.
    const Case cases[] = {
        {"right skips a hidden column", 0, 0, {1}, {}, 0x27, 0, 2},
        {"left skips a hidden column", 0, 2, {1}, {}, 0x25, 0, 0},
        {"left at the first hidden turns right", 0, 1, {0}, {}, 0x25, 0, 1},
        {"right to a hidden last column turns back", 0, 1, {2, 3}, {}, 0x27, 0, 1},
        {"down skips a hidden row", 0, 0, {}, {1}, 0x28, 2, 0},
        {"up to a hidden first row turns down", 1, 0, {}, {0}, 0x26, 1, 0},
        {"every column hidden: one pass, then stop", 0, 1, {0, 1, 2, 3}, {}, 0x25, 0, 1},
        {"every row hidden: one pass, then stop", 1, 0, {}, {0, 1, 2}, 0x28, 1, 0},
    };
    for (const Case &c : cases) {
        auto grid = makeGrid(3, 4);
        // Set before hiding, because some cases start in a cell that is hidden afterwards.
        grid->setCurrentCell(c.startRow, c.startCol);
        for (int col : c.hiddenCols)
            grid->setColumnHidden(col, true);
        for (int row : c.hiddenRows)
            grid->setRowHidden(row, true);
        int key = c.key;
        GridHotKey(grid.get(), key, Qt::NoModifier, "g");
        // Zero marks the key as used up, so the grid's own arrow handling does not move the cell a
        // second time.
        EXPECT_EQ(key, 0) << c.name;
        EXPECT_EQ(grid->currentRow(), c.row) << c.name;
        EXPECT_EQ(grid->currentColumn(), c.col) << c.name;
    }
}

TEST(GridHotKey, KeyEventsCopyAndSearchFooter)
{
    ScopedProgramFolder folder;
    auto grid = makeGrid(4, 3);
    InstallGridHotKeys(grid.get(), "g");
    grid->setColumnHidden(1, true);
    grid->setCurrentCell(0, 0);
    // Goes through the installed handler instead of a direct call, and must skip hidden column 1
    // just the same.
    sendKey(grid.get(), Qt::Key_Right);
    EXPECT_EQ(grid->currentColumn(), 2);

    // The current cell may still be selected; clearing it first keeps it out of the copied text.
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 0), true);
    sendKey(grid.get(), Qt::Key_C, Qt::ControlModifier);
    // Rows are joined by CRLF, with none after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1,0\r\n2,0"));

    grid->item(3, 2)->setText(QStringLiteral("粤B77777"));
    // The search looks in the current column, so it has to be the one that holds the plate text.
    grid->setCurrentCell(0, 2);
    sendKey(grid.get(), Qt::Key_F, Qt::ControlModifier);
    // Found by object name, since the footer is created as a child of the grid.
    QWidget *footer = grid->findChild<QWidget *>(QStringLiteral("GridSearchFooter"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    QStringList captions;
    for (QPushButton *b : footer->findChildren<QPushButton *>())
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("查找下一个"), QStringLiteral("查找上一个"), QStringLiteral("匹配高亮")}));
    auto *search = footer->findChild<QLineEdit *>(QStringLiteral("searchText"));
    ASSERT_NE(search, nullptr);
    // No button is pressed: typing alone moves the current row from 0 to 3, and the lower-case
    // "b77" matches "粤B77777".
    typeText(search, QStringLiteral("b77"));
    EXPECT_EQ(grid->currentRow(), 3) << "search while typing, current column, case ignored";
}
