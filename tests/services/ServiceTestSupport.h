#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QString>

#include "FakeBackOffice.h"
#include "Gbk.h"
#include "ProgramFolder.h"
#include "TestFolder.h"
#include "UnitPublicWeight.h"

// A small installation settings file in the test's program folder.
inline constexpr const char *kTestOperatorPassword = "135790";
inline constexpr const char *kTestServiceDigest = "0123456789abcdef0123456789abcdef";
inline void WriteTestInstallation()
{
    QDir().mkpath(ExePath(QStringLiteral("bin")));
    WriteFileBytes(ExePath(QStringLiteral("bin/Installation.ini")),
                   QByteArray("[INSTALLATION]\r\nOPERATORPASSWORD=") + kTestOperatorPassword
                       + "\r\nSERVICEPASSWORDDIGEST=" + kTestServiceDigest + "\r\n");
}

// Everything the station logged so far under its program folder, as one text.
inline QString AllLogText()
{
    QString text;
    QDirIterator it(ExePath(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += Gbk::decode(ReadFileBytes(it.next()));
    return text;
}

// Text of the log files whose name starts with prefix (e.g. "FailLog_", "InternalTransfer_").
inline QString LogTextOf(const QString &prefix)
{
    QString text;
    QDirIterator it(ExePath(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).fileName().startsWith(prefix))
            text += Gbk::decode(ReadFileBytes(file));
    }
    return text;
}

inline QJsonObject JsonObj(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A main back office on loopback with a valid token, so that endpoint calls go out alone.
class MainOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestInstallation();
        PublicWeight_InitDefaults();
        PWBaseUrl = office.baseUrl();
        PWToken = QStringLiteral("tok");
        PWTokenExpiry = QDateTime::currentDateTime().addSecs(3600);
    }
    // The body of the only request sent to path.
    QJsonObject sentBody(const QString &path) const
    {
        const QList<RecordedRequest> reqs = office.requestsTo(path);
        EXPECT_EQ(reqs.size(), 1) << path.toStdString();
        return reqs.value(0).json();
    }
    ScopedProgramFolder folder;
    FakeBackOffice office;
};
