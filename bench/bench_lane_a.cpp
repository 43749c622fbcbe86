// Lane A's two busiest steps against the loopback fakes, side by side with the bare HTTP round
// trips of the very requests each step made: plate -> entry barrier (two tracking lookups) and
// weigh click -> saved weighing (two lookups and the save). The ratio is station time over
// round-trip time; what the station adds on top is the ratio's part above 1.
//
// The weighing runs without monitor pictures: their 200/300 ms settle pauses are fixed waits
// for the cameras, not work of the station, and would only measure themselves.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/console/LaneAStation.h"
#include "BenchApplication.h"
#include "HttpTransport.h"

namespace {

constexpr int kRounds = 200;

// The bare exchange of one recorded request: same method, address, header lines and body.
qint64 ReplayNs(const QString &base, const RecordedRequest &r)
{
    HttpRequest http;
    http.method = r.method;
    http.url = base + QString::fromUtf8(r.rawPath.mid(1));
    for (const QByteArray &line : r.headerLines) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (name != "host" && name != "content-length")
            http.headerLines << line;
    }
    http.body = r.body;
    QElapsedTimer t;
    t.start();
    HttpExchange(http);
    return t.nsecsElapsed();
}

struct Figures {
    std::vector<qint64> station, bare;
    static double median(std::vector<qint64> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : double(v[v.size() / 2]);
    }
    void print(const char *name) const
    {
        const double s = median(station) / 1e6, b = median(bare) / 1e6;
        std::printf("%-28s station %8.3f ms   bare round trips %8.3f ms   ratio %5.2f   (%d rounds, medians)\n", name,
                    s, b, b > 0 ? s / b : 0.0, int(station.size()));
    }
};

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);

    LaneAStation s;
    TFrmMain_publicWeight &w = s.start();
    for (QTimer *t : {w.weightTimer, w.rasterTimer, w.cameraTimer})
        t->stop();
    TKTCamera *left = FindCameraById(cidALeft);
    const QString plate = QStringLiteral("闽A12345");
    s.firstDue(plate);
    s.office.reply(QStringLiteral("api/sys/saveFirstWeight"),
                   LaneAStation::found(QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")}}));
    const QString base = s.office.baseUrl();
    // The bare round trips of every request the step just made.
    auto replayAllNs = [&] {
        qint64 bare = 0;
        for (const RecordedRequest &r : s.office.requests())
            bare += ReplayNs(base, r);
        return bare;
    };
    w.Edt_weightValue = w.Edt_weightValue2 = w.Edt_weightValue3 = QStringLiteral("0");

    // Plate -> entry barrier.
    Figures arrival;
    for (int i = 0; i < kRounds; ++i) {
        w.ResetLaneA();
        s.office.clearRequests();
        QElapsedTimer t;
        t.start();
        w.PlateArrivedA(plate, QString(), false, left);
        arrival.station.push_back(t.nsecsElapsed());
        if (w.edt_carNo_input->text() != plate) {
            std::fprintf(stderr, "the plate arrival failed\n");
            return 1;
        }
        arrival.bare.push_back(replayAllNs());
    }

    // Weigh click -> saved weighing.
    w.aMidEnabled = w.aMidEnabled2 = w.aMidEnabled3 = QStringLiteral("0");
    Figures weighing;
    for (int i = 0; i < kRounds; ++i) {
        w.ResetLaneA();
        w.edt_carNo_input->setText(plate);
        w.triggerCameraA = left;
        w.lbl_inputPlate->setText(QStringLiteral("进场过磅"));
        w.Edt_weightValue = w.Edt_weightValue2 = w.Edt_weightValue3 = QStringLiteral("25.14");
        w.SetLamp(w.Shape1, QStringLiteral("lime"));
        s.office.clearRequests();
        QElapsedTimer t;
        t.start();
        w.BtnWeightA->click();
        weighing.station.push_back(t.nsecsElapsed());
        if (!w.weighedA) {
            std::fprintf(stderr, "the weighing was not saved\n");
            return 1;
        }
        weighing.bare.push_back(replayAllNs());
    }

    arrival.print("plate -> entry barrier");
    weighing.print("weigh click -> saved");
    return 0;
}
