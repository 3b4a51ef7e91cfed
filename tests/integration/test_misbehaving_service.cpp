#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

// A speed-test service that misbehaves below the level of a status code (a
// body that never ends or comes a byte a second, a head that never ends, a
// handshake or an answer that never comes, an answer shorter than asked)
// must not hold a run: with the product's own limits (connection 10 s, a
// response head 10 s, a small request 10 s in all, a phase 15 s) every run
// ends on its own with the status its users are promised, and the next run,
// against a sound service, measures as usual. The reference service carries
// each fault in one profile; only the speed-test host is sent to it.

namespace {

// The reference service through the product's client with its default
// limits, the speed-test host routed as the test says. Routing anew makes a
// new client, so the next run starts on fresh connections; the old client
// lives on, for whatever its requests still do.
class RoutedClient : public SpeedTestClient {
public:
    explicit RoutedClient(const QString &speedProfile) { route(speedProfile); }

    void route(const QString &speedProfile)
    {
        if (current_) {
            retired_.push_back(std::move(current_));
        }
        current_ = std::make_unique<IoSpeedTestClient>(RefServer().options({{hosts::speedTest, speedProfile}}));
    }

    int identityRequests() const { return identityRequests_; }

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override
    {
        return current_->downloadBytes(std::move(uri), std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override
    {
        return current_->uploadBytes(std::move(uri), std::move(payload), std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override
    {
        return current_->timeDownload(std::move(uri), std::move(cancel));
    }
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override
    {
        return current_->probeLatency(std::move(uri), std::move(cancel));
    }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override
    {
        ++identityRequests_;
        return current_->fetchNetworkIdentity(std::move(uri), std::move(cancel));
    }

private:
    std::unique_ptr<SpeedTestClient> current_;
    std::vector<std::unique_ptr<SpeedTestClient>> retired_;
    int identityRequests_ = 0;
};

// When the phases of one run began and ended, on one timer started with it,
// as the state's changes show them.
struct Timeline {
    explicit Timeline(HomeState &state)
    {
        timer.start();
        connection = QObject::connect(&state, &HomeState::changed, &state, [this, &state] {
            const qint64 now = timer.elapsed();
            const TestPhase phase = state.phase();
            if (phase == TestPhase::download && !downloadBegan) {
                downloadBegan = now;
            }
            if (downloadBegan && !downloadEnded && phase != TestPhase::download) {
                downloadEnded = now;
            }
            if ((phase == TestPhase::complete || phase == TestPhase::failed) && !ended) {
                ended = now;
            }
        });
    }
    ~Timeline() { QObject::disconnect(connection); }
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    std::optional<qint64> downloadMs() const
    {
        if (!downloadBegan || !downloadEnded) {
            return std::nullopt;
        }
        return *downloadEnded - *downloadBegan;
    }

    QElapsedTimer timer;
    QMetaObject::Connection connection;
    std::optional<qint64> downloadBegan;
    std::optional<qint64> downloadEnded;
    std::optional<qint64> ended;
};

const QString measured = QStringLiteral("Measured");
const QString unable = QStringLiteral("Unable to measure. Check the connection");
const QString withoutUpload = QStringLiteral("Measured. Upload is unavailable in this preview");

// Qt's timers may fire up to 5 % early; a limit is taken as met from there.
constexpr qint64 earliest(qint64 limitMs)
{
    return limitMs * 95 / 100;
}

constexpr qint64 headLimitMs = 10000;
constexpr qint64 requestLimitMs = 10000;
constexpr qint64 phaseLimitMs = 15000;

// One fault of the speed-test host and how a run meets it.
struct Fault {
    QString profile;
    TestPhase phase = TestPhase::complete;
    QString status;
    bool online = true; // the identity once the run and its refresh are done
    // The run's end (phase complete or failed), from the tap: the limits
    // that end it give the earliest, a generous margin over them the latest.
    qint64 earliestEndMs = 0;
    qint64 latestEndMs = 0;
    bool downloadCut = false; // the download ran into its time limit
    double maxDownloadMbps = 0; // checked when not 0
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestMisbehavingService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(RefServer().ok(), "the reference service fixture is not running"); }

    void runEndsOnItsOwn_data()
    {
        QTest::addColumn<Fault>("fault");
        // The download ends at its limit and counts what came; the upload is sound.
        QTest::newRow("endless body on the lanes") << Fault{
            .profile = "endless", .status = measured, .earliestEndMs = earliest(phaseLimitMs), .latestEndMs = 45000,
            .downloadCut = true,
            // About 4 MiB a second a lane (nginx lets the first second's go
            // at once), eight lanes, and a quarter more for the edges of the
            // counted time: a rate above it counted bytes that never came or
            // time that never passed.
            .maxDownloadMbps = 8 * 4 * 1.048576 * 8 * 1.25};
        QTest::newRow("a byte a second on the lanes") << Fault{
            .profile = "trickle", .status = measured, .earliestEndMs = earliest(phaseLimitMs), .latestEndMs = 45000,
            .downloadCut = true};
        // The lanes' head limit fails the download; the failure's identity
        // refresh is answered.
        QTest::newRow("head dripping on the lanes") << Fault{
            .profile = "driphead", .phase = TestPhase::failed, .status = unable,
            .earliestEndMs = earliest(headLimitMs), .latestEndMs = 30000};
        // The upload lanes' head limit, counted from the end of their bodies,
        // fails the upload alone, before the phase's own limit would cut it
        // and count it as measured.
        QTest::newRow("head dripping on the upload") << Fault{
            .profile = "dripupload", .status = withoutUpload, .earliestEndMs = earliest(headLimitMs),
            .latestEndMs = 45000};
        // The identity request ends at its limit, offline; the run goes on.
        QTest::newRow("identity body a byte a second") << Fault{
            .profile = "idtrickle", .status = measured, .online = false, .earliestEndMs = earliest(requestLimitMs),
            .latestEndMs = 40000};
        // The identity request, then the first ping sample, each at its limit.
        QTest::newRow("handshake never answered") << Fault{
            .profile = "nohandshake", .phase = TestPhase::failed, .status = unable, .online = false,
            .earliestEndMs = 2 * earliest(requestLimitMs), .latestEndMs = 45000};
        QTest::newRow("answer never sent") << Fault{
            .profile = "silent", .phase = TestPhase::failed, .status = unable, .online = false,
            .earliestEndMs = 2 * earliest(requestLimitMs), .latestEndMs = 45000};
        // Every lane gets a whole, honest 4,096-byte answer to a 25 MB question.
        QTest::newRow("short answer on every lane") << Fault{
            .profile = "short", .phase = TestPhase::failed, .status = unable, .latestEndMs = 30000};
    }

    void runEndsOnItsOwn()
    {
        QFETCH(Fault, fault);

        auto routed = std::make_unique<RoutedClient>(fault.profile);
        RoutedClient *client = routed.get();
        HomeState state(std::move(routed));
        state.setLanguage(AppLanguage::en);

        Timeline timeline(state);
        await(state.runTest(), int(fault.latestEndMs));
        // The state's last change reaches its watchers on the next turn of the loop.
        QTRY_VERIFY_WITH_TIMEOUT(timeline.ended, 1000);
        const qint64 endMs = *timeline.ended;
        qInfo("%s: \"%s\" after %lld ms, download phase %lld ms, download %.1f Mbps", qPrintable(fault.profile),
              qPrintable(state.status()), endMs, timeline.downloadMs().value_or(-1),
              state.reading().downloadMbps().value_or(-1));

        QCOMPARE(state.phase(), fault.phase);
        QCOMPARE(state.status(), fault.status);
        QVERIFY2(endMs >= fault.earliestEndMs && endMs <= fault.latestEndMs,
                 qPrintable(QString("ended after %1 ms, expected %2 to %3 ms")
                                .arg(endMs)
                                .arg(fault.earliestEndMs)
                                .arg(fault.latestEndMs)));
        if (fault.downloadCut) {
            QVERIFY(timeline.downloadMs());
            // Cut at its limit: not sooner, as a failure would end it, and
            // not much later, which would mean the lanes held it.
            const qint64 downloadMs = *timeline.downloadMs();
            QVERIFY2(downloadMs >= earliest(phaseLimitMs) && downloadMs <= phaseLimitMs + 5000,
                     qPrintable(QString("download phase %1 ms").arg(downloadMs)));
            QVERIFY(state.reading().downloadMbps());
        }
        if (fault.maxDownloadMbps > 0) {
            const double mbps = *state.reading().downloadMbps();
            QVERIFY2(mbps > 0 && mbps <= fault.maxDownloadMbps, qPrintable(QString("%1 Mbps").arg(mbps)));
        }
        QCOMPARE(state.history().size(), fault.phase == TestPhase::complete ? 1 : 0);

        // A failed run looks the identity up again once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!state.identityLoading(), int(requestLimitMs + 10000));
        QCOMPARE(client->identityRequests(), fault.phase == TestPhase::failed ? 2 : 1);
        QCOMPARE(state.identity().online(), fault.online);

        // The same state measures again once the service is sound.
        client->route(QStringLiteral("normal"));
        await(state.runTest(), 60000);
        QCOMPARE(state.phase(), TestPhase::complete);
        QCOMPARE(state.status(), measured);
        QVERIFY(state.identity().online());
        QCOMPARE(state.history().size(), fault.phase == TestPhase::complete ? 2 : 1);
    }
};

VYN_TEST_GUILESS_MAIN(TestMisbehavingService)
#include "test_misbehaving_service.moc"
