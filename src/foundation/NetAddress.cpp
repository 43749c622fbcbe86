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
    else if (!http && (separator.size() < 2 || (separator.contains(u':') && lastAt(text, run, text.size()) >= 0)))
        return; // "host:port", "user:password@" (also one whose password begins with "/" or "\\")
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

// Why the user part cannot go as the login exactly as written (empty when it can), with what to
// change in it: a control character, written or as an escape, would cut the login or add a
// header line, and a ":" in the user name would move the rest of it into the password. Quotes
// nothing of it.
QString loginProblem(const HttpAddress &read)
{
    const auto control = [](const QByteArray &bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    };
    // Escapes written into the texts are no placeholders: joined, never passed through arg().
    const auto refused = [](const QString &field, const QString &where) {
        return QStringLiteral("地址中的") + field
               + QStringLiteral("含有控制字符（如 %00、%0A、%0D），无法照原样发送：请改正“@”前的") + field + where
               + QStringLiteral("，删去其中的控制字符（%00 到 %1F 和 %7F，以及直接写入的换行、制表符）");
    };
    if (control(read.loginUser()))
        return refused(QStringLiteral("用户名"), QStringLiteral("（第一个“:”之前）"));
    if (control(read.loginPassword()))
        return refused(QStringLiteral("密码"), QStringLiteral("（第一个“:”之后）"));
    if (read.loginUser().contains(':'))
        return QStringLiteral("地址中的用户名含有“:”（%3A），登录时会被当作用户名与密码之间的分隔："
                              "用户名里不能有“:”，请在“@”前改用不含“:”的用户名（第一个“:”之后才是密码，那里可以有“:”）");
    return QString();
}

// One reading of an address by one rule: why it cannot be used, its parts, and the "@" up to
// which it is hidden when shown or logged (-1: nothing to hide).
struct Judgement {
    QString why;
    HttpAddress parts;
    QString text;             // trimmed
    QString scheme;           // as written
    qsizetype hiddenTo = -1;
    bool fixSaid = false;     // why says what to change (else the address's form is the fix)
    QString shown() const { return hiddenTo < 0 ? text : scheme + QStringLiteral("***@") + text.mid(hiddenTo + 1); }
};

// The one judgement behind the transport's rule and the site's (site: an unclear user part is
// refused, and so are a host that is the word http or https and a "#"). An unclear address the
// program was given is read as the standard reads it, and shown so, where its authority names a
// host; otherwise everything up to its last "@" may be a login and stays hidden.
Judgement judge(const QString &address, bool site)
{
    Judgement j;
    j.text = KtTrim(address);
    if (j.text.isEmpty()) {
        j.why = QStringLiteral("地址为空");
        return j;
    }
    const QString &text = j.text;
    const AddressText t = ReadAddressText(text);
    j.scheme = t.scheme;
    j.hiddenTo = t.lastAt;
    if (const QString why = schemeProblem(t); !why.isEmpty()) {
        j.why = why;
        return j;
    }
    HttpAddress read;
    read.scheme = t.schemeWord;
    const qsizetype from = t.authorityStart;
    const qsizetype end = t.authorityEnd;
    qsizetype at = t.lastAt;
    if (t.unclear()) {
        if (site) {
            j.why = kUnclearUserPart;
            j.fixSaid = true;
            return j;
        }
        // An address the program was given: the authority as the standard reads it.
        at = lastAt(text, from, end);
    }
    // Until the authority is read, an unclear address is told without a word of it.
    const auto refuse = [&](const QString &why, bool fixSaid = false) {
        j.why = t.unclear() ? kUnclearUserPart : why;
        j.fixSaid = t.unclear() || fixSaid;
        return j;
    };
    if (at >= 0) {
        if (text.at(at) != u'@')
            return refuse(QStringLiteral("用户名与主机之间是全角“＠”（应为半角“@”）"), true);
        read.userInfo = text.mid(from, at - from);
        if (read.userInfo.isEmpty())
            return refuse(QStringLiteral("“@”前缺少用户名：请在“@”前写上用户名，或删去“@”"), true);
        if (const QString why = loginProblem(read); !why.isEmpty())
            return refuse(why, true);
    }
    const qsizetype hostFrom = at >= 0 ? at + 1 : from;
    if (const QString why = hostPortProblem(text.mid(hostFrom, end - hostFrom), read.host, read.ipv4, read.port);
        !why.isEmpty())
        return refuse(why);
    // The authority names a host: the address is what this reading says, and shown so.
    j.hiddenTo = at;
    read.rest = text.mid(end);
    for (qsizetype i = 0; i < read.rest.size(); ++i) {
        const QChar c = read.rest.at(i);
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace()) {
            j.why = QStringLiteral("路径中含有空格或控制字符：请删去它们（路径中的空格应写作 %20）");
            j.fixSaid = true;
            return j;
        }
        if (c == u'%' && (i + 2 >= read.rest.size() || !isHexDigit(read.rest.at(i + 1)) || !isHexDigit(read.rest.at(i + 2)))) {
            j.why = QStringLiteral("路径中的“%”后应为两位十六进制数（“%”本身应写作 %25）");
            j.fixSaid = true;
            return j;
        }
    }
    if (site && (read.host == QLatin1String("http") || read.host == QLatin1String("https"))) {
        j.why = QStringLiteral("主机“%1”是协议名（地址应以“%1://”开头）").arg(read.host);
        j.fixSaid = true;
        return j;
    }
    // A request's path is put after the site's address, and everything after a "#" never leaves
    // the station (as in a browser): what the site wrote there would not be what is sent.
    if (site && read.rest.contains(u'#')) {
        j.why = QStringLiteral("地址中不能有“#”（“#”及其后的部分是网页内的位置，不会发给后台；请删去“#”及其后的部分）");
        j.fixSaid = true;
        return j;
    }
    j.parts = read;
    return j;
}

QString judged(const QString &address, HttpAddress *parts, bool site, bool *fixSaid = nullptr)
{
    const Judgement j = judge(address, site);
    if (parts)
        *parts = j.parts;
    if (fixSaid)
        *fixSaid = j.fixSaid;
    return j.why;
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
    return judged(address, parts, false);
}

bool HttpAddressUsable(const QString &address)
{
    return HttpAddressProblem(address).isEmpty();
}

QString SiteAddressProblem(const QString &address, HttpAddress *parts, bool *fixSaid)
{
    return judged(address, parts, true, fixSaid);
}

QString HttpAddressShown(const QString &address)
{
    return judge(address, false).shown();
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

namespace {
// The port a request goes to: the one written, else the scheme's own.
int portDialled(const HttpAddress &a)
{
    return a.port > 0 ? a.port : (a.scheme == QLatin1String("https") ? 443 : 80);
}
} // namespace

QString WithHiddenUserPart(const QString &typed, const QString &original, bool *elsewhere)
{
    if (elsewhere)
        *elsewhere = false;
    const AddressText edited = ReadAddressText(typed);
    const AddressText was = ReadAddressText(original);
    if (edited.lastAt < 0 || was.lastAt < 0 || edited.lastAt != edited.authorityStart + 3
        || typed.mid(edited.authorityStart, 4) != QLatin1String("***@"))
        return typed;
    // The login goes only where it was written for: the same scheme, host and port.
    HttpAddress now, before;
    if (!SiteAddressProblem(WithHttpScheme(typed), &now).isEmpty()
        || !SiteAddressProblem(WithHttpScheme(original), &before).isEmpty() || now.scheme != before.scheme
        || now.host != before.host || portDialled(now) != portDialled(before)) {
        if (elsewhere)
            *elsewhere = true;
        return typed;
    }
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
