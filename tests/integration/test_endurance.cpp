#include "engine/speed_test_client_io.h"
#include "state/home_state.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"
#include "ui/speed_test_app.h"
#include "ui/speed_test_home.h"
#include "ui/start_button.h"

#include <QFile>
#include <QUrlQuery>
#include <QTest>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Passes calls on and keeps count of what is in flight, so a test can see
// two runs overlapping or a transfer outliving its run.
class CountingClient : public SpeedTestClient {
public:
    explicit CountingClient(std::unique_ptr<SpeedTestClient> inner) : inner_(std::move(inner)) {}

    struct Counts {
        int downloads = 0;
        int uploads = 0;
        int probes = 0;
        // Latency samples under load, beside the lanes by design.
        int samples = 0;
        int maxSamples = 0;
        int maxDownloads = 0;
        int maxUploads = 0;
        bool downloadsBesideUploads = false;
        int inFlight() const { return downloads + uploads + probes + samples; }
    };
    std::shared_ptr<Counts> counts() const { return counts_; }

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override
    {
        auto counts = counts_;
        ++counts->downloads;
        counts->maxDownloads = std::max(counts->maxDownloads, counts->downloads);
        counts->downloadsBesideUploads |= counts->uploads > 0;
        Done done{[counts] { --counts->downloads; }};
        co_return co_await inner_->downloadBytes(uri, std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override
    {
        auto counts = counts_;
        ++counts->uploads;
        counts->maxUploads = std::max(counts->maxUploads, counts->uploads);
        counts->downloadsBesideUploads |= counts->downloads > 0;
        Done done{[counts] { --counts->uploads; }};
        co_return co_await inner_->uploadBytes(uri, std::move(payload), std::move(onProgress), std::move(cancel));
    }
    // A sample under load is a timed download with a cancel of its own (the
    // series'), taken beside the lanes by design; the ping series' samples
    // carry the run's cancel and come alone.
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override
    {
        auto counts = counts_;
        const bool loaded = QUrlQuery(uri).hasQueryItem(QStringLiteral("during"));
        int &count = loaded ? counts->samples : counts->downloads;
        ++count;
        if (loaded) {
            counts->maxSamples = std::max(counts->maxSamples, counts->samples);
        } else {
            counts->maxDownloads = std::max(counts->maxDownloads, counts->downloads);
            counts->downloadsBesideUploads |= counts->uploads > 0;
        }
        Done done{[counts, loaded] { --(loaded ? counts->samples : counts->downloads); }};
        co_return co_await inner_->timeDownload(uri, std::move(cancel));
    }
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override
    {
        auto counts = counts_;
        ++counts->probes;
        Done done{[counts] { --counts->probes; }};
        co_return co_await inner_->probeLatency(uri, std::move(cancel));
    }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override
    {
        co_return co_await inner_->fetchNetworkIdentity(uri, std::move(cancel));
    }

private:
    struct Done {
        std::function<void()> run;
        ~Done() { run(); }
    };
    std::unique_ptr<SpeedTestClient> inner_;
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

// What the process holds in memory: the allocator first hands back the free
// space it keeps, which otherwise comes and goes with the timing of large
// blocks freed (tens of MiB from one run to the next) and hides or mimics a
// leak.
qint64 residentBytes()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

struct Window {
    Window()
    {
        auto counting = std::make_unique<CountingClient>(std::make_unique<IoSpeedTestClient>(RefServer().options()));
        counts = counting->counts();
        home = new SpeedTestHome(new HomeState(std::move(counting)), nullptr);
        app = std::make_unique<SpeedTestApp>(home, nullptr);
        app->resize(480, 860);
        app->show();
    }
    HomeState &state() { return *home->state(); }
    void tap()
    {
        StartButton *button = home->startButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    std::shared_ptr<CountingClient::Counts> counts;
    SpeedTestHome *home = nullptr;
    std::unique_ptr<SpeedTestApp> app;
};

} // namespace

class TestEndurance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(RefServer().ok(), "the reference service fixture is not running"); }

    void thousandRapidTaps()
    {
        Window window;
        for (int i = 0; i < 1000; ++i) {
            window.tap();
            // A person's fastest taps are tens of milliseconds apart; let
            // the loop turn a few times between them.
            QTest::qWait(i % 10 == 0 ? 20 : 2);
        }
        // The last taps may have left a run starting or going: stop it and
        // wait until nothing runs, nothing is looked up and nothing is in
        // flight for half a second.
        QElapsedTimer waited;
        waited.start();
        int quietTurns = 0;
        while (quietTurns < 5 && waited.elapsed() < 60000) {
            if (isRunningPhase(window.state().phase())) {
                window.tap();
            }
            QTest::qWait(100);
            const bool quiet = !isRunningPhase(window.state().phase()) && !window.state().identityLoading() &&
                               window.counts->inFlight() == 0;
            quietTurns = quiet ? quietTurns + 1 : 0;
        }
        QCOMPARE(quietTurns, 5);
        QVERIFY(window.counts->maxDownloads <= 8);
        QVERIFY(window.counts->maxUploads <= 4);
        QVERIFY(window.counts->maxSamples <= 1);
        QVERIFY(!window.counts->downloadsBesideUploads);
        // Still usable: one more run completes.
        window.tap();
        QTRY_COMPARE_WITH_TIMEOUT(window.state().phase(), TestPhase::complete, 30000);
    }

    void residentMemoryStaysFlatOverThirtyRuns()
    {
        Window window;
        qint64 afterFirst = 0;
        for (int run = 0; run < 30; ++run) {
            await(window.state().runTest());
            QCOMPARE(window.state().phase(), TestPhase::complete);
            QTest::qWait(10);
            if (run == 0) {
                afterFirst = residentBytes();
            }
        }
        const qint64 growth = residentBytes() - afterFirst;
        qInfo("resident memory after the first run %lld KiB, growth over 29 more runs %lld KiB", afterFirst / 1024,
              growth / 1024);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer holds freed memory in quarantine, so the resident
        // size grows by design there; its leak check covers this build.
        QSKIP("resident memory is only meaningful without AddressSanitizer");
#endif
        QVERIFY2(growth < 5 * 1024 * 1024, qPrintable(QString("%1 KiB").arg(growth / 1024)));
    }
};

VYN_TEST_MAIN(TestEndurance)
#include "test_endurance.moc"
