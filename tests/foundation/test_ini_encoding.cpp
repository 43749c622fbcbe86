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

// The character of GBK's double byte lead, trail.
QString hanziAt(int lead, int trail) { return Gbk::decode(QByteArray(std::array<char, 2>{char(lead), char(trail)}.data(), 2)); }

// The common hanzi whose GBK bytes are also one UTF-8 character: a lead byte C2 to DF (rows of
// GB2312's hanzi) and a trail byte A1 to BF (a UTF-8 continuation byte).
QStringList lookalikeHanzi()
{
    QStringList out;
    for (int lead = 0xC2; lead <= 0xDF; ++lead)
        for (int trail = 0xA1; trail <= 0xBF; ++trail)
            out << hanziAt(lead, trail);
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

namespace {

// How a line typed by hand reads in a file (the lines before it): as typed without a word, as
// typed and named, otherwise but named, or otherwise without a word (the fault).
enum Verdict { AsTyped, Named, NamedOtherwise, Otherwise };
Verdict judge(const QByteArray &around, const QByteArray &bytes, const QString &typed)
{
    const WinIniFile::TextLines read = WinIniFile::readLines(around + "K=" + bytes + "\r\n");
    const WinIniFile::TextLine &line = read.lines.back();
    const bool right = line.text == QStringLiteral("K=") + typed;
    return line.named ? (right ? Named : NamedOtherwise) : right ? AsTyped : Otherwise;
}

QStringList gb2312Hanzi()
{
    QStringList out;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail)
            if (lead != 0xD7 || trail <= 0xF9)
                out << hanziAt(lead, trail);
    return out;
}

// The hanzi of GBK's extensions (GBK/3, GBK/4): the traditional forms and the rarer ones.
QStringList extensionHanzi()
{
    QStringList out;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F || (lead >= 0xA1 && trail >= 0xA1))
                continue;
            const QString c = hanziAt(lead, trail);
            if (c.size() == 1 && c.at(0).unicode() >= 0x4E00 && c.at(0).unicode() <= 0x9FFF)
                out << c;
        }
    return out;
}

// Files a site types into: GBK (a line only GBK reads), UTF-8 (a line only UTF-8 reads) and
// otherwise ASCII.
const QByteArray kGbkFile = "[S]\r\nA=" + Gbk::encode(QStringLiteral("测试组织")) + "\r\nB=1\r\n";
const QByteArray kUtf8File = "[S]\r\nA=" + QStringLiteral("测试组").toUtf8() + "\r\nB=1\r\n";
const QByteArray kAsciiFile = "[S]\r\nA=1\r\n";
// Traditional names a site may type.
const QStringList kTraditional = {QStringLiteral("實業"), QStringLiteral("鋼鐵"), QStringLiteral("張三"),
                                  QStringLiteral("機械"), QStringLiteral("運輸"), QStringLiteral("貿易"),
                                  QStringLiteral("礦業"), QStringLiteral("東風"), QStringLiteral("臺灣實業有限公司")};

} // namespace

// The rule over its whole input: a line typed by hand reads as typed, or that very line is
// named (file and line, both readings). Every GB2312 hanzi alone and pairs of them (every 67th
// first one with every second one) typed in UTF-8 into a GBK file and in GBK into a UTF-8 file;
// every hanzi of GBK's extensions alone, in either encoding, and pairs of them (every 401st with
// every one) and traditional names, typed in UTF-8 into an ASCII file (and the names into the
// others). What gives: a Latin, Greek or Cyrillic letter or sign whose UTF-8 form is two bytes,
// typed alone in UTF-8, reads as the GBK hanzi those bytes also are, as nothing in the line tells
// them apart. And what is typed in a file's own encoding is not named: every character GBK holds
// typed alone in GBK reads as typed (or is named), GB2312's hanzi alone and every pair of the
// 930 lookalike hanzi and of GB2312's hanzi at large typed in GBK without a word.
TEST(IniEncoding, HandTypedLinesReadAsTypedOrTheirOwnLineIsNamed)
{
    ASSERT_FALSE(WinIniFile::readLines(kGbkFile).utf8);
    ASSERT_TRUE(WinIniFile::readLines(kUtf8File).utf8);
    const QStringList gb2312 = gb2312Hanzi(), extension = extensionHanzi();
    ASSERT_EQ(gb2312.size(), 6763);
    ASSERT_GT(extension.size(), 14000);
    QStringList wrong;
    long named = 0;
    const auto typed = [&](const char *where, const QByteArray &around, const QByteArray &bytes, const QString &text) {
        const Verdict v = judge(around, bytes, text);
        named += v == Named || v == NamedOtherwise;
        if (v == Otherwise && wrong.size() < 20)
            wrong << QString::fromUtf8(where) + QLatin1Char(' ') + text;
    };
    for (const QString &c : gb2312) {
        typed("UTF-8 into GBK", kGbkFile, c.toUtf8(), c);
        typed("GBK into UTF-8", kUtf8File, Gbk::encode(c), c);
    }
    for (qsizetype i = 0; i < gb2312.size(); i += 67)
        for (const QString &second : gb2312) {
            const QString pair = gb2312.at(i) + second;
            typed("UTF-8 into GBK", kGbkFile, pair.toUtf8(), pair);
            typed("GBK into UTF-8", kUtf8File, Gbk::encode(pair), pair);
        }
    for (const QString &c : extension) {
        typed("UTF-8 into ASCII", kAsciiFile, c.toUtf8(), c);
        typed("GBK into ASCII", kAsciiFile, Gbk::encode(c), c);
    }
    for (qsizetype i = 0; i < extension.size(); i += 401)
        for (const QString &second : extension)
            typed("UTF-8 into ASCII", kAsciiFile, (extension.at(i) + second).toUtf8(), extension.at(i) + second);
    for (const QString &name : kTraditional)
        for (const QByteArray &around : {kAsciiFile, kGbkFile, kUtf8File})
            typed("UTF-8 name", around, name.toUtf8(), name);
    EXPECT_EQ(wrong, QStringList()) << named << " named";

    // Typed in GBK.
    QStringList wrongGbk, namedHanzi, wrongUtf8;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QString c = hanziAt(lead, trail);
            if (trail == 0x7F || c.contains(QChar::ReplacementCharacter))
                continue;
            const bool gb2312Char = lead >= 0xA1 && trail >= 0xA1, hanzi = gb2312Char && lead >= 0xB0;
            const Verdict inGbk = judge(kAsciiFile, Gbk::encode(c), c);
            if (inGbk == Otherwise || inGbk == NamedOtherwise)
                wrongGbk << c;
            if (hanzi && (inGbk != AsTyped || judge(kGbkFile, Gbk::encode(c), c) != AsTyped))
                namedHanzi << c;
            // GB2312's own signs typed alone in UTF-8: only the two-byte ones may read otherwise.
            if (gb2312Char && judge(kAsciiFile, c.toUtf8(), c) == Otherwise && c.toUtf8().size() != 2)
                wrongUtf8 << c;
        }
    EXPECT_EQ(wrongGbk, QStringList());
    EXPECT_EQ(namedHanzi, QStringList());
    EXPECT_EQ(wrongUtf8, QStringList());
    const QStringList lookalike = lookalikeHanzi();
    int namedPairs = 0;
    for (const QString &first : lookalike)
        for (const QString &second : lookalike)
            namedPairs += judge(kAsciiFile, Gbk::encode(first + second), first + second) != AsTyped;
    for (qsizetype i = 0; i < gb2312.size(); i += 67)
        for (const QString &second : gb2312)
            namedPairs += judge(kGbkFile, Gbk::encode(gb2312.at(i) + second), gb2312.at(i) + second) != AsTyped;
    EXPECT_EQ(namedPairs, 0);
}

// A file that is UTF-8 throughout, as an editor on this desktop saves it (no mark), is read as
// UTF-8 and stays UTF-8 when the station saves it, also where one of its lines would be
// plausible GBK: the site's 實業 on line 3 beside 测试组织 on line 77 reads as typed, and only a
// line that may read otherwise is named, by its own number. Then every GB2312 hanzi pair and
// extension pair of a sample, typed as that one line: it reads as typed or is named, and a save
// of a new value writes UTF-8 and leaves it and every other line as they read.
TEST(IniEncoding, AFileThatIsUtf8IsReadAndSavedAsUtf8)
{
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/nano.ini");
    QByteArray site = "[S]\nNAME=" + QStringLiteral("站点").toUtf8() + "\nA=" + QStringLiteral("實業").toUtf8() + "\n";
    for (int i = 4; i < 77; ++i)
        site += "K" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    site += "Z=" + QStringLiteral("测试组织").toUtf8() + "\n";
    const auto saveBeside = [&path](const QByteArray &before) {
        WriteFileBytes(path, before);
        WinIniFile ini(path);
        ini.setSyncToDisk(false);
        EXPECT_TRUE(ini.load());
        const QString notice = ini.readNotice();
        std::vector<std::pair<QString, QString>> values;
        for (const QString &k : ini.keys("S"))
            values.emplace_back(k, ini.value("S", k));
        ini.setValue("S", "NEW", QStringLiteral("砂石"));
        EXPECT_TRUE(ini.save());
        const QByteArray after = ReadFileBytes(path);
        WinIniFile back(path);
        EXPECT_TRUE(back.load());
        bool kept = back.value("S", "NEW") == QStringLiteral("砂石") && after.contains("NEW=" + QStringLiteral("砂石").toUtf8());
        for (const auto &[k, v] : values)
            kept = kept && back.value("S", k) == v;
        return std::pair{notice, kept};
    };
    WriteFileBytes(path, site);
    EXPECT_EQ(IniReadString(path, "S", "A", QString()), QStringLiteral("實業"));
    EXPECT_EQ(IniFileReadNotice(path), QString());
    const auto [notice, kept] = saveBeside(site);
    EXPECT_TRUE(kept);
    EXPECT_EQ(IniReadString(path, "S", "A", QString()), QStringLiteral("實業"));

    const QStringList gb2312 = gb2312Hanzi(), extension = extensionHanzi();
    QStringList wrong;
    for (const QStringList *set : {&gb2312, &extension})
        for (qsizetype i = 0; i < set->size(); i += set->size() / 20)
            for (qsizetype j = 0; j < set->size(); j += set->size() / 20) {
                const QString pair = set->at(i) + set->at(j);
                const QByteArray before = "[S]\r\nZ=" + QStringLiteral("测试组织").toUtf8() + "\r\nK=" + pair.toUtf8() + "\r\n";
                WriteFileBytes(path, before);
                const bool reads = IniReadString(path, "S", "K", QString()) == pair;
                const auto [told, keptAll] = saveBeside(before);
                if ((!reads && !told.contains(QStringLiteral("第 3 行"))) || !keptAll)
                    wrong << pair;
            }
    EXPECT_EQ(wrong, QStringList());
}

// A save that turns the file into marked UTF-8 (a value GBK cannot hold) leaves every other
// line reading as it did: lines with bytes that are no text keep their bytes and their reading,
// among them a section line (its keys stay its own), and a byte order mark standing alone as the
// last line neither refuses the save nor goes. Through the settings routine the station saves
// with too: 打印抬头 with a stray byte after a login stores the organisation 砂石😀.
TEST(IniEncoding, ASaveThatConvertsTheFileLeavesEveryOtherLineAsItRead)
{
    const QByteArray stray = "A=" + Gbk::encode(QStringLiteral("泰山石")) + "\xD2";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a value with a stray byte", "[S]\r\n" + stray + "\r\nB=" + Gbk::encode(QStringLiteral("总厂")) + "\r\n"},
        {"a section line with a stray byte", "[" + Gbk::encode(QStringLiteral("泰山")) + "]\xD2\r\nK=1\r\n[S]\r\nB=2\r\n"},
        {"a section line, then a stray byte", "[" + Gbk::encode(QStringLiteral("泰山")) + "]\r\n\xD2\r\nK=1\r\n[S]\r\nB=2\r\n"},
        {"a lone byte order mark as the last line", "[S]\r\nB=" + Gbk::encode(QStringLiteral("总厂")) + "\r\n\xEF\xBB\xBF"},
        {"LF ends, a stray byte and a lone mark", "[S]\nB=" + Gbk::encode(QStringLiteral("总厂")) + "\n" + stray + "\n\xEF\xBB\xBF"},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/odd.ini");
    const auto texts = [](const QByteArray &bytes) {
        QStringList out;
        for (const WinIniFile::TextLine &l : WinIniFile::readLines(bytes).lines)
            out << l.text;
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.bytes);
        WinIniFile ini(path);
        ASSERT_TRUE(ini.load());
        QString why;
        ini.setValue("S", "ORG", QStringLiteral("砂石😀"));
        EXPECT_TRUE(ini.save(&why)) << why.toStdString();
        const QByteArray after = ReadFileBytes(path);
        EXPECT_TRUE(after.startsWith("\xEF\xBB\xBF"));
        QStringList read = texts(after);
        EXPECT_EQ(read.removeAll(QStringLiteral("ORG=砂石😀")), 1);
        EXPECT_EQ(read, texts(c.bytes));
        for (const WinIniFile::TextLine &line : WinIniFile::readLines(c.bytes).lines) {
            if (line.form == WinIniFile::LineForm::Neither) {
                EXPECT_TRUE(after.contains(line.bytes + line.eol)) << line.bytes.toHex().toStdString();
            }
        }
        WinIniFile back(path);
        ASSERT_TRUE(back.load());
        EXPECT_EQ(back.sections(), ini.sections());
        EXPECT_EQ(back.value("S", "ORG"), QStringLiteral("砂石😀"));
    }

    WriteFileBytes(UserPath().iniFile, "[FRMMAIN_PUBLICWEIGHT]\r\nPRINTCOMPANY=" + Gbk::encode(QStringLiteral("泰山石")) + "\xD2\r\n");
    const QString before = IniSettingsRead("FRMMAIN_PUBLICWEIGHT", false).value("PRINTCOMPANY");
    EXPECT_TRUE(before.startsWith(QStringLiteral("泰山石")));
    ASSERT_TRUE(IniSettingsWrite("FRMMAIN_PUBLICWEIGHT", {{"PW_LOGINTISSUENAME", QStringLiteral("砂石😀")}}));
    const QHash<QString, QString> after = IniSettingsRead("FRMMAIN_PUBLICWEIGHT", false);
    EXPECT_EQ(after.value("PRINTCOMPANY"), before);
    EXPECT_EQ(after.value("PW_LOGINTISSUENAME"), QStringLiteral("砂石😀"));
}

// The memo and the error log name each line that may read otherwise than meant, by its own
// number, with what it was read as and how to make it certain; a password is never quoted.
TEST(IniEncoding, NoticesNameEachLineWithItsReadings)
{
    const QByteArray gbkLine = "A=" + Gbk::encode(QStringLiteral("测试组织")) + "\r\n";
    const struct {
        const char *name;
        QByteArray bytes;
        QString k;            // what K reads
        QStringList told;     // what the notice holds, in its order
        QStringList withheld; // what it must not hold
    } cases[] = {
        {"水泥 typed in UTF-8 into a GBK file", "[S]\r\n" + gbkLine + "K=" + QStringLiteral("水泥").toUtf8() + "\r\n",
         QStringLiteral("水泥"), {QStringLiteral("第 3 行是 UTF-8 文本，文件其余是 GBK，已按 UTF-8 读作“K=水泥”")}, {}},
        {"鋼鐵 typed in UTF-8 into a GBK file", "[S]\r\n" + gbkLine + "K=" + QStringLiteral("鋼鐵").toUtf8() + "\r\n",
         QStringLiteral("閶奸惖"),
         {QStringLiteral("第 3 行按 GBK 读作“K=閶奸惖”，按 UTF-8 则是“K=鋼鐵”，两种读法都说得通；若读错了，请在程序的设置窗口里重新输入该值")},
         {}},
        {"two lines, each named by its own number",
         "[S]\r\n" + gbkLine + "K=" + QStringLiteral("鋼鐵").toUtf8() + "\r\nB=1\r\nC=" + QStringLiteral("平潭").toUtf8() + "\r\n",
         QStringLiteral("閶奸惖"), {QStringLiteral("第 3 行按 GBK"), QStringLiteral("\n第 5 行是 UTF-8 文本")}, {}},
        {"a password is not quoted", "[S]\r\n" + gbkLine + "CAMERAPASSWORD=" + QStringLiteral("鋼鐵").toUtf8() + "\r\n", QString(),
         {QStringLiteral("第 3 行按 GBK 读作“CAMERAPASSWORD=（密码，不显示）”")}, {QStringLiteral("鋼鐵"), QStringLiteral("閶奸惖")}},
    };
    ScopedProgramFolder folder;
    const QString path = folder.file("bin/site.ini");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.bytes);
        if (!c.k.isNull()) {
            EXPECT_EQ(IniReadString(path, "S", "K", QString()), c.k);
        }
        const QString notice = IniFileReadNotice(path);
        qsizetype at = 0;
        for (const QString &part : c.told) {
            const qsizetype found = notice.indexOf(part, at);
            EXPECT_GE(found, 0) << part.toStdString() << " in " << notice.toStdString();
            at = std::max<qsizetype>(found, at);
        }
        for (const QString &part : c.withheld)
            EXPECT_FALSE(notice.contains(part)) << notice.toStdString();
    }
    // Many: ten told, then how many more.
    QByteArray many = "[S]\r\n" + gbkLine;
    for (int i = 0; i < 12; ++i)
        many += "K" + QByteArray::number(i) + "=" + QStringLiteral("鋼鐵").toUtf8() + "\r\n";
    WriteFileBytes(path, many);
    const QStringList lines = IniFileReadNotice(path).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.last(), QStringLiteral("另有 2 行同样需要核对"));
}

// Each fix a refusal names works on the case it names: NUL bytes a power cut left at the end of
// a settings file are removed by the command the text gives, which keeps the file's mode; a
// line that reads two ways in a UTF-8 file is settled by the command its notice gives; an
// Installation.ini the station cannot read is replaced by the command its text gives, leaving
// the copy its owner's alone, as the build writes it.
TEST(IniFixTexts, EachFixWorksAsNamed)
{
    ScopedProgramFolder folder;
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
    RunCommandNamedIn(told, folder.path());
    EXPECT_EQ(ReadFileBytes(settings), text);
    EXPECT_EQ(IniFileProblem(settings), QString());
    EXPECT_EQ(IniReadString(settings, "S", "A", QString()), QStringLiteral("泰山石业"));
    EXPECT_EQ(QFile::permissions(settings) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A line of a UTF-8 file that reads about as well in GBK is settled by the byte order mark
    // the text's command puts before the file.
    const QByteArray nano = "[S]\nA=" + QStringLiteral("测试组").toUtf8() + "\nK=" + QStringLiteral("鋼鐵").toUtf8() + "\n";
    WriteFileBytes(settings, nano);
    const QString twoWay = IniFileReadNotice(settings);
    EXPECT_TRUE(twoWay.startsWith(QStringLiteral("第 3 行按 UTF-8 读作“K=鋼鐵”"))) << twoWay.toStdString();
    RunCommandNamedIn(twoWay, folder.path());
    EXPECT_EQ(ReadFileBytes(settings), "\xEF\xBB\xBF" + nano);
    EXPECT_EQ(IniFileReadNotice(settings), QString());
    EXPECT_EQ(IniReadString(settings, "S", "K", QString()), QStringLiteral("鋼鐵"));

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
    RunCommandNamedIn(problem.mid(problem.indexOf(QStringLiteral("，或在该文件夹"))), bin);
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
