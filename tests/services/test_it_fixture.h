#pragma once
// Shared ground of the endpoint tests: a fake back office on loopback that the service cores
// are pointed at, and a runner for tables of endpoint cases (record in, request out, scripted
// answer, record and result back).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "JsonRead.h"
#include "ServiceTestSupport.h"
#include "UnitInternalTransfer.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

// Expected of a lookup's response text.
enum class Response { Ignore, Empty, Answer };

template <class R>
struct EndpointCase {
    const char *name;
    QJsonObject input;                       // fields of a fresh record, by key
    std::function<bool(R &, QString &)> call;
    QString path;                            // the one request expected ("" none)
    QJsonObject body;                        // its exact body
    QByteArray answer;                       // scripted once on path
    bool result;
    int code;
    QString msg;
    QJsonObject fields;                      // fields of the record afterwards, by key
    Response response = Response::Ignore;
};

// The `call` of a case for an endpoint that answers by its result alone.
template <class R, bool (*Call)(R &)>
bool ByResult(R &rec, QString &)
{
    return Call(rec);
}

// The `call` of a case for a lookup that answers through its response text: it found something
// when the text is not empty.
template <class R, void (*Call)(R &, QString &)>
bool ByResponse(R &rec, QString &response)
{
    Call(rec, response);
    return !response.isEmpty();
}

// The record's fields by key with msg added, for comparing with a case's expectations.
template <class R>
QJsonObject RecordView(const R &rec)
{
    QJsonObject view = R::Fields().toJson(rec);
    view.insert(QStringLiteral("msg"), rec.msg);
    return view;
}

class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestInstallation();
        SetLogSwitch(true);
        InternalTransfer_InitDefaults();
        PublicWeight_InitDefaults();
        scriptLogins();
        InternalTransfer_Configure(office.baseUrl(), "Admin", "digest", false, "30");
        PublicWeight_Configure(office.baseUrl(), "Admin", "", false, "digest");
    }
    void TearDown() override { SetLogSwitch(false); }

    void scriptLogins()
    {
        office.reply("sso/login",
                     FakeReply::json(R"({"code":"0","result":{"Token":"tok","Client":"cli","user":{"userName":"u"}}})"));
        office.reply("api/sys/login", FakeReply::json(R"({"code":0,"data":{"token":"tok","user":{"nickName":"n"}}})"));
    }

    // The requests other than the logins.
    QList<RecordedRequest> endpointRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : office.requests())
            if (r.path() != "sso/login" && r.path() != "api/sys/login")
                out.append(r);
        return out;
    }

    template <class R>
    void run(const QList<EndpointCase<R>> &cases)
    {
        for (const EndpointCase<R> &c : cases) {
            SCOPED_TRACE(c.name);
            office.clearRequests();
            office.clearScript();
            scriptLogins();
            if (!c.path.isEmpty())
                office.replyOnce(c.path, FakeReply::json(c.answer));
            R rec;
            for (auto it = c.input.begin(); it != c.input.end(); ++it)
                R::Fields().ref(rec, it.key().toLatin1().constData()) = it.value().toString();
            QString response = QStringLiteral("stale");
            const bool result = c.call(rec, response);
            const QList<RecordedRequest> sent = endpointRequests();
            if (c.path.isEmpty()) {
                EXPECT_TRUE(sent.isEmpty()) << "sent to " << (sent.isEmpty() ? "" : sent.first().path().toStdString());
            } else {
                ASSERT_EQ(sent.size(), 1);
                EXPECT_EQ(sent.first().path(), c.path);
                EXPECT_EQ(JsonToText(sent.first().json()).toStdString(), JsonToText(c.body).toStdString());
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(rec.code, c.code);
            EXPECT_EQ(rec.msg.toStdString(), c.msg.toStdString());
            const QJsonObject view = RecordView(rec);
            for (auto it = c.fields.begin(); it != c.fields.end(); ++it)
                EXPECT_EQ(view.value(it.key()).toString().toStdString(), it.value().toString().toStdString())
                    << "field " << it.key().toStdString();
            if (c.response == Response::Empty) {
                EXPECT_TRUE(response.isEmpty()) << response.toStdString();
            } else if (c.response == Response::Answer) {
                EXPECT_EQ(JsonObj(response), JsonObj(QString::fromUtf8(c.answer)));
            }
        }
    }

    ScopedProgramFolder folder;
    FakeBackOffice office;
};

// JSON object literals in the tables.
inline QJsonObject J(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
