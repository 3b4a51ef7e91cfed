/*
 * Runs whole tests through HomeState against the reference service and compares what the state
 * shows with what was requested. Each test builds a Run, which puts a recording client into the
 * state, notes each new pair of phase and status, and can tap the start button from inside a
 * change. Most tests then set a language or mode, await runTest, and check phase, status,
 * readings, history and the request log. A second runTest during a run acts as a stop tap, so the
 * stop tests depend on the moment at which the hook fires.
 */
#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/recording_client.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

namespace {

// A home state whose client talks to the reference service, with the
// public hosts named in `profiles` sent to that fault profile.
struct Run {
    // Each key is a host and each value the name of a fault profile, such as hosts::speedTest with
    // "ping404". The default map names no faults.
    explicit Run(const QMap<QString, QString> &profiles = {})
    {
        auto recording =
            std::make_unique<RecordingClient>(std::make_unique<IoSpeedTestClient>(RefServer().options(profiles)));
        // The log has to be taken here, because the next line moves the client into the state and
        // leaves `recording` null. Sharing the pointer also lets the log outlive the state.
        log = recording->log();
        state = std::make_unique<HomeState>(std::move(recording));
        // The handler captures `this`, so a Run must stay where it was built; moving one would
        // leave the connection pointing at the old object.
        QObject::connect(state.get(), &HomeState::changed, [this] {
            const auto seen = std::make_pair(state->phase(), state->status());
            // Only the last entry is compared, so a burst of progress changes within one phase and
            // status becomes one step, while a pair that returns later is added again. The isEmpty
            // test comes first because last() needs a non-empty list.
            if (steps.isEmpty() || steps.last() != seen) {
                steps.append(seen);
            }
            // The hook runs after the step is stored, so a tap made in it cannot put its own
            // status ahead of the one that caused it.
            if (onChange) {
                onChange();
            }
        });
    }

    // The requests made with a query key `key`, in order, leaving out the
    // latency samples under load (test_loaded_latency follows those).
    QStringList values(const QString &path, const QString &key) const
    {
        QStringList found;
        for (const QUrl &url : *log) {
            const QUrlQuery query(url);
            // A URL on the path with lane=3 adds "3". Values stay text and keep the order of the
            // log, repeats included, so a test can check count and sequence in one comparison.
            if (url.path() == path && query.hasQueryItem(key) && !query.hasQueryItem("during")) {
                found.append(query.queryItemValue(key));
            }
        }
        return found;
    }

    // Taps the start button the first time `when` holds after a change.
    void tapWhen(std::function<bool(const HomeState &)> when)
    {
        // This replaces any earlier hook. It calls runTest from within the changed signal, while
        // the first run is still going, which the state takes as a request to stop.
        onChange = [this, when] {
            if (!tapped && when(*state)) {
                // Set before the call, because a change published by runTest itself would come
                // back into this hook while the condition may still hold, and tap again.
                tapped = true;
                state->runTest();
            }
        };
    }

    std::unique_ptr<HomeState> state;
    std::shared_ptr<QList<QUrl>> log;
    QList<std::pair<TestPhase, QString>> steps;
    std::function<void()> onChange;
    bool tapped = false;
};

using Step = std::pair<TestPhase, QString>;

} // namespace

class TestRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this first and skips the test functions when it fails, so an absent fixture
    // shows as one clear failure.
    void initTestCase() { QVERIFY2(RefServer().ok(), "the reference service fixture is not running"); }

    void speedRunPassesThroughEveryPhase()
    {
        Run run;
        run.state->setLanguage(AppLanguage::en);
        await(run.state->runTest());
        // QTRY_COMPARE keeps the event loop turning until the values match or its time runs out,
        // so a change that arrives after the awaited task has ended still counts.
        QTRY_COMPARE(run.steps.last(), Step(TestPhase::complete, "Measured"));
        // The ping phase has an empty status. These checks ask only whether a step occurred, not
        // in which order.
        QVERIFY(run.steps.contains(Step(TestPhase::ping, "")));
        QVERIFY(run.steps.contains(Step(TestPhase::download, "Measuring download speed")));
        QVERIFY(run.steps.contains(Step(TestPhase::upload, "Measuring upload speed")));

        const SpeedReading &reading = run.state->reading();
        QVERIFY(*reading.pingMs() > 0 && *reading.jitterMs() >= 0);
        QVERIFY(*reading.downloadMbps() > 0 && *reading.uploadMbps() > 0);
        // At the end the live figure is the larger of the two rates: 90 down and 40 up would leave
        // 90.
        QCOMPARE(run.state->liveMbps(), std::max(*reading.downloadMbps(), *reading.uploadMbps()));
        QCOMPARE(run.state->progress(), 1.0);
        QCOMPARE(run.state->history().size(), 1);
        QCOMPARE(run.state->history()[0].title(), QString("Speed"));
        QVERIFY(run.state->identity().online());
        QVERIFY(!run.state->identityLoading());

        // The requests: identity first, then five pings, eight lanes, four uploads.
        QCOMPARE(run.values("/__down", "r"), (QStringList{"0", "1", "2", "3", "4"}));
        QCOMPARE(run.values("/__down", "lane"), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
        QCOMPARE(run.values("/__up", "lane"), (QStringList{"0", "1", "2", "3"}));
        // The identity lookup asks for a single byte and has no `r` key, which keeps it out of the
        // ping list above.
        QCOMPARE(QUrlQuery(run.log->first()).queryItemValue("bytes"), QString("1"));
        QVERIFY(QUrlQuery(run.log->first()).hasQueryItem("cacheBust"));
    }

    void arabicStatuses()
    {
        // No language is set here, so the Arabic texts also fix the state's default language.
        Run run;
        await(run.state->runTest());
        QTRY_COMPARE(run.steps.last(), Step(TestPhase::complete, "تم القياس"));
        QVERIFY(run.steps.contains(Step(TestPhase::download, "قياس سرعة التحميل")));
        QVERIFY(run.steps.contains(Step(TestPhase::upload, "قياس سرعة الرفع")));
        QCOMPARE(run.state->history()[0].title(), QString("السرعة"));
    }

    void gamingRunNamesTheBestRoute()
    {
        Run run;
        run.state->setLanguage(AppLanguage::en);
        run.state->selectMode(TestMode::gaming);
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::complete);
        const auto results = run.state->profileResults();
        QCOMPARE(results.size(), 3);
        // On equal averages min_element returns the earlier target, so the state has to settle a
        // tie the same way for the name to match.
        const auto best = std::min_element(results.begin(), results.end(), [](const auto &a, const auto &b) {
            return a.averageMs() < b.averageMs();
        });
        const QString name = best->target().name();
        // The measured time differs from run to run, so only the text on either side of it is
        // compared.
        QVERIFY2(run.state->status().startsWith("Best route: " + name + " ("), qPrintable(run.state->status()));
        QVERIFY(run.state->status().endsWith(" ms)"));
        QCOMPARE(run.state->history().size(), 1);
        QVERIFY(run.state->history()[0].summary().startsWith(name + " • "));
        QCOMPARE(run.state->history()[0].title(), QString("Gaming"));
        QCOMPARE(run.state->liveMbps(), 0.0);
        // Three probes each, target after target.
        QStringList hostsProbed;
        for (const QUrl &url : *run.log) {
            // Probes are picked out by their path, which leaves the identity lookup out of the
            // list.
            if (url.path() == "/favicon.ico") {
                hostsProbed.append(url.host());
            }
        }
        QCOMPARE(hostsProbed, (QStringList{hosts::pubg, hosts::pubg, hosts::pubg, hosts::steam, hosts::steam,
                                           hosts::steam, hosts::valorant, hosts::valorant, hosts::valorant}));
    }

    void deepProbesMakeFive()
    {
        Run run;
        // Without this setting each target gets three probes, as the gaming run shows.
        run.state->setDeepProbes(true);
        run.state->selectMode(TestMode::network);
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::complete);
        int stability = 0;
        for (const QUrl &url : *run.log) {
            stability += url.host() == hosts::cloudflareDns ? 1 : 0;
        }
        QCOMPARE(stability, 5); // the first network target, probed five times
    }

    void stopDuringDownload()
    {
        Run run;
        run.state->setLanguage(AppLanguage::en);
        // The tap comes at the first change seen in the download phase, when the ping figures are
        // already complete.
        run.tapWhen([](const HomeState &s) { return s.phase() == TestPhase::download; });
        await(run.state->runTest());
        QTRY_COMPARE(run.state->phase(), TestPhase::idle);
        QCOMPARE(run.state->status(), QString("Test stopped"));
        // The tap showed while the download went on.
        QVERIFY(run.steps.contains(Step(TestPhase::download, "Stopping after this step…")));
        // Ping was finished before the tap, so its figures stay. The download was stopped, so its
        // rate is dropped even though all eight lanes were requested.
        QVERIFY(run.state->reading().pingMs() && run.state->reading().jitterMs());
        QVERIFY(!run.state->reading().downloadMbps());
        QCOMPARE(run.state->progress(), 0.0);
        QCOMPARE(run.state->liveMbps(), 0.0);
        // Only runs that were not stopped reach the history.
        QVERIFY(run.state->history().isEmpty());
        // The download ran to its end; the upload never started.
        QCOMPARE(run.values("/__down", "lane").size(), 8);
        QVERIFY(run.values("/__up", "lane").isEmpty());
    }

    void stopDuringUpload()
    {
        Run run;
        run.tapWhen([](const HomeState &s) { return s.phase() == TestPhase::upload; });
        await(run.state->runTest());
        QTRY_COMPARE(run.state->phase(), TestPhase::idle);
        // The text is Arabic because this test leaves the language at its default.
        QCOMPARE(run.state->status(), QString("تم إيقاف الاختبار"));
        // The same rule one phase later: the finished download keeps its rate and the interrupted
        // upload gets none.
        QVERIFY(run.state->reading().downloadMbps());
        QVERIFY(!run.state->reading().uploadMbps());
        QVERIFY(run.state->history().isEmpty());
    }

    // The bound of 0.39 sits just under 0.4, two samples out of five, so that rounding in the
    // double cannot make the condition miss that change.
    void stopDuringThirdPingSample()
    {
        Run run;
        // Progress 0.4 is published when the second sample is done; the third
        // request is on its way by the time the change is seen.
        run.tapWhen([](const HomeState &s) { return s.phase() == TestPhase::ping && s.progress() >= 0.39; });
        await(run.state->runTest());
        QTRY_COMPARE(run.state->phase(), TestPhase::idle);
        // Index 2 is the third sample, already sent when the tap came, and no fourth follows. An
        // incomplete set of samples gives no ping figure.
        QCOMPARE(run.values("/__down", "r"), (QStringList{"0", "1", "2"}));
        QVERIFY(!run.state->reading().pingMs());
    }

    void stopDuringSecondTarget()
    {
        Run run;
        run.state->setLanguage(AppLanguage::en);
        run.state->selectMode(TestMode::gaming);
        // One stored result means that PUBG is done and Steam, the second target, is next.
        run.tapWhen([](const HomeState &s) { return s.profileResults().size() == 1; });
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::idle);
        QCOMPARE(run.state->status(), QString("Test stopped"));
        QCOMPARE(run.state->profileResults().size(), 1);
        QCOMPARE(run.state->progress(), 0.0);
        QVERIFY(run.state->history().isEmpty());
        int steam = 0;
        for (const QUrl &url : *run.log) {
            steam += url.host() == hosts::steam ? 1 : 0;
        }
        // At least one Steam request had gone out, and three would mean the target ran to its end.
        // Here a stop takes effect between probes, whereas a download finishes its lanes first.
        QVERIFY(steam >= 1 && steam < 3);
    }

    void failingPingSample()
    {
        Run run({{hosts::speedTest, "ping404"}});
        run.state->setLanguage(AppLanguage::en);
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::failed);
        QCOMPARE(run.state->status(), QString("Unable to measure. Check the connection"));
        QVERIFY(!run.state->reading().pingMs());
        // One failed sample ends the run: sample 0 is neither repeated nor followed by sample 1.
        QCOMPARE(run.values("/__down", "r"), QStringList{"0"});
        QVERIFY(run.state->history().isEmpty());
    }

    void failingUploadStillCompletes()
    {
        Run run({{hosts::speedTest, "up500"}});
        run.state->setLanguage(AppLanguage::en);
        await(run.state->runTest());
        // Unlike a failed ping, a failed upload leaves the run complete, with the gap told in the
        // status.
        QCOMPARE(run.state->phase(), TestPhase::complete);
        QCOMPARE(run.state->status(), QString("Measured. Upload is unavailable in this preview"));
        QVERIFY(!run.state->reading().uploadMbps());
        // With no upload rate to compare, the live figure is the download rate alone.
        QCOMPARE(run.state->liveMbps(), *run.state->reading().downloadMbps());
        QCOMPARE(run.state->history()[0].summary().contains("Web ↑"), true);
    }

    void failingTarget()
    {
        Run run({{hosts::pubg, "target503"}});
        run.state->setLanguage(AppLanguage::en);
        run.state->selectMode(TestMode::gaming);
        await(run.state->runTest());
        QCOMPARE(run.state->phase(), TestPhase::failed);
        QCOMPARE(run.state->status(), QString("Unable to test Gaming now"));
        // PUBG is the first target. Its failure fails the whole run, so no results from the other
        // two appear.
        QVERIFY(run.state->profileResults().isEmpty());

        run.state->setLanguage(AppLanguage::ar);
        // A second run meets the same fault, now with the Arabic text.
        await(run.state->runTest());
        QCOMPARE(run.state->status(), QString("تعذر فحص الألعاب حالياً"));
    }

    void seventhRunLeavesFiveEntries()
    {
        Run run;
        run.state->selectMode(TestMode::streaming);
        // Each run is awaited before the next begins, since an overlapping call would be a stop
        // tap. Seven completed runs must leave five entries; which five is not checked.
        for (int i = 0; i < 7; ++i) {
            await(run.state->runTest());
            QCOMPARE(run.state->phase(), TestPhase::complete);
        }
        QCOMPARE(run.state->history().size(), 5);
    }

    void tapDuringTheStartingRefreshStartsNoSecondRun()
    {
        Run run;
        run.state->setLanguage(AppLanguage::en);
        // The first tap's run waits for its identity refresh when the second comes.
        auto first = run.state->runTest();
        QVERIFY(run.state->identityLoading());
        // This holds before the event loop has turned, so runTest does its first part inside the
        // call itself.
        QVERIFY(run.state->tapBurst());
        await(run.state->runTest()); // returns at once
        // The first task is awaited last. It ends as stopped once its refresh is over, before any
        // ping is sent.
        await(std::move(first));
        QCOMPARE(run.state->phase(), TestPhase::idle);
        QCOMPARE(run.state->status(), QString("Test stopped"));
        QVERIFY(run.values("/__down", "r").isEmpty());
        // Each tap showed the burst; it ends on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!run.state->tapBurst(), 2000);
    }

    void startUpLooksTheIdentityUp()
    {
        Run run;
        // A new state counts as loading and offline at once, even before startUp is called.
        QVERIFY(run.state->identityLoading());
        QVERIFY(!run.state->identity().online());
        run.state->startUp();
        // The lookup can end after startUp has returned, so the flag is polled before the identity
        // is read.
        QTRY_VERIFY(!run.state->identityLoading());
        QCOMPARE(run.state->identity().ip().value_or(""), RefServer().identityIp());
        QCOMPARE(run.state->identity().provider().value_or(""), QString("Reference ISP"));
    }

    void stateGoneMidRunChangesNothingAndDoesNotCrash()
    {
        // Held by pointer so that reset() can destroy the state and the hook while the download is
        // under way.
        auto run = std::make_unique<Run>();
        // A second owner for the log, because `run` is null after the reset.
        auto log = run->log;
        // The task is kept but not awaited, since the state has to go before the run can finish.
        auto pending = run->state->runTest();
        QTRY_VERIFY(run->state->phase() == TestPhase::download);
        run.reset();
        // Let the lanes end as "closed" and every continuation run.
        QTest::qWait(300);
        // Getting this far without a crash is the main check; the log only confirms that requests
        // were made.
        QVERIFY(!log->isEmpty());
    }
};

VYN_TEST_GUILESS_MAIN(TestRuns)
#include "test_runs.moc"
