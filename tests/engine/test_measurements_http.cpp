/*
 * Checks which requests a HomeState sends when its measurements run through IoSpeedTestClient
 * against a local TLS server. Each test builds a new Bench, sets options on its state, awaits one
 * measurement and then reads back what the server recorded. Paths, query order, body sizes and
 * connection numbers are compared exactly, while a measured rate only has to exist or be above
 * zero. Settings, the refused lane and the cancel flag must be in place before the measurement
 * starts, because the requests are made while it is awaited.
 */
#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/home_state_access.h"
#include "support/scripted_server.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

// The measurements of a speed run through the real client, against a
// scripted HTTPS server that stands in for the public hosts.
namespace {

// The handler captures this, so a Bench has to stay where it was built. The state is declared
// after the server and is therefore destroyed first, while the server its client talks to still
// exists.
struct Bench {
    Bench()
    {
        server.enableTls({hosts::speedTest, hosts::google});
        server.handler = [this](std::shared_ptr<Exchange> exchange) {
            const ReceivedRequest &request = exchange->request();
            const QUrlQuery query(request.url());
            if (request.method == "POST") {
                const int lane = query.queryItemValue("lane").toInt();
                // A query without a lane reads as 0 through toInt(), so it would be refused just
                // when failUploadLane is 0.
                exchange->respond(lane == failUploadLane ? 413 : 200, "ok");
                return;
            }
            const qint64 bytes = query.queryItemValue("bytes").toLongLong();
            // The lanes get the start of their answer and the phase's limit
            // ends them: the sizes asked are what is checked.
            exchange->respondInPart(bytes, QByteArray(4096, 'd'));
        };
        state = std::make_unique<HomeState>(
            std::make_unique<IoSpeedTestClient>(server.routeTo({hosts::speedTest, hosts::google})));
    }

    // Returns copies in the order the server recorded them, which the ping test relies on when it
    // matches entry i with r=i.
    QList<ReceivedRequest> requests(const QByteArray &method) const
    {
        QList<ReceivedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.method == method) {
                found.append(request);
            }
        }
        return found;
    }

    ScriptedServer server;
    // Lane numbers start at 0, so -1 refuses none. The handler reads the value at each POST.
    int failUploadLane = -1;
    std::unique_ptr<HomeState> state;
};

} // namespace

class TestMeasurementsHttp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pingSeriesFollowsTheServer_data()
    {
        QTest::addColumn<SpeedServer>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("auto") << SpeedServer::automatic << hosts::speedTest << "/__down";
        QTest::newRow("google") << SpeedServer::google << hosts::google << "/favicon.ico";
    }
    void pingSeriesFollowsTheServer()
    {
        QFETCH(SpeedServer, server);
        QFETCH(QString, host);
        QFETCH(QString, path);
        Bench bench;
        bench.state->setServer(server);
        const QList<double> samples = await(bench.state->measurePing());
        QCOMPARE(samples.size(), 5);
        const auto gets = bench.requests("GET");
        QCOMPARE(gets.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(gets[i].header("host"), host.toLatin1());
            QCOMPARE(gets[i].url().path(), path);
            // The whole query string is compared, so an added parameter or another order fails
            // too; the fourth sample must send exactly bytes=1&r=3.
            QCOMPARE(gets[i].url().query(), QString("bytes=1&r=%1").arg(i));
        }
    }

    void downloadLanes_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("bytes");
        // Bytes are per lane: 8 lanes of 25,000,000 ask for 200 MB, the large setting's 10 lanes
        // of 50,000,000 for 500 MB.
        QTest::newRow("default") << false << 8 << "25000000";
        QTest::newRow("large") << true << 10 << "50000000";
    }
    void downloadLanes()
    {
        QFETCH(bool, large);
        QFETCH(int, lanes);
        QFETCH(QString, bytes);
        Bench bench;
        bench.state->setLargeSpeedFile(large);
        // Only the lanes: the latency series beside them has tests of its own.
        bench.state->setQualityHints(false);
        bench.state->setTransferLimit(std::chrono::milliseconds(600));
        QVERIFY(await(bench.state->measureDownload()) > 0.0);
        const auto gets = bench.requests("GET");
        QCOMPARE(gets.size(), lanes);
        QSet<int> lanesSeen;
        QSet<int> connections;
        for (const auto &request : gets) {
            const QUrlQuery query(request.url());
            QStringList keys;
            for (const auto &[key, value] : query.queryItems()) {
                keys.append(key);
            }
            QCOMPARE(keys, (QStringList{"bytes", "cacheBust", "lane"}));
            QCOMPARE(query.queryItemValue("bytes"), bytes);
            lanesSeen.insert(query.queryItemValue("lane").toInt());
            connections.insert(request.connection);
        }
        QCOMPARE(lanesSeen.size(), lanes);
        // Eight distinct lane numbers with 7 as the largest are 0 to 7, with no gap or repeat, as
        // long as none is negative.
        QCOMPARE(*std::max_element(lanesSeen.begin(), lanesSeen.end()), lanes - 1);
        QCOMPARE(connections.size(), lanes); // every lane on a connection of its own
    }

    void uploadLanes_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<qint64>("size");
        // The sizes are 8 MiB and 10 MiB per lane. The lane count stays at four in both rows,
        // unlike for downloads.
        QTest::newRow("default") << false << qint64(8'388'608);
        QTest::newRow("large") << true << qint64(10'485'760);
    }
    void uploadLanes()
    {
        QFETCH(bool, large);
        QFETCH(qint64, size);
        Bench bench;
        bench.state->setLargeSpeedFile(large);
        QVERIFY(await(bench.state->measureUploadSafely()).has_value());
        const auto posts = bench.requests("POST");
        QCOMPARE(posts.size(), 4);
        for (const auto &request : posts) {
            QCOMPARE(request.bodyBytes, size);
            QCOMPARE(request.url().path(), QString("/__up"));
            // Two spot values of the payload's fill, so a body of the right length but filled with
            // zeros does not pass.
            QCOMPARE(request.bodyStart.at(0), char(17));
            QCOMPARE(request.bodyStart.at(8), char(9));
            const QUrlQuery query(request.url());
            QCOMPARE(query.queryItems().first().first, QString("cacheBust"));
            QCOMPARE(query.queryItems().last().first, QString("lane"));
        }
    }

    void refusedUploadLaneGivesNoValueAfterAllLanes()
    {
        Bench bench;
        bench.failUploadLane = 2;
        const std::optional<double> rate = await(bench.state->measureUploadSafely());
        // One refused lane voids the whole measurement; no rate is worked out from the three that
        // succeeded.
        QVERIFY(!rate.has_value());
        // The other three lanes were carried to their end, not cut short.
        const auto posts = bench.requests("POST");
        QCOMPARE(posts.size(), 4);
        for (const auto &request : posts) {
            QCOMPARE(request.bodyBytes, qint64(8'388'608));
        }
    }

    void cancelledSeriesMakesNoRequest()
    {
        Bench bench;
        HomeStateTestAccess::setCancelRequested(*bench.state, true);
        bool stopped = false;
        try {
            await(bench.state->measurePing());
        } catch (const CancelledTest &) {
            stopped = true;
        }
        QVERIFY(stopped);
        // Lets the event loop turn, so a request started by mistake would have time to reach the
        // server before its absence is checked.
        QTest::qWait(50);
        QVERIFY(bench.server.requests().isEmpty());
        QCOMPARE(bench.server.connections(), 0);
    }
};

VYN_TEST_GUILESS_MAIN(TestMeasurementsHttp)
#include "test_measurements_http.moc"
