#include "engine/download_measurement.h"
#include "engine/live_rate.h"
#include "engine/upload_measurement.h"

#include "support/fake_client.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

#include <cmath>

// What a download or upload phase does when its lanes do not end by
// themselves: the time limit, a stop, a line that goes quiet, a server that
// stops short. Both directions share these rules, so each case runs both.

namespace {

enum class Direction { download, upload };

struct Publish {
    std::int64_t atMs;
    double progress;
    std::optional<double> rateMbps;
};

// One phase against a scripted fake, recording every publish and every
// change of the waiting state with the fake time it happened at.
struct Phase {
    FakeClock clock;
    FakeClient client{clock};
    QList<Publish> publishes;
    QList<std::pair<std::int64_t, bool>> waits;
    CancelToken stop = std::make_shared<RequestCancel>();

    TaskOutcome<double> run(Direction direction, int lanes, std::int64_t bytesPerLane,
                            std::function<FakeReply(int lane)> script)
    {
        client.responder = [script](const FakeClient::Request &request) {
            return script(QUrlQuery(request.uri).queryItemValue("lane").toInt());
        };
        auto publish = [this](double progress, std::optional<double> rate) {
            publishes.append(Publish{clock.nowMs(), progress, rate});
        };
        TransferWatch watch;
        watch.stop = stop;
        watch.waiting = [this](bool waiting) { waits.append({clock.nowMs(), waiting}); };
        if (direction == Direction::download) {
            return settle(measureDownloadLanes(client, clock, QUrl("https://speed.example/__down"),
                                               DownloadPlan{lanes, bytesPerLane}, publish, watch));
        }
        return settle(measureUploadLanes(client, clock, QUrl("https://speed.example/__up"),
                                         UploadPlan{lanes, bytesPerLane}, publish, watch));
    }

    // Stops the run when the fake clock first reaches `ms`.
    void stopAt(std::int64_t ms)
    {
        client.afterEvent = [this, ms] {
            if (clock.nowMs() >= ms && !stop->cancelled())
                stop->cancel();
        };
    }
};

// `mbps` on one lane, reported every 100 ms from 100 ms to `untilMs`.
std::vector<std::pair<std::int64_t, std::int64_t>> steady(double mbps, std::int64_t untilMs)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    for (std::int64_t ms = 100; ms <= untilMs; ms += 100)
        reports.emplace_back(FakeReply::ms(double(ms)), std::llround(mbps * 1000.0 / 8.0 * double(ms)));
    return reports;
}

const char *nameOf(Direction direction)
{
    return direction == Direction::download ? "download" : "upload";
}

} // namespace

class TestTransferPhase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void directions_data()
    {
        QTest::addColumn<int>("directionIndex");
        for (const Direction direction : {Direction::download, Direction::upload})
            QTest::newRow(nameOf(direction)) << int(direction);
    }

    // Lanes that would run for a minute end at the limit: each is cut (its
    // request cancelled), and the rate is what arrived until then, from the
    // warm-up mark for the download and from the start for the upload.
    void limitEndsTheLanes_data() { directions_data(); }
    void limitEndsTheLanes()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        const auto outcome = phase.run(direction, 4, 4'000'000, [](int) {
            FakeReply reply;
            reply.progress = steady(20.0, 60'000);
            reply.endMicros = FakeReply::ms(60'000);
            return reply;
        });
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(phase.clock.nowMs(), transferLimitMs);
        for (const auto &request : phase.client.requests()) {
            QVERIFY(request.cancelled);
            QCOMPARE(*request.endedMicros, transferLimitMs * 1000);
        }
        // Four lanes at 20 Mbps each, whichever span is counted (the last
        // report may come just after the limit, or just before it).
        QVERIFY2(std::abs(*outcome.value - 80.0) < 0.8, qPrintable(QString::number(*outcome.value)));
        for (const Publish &publish : phase.publishes)
            QVERIFY(publish.atMs <= transferLimitMs);
    }

    // Lanes that end before the limit are not cut, and the limit leaves the
    // rate's rule as it was.
    void lanesThatEndInTimeAreNotCut_data() { directions_data(); }
    void lanesThatEndInTimeAreNotCut()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        const auto outcome = phase.run(direction, 1, 2'500'000, [](int) {
            FakeReply reply;
            reply.progress = steady(20.0, 1000);
            reply.endMicros = FakeReply::ms(1000);
            return reply;
        });
        QVERIFY(!outcome.error);
        QCOMPARE(phase.clock.nowMs(), 1000);
        for (const auto &request : phase.client.requests())
            QVERIFY(!request.cancelled);
        QVERIFY2(std::abs(*outcome.value - 20.0) < 1e-6, qPrintable(QString::number(*outcome.value)));
    }

    // A stop ends the phase at once, wherever the lanes are: every request is
    // cancelled at the stop's time, the phase fails as cancelled, and nothing
    // is published after the stop.
    void stopEndsTheLanesAtOnce_data() { directions_data(); }
    void stopEndsTheLanesAtOnce()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        phase.stopAt(3000);
        const auto outcome = phase.run(direction, 4, 4'000'000, [](int) {
            FakeReply reply;
            reply.progress = steady(20.0, 60'000);
            reply.endMicros = FakeReply::ms(60'000);
            return reply;
        });
        QVERIFY(outcome.finished);
        QVERIFY(outcome.failedWith<CancelledRequest>());
        QCOMPARE(phase.clock.nowMs(), 3000);
        for (const auto &request : phase.client.requests()) {
            QVERIFY(request.cancelled);
            QCOMPARE(*request.endedMicros, 3'000'000);
        }
        for (const Publish &publish : phase.publishes)
            QVERIFY(publish.atMs <= 3000);
    }

    // A stop asked before the phase begins makes no lane wait at all.
    void stopBeforeTheStart_data() { directions_data(); }
    void stopBeforeTheStart()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        phase.stop->cancel();
        const auto outcome = phase.run(direction, 4, 1'000'000, [](int) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(5000);
            return reply;
        });
        QVERIFY(outcome.failedWith<CancelledRequest>());
        QCOMPARE(phase.clock.nowMs(), 0);
    }

    // When the bytes stop, the publishes go on without them: the rate shown
    // falls from the first one on and is 0 three seconds after the last byte, and after
    // networkWaitMs without a byte the phase says it waits, until bytes come
    // again.
    void quietLineFallsAndWaits_data() { directions_data(); }
    void quietLineFallsAndWaits()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        const auto outcome = phase.run(direction, 1, 4'000'000, [](int) {
            FakeReply reply;
            reply.progress = steady(40.0, 3000);
            // Quiet from 3 s to 10 s, then one more report.
            reply.progress.emplace_back(FakeReply::ms(10'000), 15'100'000);
            reply.bytes = 15'100'000;
            reply.endMicros = FakeReply::ms(11'000);
            return reply;
        });
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);

        double last = 1e9;
        bool fell = false;
        std::optional<std::int64_t> zeroAt;
        for (const Publish &publish : phase.publishes) {
            if (publish.atMs <= 3000 || publish.atMs >= 10'000 || !publish.rateMbps)
                continue;
            QVERIFY2(*publish.rateMbps <= last, qPrintable(QString("%1 ms").arg(publish.atMs)));
            fell |= *publish.rateMbps < 40.0 && publish.atMs <= 3000 + 1000;
            last = *publish.rateMbps;
            if (last == 0.0 && !zeroAt)
                zeroAt = publish.atMs;
        }
        QVERIFY(fell);
        QVERIFY(zeroAt.has_value());
        QVERIFY2(*zeroAt <= 3000 + liveZeroAfterMs + publishWindowMs + 30, qPrintable(QString::number(*zeroAt)));
        // From half a second into the quiet, publishes come a window or so apart.
        for (qsizetype i = 1; i < phase.publishes.size(); ++i) {
            if (phase.publishes[i - 1].atMs >= 3500 && phase.publishes[i].atMs <= 10'000)
                QVERIFY(phase.publishes[i].atMs - phase.publishes[i - 1].atMs <= publishWindowMs + 30);
        }

        QCOMPARE(phase.waits.size(), 2);
        QVERIFY(phase.waits[0].second);
        QVERIFY(phase.waits[0].first >= 3000 + networkWaitMs);
        QVERIFY(phase.waits[0].first <= 3000 + networkWaitMs + publishWindowMs + 30);
        QVERIFY(!phase.waits[1].second);
        QCOMPARE(phase.waits[1].first, 10'000);
    }

    // Through a smoothed gauge, as the screen shows it: a line that stops
    // takes the gauge down to 0 within 3 s.
    void gaugeReachesZeroSoonAfterTheBytesStop_data() { directions_data(); }
    void gaugeReachesZeroSoonAfterTheBytesStop()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        phase.run(direction, 1, 4'000'000, [](int) {
            FakeReply reply;
            reply.progress = steady(100.0, 4000);
            reply.endMicros = FakeReply::ms(9000);
            return reply;
        });
        double gauge = 0.0;
        double atTheStop = 0.0;
        std::optional<std::int64_t> zeroAt;
        for (const Publish &publish : phase.publishes) {
            if (publish.rateMbps)
                gauge = smoothLiveMbps(*publish.rateMbps, gauge);
            if (publish.atMs <= 4000)
                atTheStop = gauge;
            if (publish.atMs > 4000 && gauge == 0.0 && !zeroAt)
                zeroAt = publish.atMs;
        }
        QVERIFY2(atTheStop > 80.0, qPrintable(QString::number(atTheStop)));
        QVERIFY(zeroAt.has_value());
        QVERIFY2(*zeroAt - 4000 <= 3000, qPrintable(QString::number(*zeroAt)));
    }

    // A lane that asked for 25,000,000 bytes and got an honest, complete
    // answer of 4,096 measured the server, not the line: the download fails.
    void shortAnswerFailsTheDownload()
    {
        Phase phase;
        const auto outcome = phase.run(Direction::download, 8, 25'000'000, [](int lane) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(300);
            if (lane == 3)
                reply.bytes = 4096;
            return reply;
        });
        QVERIFY(outcome.failedWith<TransportError>());
        // Only once every lane has ended.
        QCOMPARE(phase.clock.nowMs(), 300);
    }

    // A lane that failed before the limit struck fails the phase, even though
    // the limit then cuts the others.
    void failureBeforeTheLimitStillFails_data() { directions_data(); }
    void failureBeforeTheLimitStillFails()
    {
        QFETCH(int, directionIndex);
        const auto direction = Direction(directionIndex);
        Phase phase;
        const auto outcome = phase.run(direction, 4, 4'000'000, [](int lane) {
            FakeReply reply;
            reply.progress = steady(20.0, 60'000);
            reply.endMicros = FakeReply::ms(lane == 1 ? 2000 : 60'000);
            if (lane == 1) {
                reply.progress = steady(20.0, 1900);
                reply.timesOut = true;
            }
            return reply;
        });
        QVERIFY(outcome.failedWith<TimeoutError>());
        QCOMPARE(phase.clock.nowMs(), transferLimitMs);
    }
};

VYN_TEST_GUILESS_MAIN(TestTransferPhase)
#include "test_transfer_phase.moc"
