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
} // namespace

QString WinIniFile::formProblem(const QByteArray &bytes)
{
    static const QString takes = QStringLiteral("，请用记事本等另存为 ANSI（GBK）或 UTF-8（带不带 BOM 均可）");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("不是 GBK 或 UTF-8 文本：它以 UTF-16 的字节顺序标记开头") + takes;
    if (bytes.contains('\0'))
        return QStringLiteral("不是 GBK 或 UTF-8 文本：其中有空字节（多半是 UTF-16 编码）") + takes;
    return QString();
}

bool WinIniFile::isUtf8Text(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError();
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
    QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_loadError = f.errorString();
        return false;
    }
    // Some editors put a byte order mark before UTF-8 text; the text starts after it.
    if (all.startsWith(kUtf8Bom)) {
        m_utf8 = m_utf8Bom = true;
        all.remove(0, kUtf8Bom.size());
    }
    if (const QString why = formProblem(all); !why.isEmpty()) {
        m_loadError = why;
        m_utf8 = m_utf8Bom = false;
        return false;
    }
    // Without a mark: text that is valid UTF-8 beyond ASCII is UTF-8 (what editors save as
    // "UTF-8"); GBK text is almost never valid UTF-8. Anything else is GBK.
    if (!m_utf8 && !Gbk::isAscii(all) && isUtf8Text(all))
        m_utf8 = true;
    // Lines end at CRLF, LF or CR, each line at its own (editors mix them); no GBK or UTF-8
    // character holds a CR or LF byte. Each line keeps its bytes and its end, so that a save
    // gives back what the text encoding cannot read instead of its replacement.
    qsizetype ends[3] = {0, 0, 0}; // CRLF, LF, CR
    Section *current = nullptr;
    int lineNumber = 0;
    for (qsizetype pos = 0; pos < all.size();) {
        qsizetype end = pos;
        while (end < all.size() && all.at(end) != '\r' && all.at(end) != '\n')
            ++end;
        QByteArray bytes = all.mid(pos, end - pos);
        // Never null, also for an empty line or a last line without an end: null marks a
        // changed line (and a new line's end).
        QByteArray eol("");
        if (end < all.size()) {
            const bool crlf = all.at(end) == '\r' && end + 1 < all.size() && all.at(end + 1) == '\n';
            eol = crlf ? QByteArray("\r\n") : QByteArray(1, all.at(end));
            ++ends[crlf ? 0 : eol == "\n" ? 1 : 2];
        }
        pos = end + eol.size();
        ++lineNumber;
        if (bytes.isNull())
            bytes = QByteArray("");
        const QString line = decode(bytes);
        if (m_readNotice.isEmpty() && line.contains(QChar::ReplacementCharacter))
            m_readNotice = QStringLiteral("第 %1 行有既不是 GBK 也不是 UTF-8 文本的字节，读作“\uFFFD”，请改正该行并存为 ANSI（GBK）或 UTF-8")
                               .arg(lineNumber);
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            s.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            s.asRead = bytes;
            s.eol = eol;
            m_sections.push_back(std::move(s));
            current = &m_sections.back();
            continue;
        }
        Entry e;
        e.asRead = bytes;
        e.eol = eol;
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
    if (ends[1] > ends[0] && ends[1] >= ends[2])
        m_eol = "\n";
    else if (ends[2] > ends[0] && ends[2] > ends[1])
        m_eol = "\r";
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
    QByteArray bytes = m_utf8Bom ? kUtf8Bom : QByteArray();
    // A line read without a full line end (the file's last) gets one when a line follows it.
    QByteArray pendingEol;
    auto writeLine = [&](const QByteArray &asRead, const QByteArray &eol, const QString &text) {
        bytes += pendingEol;
        pendingEol.clear();
        bytes += asRead.isNull() ? encode(text) : asRead;
        const QByteArray end = eol.isNull() ? m_eol : eol;
        bytes += end;
        if (end.isEmpty())
            pendingEol = m_eol;
    };
    auto writeEntries = [&writeLine](const std::vector<Entry> &entries) {
        for (const Entry &e : entries)
            writeLine(e.asRead, e.eol, e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value);
    };
    writeEntries(m_preamble);
    for (const Section &s : m_sections) {
        writeLine(s.asRead, s.eol, QLatin1Char('[') + s.name + QLatin1Char(']'));
        writeEntries(s.entries);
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
        m_sections.push_back(Section{sname, {}, QByteArray()});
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
    s->entries.insert(pos, Entry{k, cleanValue(value), QString(), QByteArray()});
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
