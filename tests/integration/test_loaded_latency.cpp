#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <QTest>

#include <algorithm>

namespace {

// One request as the app made it, on the test's own clock.
struct Call {
    QUrl uri;
    qint64 startMs = 0;
    qint64 endMs = -1;
    bool cancelled = false;

    QString value(const QString &key) const { return QUrlQuery(uri).queryItemValue(key); }
    bool isSample(const QString &during) const { return value("during") == during; }
    bool isLane(const QString &path) const { return uri.path() == path && QUrlQuery(uri).hasQueryItem("lane"); }
};

// Passes every call on to the real client and notes when each began and ended.
class TimingClient : public SpeedTestClient {
public:
    explicit TimingClient(std::unique_ptr<SpeedTestClient> inner) : inner_(std::move(inner)) { clock_.start(); }

    std::shared_ptr<QList<Call>> calls() const { return calls_; }

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override
    {
        co_return co_await timed(uri, inner_->downloadBytes(uri, std::move(onProgress), std::move(cancel)));
    }
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override
    {
        co_return co_await timed(uri, inner_->timeDownload(uri, std::move(cancel)));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override
    {
        co_return co_await timed(
            uri, inner_->uploadBytes(uri, std::move(payload), std::move(onProgress), std::move(cancel)));
    }
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override
    {
        return inner_->probeLatency(uri, std::move(cancel));
    }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override
    {
        calls_->append(Call{uri, clock_.elapsed(), clock_.elapsed()});
        return inner_->fetchNetworkIdentity(uri, std::move(cancel));
    }

private:
    template <class Result>
    QCoro::Task<Result> timed(QUrl uri, QCoro::Task<Result> request)
    {
        const auto calls = calls_;
        const qsizetype index = calls->size();
        calls->append(Call{uri, clock_.elapsed()});
        try {
            const Result result = co_await request;
            (*calls)[index].endMs = clock_.elapsed();
            co_return result;
        } catch (const CancelledRequest &) {
            (*calls)[index].cancelled = true;
            (*calls)[index].endMs = clock_.elapsed();
            throw;
        }
    }

    std::unique_ptr<SpeedTestClient> inner_;
    std::shared_ptr<QList<Call>> calls_ = std::make_shared<QList<Call>>();
    QElapsedTimer clock_;
};

struct Run {
    explicit Run(const QMap<QString, QString> &profiles)
    {
        auto timing = std::make_unique<TimingClient>(std::make_unique<IoSpeedTestClient>(RefServer().options(profiles)));
        calls = timing->calls();
        state = std::make_unique<HomeState>(std::move(timing));
    }

    QList<Call> matching(const std::function<bool(const Call &)> &keep) const
    {
        QList<Call> found;
        std::copy_if(calls->begin(), calls->end(), std::back_inserter(found), keep);
        return found;
    }

    std::unique_ptr<HomeState> state;
    std::shared_ptr<QList<Call>> calls;
};

QString loadedLogPath()
{
    return QFileInfo(qEnvironmentVariable("VYN_REFSERVER")).dir().filePath("access-loaded.log");
}

// The "loaded" profile's log from byte `from` on: request address to
// connection serial. The log outlives the service (each start of it appends),
// and the serials start again with it, so only what this run wrote counts.
QList<std::pair<QString, QString>> loggedConnections(qint64 from)
{
    QList<std::pair<QString, QString>> entries;
    QFile log(loadedLogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return entries;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 5)
            entries.append({QString::fromUtf8(fields[4]).remove('"'), QString::fromUtf8(fields[0])});
    }
    return entries;
}

} // namespace

class TestLoadedLatency : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(RefServer().ok(), "the reference service fixture is not running"); }

    // With quality hints off a speed run asks exactly what it always asked.
    void switchedOffSendsTodaysRequests()
    {
        Run run({});
        run.state->setQualityHints(false);
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::complete);

        QStringList asked;
        for (const Call &call : *run.calls)
            asked.append(call.uri.path() + "?" + QUrlQuery(call.uri).query().remove(QRegularExpression("cacheBust=[0-9]+")));
        QCOMPARE(asked, (QStringList{"/__down?bytes=1&", "/__down?bytes=1&r=0", "/__down?bytes=1&r=1",
                                     "/__down?bytes=1&r=2", "/__down?bytes=1&r=3", "/__down?bytes=1&r=4",
                                     "/__down?bytes=25000000&&lane=0", "/__down?bytes=25000000&&lane=1",
                                     "/__down?bytes=25000000&&lane=2", "/__down?bytes=25000000&&lane=3",
                                     "/__down?bytes=25000000&&lane=4", "/__down?bytes=25000000&&lane=5",
                                     "/__down?bytes=25000000&&lane=6", "/__down?bytes=25000000&&lane=7",
                                     "/__up?&lane=0", "/__up?&lane=1", "/__up?&lane=2", "/__up?&lane=3"}));
        QCOMPARE(run.state->loadedLatency(), LoadedLatency{});
    }

    // The reference service's "loaded" profile keeps the lanes busy for
    // seconds and never answers a sample from r=5 on in time.
    void seriesRunsBesideTheLanesOnlyAndIsCancelledAtTheirEnd()
    {
        const qint64 logStart = QFileInfo(loadedLogPath()).size();
        Run run({{hosts::speedTest, QStringLiteral("loaded")}});
        QVERIFY(run.state->qualityHints());
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::complete);
        QVERIFY(run.state->reading().uploadMbps().has_value());

        // nginx writes a request's line just after sending its answer, so
        // the last lanes' lines can land a moment after the run has ended.
        const auto laneLines = [&](const QList<std::pair<QString, QString>> &entries) {
            return std::count_if(entries.begin(), entries.end(),
                                 [](const auto &entry) { return entry.first.contains("lane="); });
        };
        const qsizetype lanesAsked = run.matching([](const Call &c) { return c.isLane("/__down") || c.isLane("/__up"); }).size();
        QList<std::pair<QString, QString>> connections;
        QVERIFY(QTest::qWaitFor([&] {
            connections = loggedConnections(logStart);
            return laneLines(connections) >= lanesAsked;
        }, 5000));
        for (const auto &[during, lanePath] : {std::pair<QString, QString>{"download", "/__down"},
                                               std::pair<QString, QString>{"upload", "/__up"}}) {
            const QString phase = during;
            const QString path = lanePath;
            const QList<Call> lanes = run.matching([&](const Call &c) { return c.isLane(path); });
            const QList<Call> samples = run.matching([&](const Call &c) { return c.isSample(phase); });
            QVERIFY2(samples.size() == 6, qPrintable(phase + ": " + QString::number(samples.size()) + " samples"));
            const qint64 lanesStart = std::min_element(lanes.begin(), lanes.end(), [](auto &a, auto &b) {
                                          return a.startMs < b.startMs;
                                      })->startMs;
            const qint64 lanesEnd = std::max_element(lanes.begin(), lanes.end(), [](auto &a, auto &b) {
                                        return a.endMs < b.endMs;
                                    })->endMs;
            for (int i = 0; i < samples.size(); ++i) {
                const Call &sample = samples[i];
                const QString at = phase + " r=" + QString::number(i);
                // In order, one at a time, 250 ms from start to start at least.
                QCOMPARE(sample.value("r"), QString::number(i));
                QCOMPARE(sample.value("bytes"), QString("1"));
                QCOMPARE(QUrlQuery(sample.uri).queryItems().size(), 3);
                QVERIFY2(sample.startMs >= lanesStart, qPrintable(at));
                if (i > 0) {
                    QVERIFY2(sample.startMs >= samples[i - 1].endMs, qPrintable(at));
                    QVERIFY2(sample.startMs - samples[i - 1].startMs >= 245, qPrintable(at));
                }
                // Every sample ended while the lanes ran, the last one cut
                // short as they ended instead of answering 10 s later.
                const bool last = i == samples.size() - 1;
                QCOMPARE(sample.cancelled, last);
                if (last) {
                    QVERIFY2(sample.endMs >= lanesEnd && sample.endMs - lanesEnd < 500,
                             qPrintable(at + QString(" ended %1 ms after the lanes").arg(sample.endMs - lanesEnd)));
                } else {
                    QVERIFY2(sample.endMs <= lanesEnd, qPrintable(at));
                }
            }

            // No sample shares a connection with a lane of its phase.
            QSet<QString> laneConnections;
            QSet<QString> sampleConnections;
            for (const auto &[uri, connection] : connections) {
                if (uri.startsWith(path + "?") && uri.contains("lane="))
                    laneConnections.insert(connection);
                if (uri.contains("during=" + phase))
                    sampleConnections.insert(connection);
            }
            QVERIFY2(laneConnections.size() >= 4, qPrintable(phase));
            QVERIFY2(sampleConnections.size() >= 1, qPrintable(phase));
            QVERIFY2(!laneConnections.intersects(sampleConnections), qPrintable(phase));
        }

        // The upload did not wait for the download's sample in flight, which
        // would have answered 10 s after it started; the upload's own set-up
        // (its payloads) takes a moment on a busy machine.
        const QList<Call> downloadLanes = run.matching([](const Call &c) { return c.isLane("/__down"); });
        const QList<Call> uploadLanes = run.matching([](const Call &c) { return c.isLane("/__up"); });
        qint64 downloadEnd = 0;
        for (const Call &lane : downloadLanes)
            downloadEnd = std::max(downloadEnd, lane.endMs);
        QVERIFY2(uploadLanes.first().startMs - downloadEnd < 5000,
                 qPrintable(QString::number(uploadLanes.first().startMs - downloadEnd)));

        // r=3 and r=4 started after the ramp-up and answered: both known.
        QVERIFY(run.state->loadedLatency().downloadMs.has_value());
        QVERIFY(run.state->loadedLatency().uploadMs.has_value());
        QCOMPARE(run.state->qualityHintLines().size(), 3);
    }
};

VYN_TEST_GUILESS_MAIN(TestLoadedLatency)

#include "test_loaded_latency.moc"
