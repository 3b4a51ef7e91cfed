/*
 * Runs the ping, download, upload and loaded latency measurements of HomeState on a fake clock and
 * a scripted client, then checks the requests sent, the results, and the progress and gauge left
 * behind. Where a test scripts replies, it sets the responder before starting the measurement, and
 * settle then brings the task to its outcome. The responder is called as a request goes out, so it
 * can fix when that request ends and also change a setting or ask for a stop in the middle of a
 * series. Expected values rest on these scripted times, so changing a duration usually means
 * working out the expectations again.
 */
#include "state/home_state.h"

#include "support/fake_client.h"
#include "support/home_state_access.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

#include <cmath>

namespace {

// Quality hints start off: most cases count the lanes' own requests, and
// the loaded latency series beside the lanes has cases of its own.
struct Fixture {
    // The members are initialised before this body runs, so state already exists when the switch
    // is set.
    explicit Fixture(bool qualityHints = false) { state->setQualityHints(qualityHints); }

    // Declaration order matters: client refers to clock, and state is built from both. Destruction
    // runs in reverse, so state goes first, while the client and clock it uses are still there.
    FakeClock clock;
    FakeClient client{clock};
    // The state owns only a forwarding wrapper. The FakeClient stays in the fixture, so its
    // request log can still be read after a test has destroyed the state.
    std::unique_ptr<HomeState> state =
        std::make_unique<HomeState>(std::make_unique<ForwardingClient>(client), clock);
};

// Tells latency samples from lanes by the "during" query item. Requests of a plain ping series
// carry bytes and r but not during, so they do not count as samples here.
bool isSample(const FakeClient::Request &request)
{
    return QUrlQuery(request.uri).hasQueryItem("during");
}

// Gives an empty string when the key is absent, so comparing the lane of a sample with "0" is
// simply false.
QString queryValue(const QUrl &uri, const QString &key)
{
    return QUrlQuery(uri).queryItemValue(key);
}

} // namespace

// Lets the loaded latency table hold a std::optional<double> column, which addColumn and QFETCH
// pass through Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<double>)

class TestHomeStateMeasurements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this first and then runs pingSeries once per row, so both servers go through
    // the same checks.
    void pingSeries_data()
    {
        QTest::addColumn<SpeedServer>("server");
        QTest::addColumn<QString>("address");
        QTest::newRow("auto") << SpeedServer::automatic << "https://speed.cloudflare.com/__down";
        QTest::newRow("google") << SpeedServer::google << "https://www.google.com/favicon.ico";
    }

    void pingSeries()
    {
        QFETCH(SpeedServer, server);
        QFETCH(QString, address);
        Fixture f;
        f.state->setServer(server);
        QList<double> progressAtRequest;
        // Progress is read as the request goes out, before its sample is done. The first request
        // therefore sees 0.0 and the fifth sees 0.8, four samples of five; 1.0 appears only after
        // the last one ends.
        f.client.responder = [&](const FakeClient::Request &) {
            progressAtRequest.append(f.state->progress());
            FakeReply reply;
            // 15,250 microseconds must come back as 15.25 ms, so a result cut to whole
            // milliseconds would fail.
            reply.endMicros = 15'250;
            return reply;
        };
        const auto outcome = settle(f.state->measurePing());
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, (QList<double>{15.25, 15.25, 15.25, 15.25, 15.25}));
        const auto uris = f.client.uris();
        QCOMPARE(uris.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(uris[i].toString(), address + "?bytes=1&r=" + QString::number(i));
        QCOMPARE(progressAtRequest, (QList<double>{0.0, 0.2, 0.4, 0.6, 0.8}));
        QCOMPARE(f.state->progress(), 1.0);
        // A ping moves progress but leaves the speed gauge at zero.
        QCOMPARE(f.state->liveMbps(), 0.0);
    }

    // The server setting is read at every sample.
    void pingFollowsAServerChangeMidSeries()
    {
        Fixture f;
        // The change is made while r=1 is being sent, when its address is already settled. That
        // request still goes to the first host, and r=2 is the first to use the new one.
        f.client.responder = [&](const FakeClient::Request &request) {
            if (queryValue(request.uri, "r") == "1")
                f.state->setServer(SpeedServer::google);
            return FakeReply{};
        };
        QVERIFY(!settle(f.state->measurePing()).error);
        const auto uris = f.client.uris();
        QCOMPARE(uris[1].host(), QString("speed.cloudflare.com"));
        QCOMPARE(uris[2].host(), QString("www.google.com"));
    }

    void cancelledBeforeTheSeriesMakesNoRequest()
    {
        Fixture f;
        // The flag is set before the measurement starts and has to survive that start: a series
        // that cleared it on entry would send requests and fail this test.
        HomeStateTestAccess::setCancelRequested(*f.state, true);
        const auto outcome = settle(f.state->measurePing());
        QVERIFY(outcome.failedWith<CancelledTest>());
        QVERIFY(f.client.requests().isEmpty());
    }

    // A stop asked during the third sample lets it finish, then ends the
    // series before the fourth request.
    void stopDuringTheThirdSample()
    {
        Fixture f;
        f.client.responder = [&](const FakeClient::Request &request) {
            if (queryValue(request.uri, "r") == "2")
                HomeStateTestAccess::setCancelRequested(*f.state, true);
            return FakeReply{};
        };
        const auto outcome = settle(f.state->measurePing());
        QVERIFY(outcome.failedWith<CancelledTest>());
        QCOMPARE(f.client.requests().size(), 3);
        QVERIFY(f.client.requests()[2].endedMicros.has_value());
        // The third sample still counts although the stop was asked during it: 3 of 5 gives 0.6,
        // and the cancelled series leaves progress there.
        QCOMPARE(f.state->progress(), 0.6);
    }

    // The large file setting changes both the lane count and the bytes per lane, so the two are
    // checked together.
    void downloadLanes_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("default") << false << 8 << "25000000";
        QTest::newRow("large") << true << 10 << "50000000";
    }

    void downloadLanes()
    {
        QFETCH(bool, large);
        QFETCH(int, lanes);
        QFETCH(QString, bytes);
        Fixture f;
        f.state->setLargeSpeedFile(large);
        // The download ignores the ping server.
        f.state->setServer(SpeedServer::google);
        f.client.responder = [](const FakeClient::Request &) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(400);
            return reply;
        };
        const auto outcome = settle(f.state->measureDownload());
        QVERIFY(!outcome.error);
        const auto requests = f.client.requests();
        QCOMPARE(requests.size(), lanes);
        for (int i = 0; i < lanes; ++i) {
            // The value comes from the clock's wall time at the start. All lanes are opened before
            // fake time moves on, so they share it and differ only in the lane number.
            const QString cacheBust = QString::number(FakeClock::wallOriginMicros);
            QCOMPARE(requests[i].uri.toString(), "https://speed.cloudflare.com/__down?bytes=" + bytes +
                                                     "&cacheBust=" + cacheBust + "&lane=" + QString::number(i));
        }
        QCOMPARE(f.state->progress(), 1.0);
        QVERIFY(f.state->liveMbps() > 0.0);
    }

    // The setting is read once, when the measurement starts: turning it on
    // while the first lane is being opened changes nothing in this download.
    void switchDuringADownloadWaitsForTheNext()
    {
        Fixture f;
        // The setter runs on the first request and again on the later ones. The seven lanes opened
        // after the first would show a changed size if the setting were read per lane.
        f.client.responder = [&](const FakeClient::Request &) {
            f.state->setLargeSpeedFile(true);
            FakeReply reply;
            reply.endMicros = FakeReply::ms(100);
            return reply;
        };
        QVERIFY(!settle(f.state->measureDownload()).error);
        QCOMPARE(f.client.requests().size(), 8);
        for (const auto &request : f.client.requests())
            QCOMPARE(queryValue(request.uri, "bytes"), QString("25000000"));
        QVERIFY(!settle(f.state->measureDownload()).error);
        // The log keeps growing over both downloads: 8 lanes from the first and 10 from the second
        // make 18.
        QCOMPARE(f.client.requests().size(), 18);
        QCOMPARE(queryValue(f.client.requests().last().uri, "bytes"), QString("50000000"));
    }

    // Publishes go through the gauge smoothing: a first window of 100 Mbps
    // shows 34, the next one moves it to 41.7928.
    void downloadPublishesSmoothedRates()
    {
        Fixture f;
        QList<std::pair<std::int64_t, double>> gauge;
        // Only changes of the gauge are recorded, with the fake time they appeared at. The first
        // event is recorded whatever the gauge shows, so an event before 300 ms would add an entry
        // in front. A publish that repeats the same value goes unseen.
        f.client.afterEvent = [&] {
            if (gauge.isEmpty() || gauge.last().second != f.state->liveMbps())
                gauge.append({f.clock.nowMs(), f.state->liveMbps()});
        };
        f.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(1000);
            // Byte counts are running totals for the lane. The second window is 7,500,000 -
            // 3,750,000 = 3,750,000 bytes in 300 ms, which is 100 Mbps like the first, so the move
            // from 34 to 41.7928 comes from smoothing alone.
            if (queryValue(request.uri, "lane") == "0") {
                // 100 Mbps is 12,500 bytes per millisecond.
                reply.progress = {{FakeReply::ms(300), 3'750'000}, {FakeReply::ms(600), 7'500'000}};
            }
            return reply;
        };
        const auto outcome = settle(f.state->measureDownload());
        QVERIFY(!outcome.error);
        // All eight lanes end at 1000 ms, yet only one new value may appear there, so the end must
        // not move the gauge once per lane.
        QCOMPARE(gauge.size(), 3);
        QCOMPARE(gauge[0].first, 300);
        QVERIFY(std::abs(gauge[0].second - 34.0) < 1e-9);
        QCOMPARE(gauge[1].first, 600);
        QVERIFY(std::abs(gauge[1].second - 41.7928) < 1e-9);
        // The end publishes its window once more.
        QCOMPARE(gauge[2].first, 1000);
        QCOMPARE(f.state->progress(), 1.0);
    }

    // A detached state gets no more changes, and the measurement still ends.
    // With quality hints on, the series beside the lanes stops with the state
    // and sends nothing through the client the state took with it.
    void downloadOutlivesItsState_data()
    {
        QTest::addColumn<bool>("hints");
        QTest::newRow("hints off") << false;
        QTest::newRow("hints on") << true;
    }

    void downloadOutlivesItsState()
    {
        QFETCH(bool, hints);
        Fixture f(hints);
        // This pointer is only good for starting the measurement; it dangles once the timer has
        // reset f.state.
        HomeState *state = f.state.get();
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            if (isSample(request)) {
                // Without the stop, r=1 and r=2 would follow at 300 and 600 ms.
                reply.endMicros = FakeReply::ms(300);
                return reply;
            }
            reply.progress = {{FakeReply::ms(250), 1'000'000}, {FakeReply::ms(500), 2'000'000}};
            reply.endMicros = FakeReply::ms(800);
            return reply;
        };
        auto task = state->measureDownload();
        // The zero timer fires from the event loop, so the state is destroyed after
        // measureDownload has returned its task and while the lanes are still running, well before
        // they end at 800 ms.
        QTimer::singleShot(0, [&] { f.state.reset(); });
        const auto outcome = settle(std::move(task));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QVERIFY(!f.state);
        // The download still yields a rate, so the running task cannot depend on the state being
        // alive.
        QVERIFY(*outcome.value > 0.0);
        int samples = 0;
        for (const auto &request : f.client.requests())
            samples += isSample(request);
        // With hints on, r=0 was sent before the state went away and nothing follows it. With
        // hints off there is no series at all.
        QCOMPARE(samples, hints ? 1 : 0);
    }

    // The sizes are 8 MiB and 10 MiB per lane. Unlike the download, the upload keeps four lanes in
    // both cases.
    void uploadLanes_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("default") << false << qsizetype(8'388'608);
        QTest::newRow("large") << true << qsizetype(10'485'760);
    }

    void uploadLanes()
    {
        QFETCH(bool, large);
        QFETCH(qsizetype, size);
        Fixture f;
        f.state->setLargeSpeedFile(large);
        f.client.responder = [](const FakeClient::Request &) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(1000);
            return reply;
        };
        const auto outcome = settle(f.state->measureUploadSafely());
        QVERIFY(outcome.finished);
        // The outer optional says that the task returned, the inner one that the upload succeeded.
        // A failed upload fills only the outer one, so both are checked before the double
        // dereference below.
        QVERIFY(outcome.value.has_value() && outcome.value->has_value());
        // Four lanes of 8,388,608 bytes are 268,435,456 bits; over 1000 ms that is 268.435456
        // Mbps. The large row gives 335.54432.
        QVERIFY(std::abs(**outcome.value - 4.0 * double(size) * 8 / 1000 / 1000) < 1e-9);
        const auto requests = f.client.requests();
        QCOMPARE(requests.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(requests[i].kind, FakeClient::Kind::upload);
            QCOMPARE(requests[i].uri.toString(), "https://speed.cloudflare.com/__up?cacheBust=" +
                                                     QString::number(FakeClock::wallOriginMicros) +
                                                     "&lane=" + QString::number(i));
            QCOMPARE(requests[i].payload.size(), size);
            // Two offsets with different expected values show that the payload is not one repeated
            // byte.
            QCOMPARE(int(quint8(requests[i].payload[0])), 17);
            QCOMPARE(int(quint8(requests[i].payload[8])), 9);
        }
    }

    // A 413 on one lane: no value, and only once all four lanes have ended.
    void uploadFailureGivesNoValue()
    {
        Fixture f;
        f.client.responder = [](const FakeClient::Request &request) {
            const bool rejected = queryValue(request.uri, "lane") == "2";
            FakeReply reply;
            // The rejected lane ends long before the others. A measurement that gave up at the
            // first failure would return at 50 ms, and the clock check below would not read 1200.
            reply.endMicros = FakeReply::ms(rejected ? 50 : 1200);
            if (rejected)
                reply.failStatus = 413;
            return reply;
        };
        const auto outcome = settle(f.state->measureUploadSafely());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QVERIFY(!outcome.value->has_value());
        QCOMPARE(f.clock.nowMs(), 1200);
        for (const auto &request : f.client.requests())
            QVERIFY(request.endedMicros.has_value());
        // The plain measurement reports the failure itself.
        FakeClient::Request rejected = f.client.requests()[2];
        QVERIFY(rejected.failed);
        // The same responder rejects lane 2 again, so the only difference is the method called:
        // this one passes the HttpError on, where the safe variant turned it into an empty value.
        const auto plain = settle(f.state->measureUpload());
        QVERIFY(plain.failedWith<HttpError>());
    }

    // The upload leaves the gauge at its last publish: no publish at the end.
    void uploadMakesNoFinalPublish()
    {
        Fixture f;
        f.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            // Ends before a quiet line would publish again.
            reply.endMicros = FakeReply::ms(400);
            if (queryValue(request.uri, "lane") == "0")
                reply.progress = {{FakeReply::ms(250), 8'388'608}};
            return reply;
        };
        const auto outcome = settle(f.state->measureUploadSafely());
        QVERIFY(outcome.value->has_value());
        // One full payload out of four gives 0.25. The other three lanes finish at 400 ms, so a
        // publish at the end would have moved progress further.
        QCOMPARE(f.state->progress(), 0.25);
        // First window: 8,388,608 bytes in 250 ms is about 268 Mbps, shown as 34 %.
        QVERIFY(std::abs(f.state->liveMbps() - 0.34 * 8'388'608 * 8 / 250.0 / 1000.0) < 1e-9);
    }

    // Samples take 300 ms + 10 ms per index, longer than the spacing, so
    // each starts when the one before ends: r=0 at 0, r=1 at 300, r=2 at
    // 610, r=3 at 930, r=4 at 1260, r=5 at 1600, r=6 at 1950. Those started
    // before 700 ms and the one in flight when the lanes end do not count.
    void loadedLatencyCountsSamplesAfterTheRampUp_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("lanesEndMs");
        QTest::addColumn<int>("samples");
        QTest::addColumn<std::optional<double>>("loaded");
        // r=3, r=4 and r=5 take 330, 340 and 350 ms, which gives 340. r=6 starts at 1950 and is
        // still running at 2000, so seven are sent but three count.
        QTest::newRow("r=3..5 counted") << false << 2000 << 7 << std::optional<double>(340);
        // r=5 starts at 1600 and is cut off at 1700, leaving 330 and 340, hence 335. Two counted
        // samples are enough for a value.
        QTest::newRow("r=3, r=4 counted") << false << 1700 << 6 << std::optional<double>(335);
        // r=4 runs from 1260 to 1600 and misses the end at 1500. The single sample left, r=3, is
        // too few, so the result stays empty.
        QTest::newRow("only r=3: unknown") << false << 1500 << 5 << std::optional<double>();
        QTest::newRow("none after the ramp-up") << false << 1000 << 4 << std::optional<double>();
        QTest::newRow("upload, r=3..5 counted") << true << 2000 << 7 << std::optional<double>(340);
    }

    void loadedLatencyCountsSamplesAfterTheRampUp()
    {
        QFETCH(bool, upload);
        QFETCH(int, lanesEndMs);
        QFETCH(int, samples);
        QFETCH(std::optional<double>, loaded);
        Fixture f(true);
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            reply.endMicros = isSample(request) ? FakeReply::ms(300 + 10 * queryValue(request.uri, "r").toInt())
                                                : FakeReply::ms(lanesEndMs);
            return reply;
        };
        const auto outcome = settle(upload ? f.state->measureUpload() : f.state->measureDownload());
        QVERIFY(!outcome.error);
        const LoadedLatency &measured = f.state->loadedLatency();
        QCOMPARE(upload ? measured.uploadMs : measured.downloadMs, loaded);
        // The two directions are kept apart: measuring one must not fill in the other.
        QCOMPARE(upload ? measured.downloadMs : measured.uploadMs, std::optional<double>());

        QList<FakeClient::Request> sent;
        for (const auto &request : f.client.requests()) {
            if (isSample(request))
                sent.append(request);
        }
        QCOMPARE(sent.size(), samples);
        for (int i = 0; i < sent.size(); ++i) {
            // Samples are downloads even while the lanes upload; only the during value names the
            // direction under load.
            QCOMPARE(sent[i].kind, FakeClient::Kind::download);
            QCOMPARE(sent[i].uri.toString(), "https://speed.cloudflare.com/__down?bytes=1&during=" +
                                                 QString(upload ? "upload" : "download") + "&r=" + QString::number(i));
        }
    }

    // The series asks the ping address, also when the server setting moved it;
    // with the switch off it sends nothing, and a failed sample fails nothing.
    void loadedSeriesRequests_data()
    {
        QTest::addColumn<bool>("hints");
        QTest::addColumn<SpeedServer>("server");
        QTest::addColumn<bool>("samplesFail");
        QTest::addColumn<QString>("firstSample");
        // The empty first sample marks the row that expects no series; the check at the end
        // requires both to be empty together.
        QTest::newRow("off") << false << SpeedServer::automatic << false << QString();
        QTest::newRow("on") << true << SpeedServer::automatic << false
                            << "https://speed.cloudflare.com/__down?bytes=1&during=download&r=0";
        QTest::newRow("on, google") << true << SpeedServer::google << false
                                    << "https://www.google.com/favicon.ico?bytes=1&during=download&r=0";
        QTest::newRow("on, samples fail") << true << SpeedServer::automatic << true
                                          << "https://speed.cloudflare.com/__down?bytes=1&during=download&r=0";
    }

    void loadedSeriesRequests()
    {
        QFETCH(bool, hints);
        QFETCH(SpeedServer, server);
        QFETCH(bool, samplesFail);
        QFETCH(QString, firstSample);
        Fixture f(hints);
        f.state->setServer(server);
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            // Samples of 300 ms put r=3, r=4 and r=5 at 900, 1200 and 1500 ms, all answered before
            // the lanes end at 2000. That is enough for a value unless the samples fail.
            reply.endMicros = FakeReply::ms(isSample(request) ? 300 : 2000);
            if (isSample(request) && samplesFail)
                reply.failStatus = 503;
            return reply;
        };
        const auto outcome = settle(f.state->measureDownload());
        QVERIFY(!outcome.error);
        QVERIFY(*outcome.value > 0);
        QList<QUrl> lanes;
        QList<QUrl> samples;
        for (const auto &request : f.client.requests())
            (isSample(request) ? samples : lanes).append(request.uri);
        // The lane count stays at eight in all rows, so neither the hints nor failing samples add
        // or remove a lane.
        QCOMPARE(lanes.size(), 8);
        QCOMPARE(samples.isEmpty(), firstSample.isEmpty());
        if (!samples.isEmpty())
            QCOMPARE(samples.first().toString(), firstSample);
        // Failed samples are dropped; the ones that answered were counted.
        QCOMPARE(f.state->loadedLatency().downloadMs.has_value(), hints && !samplesFail);
    }
};

// The test class is defined in a .cpp file and uses Q_OBJECT, so the generated moc code has to be
// included after it; without that its meta-object would be undefined at link time.
VYN_TEST_GUILESS_MAIN(TestHomeStateMeasurements)
#include "test_home_state_measurements.moc"
