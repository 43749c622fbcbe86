#pragma once
// Fixture of the second-site endpoint tests: a logged-in second-site client against a fake back
// office on loopback, with the tag logs switched on.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "JsonRead.h"
#include "ServiceTestSupport.h"
#include "UnitHalden2.h"
#include "ketraLogUnit.h"

class Hl2Endpoint : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestInstallation();
        Halden2_InitDefaults();
        Halden2_Configure(office.baseUrl(), QStringLiteral("Admin"), QStringLiteral("pw-digest"), false,
                          QStringLiteral("30"));
        office.reply(QStringLiteral("api/sys/login"),
                     FakeReply::json(R"({"code":0,"data":{"token":"tok-hl","user":{"nickName":"N"}}})"));
        SetLogSwitch(true);
    }
    void TearDown() override { SetLogSwitch(false); }

    // Scripts the next answer of path.
    void answer(const QString &path, const QByteArray &json) { office.replyOnce(path, FakeReply::json(json)); }
    void answer(const QString &path, const FakeReply &reply) { office.replyOnce(path, reply); }

    // The body of the only request sent to path.
    QJsonObject sent(const QString &path)
    {
        const QList<RecordedRequest> r = office.requestsTo(path);
        EXPECT_EQ(r.size(), 1) << path.toStdString();
        if (r.isEmpty())
            return {};
        EXPECT_EQ(r.first().header("token"), QByteArray("tok-hl"));
        return r.first().json();
    }
    QStringList sentKeys(const QString &path) { return sent(path).keys(); }

    ScopedProgramFolder folder;
    FakeBackOffice office;
};

// A sorted key list, for comparing with QJsonObject::keys().
inline QStringList SortedKeys(QStringList keys)
{
    keys.sort();
    return keys;
}

// The body of a first-page query (page 1 of 100) with the filter's keys.
inline QJsonObject FirstPageQuery(QJsonObject filter)
{
    filter.insert(QStringLiteral("pageNum"), 1);
    filter.insert(QStringLiteral("pageSize"), 100);
    return filter;
}

// {"code":0,"data":{"list":[items...]}}
inline QByteArray PageAnswer(const QList<QByteArray> &items)
{
    QByteArray list;
    for (const QByteArray &i : items)
        list += (list.isEmpty() ? "" : ",") + i;
    return R"({"code":0,"msg":"ok","data":{"total":)" + QByteArray::number(items.size()) + R"(,"list":[)" + list
        + "]}}";
}
