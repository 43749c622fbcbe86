// Typed addresses of the weight service and the curtain PLC.
#include "StationAddresses.h"

#include "NetAddress.h"
#include "NumberText.h"
#include "ketraToolUnit.h"

namespace Console
{

namespace
{

constexpr int kWeightServicePort = 44444;

// The rule both devices share once the address is read: an IPv4 address of the site's network.
QString deviceHost(const HttpAddress &parts, PeerAddress &address)
{
    if (!parts.ipv4)
        return QStringLiteral("“%1”是主机名，这里只能填IPv4地址").arg(parts.host);
    if (!IsLanAddress(parts.host)) {
        address.outsideLan = true;
        return QStringLiteral("不是局域网地址，应以 10.、127.、172. 或 192.168. 开头");
    }
    address.host = parts.host;
    return QString();
}

} // namespace

QString ReadWeightServiceAddress(const QString &typed, PeerAddress &address)
{
    address = PeerAddress();
    const QString text = KtTrim(typed);
    if (text.isEmpty())
        return QStringLiteral("缺少地址");
    // Before anything else is read, so that no reason quotes a character of a user part.
    if (text.contains(u'@') || text.contains(QChar(0xFF20)))
        return QStringLiteral("不能带用户名或密码（不能含“@”）");
    if (const QString why = FullWidthProblem(text); !why.isEmpty())
        return why;
    // A bare address or address:port is the service's own http address.
    HttpAddress parts;
    if (const QString why = SiteAddressProblem(WithHttpScheme(text), &parts); !why.isEmpty())
        return why;
    if (!parts.rest.isEmpty() && parts.rest != QLatin1String("/") && parts.rest != QLatin1String("/getdata")
        && parts.rest != QLatin1String("/getdata/"))
        return QStringLiteral("路径只能是 /getdata");
    if (const QString why = deviceHost(parts, address); !why.isEmpty())
        return why;
    address.port = parts.port > 0 ? parts.port : kWeightServicePort;
    address.url = QStringLiteral("%1://%2:%3/getdata").arg(parts.scheme, address.host).arg(address.port);
    return QString();
}

QString ReadPlcAddress(const QString &typed, PeerAddress &address)
{
    address = PeerAddress();
    const QString text = KtTrim(typed);
    if (text.isEmpty())
        return QStringLiteral("缺少地址");
    // Before anything else is read, so that no reason quotes a character of a user part.
    for (const QChar c : {QChar(u'/'), QChar(u'?'), QChar(u'#'), QChar(u'@'), QChar(0xFF20)})
        if (text.contains(c))
            return QStringLiteral("只能填 地址 或 地址:端口");
    if (const QString why = FullWidthProblem(text); !why.isEmpty())
        return why;
    HttpAddress parts;
    if (const QString why = HttpAddressProblem(QStringLiteral("http://") + text, &parts); !why.isEmpty())
        return why;
    if (const QString why = deviceHost(parts, address); !why.isEmpty())
        return why;
    address.port = parts.port;
    return QString();
}

} // namespace Console
