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

// Where the authority begins: after "scheme://", or at 0 when the text begins with no scheme.
qsizetype authorityStart(const QString &text)
{
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep <= 0 || !isAsciiLetter(text.at(0)))
        return 0;
    for (qsizetype i = 1; i < sep; ++i) {
        const QChar c = text.at(i);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return 0;
    }
    return sep + 3;
}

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

QString HttpAddress::dialUrl() const
{
    return scheme + QLatin1String("://") + host + (port > 0 ? QStringLiteral(":%1").arg(port) : QString()) + rest;
}

QString HttpAddressProblem(const QString &address, HttpAddress *parts)
{
    HttpAddress read;
    if (parts)
        *parts = read;
    const QString text = KtTrim(address);
    if (text.isEmpty())
        return QStringLiteral("地址为空");
    const qsizetype from = authorityStart(text);
    read.scheme = text.left(std::max<qsizetype>(from - 3, 0)).toLower();
    if (read.scheme != QLatin1String("http") && read.scheme != QLatin1String("https")) {
        const QString lower = text.toLower();
        if (lower.startsWith(QLatin1String("http:")) || lower.startsWith(QLatin1String("https:")))
            return QStringLiteral("“%1”后应为“//”").arg(text.left(text.indexOf(u':') + 1));
        if (from > 0)
            return QStringLiteral("只支持 http 或 https 地址");
        return QStringLiteral("应以 http:// 或 https:// 开头");
    }
    const qsizetype end = authorityEnd(text, from);
    const qsizetype at = lastAt(text, from, end);
    if (at >= 0) {
        if (text.at(at) != u'@')
            return QStringLiteral("用户名与主机之间是全角“＠”（应为半角“@”）");
        read.userInfo = text.mid(from, at - from);
        if (read.userInfo.isEmpty())
            return QStringLiteral("“@”前缺少用户名");
    }
    const qsizetype hostFrom = at >= 0 ? at + 1 : from;
    if (const QString why = hostPortProblem(text.mid(hostFrom, end - hostFrom), read.host, read.ipv4, read.port);
        !why.isEmpty())
        return why;
    read.rest = text.mid(end);
    for (qsizetype i = 0; i < read.rest.size(); ++i) {
        const QChar c = read.rest.at(i);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace())
            return QStringLiteral("路径中含有空格或控制字符");
        if (c == u'%' && (i + 2 >= read.rest.size() || !isHexDigit(read.rest.at(i + 1)) || !isHexDigit(read.rest.at(i + 2))))
            return QStringLiteral("路径中的“%”后应为两位十六进制数");
    }
    if (parts)
        *parts = read;
    return QString();
}

bool HttpAddressUsable(const QString &address)
{
    return HttpAddressProblem(address).isEmpty();
}

QString WithHttpScheme(const QString &typed)
{
    const QString trimmed = KtTrim(typed);
    const QString lower = trimmed.toLower();
    if (trimmed.isEmpty() || authorityStart(trimmed) > 0 || lower.startsWith(QLatin1String("http:"))
        || lower.startsWith(QLatin1String("https:")))
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

QString AddressWithoutUserInfo(const QString &address)
{
    const qsizetype from = authorityStart(address);
    const qsizetype end = authorityEnd(address, from);
    if (const qsizetype at = lastAt(address, from, end); at >= 0)
        return address.left(from) + address.mid(at + 1);
    // A password that holds "/", "?" or "#" ends the authority early, and what is left of it
    // reads as no host: everything up to the address's last "@" is then hidden.
    const qsizetype later = lastAt(address, end, address.size());
    if (later < 0)
        return address;
    QString dial;
    bool ipv4 = false;
    int port = 0;
    if (hostPortProblem(address.mid(from, end - from), dial, ipv4, port).isEmpty())
        return address;
    return address.left(from) + QStringLiteral("***") + address.mid(later);
}

QString AddressHost(const QString &address)
{
    const QString text = KtTrim(address);
    const qsizetype from = authorityStart(text);
    const qsizetype end = authorityEnd(text, from);
    const qsizetype at = lastAt(text, from, end);
    const QString hostPort = text.mid(at >= 0 ? at + 1 : from, end - (at >= 0 ? at + 1 : from));
    if (hostPort.startsWith(u'['))
        return hostPort.left(hostPort.indexOf(u']') + 1);
    return hostPort.left(hostPort.indexOf(u':'));
}
