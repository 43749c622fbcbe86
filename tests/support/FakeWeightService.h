#pragma once
#include <QString>

#include "FakeBackOffice.h"

// The weight communication service on 127.0.0.1: answers POST /getdata with the readings a
// test sets, per scale channel, in the service's reply format.
//
//   FakeWeightService scale;
//   scale.set("comm", 12345, true);       // 12.345 t, stable
//   w.weightIP = scale.address();         // "http://127.0.0.1:<port>"
//   scale.fail(3, "串口未打开");           // code 3 from now on
class FakeWeightService {
public:
    // host: the loopback address it listens on (127.0.0.1 unless given).
    explicit FakeWeightService(const char *host = "127.0.0.1");
    // "http://<host>:<port>", as the station keeps a full address of the service.
    QString address() const;
    int port() const { return m_server.port(); }
    // The reading of one channel in kilograms (the other channels keep theirs).
    void set(const QString &channel, double kilograms, bool stable);
    // Answers with a code other than 0 until the next set().
    void fail(int code, const QString &message);
    // Answers with an HTTP error status until the next set().
    void httpError(int status);
    int polls() const;

private:
    void publish();
    FakeBackOffice m_server;
    QJsonObject m_channels;
};
