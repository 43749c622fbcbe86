/*
 * Supplies GUID texts, registry strings, process lookup, digests, a time tag, an address test and
 * speech. The registry and speech routines work through an object or factory that must have been
 * installed with SetRegistry or SetVoiceFactory; both sit behind one mutex, held only while they
 * are copied or replaced. Process lookups take a fresh snapshot of /proc on each call and match
 * names in it. The shorter GUID forms are cut from the longer ones, so an empty result passes down
 * the chain.
 */
#include "ketraToolUnit.h"

#include "NetAddress.h"

#include "NumberText.h"
#include "ketraLogUnit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// ---- GUIDs ----------------------------------------------------------------------------------

QString NewGuidString()
{
    try {
        const QUuid id = QUuid::createUuid();
        if (id.isNull())
            return QString();
        return id.toString(QUuid::WithBraces).toUpper();
    } catch (...) {
        return QString();
    }
}

QString NewGuid36()
{
    QString g = NewGuidString();
    // 38 is 36 characters plus two braces; any other length, such as the empty text of a failure,
    // gives an empty answer.
    if (g.size() != 38)
        return QString();
    return g.mid(1, 36);
}

QString NewGuid32()
{
    QString g = NewGuid36();
    // 36 characters less the 4 dashes leave 32; an empty text stays empty.
    g.remove(QLatin1Char('-'));
    return g;
}

// ---- registry -------------------------------------------------------------------------------

namespace {
// Guards the two globals below. QMutex is not recursive by default, so nothing that runs under it
// may call back into the functions that lock it.
QMutex g_platformMutex;
std::shared_ptr<KtRegistry> g_registry;
KtVoiceFactory g_voiceFactory;
const QString kRegistryTag = QStringLiteral("machine");
const QString kSpeechTag = QStringLiteral("SAPI_SpVoice");
} // namespace

void SetRegistry(std::shared_ptr<KtRegistry> registry)
{
    QMutexLocker lock(&g_platformMutex);
    // A previous registry with no other owner is destroyed here, still under the lock, so its
    // destructor must not call CurrentRegistry.
    g_registry = std::move(registry);
}

std::shared_ptr<KtRegistry> CurrentRegistry()
{
    QMutexLocker lock(&g_platformMutex);
    // The copy shares ownership: a registry in use stays alive when another thread installs a new
    // one.
    return g_registry;
}

QString StationRegistryKey(const QString &subKey)
{
    return QStringLiteral("SOFTWARE\\KetraERP\\") + subKey;
}

bool RegWriteString(const QString &subKey, const QString &name, const QString &value)
{
    try {
        const std::shared_ptr<KtRegistry> reg = CurrentRegistry();
        const QString key = StationRegistryKey(subKey);
        QString error;
        // With no registry, or a key that does not open, the answer is false without a log line
        // from here; the outcome of the write itself is logged.
        if (!reg || !reg->openKey(key, true, &error))
            return false;
        if (!reg->writeString(key, name, value, &error)) {
            LogFile(QStringLiteral("写入注册表失败！") + error, kRegistryTag, true);
            return false;
        }
        LogFile(QStringLiteral("写入注册表成功！"), kRegistryTag, true);
        return true;
    } catch (const std::exception &e) {
        LogFile(QStringLiteral("写入注册表失败！") + QString::fromLocal8Bit(e.what()), kRegistryTag, true);
        return false;
    } catch (...) {
        LogFile(QStringLiteral("写入注册表失败！"), kRegistryTag, true);
        return false;
    }
}

void RegReadString(const QString &subKey, const QString &name, QString &value)
{
    // Emptied before anything is looked up, so value must not be the same object as subKey or
    // name.
    value.clear();
    try {
        const std::shared_ptr<KtRegistry> reg = CurrentRegistry();
        const QString key = StationRegistryKey(subKey);
        QString error;
        if (!reg || !reg->openKey(key, false, &error))
            return;
        // Read into a local first, so that whatever a failed read leaves behind never reaches the
        // caller.
        QString read;
        if (!reg->readString(key, name, read, &error)) {
            LogFile(QStringLiteral("读取注册表失败！") + error, kRegistryTag, true);
            return;
        }
        value = read;
        LogFile(QStringLiteral("读取注册表成功！") + key, kRegistryTag, true);
    } catch (const std::exception &e) {
        value.clear();
        LogFile(QStringLiteral("读取注册表失败！") + QString::fromLocal8Bit(e.what()), kRegistryTag, true);
    } catch (...) {
        value.clear();
        LogFile(QStringLiteral("读取注册表失败！"), kRegistryTag, true);
    }
}

// ---- processes ------------------------------------------------------------------------------

namespace {
struct ProcessEntry {
    pid_t pid = 0;
    uid_t uid = 0;
    QStringList names; // full image paths and plain names the process is known by
};

QByteArray readSmallFile(const QString &path)
{
    // Files under /proc generally report size 0, so the read goes by a fixed ceiling and not by
    // the file size. A file that cannot be opened, as when its process has ended, gives empty
    // bytes.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(64 * 1024);
}

// A process snapshot from /proc. Zombies (ended, not yet reaped) are not running and are left out.
std::vector<ProcessEntry> processSnapshot()
{
    std::vector<ProcessEntry> out;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pidText : pids) {
        bool ok = false;
        const int pid = pidText.toInt(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString base = QStringLiteral("/proc/") + pidText;
        const QByteArray stat = readSmallFile(base + QStringLiteral("/stat"));
        // The program name stands in brackets and may itself hold brackets and blanks, so the last
        // ")" marks its end. In "42 (a) b) S 1" that is index 8, the state "S" is at 8 + 2 = 10,
        // and the name cut out further down is "a) b".
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size())
            continue; // ended meanwhile
        const char state = stat.at(close + 2);
        if (state == 'Z' || state == 'X')
            continue;
        // The local byte array named stat hides the system name, hence "struct stat" for the type
        // and "::stat" for the call.
        struct stat st {};
        if (::stat(QFile::encodeName(base).constData(), &st) != 0)
            continue;
        ProcessEntry e;
        e.pid = pid;
        e.uid = st.st_uid;
        // The link of another user's process is usually unreadable and gives an empty text; the
        // two names gathered below can still identify it.
        QString exe = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        // Linux adds this 10-character ending once the program file is removed or replaced;
        // without the cut, a program updated while running would no longer match by its path.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (!exe.isEmpty())
            e.names << exe;
        const QByteArray cmdline = readSmallFile(base + QStringLiteral("/cmdline"));
        // Arguments are separated by zero bytes; the first is the name the program was started
        // with. Without a zero byte the whole text is taken.
        const QString argv0 = QFile::decodeName(cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0')));
        if (!argv0.isEmpty())
            e.names << argv0;
        // The kernel keeps at most 15 bytes of this name for a program, so longer names have to
        // match through one of the other two.
        const QString comm = QString::fromLocal8Bit(stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1));
        if (!comm.isEmpty())
            e.names << comm;
        out.push_back(std::move(e));
    }
    return out;
}

// The image name equals the given name, or its file-name part does; upper case both.
bool matchesName(const ProcessEntry &e, const QString &fileName)
{
    // "Station" matches "/opt/x/station" through its last part, but "x/station" does not: a name
    // with folders has to equal the whole recorded one.
    const QString want = fileName.toUpper();
    if (want.isEmpty())
        return false;
    for (const QString &name : e.names) {
        if (name.toUpper() == want)
            return true;
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0 && name.mid(slash + 1).toUpper() == want)
            return true;
    }
    return false;
}
} // namespace

bool IsProcessRunning(const QString &fileName)
{
    try {
        for (const ProcessEntry &e : processSnapshot())
            if (matchesName(e, fileName))
                return true;
        return false;
    } catch (...) {
        return false;
    }
}

bool KillProcess(const QString &fileName)
{
    try {
        const uid_t self = ::getuid();
        for (const ProcessEntry &e : processSnapshot()) {
            // The first match ends the loop, so further processes of the same name need another
            // call. A true answer means the signal was accepted; the process may still be listed
            // for a moment.
            if (e.uid != self || !matchesName(e, fileName))
                continue;
            // The hard end of the original's terminate: the process gets no say in it.
            return ::kill(e.pid, SIGKILL) == 0;
        }
        return false;
    } catch (...) {
        return false;
    }
}

// ---- digests, time tag, addresses ---------------------------------------------------------------

QString Md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString Md5HexLower(const QString &text) { return Md5Hex(text).toLower(); }

QString UnixTimeMs()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Adding the zone offset turns local wall-clock time into a count as if it were UTC; 28800000
    // ms is 8 hours. In a UTC+8 zone the two cancel out and give the real Unix time, while on a
    // UTC machine the result lies 8 hours behind it.
    const qint64 localAsUtc = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    return QString::number(localAsUtc - 28800000LL);
}

bool IsLanAddress(const QString &address)
{
    // The host alone decides, read as every address is: a user part, a port or a path do not
    // count, and a name never is a LAN address.
    QString decimal;
    if (!ReadIPv4(AddressHost(address), &decimal))
        return false;
    // The closing dot of each prefix matters: without it "10" would also accept a first number
    // such as 100.
    return decimal.startsWith(QLatin1String("10.")) || decimal.startsWith(QLatin1String("127."))
           || decimal.startsWith(QLatin1String("172.")) || decimal.startsWith(QLatin1String("192.168."));
}

// ---- speech -------------------------------------------------------------------------------

void SetVoiceFactory(KtVoiceFactory factory)
{
    QMutexLocker lock(&g_platformMutex);
    g_voiceFactory = std::move(factory);
}

std::unique_ptr<KtVoice> CreateVoice(QString *error)
{
    KtVoiceFactory factory;
    {
        QMutexLocker lock(&g_platformMutex);
        // Copied under the lock and called after it is released, so a slow factory blocks nobody
        // and may itself use the functions that lock. Its exceptions pass through to the caller.
        factory = g_voiceFactory;
    }
    if (!factory) {
        if (error)
            *error = QStringLiteral("no speech engine installed");
        return nullptr;
    }
    return factory(error);
}

bool Speak(const QString &text, QString *cause)
{
    const QString t = KtTrim(text);
    if (t.isEmpty())
        return false;
    std::unique_ptr<KtVoice> voice;
    QString error;
    try {
        voice = CreateVoice(&error);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Reached for a null answer and for an exception alike; after an exception of unknown type the
    // reason is empty.
    if (!voice) {
        LogTag(QStringLiteral("加载报错") + error, kSpeechTag);
        if (cause)
            *cause = error;
        return false;
    }
    // The voice lives only until this function returns, which fits because SpeakWith speaks
    // synchronously.
    return SpeakWith(t, voice.get(), cause);
}

bool SpeakWith(const QString &text, KtVoice *voice, QString *cause)
{
    // Trimmed here too, as callers may come directly with their own voice. A blank text returns
    // false without touching cause or the log.
    const QString t = KtTrim(text);
    if (t.isEmpty())
        return false;
    QString error;
    try {
        if (!voice)
            error = QStringLiteral("no voice");
        else if (voice->speak(t, KtVoice::SpeakSync, &error))
            return true;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    LogTag(QStringLiteral("播放报错") + error, kSpeechTag);
    if (cause)
        *cause = error;
    return false;
}
