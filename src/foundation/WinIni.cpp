#include "WinIni.h"
#include "Gbk.h"
#include "SaveFile.h"
#include "ketraLogUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <array>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>

WinIniFile::WinIniFile(const QString &path) : m_path(path) {}

QString WinIniFile::cleanName(const QString &name)
{
    QString out;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == '[' || u == ']' || u == '=')
            continue;
        out.append(c);
    }
    return out.trimmed();
}

QString WinIniFile::cleanValue(const QString &value)
{
    // A control character would end the line (CR, LF), make the whole file unreadable (NUL) or
    // read back otherwise (trimmed at either end): each becomes a blank, a line break one blank.
    QString out = value;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : out)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return out;
}

QString WinIniFile::controlCharacterIn(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20) {
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                return QStringLiteral("换行");
            if (c == QLatin1Char('\t'))
                return QStringLiteral("制表符");
            return QStringLiteral("控制字符 U+%1").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    return QString();
}

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// What a character costs a reading of a line: the less common it is in the text a site writes,
// the more. ASCII costs nothing; GB2312's level-1 hanzi, its common punctuation (row A1 up to
// 】) and full-width forms (row A3) 2; its level-2 hanzi, its signs (the rest of row A1) and its
// numbers (row A2) 6; the hanzi of GBK's extensions (traditional forms, which a site may type)
// 7; GB2312's kana, Greek, Cyrillic, pinyin and box drawing (rows A4 to A9), which a site's
// settings hardly hold and which UTF-8 text read as GBK often gives, 16, as is everything else
// (GBK's other signs, scripts GBK does not hold, private use). Measured by the character's own
// GBK place, so that both readings of a line are judged on one scale.
const std::vector<quint8> &costTable()
{
    static const std::vector<quint8> table = [] {
        std::vector<quint8> t(0x10000, 16);
        for (int c = 0; c < 0x80; ++c)
            t[size_t(c)] = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const QString c = Gbk::decode(QByteArray(std::array<char, 2>{char(lead), char(trail)}.data(), 2));
                if (c.size() != 1 || c.at(0) == QChar::ReplacementCharacter)
                    continue;
                const ushort u = c.at(0).unicode();
                quint8 cost = u >= 0x4E00 && u <= 0x9FFF ? 7 : 16;
                if (trail >= 0xA1) {
                    if ((lead >= 0xB0 && lead <= 0xD7) || lead == 0xA3 || (lead == 0xA1 && trail <= 0xBF))
                        cost = 2;
                    else if ((lead >= 0xD8 && lead <= 0xF7) || lead == 0xA1 || lead == 0xA2)
                        cost = 6;
                }
                t[u] = cost;
            }
        return t;
    }();
    return table;
}

// Chinese UTF-8 text is made of three-byte sequences (hanzi, CJK and full-width punctuation);
// the two-byte ones (U+0080 to U+07FF: Latin, Greek, Cyrillic, IPA, Arabic) are what GBK's
// double bytes make when read as UTF-8, so a UTF-8 reading pays for each of them.
int readingCost(const QString &text, bool utf8)
{
    const std::vector<quint8> &table = costTable();
    int cost = 0;
    for (const QChar c : text) {
        cost += c.isSurrogate() ? 8 : table[c.unicode()]; // a pair: 16 for its character
        if (utf8 && c.unicode() >= 0x80 && c.unicode() < 0x800)
            cost += 8;
    }
    return cost;
}

bool utf8Valid(const QByteArray &bytes, QString *text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8(bytes);
    return !utf8.hasError();
}

// The path inside single quotes, as a shell reads it.
QString shellQuoted(QString path) { return path.replace(QLatin1Char('\''), QLatin1String("'\\''")); }

bool gbkValid(const QByteArray &bytes, QString *text)
{
    *text = Gbk::decode(bytes);
    return !text->contains(QChar::ReplacementCharacter);
}
} // namespace

QString WinIniFile::formProblem(const QByteArray &bytes, const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    // Converted beside the file and copied back into it, which keeps its mode and owner (iconv
    // cannot write the file it reads). iconv reads a UTF-16 mark itself; without one it is told
    // the byte order, which ASCII text shows by where its NUL bytes stand.
    const auto convertIt = [&quoted](const char *from) {
        return QStringLiteral("，请在终端运行 iconv -f %1 -t UTF-8 '%2' > '%2.utf8' && cat '%2.utf8' > '%2' && rm '%2.utf8'"
                              "（转为 UTF-8，文件的权限不变）")
            .arg(QLatin1String(from), quoted);
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("不是 GBK 或 UTF-8 文本：它以 UTF-16 的字节顺序标记开头") + convertIt("UTF-16");
    const qsizetype firstNul = bytes.indexOf('\0');
    if (firstNul < 0)
        return QString();
    // A power cut while a file grew can leave NUL bytes at its end; an editor keeps them when it
    // converts the file, so they are removed by what removes NUL bytes (sed keeps the file's
    // mode and owner).
    qsizetype text = bytes.size();
    while (text > 0 && bytes.at(text - 1) == '\0')
        --text;
    const QString removeThem = QStringLiteral("，请在终端运行 sed -i 's/\\x00//g' '%1'（删去空字节，文件其余部分和权限不变）").arg(quoted);
    if (text == firstNul)
        return QStringLiteral("不是 GBK 或 UTF-8 文本：文件末尾有 %1 个空字节（多半是断电时写了一半）").arg(bytes.size() - text)
               + removeThem;
    // UTF-16 without its mark: every other byte of ASCII text is NUL.
    if (bytes.count('\0') * 4 >= bytes.size())
        return QStringLiteral("不是 GBK 或 UTF-8 文本：其中有空字节（多半是 UTF-16 编码）")
               + convertIt(bytes.at(0) != '\0' && bytes.size() > 1 && bytes.at(1) == '\0' ? "UTF-16LE" : "UTF-16BE");
    return QStringLiteral("不是 GBK 或 UTF-8 文本：第 %1 个字节起有空字节").arg(firstNul + 1) + removeThem;
}

bool WinIniFile::isUtf8Text(const QByteArray &bytes)
{
    QString text;
    return utf8Valid(bytes, &text);
}

WinIniFile::TextLines WinIniFile::readLines(QByteArray all)
{
    TextLines out;
    // Some editors put a byte order mark before UTF-8 text; the text starts after it.
    if (all.startsWith(kUtf8Bom)) {
        out.marked = true;
        all.remove(0, kUtf8Bom.size());
    }
    // Lines end at CRLF, LF or CR, each line at its own (editors mix them); no GBK or UTF-8
    // character holds a CR or LF byte.
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all.at(end) != '\r' && all.at(end) != '\n')
            ++end;
        TextLine line;
        line.bytes = all.mid(pos, end - pos);
        // Never null, also for an empty line or a last line without an end: null marks a
        // changed line (and a new line's end).
        if (line.bytes.isNull())
            line.bytes = QByteArray("");
        line.eol = QByteArray("");
        if (end < all.size()) {
            const bool crlf = all.at(end) == '\r' && end + 1 < all.size() && all.at(end + 1) == '\n';
            line.eol = crlf ? QByteArray("\r\n") : QByteArray(1, all.at(end));
            ++out.ends[crlf ? 0 : line.eol == "\n" ? 1 : 2];
        }
        pos = end + line.eol.size();
        out.lines.push_back(std::move(line));
    }
    // Each line is read in its own encoding. Bytes that are valid in only one of GBK and UTF-8
    // say which; bytes valid in both (GBK text often is valid UTF-8, and UTF-8 text valid GBK)
    // are read the way that gives the more common characters: GBK bytes read as UTF-8 give
    // Latin, IPA, Cyrillic or Arabic letters, or rarer hanzi than GBK's own, and UTF-8 bytes
    // read as GBK give half as many characters again, among them kana, box drawing and GBK's
    // rare extensions. Lines that tell their encoding (valid in only one) tip the balance
    // towards theirs, and a tie is read in theirs, GBK where none does. A file with a byte order
    // mark is UTF-8: a line is read as GBK there only where it is no UTF-8.
    struct Readings {
        QString gbk, utf8;
        bool gbkOk = false, utf8Ok = false;
    };
    std::vector<Readings> readings(out.lines.size());
    int toldGbk = 0, toldUtf8 = 0;
    bool allUtf8 = true;
    for (size_t i = 0; i < out.lines.size(); ++i) {
        TextLine &line = out.lines[i];
        if (Gbk::isAscii(line.bytes)) {
            line.form = LineForm::Ascii;
            line.text = QString::fromLatin1(line.bytes);
            continue;
        }
        line.form = LineForm::Neither; // until judged below
        Readings &r = readings[i];
        r.utf8Ok = utf8Valid(line.bytes, &r.utf8);
        r.gbkOk = gbkValid(line.bytes, &r.gbk);
        allUtf8 = allUtf8 && r.utf8Ok;
        if (r.utf8Ok && !r.gbkOk)
            ++toldUtf8;
        else if (r.gbkOk && !r.utf8Ok)
            ++toldGbk;
    }
    const bool utf8Prior = out.marked || toldUtf8 > toldGbk;
    int gbkLines = 0, utf8Lines = 0;
    for (size_t i = 0; i < out.lines.size(); ++i) {
        TextLine &line = out.lines[i];
        if (line.form == LineForm::Ascii)
            continue;
        const Readings &r = readings[i];
        if (!r.utf8Ok && !r.gbkOk) {
            // Bytes that are no text: read the way that leaves fewer of them unread, then by the
            // commoner characters, by the line's own bytes alone, so that it reads alike in any
            // file around it (a save that turns the file into marked UTF-8 keeps its bytes, and
            // so its reading).
            const qsizetype lostUtf8 = r.utf8.count(QChar::ReplacementCharacter),
                            lostGbk = r.gbk.count(QChar::ReplacementCharacter);
            const bool utf8 = lostUtf8 != lostGbk ? lostUtf8 < lostGbk
                                                  : readingCost(r.utf8, true) < readingCost(r.gbk, false);
            line.form = LineForm::Neither;
            line.text = utf8 ? r.utf8 : r.gbk;
            continue;
        }
        bool utf8 = r.utf8Ok;
        if (r.utf8Ok && r.gbkOk && !out.marked) {
            const int utf8Cost = readingCost(r.utf8, true), gbkCost = readingCost(r.gbk, false);
            // A line is read without a word only where its own bytes make one reading clearly
            // the likelier (by more than kClose). Where the other reading is nearly as likely (a
            // lone letter or sign, a short name with a rare hanzi), the lines that tell their
            // encoding decide it, and it is named with both readings, so that a wrong guess
            // never passes unseen; they never overrule a line's own clear lead.
            constexpr int kClose = 4;
            int utf8Odds = utf8Cost, gbkOdds = gbkCost;
            if (toldGbk + toldUtf8 > 0)
                (utf8Prior ? gbkOdds : utf8Odds) += kClose;
            utf8 = utf8Odds != gbkOdds ? utf8Odds < gbkOdds : utf8Prior;
            const int ownLead = utf8 ? gbkCost - utf8Cost : utf8Cost - gbkCost;
            line.uncertain = ownLead <= kClose;
            if (line.uncertain)
                line.other = utf8 ? r.gbk : r.utf8;
        }
        line.form = utf8 ? LineForm::Utf8 : LineForm::Gbk;
        line.text = utf8 ? r.utf8 : r.gbk;
        ++(utf8 ? utf8Lines : gbkLines);
    }
    // The file's own encoding, which new and changed lines take: what most of its lines are; on
    // a tie, UTF-8 where every line is UTF-8 (as an editor on this desktop saves a file).
    out.utf8 = out.marked || utf8Lines > gbkLines || (utf8Lines > 0 && utf8Lines == gbkLines && allUtf8);
    // A line in the other encoding is read in its own, and named, so that a site that finds it
    // read otherwise than meant knows where to look.
    for (TextLine &line : out.lines)
        line.named = line.form == LineForm::Neither || line.uncertain
                     || (line.form == LineForm::Utf8 && !out.utf8) || (line.form == LineForm::Gbk && out.utf8);
    return out;
}

QString WinIniFile::decode(const QByteArray &bytes) const
{
    return m_utf8 ? QString::fromUtf8(bytes) : Gbk::decode(bytes);
}

QByteArray WinIniFile::encode(const QString &text) const
{
    return m_utf8 ? text.toUtf8() : Gbk::encode(text);
}

bool WinIniFile::load()
{
    m_preamble.clear();
    m_sections.clear();
    m_utf8 = m_utf8Bom = false;
    m_eol = "\r\n";
    m_loadError.clear();
    m_readNotice.clear();
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadError = f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_loadError = f.errorString();
        return false;
    }
    if (const QString why = formProblem(all.startsWith(kUtf8Bom) ? all.mid(kUtf8Bom.size()) : all, m_path);
        !why.isEmpty()) {
        m_loadError = why;
        return false;
    }
    TextLines read = readLines(all);
    m_utf8 = read.utf8;
    m_utf8Bom = read.marked;
    m_readNotice = lineNotice(read, m_path);
    Section *current = nullptr;
    for (TextLine &l : read.lines) {
        const QString &line = l.text;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            s.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            s.asRead = l.bytes;
            s.eol = l.eol;
            s.line = line;
            m_sections.push_back(std::move(s));
            current = &m_sections.back();
            continue;
        }
        Entry e;
        e.asRead = l.bytes;
        e.eol = l.eol;
        e.line = line;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            e.key = line.left(eq).trimmed();
            e.value = line.mid(eq + 1);
        } else {
            e.raw = line;
        }
        if (current)
            current->entries.push_back(std::move(e));
        else
            m_preamble.push_back(std::move(e));
    }
    // New lines take the line end most lines of the file have (CRLF on a tie).
    if (read.ends[1] > read.ends[0] && read.ends[1] >= read.ends[2])
        m_eol = "\n";
    else if (read.ends[2] > read.ends[0] && read.ends[2] > read.ends[1])
        m_eol = "\r";
    return true;
}

QString WinIniFile::lineNotice(const TextLines &read, const QString &path)
{
    // A line is quoted as read, short, and never where it holds a password.
    const auto quoted = [](const QString &text) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? text.left(eq) : QString();
        if (key.contains(QLatin1String("PWD"), Qt::CaseInsensitive)
            || key.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
            return key + QStringLiteral("=（密码，不显示）");
        return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
    };
    const auto encoding = [](bool utf8) { return utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"); };
    // A byte order mark settles every two-way line as UTF-8; it is the fix where the rest of
    // the file is UTF-8 (as an editor on this desktop saves it), so that it changes no other line.
    bool markSettles = !read.marked;
    for (const TextLine &l : read.lines)
        if (l.form == LineForm::Neither || (l.form == LineForm::Gbk && !l.uncertain))
            markSettles = false;
    const auto addMark = [&path](const QString &asUtf8) {
        return QStringLiteral("；文件其余都是 UTF-8，要让该行确定按 UTF-8 读作“%1”，请在终端运行 sed -i '1s/^/\\xEF\\xBB\\xBF/' '%2'（在文件开头加上 UTF-8 的 BOM，其余不变）")
            .arg(asUtf8, shellQuoted(path));
    };
    QStringList told;
    int more = 0;
    for (size_t i = 0; i < read.lines.size(); ++i) {
        const TextLine &l = read.lines[i];
        if (!l.named)
            continue;
        if (told.size() == 10) {
            ++more;
            continue;
        }
        const QString at = QStringLiteral("第 %1 行").arg(i + 1);
        const bool utf8 = l.form == LineForm::Utf8;
        if (l.form == LineForm::Neither)
            told << at + QStringLiteral("有既不是 GBK 也不是 UTF-8 文本的字节，读作“%1”（“\uFFFD”处是这些字节，保存时原样保留），请改正该行并存为 ANSI（GBK）或 UTF-8")
                             .arg(quoted(l.text));
        else if (l.uncertain)
            told << at + QStringLiteral("按 %1 读作“%2”，按 %3 则是“%4”，两种读法都说得通")
                             .arg(encoding(utf8), quoted(l.text), encoding(!utf8), quoted(l.other))
                        + (markSettles ? addMark(quoted(utf8 ? l.text : l.other))
                                       : QStringLiteral("；若读错了，请在程序的设置窗口里重新输入该值（程序写下的值只有一种读法），或把整个文件存为带 BOM 的 UTF-8"));
        else
            told << at + QStringLiteral("是 %1 文本，文件其余是 %2，已按 %1 读作“%3”；请把整个文件存为同一种编码")
                             .arg(encoding(utf8), encoding(!utf8), quoted(l.text));
    }
    if (more > 0)
        told << QStringLiteral("另有 %1 行同样需要核对").arg(more);
    return told.join(QLatin1Char('\n'));
}

QByteArray WinIniFile::compose(bool marked, std::vector<QString> *texts, std::vector<QByteArray> *odd,
                               std::vector<bool> *fresh) const
{
    // Marked, the file is written as UTF-8 behind a byte order mark, every line that reads as
    // text anew; lines whose bytes are no text stay as they are.
    QByteArray bytes = (marked || m_utf8Bom) ? kUtf8Bom : QByteArray();
    std::vector<std::pair<QByteArray, QByteArray>> lines; // bytes, end (null: the file's own)
    auto add = [&](const QByteArray &asRead, const QByteArray &eol, const QString &text) {
        const bool unreadable = !asRead.isNull() && text.contains(QChar::ReplacementCharacter);
        texts->push_back(text);
        odd->push_back(unreadable ? asRead : QByteArray());
        fresh->push_back(asRead.isNull());
        // An unchanged line keeps its bytes; marked, where they are no text or UTF-8 text already
        // (a byte order mark standing alone on a line, which reads as nothing, included).
        QString asUtf8;
        const bool keepsBytes = !asRead.isNull() && (!marked || unreadable || (utf8Valid(asRead, &asUtf8) && asUtf8 == text));
        lines.emplace_back(keepsBytes ? asRead : marked ? text.toUtf8() : encode(text), eol);
    };
    auto addEntries = [&add](const std::vector<Entry> &entries) {
        for (const Entry &e : entries)
            add(e.asRead, e.eol,
                !e.asRead.isNull() ? e.line : e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value);
    };
    addEntries(m_preamble);
    for (const Section &s : m_sections) {
        add(s.asRead, s.eol, s.asRead.isNull() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.line);
        addEntries(s.entries);
    }
    // A line read without a full line end (the file's last) gets one when a line follows it.
    for (size_t i = 0; i < lines.size(); ++i) {
        QByteArray end = lines[i].second.isNull() ? m_eol : lines[i].second;
        if (end.isEmpty() && i + 1 < lines.size())
            end = m_eol;
        // A CR alone before an empty LF line would read as one CRLF end and lose that line.
        if (end == "\r" && i + 1 < lines.size() && lines[i + 1].first.isEmpty() && lines[i + 1].second == "\n")
            end = "\r\n";
        bytes += lines[i].first;
        bytes += end;
    }
    return bytes;
}

bool WinIniFile::readsBackAs(const QByteArray &bytes, const std::vector<QString> &texts,
                             const std::vector<QByteArray> &odd, const std::vector<bool> &fresh)
{
    const TextLines read = readLines(bytes);
    if (read.lines.size() != texts.size())
        return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        // A line of bytes that are no text is kept byte for byte, and reads as it did.
        if (read.lines[i].text != texts[i] || (!odd[i].isNull() && read.lines[i].bytes != odd[i]))
            return false;
        // What the station writes is read without a doubt, and never named.
        if (fresh[i] && read.lines[i].named)
            return false;
    }
    return true;
}

bool WinIniFile::save(QString *error) const
{
    if (!m_loadError.isEmpty()) {
        // Written anew, a file this reader could not take would lose what it holds.
        if (error)
            *error = m_loadError;
        return false;
    }
    // Every line must read back as it is meant: a changed or new line as written, every other
    // line as it read before. In the file's own encoding that fails where the bytes written read
    // as the other encoding (or the encoding cannot hold the text); the file is then written as
    // UTF-8 behind a byte order mark, which reads as written whatever the characters.
    std::vector<QString> texts;
    std::vector<QByteArray> odd;
    std::vector<bool> fresh;
    QByteArray bytes = compose(false, &texts, &odd, &fresh);
    if (!readsBackAs(bytes, texts, odd, fresh)) {
        texts.clear();
        odd.clear();
        fresh.clear();
        bytes = compose(true, &texts, &odd, &fresh);
        if (!readsBackAs(bytes, texts, odd, fresh)) {
            if (error)
                *error = QStringLiteral("写成的内容读回来会变样，未写入");
            return false;
        }
    }
    // Nothing changed: the file stays as it is (its time, its inode), only its mode is made sure.
    {
        QFile current(m_path);
        if (current.exists() && current.size() == bytes.size() && current.open(QIODevice::ReadOnly)
            && current.readAll() == bytes) {
            if (m_ownerOnly)
                current.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return true;
        }
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_syncToDisk)
        return saveWithoutSync(bytes, error);
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // A write that stops short (disk full, file size limit) reports no error of its own: the
    // count tells, and the old file must then stay as it is.
    const qint64 written = f.write(bytes);
    if (written != bytes.size()) {
        const int err = errno;
        if (error)
            *error = QStringLiteral("wrote %1 of %2 bytes: %3")
                         .arg(qMax<qint64>(written, 0))
                         .arg(bytes.size())
                         .arg(QString::fromLocal8Bit(strerror(err)));
        f.cancelWriting();
        return false;
    }
    if (m_ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!CommitWhole(f)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool WinIniFile::saveWithoutSync(const QByteArray &bytes, QString *error) const
{
    const QFileInfo info(m_path);
    QTemporaryFile f(info.absolutePath() + QLatin1Char('/') + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!f.open()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const bool written = f.write(bytes) == bytes.size() && f.flush();
    f.setPermissions(m_ownerOnly ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                 : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther));
    if (!written || ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        if (error)
            *error = written ? QString::fromLocal8Bit(strerror(errno)) : f.errorString();
        return false;
    }
    f.setAutoRemove(false); // renamed into place
    return true;
}

WinIniFile::Section *WinIniFile::find(const QString &section)
{
    const QString name = cleanName(section);
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const WinIniFile::Section *WinIniFile::find(const QString &section) const
{
    return const_cast<WinIniFile *>(this)->find(section);
}

QStringList WinIniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool WinIniFile::hasSection(const QString &section) const { return find(section) != nullptr; }

QStringList WinIniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty())
                out << e.key;
    return out;
}

bool WinIniFile::hasKey(const QString &section, const QString &key) const
{
    return keys(section).contains(cleanName(key), Qt::CaseInsensitive);
}

QString WinIniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const QString k = cleanName(key);
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty() && e.key.compare(k, Qt::CaseInsensitive) == 0)
                return Gbk::byteLength(e.value) > kValueReadBytes ? Gbk::cutToBytes(e.value, kValueReadBytes)
                                                                  : e.value;
    return def;
}

QString WinIniFile::refusedName(const QString &name, bool isSection)
{
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (!isSection && name.startsWith(QLatin1Char(';')))
        return QStringLiteral("a key starting with \";\" reads back as a comment");
    if (Gbk::decode(Gbk::encode(name)) != name)
        return QStringLiteral("GBK cannot hold the name");
    return QString();
}

bool WinIniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sname = cleanName(section);
    const QString k = cleanName(key);
    QString why = refusedName(sname, true);
    if (why.isEmpty())
        why = refusedName(k, false);
    if (!why.isEmpty()) {
        ErrorLog(QStringLiteral("ini %1: [%2] %3 not written: %4").arg(m_path, sname, k, why));
        return false;
    }
    Section *s = find(sname);
    if (!s) {
        Section fresh;
        fresh.name = sname;
        m_sections.push_back(std::move(fresh));
        s = &m_sections.back();
    }
    for (Entry &e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(k, Qt::CaseInsensitive) == 0) {
            // The same value keeps the line's bytes: written anew, what GBK cannot read in it
            // would become "?".
            const QString cleaned = cleanValue(value);
            if (cleaned != e.value) {
                e.value = cleaned;
                e.asRead = QByteArray();
            }
            return true;
        }
    // New keys go after the last key of the section (before trailing blank lines).
    auto pos = s->entries.end();
    while (pos != s->entries.begin() && (pos - 1)->key.isEmpty() && (pos - 1)->raw.trimmed().isEmpty())
        --pos;
    Entry fresh;
    fresh.key = k;
    fresh.value = cleanValue(value);
    s->entries.insert(pos, std::move(fresh));
    return true;
}

bool WinIniFile::removeKey(const QString &section, const QString &key)
{
    Section *s = find(section);
    if (!s)
        return false;
    const QString k = cleanName(key);
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
        if (!it->key.isEmpty() && it->key.compare(k, Qt::CaseInsensitive) == 0) {
            s->entries.erase(it);
            return true;
        }
    return false;
}

bool WinIniFile::eraseSection(const QString &section)
{
    const QString name = cleanName(section);
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            m_sections.erase(it);
            return true;
        }
    return false;
}

QString IniFileProblem(const QString &path)
{
    WinIniFile ini(path);
    ini.load();
    return ini.loadError();
}

QString IniFileReadNotice(const QString &path)
{
    WinIniFile ini(path);
    ini.load();
    return ini.readNotice();
}

QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def)
{
    WinIniFile ini(path);
    if (!ini.load())
        return def;
    return ini.value(section, key, def);
}

bool IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value,
                    QString *error)
{
    WinIniFile ini(path);
    if (!ini.load()) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, ini.loadError());
        return false;
    }
    if (!ini.setValue(section, key, value)) {
        if (error)
            *error = QStringLiteral("key refused: %1").arg(key);
        return false;
    }
    return ini.save(error);
}
