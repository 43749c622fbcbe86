// The ini files' text encodings: what the station writes reads back as written, whatever its
// characters and whatever the file held; each line a site wrote is read in its own encoding or
// named; the build and the station judge a file alike.
#include <gtest/gtest.h>

#include "Gbk.h"
#include "InstallSettings.h"
#include "TestFolder.h"
#include "UMyUtils.h"
#include "WinIni.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <array>

namespace {

// The common hanzi whose GBK bytes are also one UTF-8 character: a lead byte C2 to DF (rows of
// GB2312's hanzi) and a trail byte A1 to BF (a UTF-8 continuation byte).
QStringList lookalikeHanzi()
{
    QStringList out;
    for (int lead = 0xC2; lead <= 0xDF; ++lead)
        for (int trail = 0xA1; trail <= 0xBF; ++trail)
            out << Gbk::decode(QByteArray(std::array<char, 2>{char(lead), char(trail)}.data(), 2));
    return out;
}

// Realistic short names made of them, and names with 有限公司 (whose GBK bytes are no UTF-8).
const QStringList kNames = {QStringLiteral("泰山石业"), QStringLiteral("石狮砂石"), QStringLiteral("谢强"),
                            QStringLiteral("砂石"), QStringLiteral("鲁A12345"), QStringLiteral("平水盛隆源路"),
                            QStringLiteral("泰山石业有限公司"), QStringLiteral("石狮砂石有限公司")};
// Values GBK cannot hold, among them the very text GBK's 石狮砂石 makes when read as UTF-8.
const QStringList kBeyondGbk = {QStringLiteral("ʯʨɰʯ"), QStringLiteral("³A12345"), QStringLiteral("😀车")};

QByteArray gbk(const char *text) { return Gbk::encode(QString::fromUtf8(text)); }
QByteArray utf8(const char *text) { return QByteArray(text); }

// How every line of the bytes reads, and the first notice.
QStringList linesOf(const QByteArray &bytes)
{
    QStringList out;
    for (const WinIniFile::TextLine &l : WinIniFile::readLines(bytes).lines)
        out << l.text;
    return out;
}

} // namespace

// Every one of the 930 lookalike hanzi alone and the names, written into a new file, an ASCII
// file, a GBK file and a UTF-8 file that hold other values: the value reads back as written and
// every other line as before. The file keeps its own encoding wherever the text allows it (all
// of GBK's characters here): only values GBK cannot hold turn a GBK file into marked UTF-8.
TEST(IniEncoding, EveryValueTheStationWritesReadsBackAsWritten)
{
    const QStringList hanzi = lookalikeHanzi();
    ASSERT_EQ(hanzi.size(), 930);
    ASSERT_EQ(hanzi.filter(QRegularExpression(QStringLiteral("^[\\x{4E00}-\\x{9FFF}]$"))).size(), 930);
    const QByteArray others = "[S]\r\nA=%A\r\nB=%B\r\nZ=end\r\n";
    const struct {
        const char *name;
        QByteArray before; // null: no file
        QString a, b;
        bool utf8;
    } files[] = {
        {"a new file", QByteArray(), QString(), QString(), false},
        {"an ASCII file", QByteArray(others).replace("%A", "1").replace("%B", "x"), QStringLiteral("1"), QStringLiteral("x"), false},
        {"a GBK file", QByteArray(others).replace("%A", gbk("泰山石业")).replace("%B", gbk("总厂")), QStringLiteral("泰山石业"),
         QStringLiteral("总厂"), false},
        {"a UTF-8 file", QByteArray(others).replace("%A", utf8("福州建材")).replace("%B", utf8("总厂")),
         QStringLiteral("福州建材"), QStringLiteral("总厂"), true},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/values.ini");
    QStringList wrong;
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        for (const QString &value : hanzi + kNames + kBeyondGbk) {
            QFile::remove(path);
            if (!f.before.isNull())
                WriteFileBytes(path, f.before);
            WinIniFile ini(path);
            ini.setSyncToDisk(false);
            ASSERT_TRUE(ini.load());
            ini.setValue("S", "V", value);
            if (!f.before.isNull())
                ini.setValue("S", "B", value); // a changed line beside the unchanged A
            ASSERT_TRUE(ini.save());
            const QByteArray written = ReadFileBytes(path);
            WinIniFile back(path);
            ASSERT_TRUE(back.load());
            bool right = back.value("S", "V") == value && back.readNotice().isEmpty();
            if (!f.before.isNull())
                right = right && back.value("S", "B") == value && back.value("S", "A") == f.a
                        && back.value("S", "Z") == QStringLiteral("end");
            // A name keeps the file's form: a GBK (new, ASCII) file stays GBK, a UTF-8 one UTF-8.
            if (kNames.contains(value))
                right = right && !written.startsWith("\xEF\xBB\xBF")
                        && written.contains("V=" + (f.utf8 ? value.toUtf8() : Gbk::encode(value)));
            if (!right)
                wrong << value;
        }
    }
    EXPECT_EQ(wrong, QStringList());
}

// Through the settings routine the station saves with: one key at a time, in a GBK file where
// A=泰山石业 and B=总厂, setting only B leaves A as it reads.
TEST(IniEncoding, SavingOneKeyLeavesHowAnotherReads)
{
    ScopedProgramFolder folder;
    for (const QString &value : kNames) {
        SCOPED_TRACE(value.toStdString());
        WriteFileBytes(UserPath().iniFile, "[S]\r\nA=" + gbk("泰山石业") + "\r\nB=" + gbk("总厂") + "\r\n");
        ASSERT_TRUE(IniSettingsWrite("S", {{"B", value}}));
        ASSERT_TRUE(IniSettingsWrite("S", {{"C", QStringLiteral("砂石")}}));
        const QHash<QString, QString> read = IniSettingsRead("S", false);
        EXPECT_EQ(read.value("A"), QStringLiteral("泰山石业"));
        EXPECT_EQ(read.value("B"), value);
        EXPECT_EQ(read.value("C"), QStringLiteral("砂石"));
    }
}

// What a site wrote with an editor is read as written: each line in its own encoding, GBK or
// UTF-8, also where its bytes are valid in both; a line in the encoding the rest of the file is
// not in is named, as is a line that is neither.
TEST(IniEncoding, EachLineIsReadInItsOwnEncodingOrNamed)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char *name;
        QByteArray bytes;
        QString b;          // what B reads
        const char *notice; // how the notice begins; "" none
    } cases[] = {
        {"GBK file, one UTF-8 line 福州建材", "[S]\r\nA=" + gbk("总厂") + "\r\nB=" + utf8("福州建材") + "\r\nC=" + gbk("一期") + "\r\n",
         QStringLiteral("福州建材"), "第 3 行是 UTF-8 文本，文件其余是 GBK"},
        {"GBK file, one UTF-8 line 厦门建发", "[S]\r\nA=" + gbk("总厂") + "\r\nB=" + utf8("厦门建发") + "\r\nC=" + gbk("一期") + "\r\n",
         QStringLiteral("厦门建发"), "第 3 行是 UTF-8 文本"},
        {"GBK file, one UTF-8 line 三明商砼", "[S]\r\nA=" + gbk("总厂") + "\r\nB=" + utf8("三明商砼") + "\r\nC=" + gbk("一期") + "\r\n",
         QStringLiteral("三明商砼"), "第 3 行是 UTF-8 文本"},
        {"GBK file, one UTF-8 line 南平物流", "[S]\r\nA=" + gbk("总厂") + "\r\nB=" + utf8("南平物流") + "\r\nC=" + gbk("一期") + "\r\n",
         QStringLiteral("南平物流"), "第 3 行是 UTF-8 文本"},
        {"UTF-8 file, one GBK line", "[S]\r\nA=" + utf8("总厂") + "\r\nB=" + gbk("泰山石业") + "\r\nC=" + utf8("一期") + "\r\n",
         QStringLiteral("泰山石业"), "第 3 行是 GBK 文本，文件其余是 UTF-8"},
        {"marked UTF-8 file, one GBK line", bom + "[S]\r\nA=" + utf8("总厂") + "\r\nB=" + gbk("磅房") + "\r\n",
         QStringLiteral("磅房"), "第 3 行是 GBK 文本"},
        {"ASCII file, GBK typed by a site", "[S]\r\nA=1\r\nB=" + gbk("石狮砂石") + "\r\n", QStringLiteral("石狮砂石"), ""},
        {"ASCII file, GBK 谢强", "[S]\r\nA=1\r\nB=" + gbk("谢强") + "\r\n", QStringLiteral("谢强"), ""},
        {"ASCII file, UTF-8 typed by a site", "[S]\r\nA=1\r\nB=" + utf8("福州建材") + "\r\n", QStringLiteral("福州建材"), ""},
        {"a line that is neither", "[S]\r\nA=" + gbk("总厂") + "\r\nB=a\x81\xff\r\n", QStringLiteral("a\uFFFD\uFFFD"),
         "第 3 行有既不是 GBK 也不是 UTF-8"},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/site.ini");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(IniReadString(path, "S", "B", "<none>"), c.b);
        const QString notice = IniFileReadNotice(path);
        const QString expected = QString::fromUtf8(c.notice);
        EXPECT_EQ(notice.left(expected.size()), expected);
        EXPECT_EQ(notice.isEmpty(), expected.isEmpty()) << notice.toStdString();
    }
}

// The rule over its whole input. Every character GBK holds, typed alone into a line in GBK,
// reads as typed or the line is named; every hanzi of GB2312 alone, in GBK or in UTF-8, and
// every pair of the 930 lookalike hanzi in GBK read as typed without a word; so do pairs of
// GB2312 hanzi at large. What gives: a
// letter or sign whose UTF-8 form is two bytes (Latin, Greek, Cyrillic), typed alone in UTF-8,
// is read as the GBK hanzi those bytes also are, as nothing in the line tells them apart and a
// hanzi is what a site's ini holds.
TEST(IniEncoding, EveryCharacterAloneAndEveryLookalikePairReadsAsTyped)
{
    // How one line reads: as typed, otherwise without a word, or named.
    enum Verdict { AsTyped, Otherwise, Named };
    const auto judge = [](const QByteArray &bytes, const QString &typed) {
        const WinIniFile::TextLines read = WinIniFile::readLines("K=" + bytes);
        if (read.lines.front().uncertain)
            return Named;
        return read.lines.front().text == QStringLiteral("K=") + typed ? AsTyped : Otherwise;
    };
    QStringList wrongGbk, namedHanzi, wrongUtf8;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray bytes(std::array<char, 2>{char(lead), char(trail)}.data(), 2);
            const QString c = Gbk::decode(bytes);
            if (trail == 0x7F || c.contains(QChar::ReplacementCharacter))
                continue;
            const bool gb2312 = lead >= 0xA1 && trail >= 0xA1, hanzi = gb2312 && lead >= 0xB0;
            const Verdict inGbk = judge(bytes, c);
            if (inGbk == Otherwise)
                wrongGbk << c;
            if (hanzi && inGbk == Named)
                namedHanzi << c;
            // In UTF-8 only GB2312's own characters: GBK's extensions are typed in GBK.
            if (gb2312) {
                const Verdict inUtf8 = judge(c.toUtf8(), c);
                if (inUtf8 != AsTyped && (hanzi || c.toUtf8().size() != 2))
                    wrongUtf8 << c;
            }
        }
    EXPECT_EQ(wrongGbk, QStringList());
    EXPECT_EQ(namedHanzi, QStringList());
    EXPECT_EQ(wrongUtf8, QStringList());
    const QStringList hanzi = lookalikeHanzi();
    int wrongPairs = 0;
    for (const QString &first : hanzi)
        for (const QString &second : hanzi)
            wrongPairs += judge(Gbk::encode(first + second), first + second) != AsTyped;
    EXPECT_EQ(wrongPairs, 0);

    // Pairs of GB2312 hanzi (every 67th first one with every second one): typed in GBK they read
    // as typed without a word; typed in UTF-8 they read as typed, and without a word in a file
    // whose other lines tell UTF-8.
    QStringList gb2312;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            if (lead != 0xD7 || trail <= 0xF9)
                gb2312 << Gbk::decode(QByteArray(std::array<char, 2>{char(lead), char(trail)}.data(), 2));
    ASSERT_EQ(gb2312.size(), 6763);
    int wrongGbkPairs = 0, wrongUtf8Pairs = 0, toldUtf8Pairs = 0;
    for (qsizetype i = 0; i < gb2312.size(); i += 67)
        for (const QString &second : gb2312) {
            const QString pair = gb2312.at(i) + second;
            wrongGbkPairs += judge(Gbk::encode(pair), pair) != AsTyped;
            wrongUtf8Pairs += judge(pair.toUtf8(), pair) == Otherwise;
            const WinIniFile::TextLines inUtf8File = WinIniFile::readLines("C=" + QStringLiteral("中").toUtf8() + "\nK=" + pair.toUtf8());
            toldUtf8Pairs += inUtf8File.lines.back().uncertain || inUtf8File.lines.back().text != QStringLiteral("K=") + pair;
        }
    EXPECT_EQ(wrongGbkPairs, 0);
    EXPECT_EQ(wrongUtf8Pairs, 0);
    EXPECT_EQ(toldUtf8Pairs, 0);
}

// Each fix a refusal names works on the case it names: NUL bytes a power cut left at the end of
// a settings file are removed by the command the text gives, which keeps the file's mode; an
// Installation.ini the station cannot read is replaced by the command its text gives, leaving
// the copy its owner's alone, as the build writes it.
TEST(IniFixTexts, EachFixWorksAsNamed)
{
    ScopedProgramFolder folder;
    const auto runNamedCommand = [](const QString &text, const QString &inFolder) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("运行 (.+?)（")).match(text);
        EXPECT_TRUE(m.hasMatch()) << text.toStdString();
        QProcess shell;
        shell.setWorkingDirectory(inFolder);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), m.captured(1)});
        EXPECT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    };
    // A folder with a quote in its name: the command names the file so that a shell reads it.
    const QString odd = folder.file("bin/it's here");
    QDir().mkpath(odd);
    const QString settings = odd + QStringLiteral("/FormLayout.ini");
    const QByteArray text = "[S]\r\nA=" + Gbk::encode(QStringLiteral("泰山石业")) + "\r\n";
    WriteFileBytes(settings, text + QByteArray(300, '\0'));
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString told = IniFileProblem(settings);
    EXPECT_TRUE(told.contains(QStringLiteral("文件末尾有 300 个空字节"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("UTF-16")));
    runNamedCommand(told, folder.path());
    EXPECT_EQ(ReadFileBytes(settings), text);
    EXPECT_EQ(IniFileProblem(settings), QString());
    EXPECT_EQ(IniReadString(settings, "S", "A", QString()), QStringLiteral("泰山石业"));
    EXPECT_EQ(QFile::permissions(settings) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // UTF-16 without its mark is told as UTF-16.
    QByteArray utf16;
    for (const char ch : QByteArray("[S]\r\nA=1\r\n"))
        utf16 += QByteArray(1, ch) + '\0';
    WriteFileBytes(settings, utf16);
    EXPECT_TRUE(IniFileProblem(settings).contains(QStringLiteral("多半是 UTF-16 编码")));

    // The installation settings: unreadable, with the shipped copy beside it.
    const QString bin = folder.file("bin");
    WriteFileBytes(bin + QStringLiteral("/Installation.default.ini"), "[INSTALLATION]\r\nOPERATORPASSWORD=246810\r\n");
    QFile::setPermissions(bin + QStringLiteral("/Installation.default.ini"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    WriteFileBytes(InstallSettingsPath(), "\xFF\xFE[\0I\0");
    const QString problem = InstallOperatorPasswordProblem();
    EXPECT_FALSE(problem.contains(QStringLiteral("重启"))) << problem.toStdString();
    runNamedCommand(problem.mid(problem.indexOf(QStringLiteral("，或在该文件夹"))), bin);
    EXPECT_EQ(InstallOperatorPasswordProblem(), QString());
    EXPECT_EQ(QFile::permissions(InstallSettingsPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

// The build's installation step asks the station's own reader: at any size it renames exactly
// the copies the station refuses (and tells the build will rename), and keeps every other.
TEST(InstallationStep, TheBuildRenamesExactlyWhatTheStationRefuses)
{
    ScopedProgramFolder folder;
    const QByteArray shipped = "[INSTALLATION]\r\nOPERATORPASSWORD=246810\r\n";
    const QString source = folder.file("shipped/Installation.default.ini");
    WriteFileBytes(source, shipped);
    const auto grown = [](QByteArray text, int size) {
        const QByteArray line = "; " + Gbk::encode(QStringLiteral("泰山石业 石狮砂石 地磅备注")) + "\r\n";
        while (text.size() < size)
            text += line;
        return text;
    };
    const auto utf16 = [](const QByteArray &text) {
        QByteArray out("\xFF\xFE");
        for (const char ch : text)
            out += QByteArray(1, ch) + '\0';
        return out;
    };
    const QByteArray big40 = grown("[INSTALLATION]\r\nOPERATORPASSWORD=135790\r\n", 40 * 1024);
    const QByteArray big200 = grown("[INSTALLATION]\r\nOPERATORPASSWORD=135790\r\n", 200 * 1024);
    const struct {
        const char *name;
        QByteArray bytes; // "/": a folder in the file's place
        bool refused;
    } cases[] = {
        {"40 KB, readable", big40, false},
        {"200 KB, readable", big200, false},
        {"200 KB behind a UTF-8 mark, readable", "\xEF\xBB\xBF" + big200, false},
        {"40 KB with NUL bytes at its end", big40 + QByteArray(64, '\0'), true},
        {"200 KB of UTF-16", utf16(big200.left(100 * 1024)), true},
        {"a UTF-8 mark followed by a UTF-16 mark", "\xEF\xBB\xBF" + utf16(shipped), true},
        {"a folder", "/", true},
    };
    const QString dest = InstallSettingsPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.file("bin")).removeRecursively();
        QDir().mkpath(folder.file("bin"));
        if (c.bytes == "/")
            QDir().mkpath(dest + QStringLiteral("/x"));
        else
            WriteFileBytes(dest, c.bytes);
        const QString station = InstallOperatorPasswordProblem();
        const bool stationRefuses = station.contains(QStringLiteral("它把这个 Installation.ini 改名为"));
        EXPECT_EQ(stationRefuses, c.refused) << station.toStdString();
        QProcess build;
        build.start(QStringLiteral(CMAKE_EXE),
                    {QStringLiteral("-DSOURCE=") + source, QStringLiteral("-DDEST=") + dest,
                     QStringLiteral("-DCHECK=" INI_CHECK_EXE), QStringLiteral("-P"),
                     QStringLiteral(STATION_SOURCE_DIR "/cmake/InstallWhereMissing.cmake")});
        ASSERT_TRUE(build.waitForFinished(60000));
        EXPECT_EQ(build.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
        const QStringList aside = QDir(folder.file("bin")).entryList({QStringLiteral("Installation.ini.unreadable-*")},
                                                                    QDir::AllEntries);
        EXPECT_EQ(!aside.isEmpty(), stationRefuses) << station.toStdString();
        if (stationRefuses) {
            EXPECT_EQ(ReadFileBytes(dest), shipped);
            EXPECT_EQ(InstallOperatorPasswordProblem(), QString());
        } else {
            EXPECT_EQ(ReadFileBytes(dest), c.bytes);
        }
    }
}
