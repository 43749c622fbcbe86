// Addresses read one way: dotted IPv4 texts in decimal, http(s) addresses part by part, and the
// user part kept off the screen.
#include "NetAddress.h"

#include <QStringList>

#include <algorithm>

#include "NumberText.h"

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isHexDigit(QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isAt(QChar c) { return c == u'@' || c == QChar(0xFF20); }

// The ASCII character that a full-width one stands for; null for any other character.
QChar halfWidthOf(QChar c)
{
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
        return QChar(c.unicode() - 0xFEE0);
    if (c.unicode() == 0x3000)
        return QLatin1Char(' ');
    if (c.unicode() == 0x3002) // "。", the full stop a Chinese input method types for "."
        return QLatin1Char('.');
    return QChar();
}

bool isSchemeSeparator(QChar c) { return c == u':' || c == u'/' || c == u'\\'; }

// Where the authority ends: at the first "/", "?" or "#" after its start.
qsizetype authorityEnd(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i) == u'/' || text.at(i) == u'?' || text.at(i) == u'#')
            return i;
    return text.size();
}

// The last "@" (or "＠") in [from, end), -1 when none.
qsizetype lastAt(const QString &text, qsizetype from, qsizetype end)
{
    for (qsizetype i = end - 1; i >= from; --i)
        if (isAt(text.at(i)))
            return i;
    return -1;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray percentDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '%' && i + 2 < bytes.size() && hexValue(bytes.at(i + 1)) >= 0
            && hexValue(bytes.at(i + 2)) >= 0) {
            out += char(hexValue(bytes.at(i + 1)) * 16 + hexValue(bytes.at(i + 2)));
            i += 2;
        } else {
            out += bytes.at(i);
        }
    }
    return out;
}

QString quoted(const QString &text) { return QStringLiteral("“%1”").arg(text); }

} // namespace

QString HostProblem(const QString &host, QString &dial, bool &ipv4)
{
    dial.clear();
    ipv4 = false;
    if (host.isEmpty())
        return QStringLiteral("缺少主机");
    if (host.startsWith(u'['))
        return QStringLiteral("不支持 IPv6 地址");
    for (const QChar c : host)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'.' && c != u'-')
            return QStringLiteral("主机%1含有不能用的字符%2").arg(quoted(host), quoted(QString(c)));
    const QStringList labels = host.split(u'.');
    // No name ends in a part that begins with a digit, and four parts of which three are numbers
    // are an IPv4 address with a letter typed for a digit: such a host is an IPv4 text or nothing.
    const auto numbers = std::count_if(labels.begin(), labels.end(), [](const QString &label) {
        return !label.isEmpty() && std::all_of(label.begin(), label.end(), isAsciiDigit);
    });
    if ((!labels.last().isEmpty() && isAsciiDigit(labels.last().at(0))) || (labels.size() == 4 && numbers >= 3)) {
        if (const QString why = IPv4Problem(host, &dial); !why.isEmpty())
            return QStringLiteral("主机%1不是有效的IPv4地址，%2").arg(quoted(host), why);
        ipv4 = true;
        return QString();
    }
    for (const QString &label : labels)
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return QStringLiteral("主机名%1不是有效的主机名").arg(quoted(host));
    if (host.size() > 253)
        return QStringLiteral("主机名太长");
    dial = host.toLower();
    return QString();
}

namespace {

// "host" or "host:port" of an authority without its user part.
QString hostPortProblem(const QString &hostPort, QString &dial, bool &ipv4, int &port)
{
    port = 0;
    if (const QString why = FullWidthProblem(hostPort); !why.isEmpty())
        return why;
    if (hostPort.count(u':') > 1 && !hostPort.startsWith(u'['))
        return QStringLiteral("%1中的“:”多于一个").arg(quoted(hostPort));
    const qsizetype colon = hostPort.startsWith(u'[') ? -1 : hostPort.indexOf(u':');
    if (colon >= 0) {
        const QString text = hostPort.mid(colon + 1);
        if (text.isEmpty())
            return QStringLiteral("“:”后缺少端口");
        bool digits = text.size() <= 5;
        for (const QChar c : text)
            digits = digits && isAsciiDigit(c);
        if (!digits || text.toInt() < 1 || text.toInt() > 65535)
            return QStringLiteral("端口%1应为 1 到 65535 的数字").arg(quoted(text));
        port = text.toInt();
    }
    return HostProblem(colon >= 0 ? hostPort.left(colon) : hostPort, dial, ipv4);
}

} // namespace

QString FullWidthProblem(const QString &text)
{
    for (const QChar c : text) {
        const QChar half = halfWidthOf(c);
        if (half.isNull())
            continue;
        const QString meant = isAsciiDigit(half) ? QStringLiteral("半角数字") : QStringLiteral("半角") + quoted(QString(half));
        return QStringLiteral("含全角字符%1（应为%2）").arg(quoted(QString(c)), meant);
    }
    return QString();
}

QString IPv4Problem(const QString &text, QString *decimal)
{
    if (decimal)
        decimal->clear();
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return QStringLiteral("应为四段 0 到 255 的数字，这里有 %1 段").arg(parts.size());
    QStringList numbers;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        bool digits = !part.isEmpty() && part.size() <= 3;
        for (const QChar c : part)
            digits = digits && isAsciiDigit(c);
        if (!digits || part.toInt() > 255)
            return QStringLiteral("第%1段%2不是 0 到 255 的十进制数").arg(i + 1).arg(quoted(part));
        numbers << QString::number(part.toInt());
    }
    if (decimal)
        *decimal = numbers.join(u'.');
    return QString();
}

bool ReadIPv4(const QString &text, QString *decimal)
{
    return IPv4Problem(text, decimal).isEmpty();
}

namespace {

const QString kUnclearUserPart = QStringLiteral(
    "“@”在“/”、“?”或“#”之后，分不清用户名、密码与主机（密码中的“/”、“?”、“#”应写作 %2F、%3F、%23，路径中的“@”应写作 %40）");

// The scheme as written (see AddressText).
void readScheme(const QString &text, AddressText &r)
{
    if (text.isEmpty() || !isAsciiLetter(text.at(0)))
        return;
    qsizetype word = 1;
    while (word < text.size()
           && (isAsciiLetter(text.at(word)) || isAsciiDigit(text.at(word)) || text.at(word) == u'+'
               || text.at(word) == u'-' || text.at(word) == u'.'))
        ++word;
    qsizetype run = word;
    while (run < text.size() && isSchemeSeparator(text.at(run)))
        ++run;
    if (run == word)
        return;
    const QString lower = text.left(word).toLower();
    const bool http = lower == QLatin1String("http") || lower == QLatin1String("https");
    const QStringView separator = QStringView(text).mid(word, run - word);
    qsizetype end = run;
    if (separator.startsWith(u"://"))
        end = word + 3; // what follows "://" is the authority's, even a further "/"
    else if (!http && (separator.size() < 2 || lastAt(text, run, text.size()) >= 0))
        return; // "host:port", "user:password@", or a typo that cannot be told from a user part
    r.scheme = text.left(end);
    r.schemeWord = lower;
    r.schemeSound = http && separator.startsWith(u"://");
    r.authorityStart = end;
}

// Why the scheme cannot be used (empty when it can), naming what was typed.
QString schemeProblem(const AddressText &t)
{
    if (t.schemeSound)
        return QString();
    if (t.scheme.isEmpty())
        return QStringLiteral("应以 http:// 或 https:// 开头");
    if (t.schemeWord == QLatin1String("http") || t.schemeWord == QLatin1String("https"))
        return QStringLiteral("开头%1应为%2").arg(quoted(t.scheme), quoted(t.schemeWord + QLatin1String("://")));
    if (t.scheme.size() == t.schemeWord.size() + 3)
        return QStringLiteral("只支持 http 或 https 地址");
    return QStringLiteral("开头%1应为“http://”或“https://”").arg(quoted(t.scheme));
}

// The one judgement behind the transport's rule and the site's (site: an unclear user part is
// refused, and so is a host that is the word http or https).
QString judge(const QString &address, HttpAddress *parts, bool site)
{
    HttpAddress read;
    if (parts)
        *parts = read;
    const QString text = KtTrim(address);
    if (text.isEmpty())
        return QStringLiteral("地址为空");
    const AddressText t = ReadAddressText(text);
    if (const QString why = schemeProblem(t); !why.isEmpty())
        return why;
    read.scheme = t.schemeWord;
    const qsizetype from = t.authorityStart;
    const qsizetype end = t.authorityEnd;
    qsizetype at = t.lastAt;
    if (t.unclear()) {
        if (site)
            return kUnclearUserPart;
        // An address the program was given: the authority as the standard reads it.
        at = lastAt(text, from, end);
    }
    const auto refuse = [&](const QString &why) { return t.unclear() ? kUnclearUserPart : why; };
    if (at >= 0) {
        if (text.at(at) != u'@')
            return refuse(QStringLiteral("用户名与主机之间是全角“＠”（应为半角“@”）"));
        read.userInfo = text.mid(from, at - from);
        if (read.userInfo.isEmpty())
            return refuse(QStringLiteral("“@”前缺少用户名"));
    }
    const qsizetype hostFrom = at >= 0 ? at + 1 : from;
    if (const QString why = hostPortProblem(text.mid(hostFrom, end - hostFrom), read.host, read.ipv4, read.port);
        !why.isEmpty())
        return refuse(why);
    read.rest = text.mid(end);
    for (qsizetype i = 0; i < read.rest.size(); ++i) {
        const QChar c = read.rest.at(i);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace())
            return refuse(QStringLiteral("路径中含有空格或控制字符"));
        if (c == u'%' && (i + 2 >= read.rest.size() || !isHexDigit(read.rest.at(i + 1)) || !isHexDigit(read.rest.at(i + 2))))
            return refuse(QStringLiteral("路径中的“%”后应为两位十六进制数"));
    }
    if (site && (read.host == QLatin1String("http") || read.host == QLatin1String("https")))
        return QStringLiteral("主机“%1”是协议名（地址应以“%1://”开头）").arg(read.host);
    if (parts)
        *parts = read;
    return QString();
}

} // namespace

AddressText ReadAddressText(const QString &text)
{
    AddressText t;
    t.text = text;
    readScheme(text, t);
    t.authorityEnd = authorityEnd(text, t.authorityStart);
    t.lastAt = lastAt(text, t.authorityStart, text.size());
    return t;
}

QString AddressText::shown() const
{
    if (lastAt < 0)
        return text;
    return scheme + QStringLiteral("***@") + text.mid(lastAt + 1);
}

QString HttpAddress::dialUrl() const
{
    return scheme + QLatin1String("://") + host + (port > 0 ? QStringLiteral(":%1").arg(port) : QString()) + rest;
}

QByteArray HttpAddress::loginUser() const
{
    return percentDecoded(userInfo.left(userInfo.indexOf(u':')));
}

QByteArray HttpAddress::loginPassword() const
{
    const qsizetype colon = userInfo.indexOf(u':');
    return colon < 0 ? QByteArray() : percentDecoded(userInfo.mid(colon + 1));
}

QString HttpAddressProblem(const QString &address, HttpAddress *parts)
{
    return judge(address, parts, false);
}

bool HttpAddressUsable(const QString &address)
{
    return HttpAddressProblem(address).isEmpty();
}

QString SiteAddressProblem(const QString &address, HttpAddress *parts)
{
    return judge(address, parts, true);
}

bool SiteAddressUsable(const QString &address)
{
    return SiteAddressProblem(address).isEmpty();
}

QString WithHttpScheme(const QString &typed)
{
    const QString trimmed = KtTrim(typed);
    if (trimmed.isEmpty() || !ReadAddressText(trimmed).scheme.isEmpty())
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

QString AddressWithoutUserInfo(const QString &address)
{
    return ReadAddressText(address).shown();
}

QString WithHiddenUserPart(const QString &typed, const QString &original)
{
    const AddressText edited = ReadAddressText(typed);
    const AddressText was = ReadAddressText(original);
    if (edited.lastAt < 0 || was.lastAt < 0 || edited.lastAt != edited.authorityStart + 3
        || typed.mid(edited.authorityStart, 4) != QLatin1String("***@"))
        return typed;
    return typed.left(edited.authorityStart) + original.mid(was.authorityStart, was.lastAt - was.authorityStart)
           + typed.mid(edited.lastAt);
}

QString AddressHost(const QString &address)
{
    const AddressText t = ReadAddressText(KtTrim(address));
    if (t.unclear())
        return QString();
    const qsizetype from = t.lastAt >= 0 ? t.lastAt + 1 : t.authorityStart;
    const QString hostPort = t.text.mid(from, t.authorityEnd - from);
    if (hostPort.startsWith(u'['))
        return hostPort.left(hostPort.indexOf(u']') + 1);
    return hostPort.left(hostPort.indexOf(u':'));
}
