#include "engine/download_measurement.h"

#include "support/fake_client.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

#include <cmath>

namespace {

const QUrl base(QStringLiteral("https://speed.example/__down?bytes=25000000"));

struct Publish {
    std::int64_t atMs;
    double progress;
    std::optional<double> windowMbps;
};

int laneOf(const FakeClient::Request &request)
{
    return QUrlQuery(request.uri).queryItemValue("lane").toInt();
}

// A download whose lanes answer as `script` says, recording every publish
// with the fake time it happened at.
struct Download {
    FakeClock clock;
    FakeClient client{clock};
    QList<Publish> publishes;

    TaskOutcome<double> run(std::function<FakeReply(int lane)> script, DownloadPlan plan = downloadPlan(false))
    {
        client.responder = [script](const FakeClient::Request &request) { return script(laneOf(request)); };
        auto publish = [this](double progress, std::optional<double> window) {
            publishes.append(Publish{clock.nowMs(), progress, window});
        };
        return settle(measureDownloadLanes(client, clock, base, plan, publish));
    }
};

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestDownloadMeasurement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plans()
    {
        QCOMPARE(downloadPlan(false).lanes, 8);
        QCOMPARE(downloadPlan(false).bytesPerLane, 25'000'000);
        QCOMPARE(downloadPlan(false).expectedTotal(), 200'000'000);
        QCOMPARE(downloadPlan(true).lanes, 10);
        QCOMPARE(downloadPlan(true).bytesPerLane, 50'000'000);
        QCOMPARE(downloadPlan(true).expectedTotal(), 500'000'000);
    }

    void laneAddressReplacesTheWholeQuery()
    {
        const QUrl uri = downloadLaneUri(base, 50'000'000, 1'767'225'600'123'456, 9);
        QCOMPARE(uri.toString(),
                 QString("https://speed.example/__down?bytes=50000000&cacheBust=1767225600123456&lane=9"));
    }

    // Reports at 150, 230, 455, 701 and 930 ms publish at 230, 455 and 930:
    // the warm-up mark at 701 restarts the window without publishing. The
    // end at 1000 ms publishes the last window.
    void publishWindows()
    {
        Download d;
        const auto outcome = d.run(
            [](int) {
                FakeReply reply;
                reply.endMicros = FakeReply::ms(1000);
                reply.progress = {{FakeReply::ms(150), 1'500'000}, {FakeReply::ms(230), 2'300'000},
                                  {FakeReply::ms(455), 4'550'000}, {FakeReply::ms(701), 7'010'000},
                                  {FakeReply::ms(930), 9'300'000}};
                return reply;
            },
            DownloadPlan{1, 10'000'000});
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(d.publishes.size(), 4);
        const std::int64_t times[] = {230, 455, 930, 1000};
        const double progress[] = {0.23, 0.455, 0.93, 1.0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(d.publishes[i].atMs, times[i]);
            QVERIFY(near(d.publishes[i].progress, progress[i]));
            // The line carried 80 Mbps throughout.
            QVERIFY(d.publishes[i].windowMbps.has_value());
            QVERIFY2(near(*d.publishes[i].windowMbps, 80.0), qPrintable(QString::number(*d.publishes[i].windowMbps)));
        }
        // From the mark at 701 ms and 7,010,000 bytes to 10,000,000 at 1000 ms.
        QVERIFY(near(*outcome.value, 80.0));
    }

    // Lanes' running totals add up; a report of one lane replaces only that
    // lane's count.
    void totalsAcrossLanes()
    {
        Download d;
        const auto outcome = d.run(
            [](int) {
                FakeReply reply;
                reply.endMicros = FakeReply::ms(600);
                reply.progress = {{FakeReply::ms(100), 1'000'000}, {FakeReply::ms(300), 5'000'000}};
                return reply;
            },
            DownloadPlan{8, 5'000'000});
        QVERIFY(!outcome.error);
        // The first publish comes at 300 ms, from lane 0's report, when the
        // other lanes still stand at their 100 ms counts.
        QCOMPARE(d.publishes.first().atMs, 300);
        QVERIFY(near(d.publishes.first().progress, (5'000'000 + 7 * 1'000'000) / 40'000'000.0));
        QVERIFY(near(*d.publishes.first().windowMbps, 12'000'000 * 8 / 300.0 / 1000.0));
        // Ended before 700 ms: the whole time counts.
        QVERIFY(near(*outcome.value, 40'000'000 * 8 / 600.0 / 1000.0));
    }

    // Warm-up at 712 ms with 10,000,000 bytes; 200,000,000 bytes after
    // 10,712 ms: 190,000,000 bytes in 10,000 ms.
    void rateCountedFromTheWarmUpMark()
    {
        Download d;
        const auto outcome = d.run([](int lane) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(10'712);
            if (lane == 0)
                reply.progress = {{FakeReply::ms(300), 2'000'000}, {FakeReply::ms(712), 10'000'000}};
            return reply;
        });
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, 152.0);
    }

    // All lanes done at 650 ms, no report at or after 700 ms.
    void shortDownloadCountsTheWholeTime()
    {
        Download d;
        const auto outcome = d.run([](int) {
            FakeReply reply;
            reply.progress = {{FakeReply::ms(100), 1'000'000}, {FakeReply::ms(400), 20'000'000}};
            reply.endMicros = FakeReply::ms(650);
            return reply;
        });
        QVERIFY(!outcome.error);
        QVERIFY(near(*outcome.value, 200'000'000 * 8 / 650.0 / 1000.0));
        QVERIFY(std::abs(*outcome.value - 2461.54) < 0.005);
        // The end publishes the window from the last publish (400 ms) on.
        const auto last = d.publishes.last();
        QCOMPARE(last.atMs, 650);
        QCOMPARE(last.progress, 1.0);
        QVERIFY(last.windowMbps.has_value());
    }

    // An end at the very time of the last publish has no window to publish,
    // but still brings the progress to 1.0. Before it, with no byte yet, the
    // publishes keep coming and show nothing carried.
    void endOnThePublishTimeOnlySetsProgress()
    {
        Download d;
        const auto outcome = d.run(
            [](int) {
                FakeReply reply;
                reply.endMicros = FakeReply::ms(900);
                reply.progress = {{FakeReply::ms(900), 1'000'000}};
                return reply;
            },
            DownloadPlan{1, 1'000'000});
        QVERIFY(!outcome.error);
        QVERIFY(d.publishes.size() > 1);
        for (qsizetype i = 0; i + 1 < d.publishes.size(); ++i) {
            QVERIFY(d.publishes[i].atMs < 900);
            QCOMPARE(d.publishes[i].progress, 0.0);
            QCOMPARE(d.publishes[i].windowMbps.value_or(-1.0), 0.0);
        }
        QCOMPARE(d.publishes.last().atMs, 900);
        QCOMPARE(d.publishes.last().progress, 1.0);
        QVERIFY(!d.publishes.last().windowMbps.has_value());
        // Warmed at 900 ms with everything already counted.
        QCOMPARE(*outcome.value, 0.0);
    }

    void lanesStartTogether_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("default") << false << 8 << "25000000";
        QTest::newRow("large") << true << 10 << "50000000";
    }

    void lanesStartTogether()
    {
        QFETCH(bool, large);
        QFETCH(int, lanes);
        QFETCH(QString, bytes);
        Download d;
        d.clock.setMs(0);
        const auto outcome = d.run(
            [](int lane) {
                FakeReply reply;
                reply.endMicros = FakeReply::ms(100 + 10 * lane);
                return reply;
            },
            downloadPlan(large));
        QVERIFY(!outcome.error);
        const auto requests = d.client.requests();
        QCOMPARE(requests.size(), lanes);
        for (int i = 0; i < lanes; ++i) {
            QCOMPARE(requests[i].startedMicros, 0);
            QVERIFY(requests[i].hasProgress);
            const QUrlQuery query(requests[i].uri);
            const auto items = query.queryItems();
            QCOMPARE(items.size(), 3);
            QCOMPARE(items[0], (QPair<QString, QString>("bytes", bytes)));
            QCOMPARE(items[1].first, QString("cacheBust"));
            QCOMPARE(items[1].second.toLongLong(), FakeClock::wallOriginMicros);
            QCOMPARE(items[2], (QPair<QString, QString>("lane", QString::number(i))));
        }
    }

    // A failed lane fails the measurement, but only once every lane has ended.
    void failedLaneWaitsForTheOthers()
    {
        Download d;
        const auto outcome = d.run([](int lane) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(lane == 2 ? 100 : 900);
            if (lane == 2)
                reply.failStatus = 503;
            return reply;
        });
        QVERIFY(outcome.finished);
        QVERIFY(outcome.failedWith<HttpError>());
        QCOMPARE(d.clock.nowMs(), 900);
        for (const auto &request : d.client.requests())
            QVERIFY(request.endedMicros.has_value());
        // No end publish: the progress never reached 1.0.
        for (const Publish &publish : d.publishes)
            QVERIFY(publish.progress < 1.0);
    }
};

VYN_TEST_GUILESS_MAIN(TestDownloadMeasurement)
#include "test_download_measurement.moc"
