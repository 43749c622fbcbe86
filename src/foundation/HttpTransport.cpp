#include "HttpTransport.h"

#include "MessagePump.h"
#include "NumberText.h"
#include "SaveFile.h"
#include "ScopeGuard.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QSaveFile>
#include <mutex>

namespace {
std::once_flag g_curlInit;

struct Transfer {
    QByteArray body;
    const std::function<bool(const char *, qsizetype)> *sink = nullptr;
    qint64 received = 0;
    QList<QByteArray> headers;
    qint64 lastActivityMs = 0;
    curl_off_t uploaded = 0;
    QElapsedTimer clock;
};

// Bytes of the request body going out also count as activity: a large upload on a slow line
// is not a silent peer.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(user);
    if (ulnow != t->uploaded) {
        t->uploaded = ulnow;
        t->lastActivityMs = t->clock.elapsed();
    }
    return 0;
}

// curl drops a custom header whose value is empty ("Name:"); its "Name;" form sends the header
// with the empty value, as the caller gave it.
QByteArray curlHeaderLine(QByteArray line)
{
    // A value from outside (a token the back office handed out) must not add header lines.
    line.replace('\r', QByteArray()).replace('\n', QByteArray());
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.mid(colon + 1).trimmed().isEmpty())
        return line.left(colon) + ';';
    return line;
}

size_t onBody(char *ptr, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const auto bytes = static_cast<qsizetype>(size * n);
    t->lastActivityMs = t->clock.elapsed();
    t->received += bytes;
    if (t->sink && *t->sink) {
        if (!(*t->sink)(ptr, bytes))
            return 0; // curl ends the transfer with a write error
    } else {
        t->body.append(ptr, bytes);
    }
    return size * n;
}

size_t onHeader(char *ptr, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    QByteArray line(ptr, static_cast<qsizetype>(size * n));
    line = line.trimmed();
    if (line.startsWith("HTTP/"))
        t->headers.clear(); // a new answer (e.g. after 100 Continue)
    else if (!line.isEmpty())
        t->headers.append(line);
    t->lastActivityMs = t->clock.elapsed();
    return size * n;
}

// The address curl is given: the host as the address rule dials it, no user part, and the
// characters outside ASCII of the path and query as UTF-8 percent-escapes.
QByteArray curlUrl(const HttpAddress &address)
{
    HttpAddress dialled = address;
    dialled.rest.clear();
    QByteArray url = dialled.dialUrl().toUtf8();
    for (const char c : address.rest.toUtf8()) {
        if (static_cast<unsigned char>(c) >= 0x80)
            url += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper();
        else
            url += c;
    }
    return url;
}

HttpResponse perform(const HttpRequest &req)
{
    HttpResponse res;
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpAddress address;
    if (!HttpAddressProblem(req.url, &address).isEmpty())
        return HttpUnusableAddressResponse(req.url);
    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        res.error = QStringLiteral("HTTP client could not be created");
        return res;
    }
    Transfer t;
    t.sink = &req.bodySink;
    t.clock.start();
    const qint64 totalLimitMs = req.totalTimeoutMs > 0
                                    ? req.totalTimeoutMs
                                    : qint64(qMax(1, req.connectTimeoutMs)) + qMax(1, req.readTimeoutMs);
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = curlUrl(address);
    curl_slist *headers = nullptr;
    // Also when something run by the message pump throws through the wait.
    ScopeExit cleanup([&] {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    });
    for (const QByteArray &h : req.headerLines)
        headers = curl_slist_append(headers, curlHeaderLine(h).constData());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // The login of the user part, its percent-escapes decoded: a password may hold "@" as the
    // site wrote it, and "/", "?" or "#" written as %2F, %3F, %23.
    const QByteArray user = address.loginUser();
    const QByteArray password = address.loginPassword();
    if (!address.userInfo.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(1, req.connectTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (req.http10)
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    if (req.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.constData());
    } else if (req.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.constData());
    }

    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    bool readTimedOut = false;
    bool totalTimedOut = false;
    qint64 connectedAtMs = -1;
    while (!done) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done)
            break;
        const qint64 now = t.clock.elapsed();
        if (connectedAtMs < 0) {
            curl_off_t connectUs = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectUs);
            // A connect measured as 0 us must not leave the read time-out unarmed: past the
            // connect time-out curl has either connected or given up.
            if (connectUs > 0 || now > req.connectTimeoutMs) {
                connectedAtMs = now;
                t.lastActivityMs = now;
            }
        }
        if (connectedAtMs >= 0 && now - t.lastActivityMs > req.readTimeoutMs) {
            readTimedOut = true;
            break;
        }
        if (now >= totalLimitMs) {
            totalTimedOut = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPumpSliceMs, nullptr);
        // The console runs while the peer is waited for; what the peer sends meanwhile waits
        // in the socket and is taken at the next turn, before the time-outs are looked at.
        PumpMessages();
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (readTimedOut) {
        res.timedOut = true;
        res.error = QStringLiteral("Read timed out");
    } else if (totalTimedOut) {
        res.timedOut = true;
        res.error = QStringLiteral("Timed out after %1 ms in all").arg(totalLimitMs);
    } else if (result != CURLE_OK) {
        res.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        res.refused = result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST;
        res.unusableAddress = result == CURLE_URL_MALFORMAT || result == CURLE_UNSUPPORTED_PROTOCOL;
        res.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(result));
    } else if (announced >= 0 && t.received < announced && req.method != "HEAD") {
        // curl reports a body cut short on most paths; this keeps a short answer from ever
        // passing as whole.
        res.error = QStringLiteral("answer cut short: %1 of %2 bytes").arg(t.received).arg(announced);
    } else {
        res.transportOk = status > 0;
        res.status = static_cast<int>(status);
        res.body = t.body;
        res.headerLines = t.headers;
        if (!res.transportOk)
            res.error = QStringLiteral("no HTTP answer");
    }
    return res;
}
} // namespace

HttpResponse HttpUnusableAddressResponse(const QString &url, const QString &why)
{
    HttpResponse res;
    res.unusableAddress = true;
    // Shown by the reading that judged it.
    res.error = QStringLiteral("unsupported address: %1 (%2)")
                    .arg(why.isEmpty() ? HttpAddressShown(url) : AddressWithoutUserInfo(KtTrim(url)),
                         why.isEmpty() ? HttpAddressProblem(url) : why);
    return res;
}

HttpResponse HttpExchange(const HttpRequest &request)
{
    PumpMessages();
    HttpResponse res = perform(request);
    PumpMessages();
    return res;
}

namespace {
HttpRequest downloadRequest(const QString &url, int idleTimeoutMs, int totalTimeoutMs)
{
    HttpRequest req;
    req.url = url;
    req.connectTimeoutMs = idleTimeoutMs;
    req.readTimeoutMs = idleTimeoutMs;
    req.totalTimeoutMs = totalTimeoutMs;
    return req;
}

bool downloadFailed(const HttpResponse &res, QString *error)
{
    if (res.success())
        return false;
    if (error)
        *error = res.transportOk ? QStringLiteral("HTTP %1").arg(res.status) : res.error;
    return true;
}
} // namespace

bool HttpDownload(const QString &url, QByteArray &bytes, QString *error, int timeoutMs)
{
    const HttpResponse res = HttpExchange(downloadRequest(url, timeoutMs, kDownloadTotalLimitMs));
    if (downloadFailed(res, error))
        return false;
    bytes = res.body;
    return true;
}

bool HttpDownloadToFile(const QString &url, const QString &targetPath, QString *error, int idleTimeoutMs)
{
    if (targetPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no target file");
        return false;
    }
    // QSaveFile writes beside the target and renames only on commit; without a commit its
    // temporary file is removed.
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    HttpRequest req = downloadRequest(url, idleTimeoutMs, kFileDownloadTotalLimitMs);
    QString writeError;
    req.bodySink = [&](const char *data, qsizetype size) {
        if (file.write(data, size) == size)
            return true;
        writeError = file.errorString();
        return false;
    };
    const HttpResponse res = HttpExchange(req);
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        if (error)
            *error = writeError;
        return false;
    }
    if (downloadFailed(res, error)) {
        file.cancelWriting();
        return false;
    }
    if (!CommitWhole(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
