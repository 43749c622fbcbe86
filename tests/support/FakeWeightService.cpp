/*
 * Serves scale readings as JSON by replacing the one scripted getdata reply of the fake back
 * office. The stored channels survive a scripted failure, so the next set() brings back every
 * channel's reading, not just the one it changes.
 */
#include "FakeWeightService.h"

#include <QJsonObject>

#include "NumberText.h"

FakeWeightService::FakeWeightService(const char *host) : m_server(host)
{
    // Until the first set(), a poll gets code 0 and no channels.
    publish();
}

QString FakeWeightService::address() const
{
    return m_server.baseUrlWithoutSlash();
}

void FakeWeightService::set(const QString &channel, double kilograms, bool stable)
{
    m_channels.insert(channel, QJsonObject{{QStringLiteral("value"), ShortestText(kilograms)},
                                           {QStringLiteral("stable"), stable ? QStringLiteral("true")
                                                                              : QStringLiteral("false")}});
    publish();
}

void FakeWeightService::fail(int code, const QString &message)
{
    m_server.reply(QStringLiteral("getdata"),
                   FakeReply::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}));
}

void FakeWeightService::httpError(int status)
{
    m_server.reply(QStringLiteral("getdata"), FakeReply::httpStatus(status));
}

int FakeWeightService::polls() const
{
    return m_server.count(QStringLiteral("getdata"));
}

void FakeWeightService::publish()
{
    // Works on a copy so that code and message stay out of the stored channels.
    QJsonObject body = m_channels;
    body.insert(QStringLiteral("code"), 0);
    body.insert(QStringLiteral("message"), QStringLiteral("ok"));
    m_server.reply(QStringLiteral("getdata"), FakeReply::json(body));
}
