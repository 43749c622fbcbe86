// Typed addresses of the weight service and the curtain PLC.
#include "StationAddresses.h"

#include <QStringList>

#include <algorithm>

#include "NumberText.h"

namespace Console
{

namespace
{

constexpr int kWeightServicePort = 44444;
const QString kPortRange = QStringLiteral("端口须在 1 到 65535 之间");

bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A typed port: 1 to 65535, digits only.
bool readPort(const QString &text, int &port)
{
    if (!allDigits(text) || text.size() > 5 || text.toInt() < 1 || text.toInt() > 65535)
        return false;
    port = text.toInt();
    return true;
}

// Why a host, as typed, is neither an IPv4 address nor a host name (empty when it is one of
// them); usable is the host to dial. A host whose last part is a number (no name ends so) must
// be four numbers of 0 to 255, each read in decimal: "192.168.001.010" is 192.168.1.10, never
// the octal reading that the resolver and the URL parsers give a leading zero. A name is parts
// of letters, digits and "-", none empty and none starting or ending with "-".
QString hostProblem(const QString &host, QString &usable)
{
    usable.clear();
    const QStringList parts = host.split(QLatin1Char('.'));
    if (allDigits(parts.last())) {
        bool ipv4 = parts.size() == 4;
        QStringList numbers;
        for (const QString &part : parts) {
            ipv4 = ipv4 && allDigits(part) && part.size() <= 3 && part.toInt() <= 255;
            numbers << QString::number(part.toInt());
        }
        if (!ipv4)
            return QStringLiteral("不是有效的IP地址（应为四段 0 到 255 的数字）");
        usable = numbers.join(QLatin1Char('.'));
        return QString();
    }
    for (const QString &part : parts) {
        const bool plain = std::all_of(part.begin(), part.end(), [](QChar c) {
            return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'-';
        });
        if (part.isEmpty() || part.size() > 63 || !plain || part.startsWith(u'-') || part.endsWith(u'-'))
            return QStringLiteral("不是有效的主机名");
    }
    usable = host.toLower();
    return QString();
}

} // namespace

QString ReadWeightServiceAddress(const QString &typed, PeerAddress &address)
{
    address = PeerAddress();
    const QString text = KtTrim(typed);
    if (text.isEmpty())
        return QStringLiteral("缺少主机");
    // Read as typed, part by part: a URL parser would already have read a zero-padded
    // number of the host as octal.
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    // A host or host:port is the service's own address without its scheme.
    const QString scheme = schemeEnd < 0 ? QStringLiteral("http") : text.left(schemeEnd).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("只支持 http 或 https 地址");
    const QString rest = schemeEnd < 0 ? text : text.mid(schemeEnd + 3);
    qsizetype authorityEnd = rest.size();
    for (const QChar end : {u'/', u'?', u'#'})
        if (const qsizetype at = rest.indexOf(end); at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    const QString authority = rest.left(authorityEnd);
    const QString path = rest.mid(authorityEnd);
    if (authority.contains(QLatin1Char('@')) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return QStringLiteral("不能带用户名、参数或#");
    if (!path.isEmpty() && path != QLatin1String("/") && path != QLatin1String("/getdata")
        && path != QLatin1String("/getdata/"))
        return QStringLiteral("路径只能是 /getdata");
    if (authority.count(QLatin1Char(':')) > 1)
        return QStringLiteral("不是有效的地址");
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? authority : authority.left(colon);
    int port = kWeightServicePort;
    // "host:" keeps the service's own port, as it always did.
    if (colon >= 0 && colon + 1 < authority.size() && !readPort(authority.mid(colon + 1), port))
        return kPortRange;
    if (host.isEmpty())
        return QStringLiteral("缺少主机");
    QString usable;
    if (const QString why = hostProblem(host, usable); !why.isEmpty())
        return why;
    address.host = usable;
    address.port = port;
    address.url = QStringLiteral("%1://%2:%3/getdata").arg(scheme, usable).arg(port);
    return QString();
}

QString ReadPlcAddress(const QString &typed, PeerAddress &address)
{
    address = PeerAddress();
    const QString text = KtTrim(typed);
    if (text.contains(QLatin1Char('/')) || text.count(QLatin1Char(':')) > 1)
        return QStringLiteral("只能填 主机 或 主机:端口");
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    int port = 0;
    if (colon >= 0 && !readPort(text.mid(colon + 1), port))
        return kPortRange;
    if (host.isEmpty())
        return QStringLiteral("缺少主机");
    for (QChar c : host) {
        const bool plain = c.unicode() < 0x80 && c.isLetterOrNumber();
        if (!plain && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return QStringLiteral("不是有效的主机");
    }
    // An address of the site's network: a numeric address or a name with its domain.
    if (!host.contains(QLatin1Char('.')))
        return QStringLiteral("不是有效的主机");
    QString usable;
    if (const QString why = hostProblem(host, usable); !why.isEmpty())
        return why;
    address.host = usable;
    address.port = port;
    return QString();
}

} // namespace Console
