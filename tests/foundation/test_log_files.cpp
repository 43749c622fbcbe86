/*
 * Drives the log functions inside a scoped program folder and reads the files back from disk, so
 * that tags, line breaks, encoding and recovery are checked as well as return values. A path comes
 * from dayFile or LogFileNameForTag, and logLines turns that file into the list that the tests
 * count and match. The folder object has to exist before a test logs or asks for a path. The last
 * test stands apart: it checks that masked floating-point faults yield infinity and NaN.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Gbk.h"
#include "ProgramEntry.h"
#include "TestFolder.h"
#include "ketraLogUnit.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <cfenv>
#include <cmath>
#include <thread>
#include <vector>

namespace {
// The prefix brings its own underscore, so "machine_" names the file of the tag "machine". The
// date is read anew at each call.
QString dayFile(const QString &prefix)
{
    return DebugLogFolder() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('/')
        + prefix + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

// The lines of a log file, decoded from GBK, without their CRLF.
QStringList logLines(const QString &file)
{
    QString text = Gbk::decode(ReadFileBytes(file));
    // Splitting an empty string gives one empty entry, so without this return an empty text would
    // count as 1 line and the cases that expect 0 would fail.
    if (text.isEmpty())
        return {};
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
    // Without the chop the final line break would add an empty last entry: "a\r\nb\r\n" has to
    // give 2 lines, not 3.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Takes the switch's value when built and puts it back when the scope ends, also when an ASSERT
// leaves the test early.
struct SwitchGuard {
    bool previous = LogSwitch();
    ~SwitchGuard() { SetLogSwitch(previous); }
};
} // namespace

TEST(LogFiles, SwitchTagsAndFixedLogs)
{
    struct Case {
        const char *name;
        bool switchOn;
        std::function<bool()> call;
        bool result;
        int debugLines;  // lines in today's debugLog file
        int errorLines;  // lines in today's ErrorLog file
    };
    // The table fixes three rules. A tag that is blank or only separators falls back to debugLog.
    // LogFile obeys its last argument and not the switch. ErrorLog writes its own file in both
    // switch positions, and with the switch on it adds a debugLog line too.
    const Case cases[] = {
        {"LogTag blank tag, switch on", true, [] { return LogTag("a", "  "); }, true, 1, 0},
        {"LogTag, switch off", false, [] { return LogTag("a", ""); }, false, 0, 0},
        {"LogDebug, switch off", false, [] { return LogDebug("a"); }, false, 0, 0},
        {"LogFile blank tag enabled, switch off", false, [] { return LogFile("a", "   ", true); }, true, 1, 0},
        {"LogFile tag of separators only", false, [] { return LogFile("a", " /.. ", true); }, true, 1, 0},
        {"LogFile not enabled", true, [] { return LogFile("a", "debugLog", false); }, false, 0, 0},
        {"ErrorLog, switch off", false, [] { return ErrorLog("e"); }, true, 0, 1},
        {"ErrorLog, switch on", true, [] { return ErrorLog("e"); }, true, 1, 1},
    };
    SwitchGuard guard;
    for (const Case &c : cases) {
        // A new folder for each case keeps the counts down to what that one call wrote.
        ScopedProgramFolder folder;
        SetLogSwitch(c.switchOn);
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(logLines(dayFile("debugLog_")).size(), c.debugLines) << c.name;
        EXPECT_EQ(logLines(dayFile("ErrorLog_")).size(), c.errorLines) << c.name;
    }
}

TEST(LogFiles, LineFormatGbkAndLineBreaks)
{
    ScopedProgramFolder folder;
    ASSERT_TRUE(LogFile(QStringLiteral("车号:粤B12345 请上磅"), QStringLiteral("machine"), true));
    ASSERT_TRUE(LogFile(QStringLiteral("first\r\nsecond"), QStringLiteral(" machine "), true));
    ASSERT_TRUE(LogFile(QString(), QStringLiteral("machine"), true));
    ASSERT_TRUE(SuccessLog(QStringLiteral("ok")));
    ASSERT_TRUE(FailLog(QStringLiteral("bad")));

    const QByteArray raw = ReadFileBytes(dayFile("machine_"));
    EXPECT_TRUE(raw.contains(Gbk::encode(QStringLiteral("车号:粤B12345 请上磅")) + "\r\n"));
    const QStringList lines = logLines(dayFile("machine_"));
    // The three "machine" calls give 1 + 2 + 1 lines: the line break inside the second text makes
    // two, and the blanks around its tag do not lead to another file.
    ASSERT_EQ(lines.size(), 4);
    // The stamp is 19 characters and a space, which is why the text of a stamped line starts at
    // index 20.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $"));
    EXPECT_TRUE(stamp.match(lines[0].left(20)).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1].mid(20), QStringLiteral("first"));
    EXPECT_EQ(lines[2], QStringLiteral("second")); // only the first line of a text carries the stamp
    EXPECT_TRUE(stamp.match(lines[3]).hasMatch()) << "an empty text still writes its stamp";
    EXPECT_EQ(logLines(dayFile("SuccessLog_")).size(), 1);
    EXPECT_EQ(logLines(dayFile("FailLog_")).size(), 1);
}

TEST(LogFiles, DeletedLogFolderIsCreatedAgain)
{
    ScopedProgramFolder folder;
    CreateLogFolders();
    EXPECT_TRUE(QDir(DebugLogFolder()).exists());
    // Removes the whole tree after it was made, so the next LogFile call has to build the folders
    // again by itself.
    ASSERT_TRUE(QDir(LogFolder()).removeRecursively());
    EXPECT_TRUE(LogFile(QStringLiteral("again"), QStringLiteral("machine"), true));
    EXPECT_EQ(logLines(dayFile("machine_")).size(), 1);
}

TEST(LogFiles, FileTakenAwayByAnotherProgramGetsTheNextLineInANewFile)
{
    ScopedProgramFolder folder;
    const QString file = dayFile("machine_");
    const struct {
        const char *label;
        std::function<void()> takeAway;
    } cases[] = {
        {"deleted", [&] { QFile::remove(file); }},
        {"renamed", [&] { QFile::rename(file, file + QStringLiteral(".old")); }},
        {"replaced", [&] { QFile::remove(file); WriteFileBytes(file, QByteArray("kept\r\n")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(LogFile(QStringLiteral("before"), QStringLiteral("machine"), true));
        c.takeAway();
        // Only the "renamed" case leaves this file; for the others the call finds nothing to
        // remove. QFile::rename does not overwrite, so a leftover would block a later rename to
        // that name.
        QFile::remove(file + QStringLiteral(".old"));
        ASSERT_TRUE(LogFile(QStringLiteral("after"), QStringLiteral("machine"), true));
        const QStringList lines = logLines(file);
        ASSERT_FALSE(lines.isEmpty());
        // Checks the last line and not the count, because in the "replaced" case the new file
        // already holds "kept" when "after" is added.
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" after")));
        EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("before")));
        QFile::remove(file);
    }
}

// A full disk (here a file size limit) lets a write stop half-way: the line is taken back
// whole, and the next line starts on a line of its own. So does a line after one that another
// writer (or a crash) left without its line break.
TEST(LogFiles, FullDiskWritesALineWholeOrNotAtAll)
{
    ScopedProgramFolder folder;
    const QString file = LogFileNameForTag(QStringLiteral("full"));
    const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    ASSERT_TRUE(LogFile(QStringLiteral("first"), QStringLiteral("full"), true));
    const QByteArray before = ReadFileBytes(file);
    {
        // Leaves room for 10 more bytes, while the stamp alone takes 20, so the write cannot
        // finish. The limit ends with this block, before the next line is logged.
        ScopedFileSizeLimit limit(before.size() + 10);
        EXPECT_FALSE(LogFile(QStringLiteral("读取当前重量失败 ") + QString(80, QLatin1Char('x')), QStringLiteral("full"), true));
    }
    EXPECT_EQ(ReadFileBytes(file), before) << "a torn line is taken back";
    ASSERT_TRUE(LogFile(QStringLiteral("second"), QStringLiteral("full"), true));

    QFile other(file);
    ASSERT_TRUE(other.open(QIODevice::Append));
    // Has a stamp but no CRLF. The logger must end this line before it adds "third", or the two
    // would share one line and the count would be 3.
    other.write("2026-12-16 19:05:44 torn by another writer");
    other.close();
    ASSERT_TRUE(LogFile(QStringLiteral("third"), QStringLiteral("full"), true));

    const QStringList lines = logLines(file);
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    const QStringList ends = {QStringLiteral(" first"), QStringLiteral(" second"), QStringLiteral(" torn by another writer"),
                              QStringLiteral(" third")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].endsWith(ends[i])) << lines[i].toStdString();
        EXPECT_TRUE(stamped.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
}

TEST(LogFiles, EightThreadsOnOneTagKeepEveryLineWhole)
{
    ScopedProgramFolder folder;
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    // A long line makes a torn or interleaved write easy to see.
    const QString filler(300, QLatin1Char('x'));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // The thread number is copied because the loop variable changes, while filler and failures may
    // be shared by reference since the threads are joined before either goes out of scope.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &filler, &failures] {
            for (int i = 0; i < kLines; ++i)
                if (!LogFile(QStringLiteral("T%1 L%2 %3 end").arg(t).arg(i).arg(filler), QStringLiteral("camera"), true))
                    ++failures;
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);

    const QStringList lines = logLines(dayFile("camera_"));
    ASSERT_EQ(lines.size(), kThreads * kLines);
    const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d T(\\d) L(\\d+) x{300} end$"));
    QSet<QString> seen;
    for (const QString &line : lines) {
        const auto m = whole.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.left(80).toStdString();
        seen.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
    }
    // The line count alone would miss a line written twice in place of a lost one. With 8 x 400 =
    // 3200 lines and as many different pairs such as "3/17", each line is there exactly once.
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

TEST(ProgramEntry, MaskedFloatingPointFaultsGiveInfinityAndNaN)
{
    // Unmask first so that the test fails loudly (SIGFPE) if masking does not take.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    MaskFloatingPointExceptions();
    // Volatile keeps the compiler from working out the results itself, so the divisions and the
    // product run under the mask just set. 1e308 x 10 is beyond the largest double, about 1.8e308.
    volatile double zero = 0.0;
    volatile double big = 1e308;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isinf(big * 10.0));
}
