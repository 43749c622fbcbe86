#include "WinIni.h"
#include "Gbk.h"
#include "SaveFile.h"
#include "ketraLogUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    QString out = value;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

bool WinIniFile::load()
{
    m_preamble.clear();
    m_sections.clear();
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Split by bytes: no GBK character holds a CR or LF byte. Each line keeps its bytes, so that
    // a save gives back what GBK cannot read instead of its replacement.
    const QList<QByteArray> lines = f.readAll().split('\n');
    Section *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines.at(i);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (i == lines.size() - 1 && bytes.isEmpty())
            break;
        // Never null, also for an empty line: null marks a changed line.
        if (bytes.isNull())
            bytes = QByteArray("");
        const QString line = Gbk::decode(bytes);
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            s.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            s.asRead = bytes;
            m_sections.push_back(std::move(s));
            current = &m_sections.back();
            continue;
        }
        Entry e;
        e.asRead = bytes;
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
    return true;
}

bool WinIniFile::save(QString *error) const
{
    QByteArray bytes;
    auto writeLine = [&bytes](const QByteArray &asRead, const QString &text) {
        bytes += asRead.isNull() ? Gbk::encode(text) : asRead;
        bytes += "\r\n";
    };
    auto writeEntries = [&writeLine](const std::vector<Entry> &entries) {
        for (const Entry &e : entries)
            writeLine(e.asRead, e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value);
    };
    writeEntries(m_preamble);
    for (const Section &s : m_sections) {
        writeLine(s.asRead, QLatin1Char('[') + s.name + QLatin1Char(']'));
        writeEntries(s.entries);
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
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    if (!ini.setValue(section, key, value)) {
        if (error)
            *error = QStringLiteral("key refused: %1").arg(key);
        return false;
    }
    return ini.save(error);
}
