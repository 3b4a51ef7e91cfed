/*
 * Drives HomeState through a fake client and a fake clock and checks what a view would read from
 * it: mode, phase, reading, status line, identity and history. Where the way into a condition does
 * not matter, HomeStateTestAccess writes the fields directly; otherwise a test scripts the
 * client's responder, starts a run or a lookup, and lets settle(), await() or the event loop carry
 * it to its end. Time passes on the fake clock, so slow answers can be scripted and moments
 * compared exactly. The language starts as Arabic, so tests that set none expect Arabic lines.
 */
#include "profiles/mode_catalogue.h"
#include "state/home_state.h"

#include "support/fake_client.h"
#include "support/home_state_access.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// A state on a fake client, with a spy on its rebuild notification.
struct Fixture {
    // The order of these members matters: the client is built from the clock, the state from both,
    // and the spy from the state. They are destroyed in reverse, so none goes before something
    // built from it.
    FakeClock clock;
    FakeClient client{clock};
    // The state takes ownership of a client, so it gets a forwarding one, while the fixture keeps
    // the fake itself for scripting answers and reading the requests made.
    HomeState state{std::make_unique<ForwardingClient>(client), clock};
    QSignalSpy spy{&state, &HomeState::changed};

    // Lets the queued notifications of the current turn arrive.
    int notificationsAfterTurn()
    {
        // The second pass gives a turn to whatever the handlers of the first one queued. The count
        // returned is the total since the fixture was made, not that of this turn, so tests
        // compare running totals such as 1, 2, 3.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return int(spy.count());
    }
};

using Operation = std::function<void(HomeState &)>;

} // namespace

// A whole action can be a table cell this way, so one test body serves many setters. As with any
// meta type declaration, this must stand at global scope.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(std::optional<FakeClient::Kind>)

class TestHomeState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        Fixture f;
        const HomeState &s = f.state;
        QCOMPARE(s.mode(), TestMode::speed);
        QCOMPARE(s.phase(), TestPhase::idle);
        // Values not measured yet are absent rather than zero, so a view can tell "no reading"
        // from a reading of 0.
        QVERIFY(!s.reading().pingMs() && !s.reading().downloadMbps() && !s.reading().uploadMbps() &&
                !s.reading().jitterMs());
        // The idle line of the speed mode is empty, so a fresh state has no text to show.
        QCOMPARE(s.status(), QString());
        QCOMPARE(s.progress(), 0.0);
        QCOMPARE(s.liveMbps(), 0.0);
        QVERIFY(!s.cancelRequested());
        // The flag is up before any lookup has been started, so a view shows loading from its
        // first frame instead of a settled offline identity.
        QVERIFY(s.identityLoading());
        QVERIFY(!s.settingsOpen());
        QVERIFY(s.showProxy());
        QVERIFY(s.showProvider());
        QVERIFY(s.qualityHints());
        QVERIFY(!s.largeSpeedFile());
        QVERIFY(!s.deepProbes());
        QVERIFY(!s.tapBurst());
        QCOMPARE(s.language(), AppLanguage::ar);
        QCOMPARE(s.theme(), AppThemeStyle::neon);
        QCOMPARE(s.server(), SpeedServer::automatic);
        QVERIFY(!s.identity().online());
        QVERIFY(!s.identity().ip() && !s.identity().isProxy());
        QVERIFY(s.profileResults().isEmpty());
        QVERIFY(s.history().isEmpty());
    }

    // The start-up hook starts one identity lookup and does not wait for it:
    // right after it the state still shows the offline identity, loading.
    void startUpStartsOneIdentityLookup()
    {
        Fixture f;
        f.client.identityAnswer = NetworkIdentity(true, QString("203.0.113.7"));
        f.state.startUp();
        // The second call must add no lookup; the size check below would otherwise find 2.
        f.state.startUp();
        QVERIFY(f.state.identityLoading());
        QVERIFY(!f.state.identity().online());
        const auto lookups = f.client.requestsOf(FakeClient::Kind::identity);
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(lookups[0].uri.path(), QString("/__down"));
        QCOMPARE(QUrlQuery(lookups[0].uri).queryItemValue("bytes"), QString("1"));
        // The fake clock has not moved since startUp(), because no event loop turn has run, so the
        // value can be compared exactly. This check has to stay ahead of the QTRY below, which
        // turns the loop.
        QCOMPARE(QUrlQuery(lookups[0].uri).queryItemValue("cacheBust"), QString::number(f.clock.wallMicros()));
        QTRY_VERIFY(!f.state.identityLoading());
        QCOMPARE(f.state.identity().ip().value_or(""), QString("203.0.113.7"));
    }

    // A refresh asked while a lookup of the same address is under way waits
    // for that lookup's answer: the services are asked once.
    void refreshJoinsTheLookupUnderWay_data()
    {
        QTest::addColumn<bool>("byRun");
        QTest::newRow("start-up, then a run") << true;
        QTest::newRow("start-up, then a refresh") << false;
    }

    void refreshJoinsTheLookupUnderWay()
    {
        QFETCH(bool, byRun);
        Fixture f;
        f.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            if (request.kind == FakeClient::Kind::identity) {
                // The lookup takes 300 ms, so it is certainly still open when the second caller
                // asks. An answer at once could let a second, separate request go unnoticed as a
                // mere sequel.
                reply.endMicros = FakeReply::ms(300);
                reply.identity = NetworkIdentity(true, QString("203.0.113.7"));
            }
            return reply;
        };
        f.state.startUp();
        // Nothing turns the event loop between startUp() and this call, so both callers meet the
        // same pending lookup. The address is the same too, which is the condition for joining.
        const auto outcome = settle(byRun ? f.state.runTest() : f.state.refreshNetworkIdentity());
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.client.requestsOf(FakeClient::Kind::identity).size(), 1);
        QVERIFY(!f.state.identityLoading());
        QCOMPARE(f.state.identity().ip().value_or(""), QString("203.0.113.7"));
        if (byRun)
            QCOMPARE(f.state.phase(), TestPhase::complete);
    }

    // After a server change a refresh asks the new address; whichever
    // answer lands first, the one shown is the newer lookup's, and the
    // loading flag stays up until that one has landed.
    void newerLookupDecides_data()
    {
        QTest::addColumn<int>("olderMs");
        QTest::addColumn<int>("newerMs");
        // With 400 and 50 the newer answer lands first and the older one must not overwrite it.
        // With 50 and 400 the older one lands first and must be passed over while the newer is
        // awaited.
        QTest::newRow("older answers last") << 400 << 50;
        QTest::newRow("older answers first") << 50 << 400;
    }

    void newerLookupDecides()
    {
        QFETCH(int, olderMs);
        QFETCH(int, newerMs);
        Fixture f;
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            // The host tells the two lookups apart: the first goes out under the automatic server,
            // the second after the switch to google, the one server here with a ping address of
            // its own.
            const bool newer = request.uri.host() == "www.google.com";
            reply.endMicros = FakeReply::ms(newer ? newerMs : olderMs);
            reply.identity = NetworkIdentity(true, QString(newer ? "203.0.113.9" : "198.51.100.1"));
            return reply;
        };
        // What the state shows right after the older answer, when it lands first.
        std::optional<std::pair<bool, bool>> afterOlder; // loading, online
        // Records a single snapshot, at the first event where lookup 0 has ended and lookup 1 has
        // not. When the newer answer comes first this never holds, and afterOlder stays empty.
        f.client.afterEvent = [&] {
            const auto lookups = f.client.requestsOf(FakeClient::Kind::identity);
            if (!afterOlder && lookups.size() == 2 && lookups[0].endedMicros && !lookups[1].endedMicros)
                afterOlder = {f.state.identityLoading(), f.state.identity().online()};
        };
        f.state.startUp();
        // The switch has to come after startUp(): it gives the refresh another address, so it
        // cannot join the lookup under way and must send a second request.
        f.state.setServer(SpeedServer::google);
        auto refresh = f.state.refreshNetworkIdentity();
        const auto lookups = f.client.requestsOf(FakeClient::Kind::identity);
        QCOMPARE(lookups.size(), 2);
        QCOMPARE(lookups[1].uri.host(), QString("www.google.com"));

        const auto outcome = settle(std::move(refresh));
        QVERIFY(outcome.finished && !outcome.error);
        // With 400 and 50 the refresh settles while the older lookup is still out. Waiting for
        // that one too is what would expose a late overwrite in the final checks. The requests are
        // read anew, since the list above is a copy from before the answers.
        QTRY_VERIFY(f.client.requestsOf(FakeClient::Kind::identity)[0].endedMicros.has_value());
        QCOMPARE(afterOlder.has_value(), olderMs < newerMs);
        if (afterOlder) {
            // After the older answer alone the state still loads and still shows the offline
            // identity: that answer was dropped, not shown for a while.
            QVERIFY(afterOlder->first);
            QVERIFY(!afterOlder->second);
        }
        QVERIFY(!f.state.identityLoading());
        QCOMPARE(f.state.identity().ip().value_or(""), QString("203.0.113.9"));
    }

    void textChooser()
    {
        Fixture f;
        QCOMPARE(f.state.t("نعم", "Yes"), QString("نعم"));
        f.state.setLanguage(AppLanguage::en);
        QCOMPARE(f.state.t("نعم", "Yes"), QString("Yes"));
    }

    void endpoints_data()
    {
        QTest::addColumn<SpeedServer>("server");
        QTest::addColumn<QString>("ping");
        const QString cloudflarePing = "https://speed.cloudflare.com/__down?bytes=1";
        QTest::newRow("auto") << SpeedServer::automatic << cloudflarePing;
        QTest::newRow("cloudflare") << SpeedServer::cloudflare << cloudflarePing;
        // Three of the four servers share one ping address, so a switch among them changes no
        // address; tests that need a different one use google.
        QTest::newRow("vyn") << SpeedServer::vyn << cloudflarePing;
        QTest::newRow("google") << SpeedServer::google << "https://www.google.com/favicon.ico";
    }

    void endpoints()
    {
        QFETCH(SpeedServer, server);
        QFETCH(QString, ping);
        Fixture f;
        f.state.setServer(server);
        // This is the size with the large speed file off. Other tests find the measuring download
        // by the same 25000000 in its query.
        QCOMPARE(f.state.activePingUri().toString(), ping);
        // The download always goes to the speed-test service.
        QCOMPARE(f.state.activeDownloadUri().toString(), QString("https://speed.cloudflare.com/__down?bytes=25000000"));
    }

    void modeStatus_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("english");
        // Speed has an empty line in both languages, which is why choosing it clears the status.
        QTest::newRow("speed") << TestMode::speed << "" << "";
        QTest::newRow("gaming") << TestMode::gaming << "فحص أفضل مسار للألعاب" << "Testing Gaming routes";
        QTest::newRow("streaming") << TestMode::streaming << "فحص جاهزية البث والمشاهدة" << "Testing Streaming routes";
        QTest::newRow("network") << TestMode::network << "فحص الاستقرار و DNS" << "Testing Network routes";
    }

    void modeStatus()
    {
        QFETCH(TestMode, mode);
        QFETCH(QString, arabic);
        QFETCH(QString, english);
        Fixture f;
        QCOMPARE(f.state.modeStatus(mode), arabic);
        f.state.setLanguage(AppLanguage::en);
        QCOMPARE(f.state.modeStatus(mode), english);
    }

    // Choosing a mode, the same one included, clears the run and resets the
    // phase whatever it was.
    void selectModeClearsTheRun_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<TestMode>("mode");
        QTest::newRow("complete, same mode") << TestPhase::complete << TestMode::speed;
        QTest::newRow("failed, to gaming") << TestPhase::failed << TestMode::gaming;
        // The idle row shows that the clearing does not hang on the phase: values left over from
        // before must go here as well.
        QTest::newRow("idle, to network") << TestPhase::idle << TestMode::network;
    }

    void selectModeClearsTheRun()
    {
        QFETCH(TestPhase, phase);
        QFETCH(TestMode, mode);
        Fixture f;
        // Every field that the switch must reset is first given a value other than its default, so
        // one left untouched shows up in the checks below.
        HomeStateTestAccess::setPhase(f.state, phase);
        HomeStateTestAccess::setReading(f.state, SpeedReading(10.0, 50.0, 5.0, 1.0));
        HomeStateTestAccess::setProgress(f.state, 1.0);
        HomeStateTestAccess::setLiveMbps(f.state, 50.0);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::measured));
        HomeStateTestAccess::setProfileResults(
            f.state, {ProfileResult(modeInfo(TestMode::gaming).targets()[0], 40.0, 2.0)});
        f.state.selectMode(mode);
        QCOMPARE(f.state.mode(), mode);
        QCOMPARE(f.state.phase(), TestPhase::idle);
        QVERIFY(!f.state.reading().pingMs() && !f.state.reading().downloadMbps());
        QVERIFY(f.state.profileResults().isEmpty());
        QCOMPARE(f.state.progress(), 0.0);
        QCOMPARE(f.state.liveMbps(), 0.0);
        // The line comes from the mode just chosen: for speed it is empty, for the others it is
        // their idle text.
        QCOMPARE(f.state.status(), f.state.modeStatus(mode));
    }

    // A run keeps its mode until it ends: a switch then changes nothing.
    void selectModeIsIgnoredDuringARun_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::newRow("ping") << TestPhase::ping;
        QTest::newRow("download") << TestPhase::download;
        QTest::newRow("upload") << TestPhase::upload;
    }

    void selectModeIsIgnoredDuringARun()
    {
        QFETCH(TestPhase, phase);
        Fixture f;
        HomeStateTestAccess::setPhase(f.state, phase);
        // The values are those of a run halfway through its download, with no upload yet, so a
        // partial reset by the ignored call would be noticed.
        HomeStateTestAccess::setReading(f.state, SpeedReading(10.0, 50.0, std::nullopt, 1.0));
        HomeStateTestAccess::setProgress(f.state, 0.4);
        HomeStateTestAccess::setLiveMbps(f.state, 50.0);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::measuringDownload));
        f.state.selectMode(TestMode::gaming);
        QCOMPARE(f.state.mode(), TestMode::speed);
        QCOMPARE(f.state.phase(), phase);
        QCOMPARE(f.state.reading().downloadMbps().value_or(-1.0), 50.0);
        QCOMPARE(f.state.progress(), 0.4);
        QCOMPARE(f.state.liveMbps(), 50.0);
        QCOMPARE(f.state.status(), QString("قياس سرعة التحميل"));
        // An ignored switch must not make a view rebuild either. The zero also relies on the
        // HomeStateTestAccess setters announcing nothing themselves.
        QCOMPARE(f.notificationsAfterTurn(), 0);
    }

    // Between the tap and the first phase (the identity refresh) the run is
    // already under way: a switch then would run another mode than the one
    // tapped, so it is ignored too.
    void selectModeIsIgnoredWhileARunStarts()
    {
        Fixture f;
        // Only the identity lookup is slowed down, to hold open the gap between the tap and the
        // first phase for the call below.
        f.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            if (request.kind == FakeClient::Kind::identity)
                reply.endMicros = FakeReply::ms(50);
            return reply;
        };
        auto run = f.state.runTest();
        // The phase still reads idle although the run has begun, so selectMode() cannot go by the
        // phase alone to know that a run is under way.
        QCOMPARE(f.state.phase(), TestPhase::idle);
        f.state.selectMode(TestMode::gaming);
        QCOMPARE(f.state.mode(), TestMode::speed);
        const auto outcome = settle(std::move(run));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.state.mode(), TestMode::speed);
        QCOMPARE(f.state.phase(), TestPhase::complete);
        // The mode field alone would not prove which run took place; downloads without a single
        // probe show that it was the speed test.
        QVERIFY(f.client.requestsOf(FakeClient::Kind::probe).isEmpty());
        QVERIFY(!f.client.requestsOf(FakeClient::Kind::download).isEmpty());
    }

    void languageSwitchTranslatesTheIdleLine()
    {
        Fixture f;
        f.state.selectMode(TestMode::gaming);
        QCOMPARE(f.state.status(), QString("فحص أفضل مسار للألعاب"));
        f.state.setLanguage(AppLanguage::en);
        // The idle line is worked out anew from mode and language, so going to English and back
        // gives the first text again.
        QCOMPARE(f.state.status(), QString("Testing Gaming routes"));
        f.state.setLanguage(AppLanguage::ar);
        QCOMPARE(f.state.status(), QString("فحص أفضل مسار للألعاب"));
    }

    // Outside `idle` a server change leaves the line as it is, and a language
    // change shows the same line in the new language.
    void aLineSetByARunFollowsTheLanguageOnly_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::newRow("ping") << TestPhase::ping;
        QTest::newRow("download") << TestPhase::download;
        QTest::newRow("upload") << TestPhase::upload;
        QTest::newRow("complete") << TestPhase::complete;
        QTest::newRow("failed") << TestPhase::failed;
    }

    void aLineSetByARunFollowsTheLanguageOnly()
    {
        QFETCH(TestPhase, phase);
        Fixture f;
        // Gaming has an idle line of its own, so a setter that wrongly fell back to the idle line
        // would give a text different from the one expected.
        f.state.selectMode(TestMode::gaming);
        HomeStateTestAccess::setPhase(f.state, phase);
        HomeStateTestAccess::setStatus(f.state, StatusLine::unableToTest(TestMode::gaming));
        f.state.setServer(SpeedServer::google);
        // The server is stored even though the line stays: only the recomputing of the status
        // depends on the phase.
        QCOMPARE(f.state.server(), SpeedServer::google);
        QCOMPARE(f.state.status(), QString("تعذر فحص الألعاب حالياً"));
        f.state.setLanguage(AppLanguage::en);
        QCOMPARE(f.state.language(), AppLanguage::en);
        QCOMPARE(f.state.status(), QString("Unable to test Gaming now"));
        f.state.setServer(SpeedServer::vyn);
        QCOMPARE(f.state.status(), QString("Unable to test Gaming now"));
    }

    // The line a run ends with reads in whichever language is chosen after it.
    void theEndOfARunFollowsTheLanguage_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<std::optional<FakeClient::Kind>>("failing");
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("english");
        const std::optional<FakeClient::Kind> none;
        // The test body makes this second target answer in 7 ms and all others in 40, so it has to
        // be the one named in the line.
        const QString fastest = modeInfo(TestMode::streaming).targets()[1].name();
        QTest::newRow("measured") << TestMode::speed << none << TestPhase::complete << QString("تم القياس")
                                  << QString("Measured");
        // A failed upload does not fail the run: the phase is complete as with a full measurement,
        // and only the text differs.
        QTest::newRow("measured without upload")
            << TestMode::speed << std::optional(FakeClient::Kind::upload) << TestPhase::complete
            << QString("تم القياس، الرفع غير متاح في هذه المعاينة")
            << QString("Measured. Upload is unavailable in this preview");
        QTest::newRow("unable to measure")
            << TestMode::speed << std::optional(FakeClient::Kind::download) << TestPhase::failed
            << QString("تعذر القياس. تحقق من الاتصال") << QString("Unable to measure. Check the connection");
        QTest::newRow("best route") << TestMode::streaming << none << TestPhase::complete
                                    << QString("أفضل خيار: \u2068%1\u2069 (\u20667 ms\u2069)").arg(fastest)
                                    << QString("Best route: %1 (7 ms)").arg(fastest);
        QTest::newRow("unable to test") << TestMode::network << std::optional(FakeClient::Kind::probe)
                                        << TestPhase::failed << QString("تعذر فحص الشبكة حالياً")
                                        << QString("Unable to test Network now");
    }

    void theEndOfARunFollowsTheLanguage()
    {
        QFETCH(TestMode, mode);
        QFETCH(std::optional<FakeClient::Kind>, failing);
        QFETCH(TestPhase, phase);
        QFETCH(QString, arabic);
        QFETCH(QString, english);
        Fixture f;
        const QUrl fastest = modeInfo(TestMode::streaming).targets()[1].uri();
        f.client.responder = [failing, fastest](const FakeClient::Request &request) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(5);
            reply.latencyMs = request.uri == fastest ? 7.0 : 40.0;
            // Every request of the failing kind gets the error, so asking again cannot rescue the
            // run. With no failing kind all of them succeed.
            if (failing && request.kind == *failing)
                reply.failStatus = 503;
            return reply;
        };
        f.state.selectMode(mode);
        const auto outcome = settle(f.state.runTest());
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.state.phase(), phase);
        QCOMPARE(f.state.status(), arabic);
        f.state.setLanguage(AppLanguage::en);
        QCOMPARE(f.state.status(), english);
        // The way back to Arabic shows that the line is rebuilt from what it stands for, target
        // name and time included, and not translated from the text shown last.
        f.state.setLanguage(AppLanguage::ar);
        QCOMPARE(f.state.status(), arabic);
    }

    // After a stop the phase is idle again: the next server or language
    // change replaces "Test stopped" with the mode's idle line.
    void idleAfterAStopTakesTheModeLine_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("server") << Operation([](HomeState &s) { s.setServer(SpeedServer::vyn); });
        // The body has already set English, so this row sets the same language again. The idle
        // line must be recomputed even when the value does not change.
        QTest::newRow("language") << Operation([](HomeState &s) { s.setLanguage(AppLanguage::en); });
    }

    void idleAfterAStopTakesTheModeLine()
    {
        QFETCH(Operation, operation);
        Fixture f;
        f.state.setLanguage(AppLanguage::en);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::testStopped));
        operation(f.state);
        // The mode is still speed here, so its idle line, the empty one, takes the place of "Test
        // stopped".
        QCOMPARE(f.state.status(), QString());

        f.state.selectMode(TestMode::network);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::testStopped));
        // By now both operations set a value that is already in force, and the line must still
        // change to that of the network mode.
        operation(f.state);
        QCOMPARE(f.state.status(), QString("Testing Network routes"));
    }

    // Each setting operation writes its own field and never the status line.
    void settingOperations_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Operation>("check");
        // Turns a yes-or-no check into an Operation that can be a table cell. The check is
        // captured by copy, since the cell is used after this function has returned. A failing
        // QVERIFY leaves only the small lambda: the test is marked as failed, but its later checks
        // still run.
        auto row = [](const char *name, Operation op, std::function<bool(const HomeState &)> check) {
            QTest::newRow(name) << op << Operation([check](HomeState &s) { QVERIFY(check(s)); });
        };
        row("open settings", [](HomeState &s) { s.openSettings(); }, [](const HomeState &s) { return s.settingsOpen(); });
        // The panel is closed by default, so it is opened first; otherwise the check would pass
        // even if closeSettings() did nothing.
        row("close settings", [](HomeState &s) { s.openSettings(); s.closeSettings(); },
            [](const HomeState &s) { return !s.settingsOpen(); });
        row("theme", [](HomeState &s) { s.setTheme(AppThemeStyle::graphite); },
            [](const HomeState &s) { return s.theme() == AppThemeStyle::graphite; });
        // The values set in these rows differ from the defaults, as here true against false, so a
        // setter without effect fails its check.
        row("large speed file", [](HomeState &s) { s.setLargeSpeedFile(true); },
            [](const HomeState &s) { return s.largeSpeedFile(); });
        row("show proxy", [](HomeState &s) { s.setShowProxy(false); }, [](const HomeState &s) { return !s.showProxy(); });
        row("show provider", [](HomeState &s) { s.setShowProvider(false); },
            [](const HomeState &s) { return !s.showProvider(); });
        row("quality hints", [](HomeState &s) { s.setQualityHints(false); },
            [](const HomeState &s) { return !s.qualityHints(); });
        row("deep probes", [](HomeState &s) { s.setDeepProbes(true); }, [](const HomeState &s) { return s.deepProbes(); });
    }

    void settingOperations()
    {
        QFETCH(Operation, operation);
        QFETCH(Operation, check);
        Fixture f;
        // An idle line that setServer or setLanguage would recompute to "".
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::testStopped));
        operation(f.state);
        check(f.state);
        QCOMPARE(f.state.status(), QString("تم إيقاف الاختبار"));
        // Mode and language were not written by these operations and must still hold their
        // defaults.
        QCOMPARE(f.state.mode(), TestMode::speed);
        QCOMPARE(f.state.language(), AppLanguage::ar);
    }

    // A stop tap shows at once, whichever step it lands in, and ends the run
    // there and then: the request under way is cancelled at the tap's time,
    // none follows, and the line reads as a stop always did. Each step's
    // requests would otherwise take a minute.
    void stopEndsTheRunAtOnce_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<QString>("step");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("stopping");
        QTest::addColumn<QString>("stopped");
        const QString arabicStopping("سيتوقف الاختبار بعد هذه الخطوة…");
        const QString arabicStopped("تم إيقاف الاختبار");
        const QString englishStopping("Stopping after this step…");
        const QString englishStopped("Test stopped");
        QTest::newRow("identity, ar") << TestMode::speed << "identity" << AppLanguage::ar << arabicStopping
                                      << arabicStopped;
        // The step is matched inside a download's query. "bytes=1" is not part of
        // "bytes=25000000", so it picks the small ping requests and not the measuring download.
        QTest::newRow("ping, en") << TestMode::speed << "bytes=1" << AppLanguage::en << englishStopping
                                  << englishStopped;
        QTest::newRow("download, ar") << TestMode::speed << "bytes=25000000" << AppLanguage::ar << arabicStopping
                                      << arabicStopped;
        QTest::newRow("download, en") << TestMode::speed << "bytes=25000000" << AppLanguage::en << englishStopping
                                      << englishStopped;
        QTest::newRow("upload, en") << TestMode::speed << "upload" << AppLanguage::en << englishStopping
                                    << englishStopped;
        QTest::newRow("probe, ar") << TestMode::gaming << "probe" << AppLanguage::ar << arabicStopping
                                   << arabicStopped;
        QTest::newRow("loaded sample, en") << TestMode::speed << "during=download" << AppLanguage::en
                                           << englishStopping << englishStopped;
    }

    void stopEndsTheRunAtOnce()
    {
        QFETCH(TestMode, mode);
        QFETCH(QString, step);
        QFETCH(AppLanguage, language);
        QFETCH(QString, stopping);
        QFETCH(QString, stopped);
        Fixture f;
        f.state.setLanguage(language);
        f.state.selectMode(mode);
        // Delivers the notification owed to the two setters above, so that it is not counted later
        // as one from the run.
        f.notificationsAfterTurn();

        // The kind is looked at first because an identity lookup also asks for bytes=1; by the
        // query alone it would pass for a ping.
        auto matches = [step](const FakeClient::Request &request) {
            switch (request.kind) {
            case FakeClient::Kind::identity:
                return step == "identity";
            case FakeClient::Kind::upload:
                return step == "upload";
            case FakeClient::Kind::probe:
                return step == "probe";
            case FakeClient::Kind::download:
                return request.uri.query().contains(step);
            }
            return false;
        };
        // What the state shows right at the tap has to be copied there: by the time settle()
        // returns, the run is over and its final line has replaced the stopping one.
        struct AtTap {
            TestPhase phase;
            QString status;
            bool pending;
            std::int64_t micros;
        };
        std::optional<AtTap> atTap;
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            // Every answer would take 60 s, so a run that waited for its step to finish would move
            // the clock far past the tap, and the time checks below would fail.
            reply.endMicros = FakeReply::ms(60'000);
            reply.progress = {{FakeReply::ms(100), 1000}, {FakeReply::ms(200), 2000}};
            // The tap lands while this step's first request is on its way.
            if (!atTap && matches(request)) {
                // A second runTest() during a run is the stop tap. As atTap is filled right after
                // it, later matching requests do not tap again.
                f.state.runTest();
                atTap = AtTap{f.state.phase(), f.state.status(), f.state.stopPending(), f.clock.monotonicMicros()};
            }
            return reply;
        };
        const int before = int(f.spy.count());
        const auto outcome = settle(f.state.runTest());
        QVERIFY(outcome.finished && !outcome.error);
        QVERIFY(atTap);
        QCOMPARE(atTap->status, stopping);
        QVERIFY(atTap->pending);
        // The identity lookup comes before the first phase, so a tap there finds the phase still
        // idle. In the other steps a measuring phase is on.
        QCOMPARE(isRunningPhase(atTap->phase), step != "identity");
        QVERIFY(f.spy.count() > before);

        QCOMPARE(f.state.status(), stopped);
        QVERIFY(!f.state.stopPending());
        QCOMPARE(f.state.phase(), TestPhase::idle);
        // Every request still under way at the tap was cut then, and none
        // began after it.
        int cut = 0;
        // Goes through all requests of the run, those finished before the tap included, hence the
        // comparison with "at or before" instead of equality.
        for (const FakeClient::Request &request : f.client.requests()) {
            QVERIFY(request.startedMicros <= atTap->micros);
            QVERIFY(request.endedMicros);
            QVERIFY(*request.endedMicros <= atTap->micros);
            // A cancelled request adds 1 and a finished one 0.
            cut += request.cancelled;
        }
        // More than one can be cut, since a loaded sample is sent while the download is still
        // going.
        QVERIFY(cut >= 1);
        // The clock stands exactly at the tap, so ending the run took no waiting at all.
        QCOMPARE(f.clock.monotonicMicros(), atTap->micros);
        QVERIFY(f.state.history().isEmpty());
    }

    // Between the tap and the end of the run the line follows the language,
    // like every other line.
    void stoppingLineFollowsTheLanguage()
    {
        Fixture f;
        HomeStateTestAccess::setPhase(f.state, TestPhase::download);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::measuringDownload));
        // With a stop asked for in a running phase, the stopping line is shown in place of the
        // stored one, which still says that the download is measured.
        HomeStateTestAccess::setCancelRequested(f.state, true);
        QCOMPARE(f.state.status(), QString("سيتوقف الاختبار بعد هذه الخطوة…"));
        f.state.setLanguage(AppLanguage::en);
        QCOMPARE(f.state.status(), QString("Stopping after this step…"));
        // The run ended some other way: its own line is back.
        HomeStateTestAccess::setPhase(f.state, TestPhase::failed);
        HomeStateTestAccess::setStatus(f.state, StatusLine(StatusLine::Kind::unableToMeasure));
        // The cancel flag was not lowered in between, so the flag alone does not make a stop
        // pending. Otherwise the failure's own line would stay hidden behind the stopping one.
        QVERIFY(!f.state.stopPending());
        QCOMPARE(f.state.status(), QString("Unable to measure. Check the connection"));
    }

    void throwIfCancelled()
    {
        Fixture f;
        // Without a stop request the call must return normally; an exception here would fail the
        // test.
        f.state.throwIfCancelled();
        HomeStateTestAccess::setCancelRequested(f.state, true);
        // The call reads the flag without using it up: after the first throw the next steps of a
        // run still find the request and throw as well.
        for (int i = 0; i < 3; ++i)
            QVERIFY_THROWS_EXCEPTION(CancelledTest, f.state.throwIfCancelled());
        QVERIFY(f.state.cancelRequested());
        QCOMPARE(f.notificationsAfterTurn(), 0);
    }

    // A change is announced from the event loop, never from inside the
    // operation; changes of one turn share one notification.
    void oneNotificationPerTurn()
    {
        Fixture f;
        f.state.openSettings();
        // Still zero, because no event loop turn has run since the change.
        QCOMPARE(f.spy.count(), 0);
        QCOMPARE(f.notificationsAfterTurn(), 1);

        f.state.setTheme(AppThemeStyle::ocean);
        f.state.setLanguage(AppLanguage::en);
        f.state.selectMode(TestMode::streaming);
        // Three more changes, and the total is still the 1 of the first turn; after the next turn
        // they add one together, not three.
        QCOMPARE(f.spy.count(), 1);
        QCOMPARE(f.notificationsAfterTurn(), 2);

        f.state.closeSettings();
        QCOMPARE(f.notificationsAfterTurn(), 3);
        // A turn without a change adds nothing, so the total stays at 3.
        QCOMPARE(f.notificationsAfterTurn(), 3);
    }

    // A view that rebuilds on the notification sees every field of the change.
    void notificationSeesTheWholeChange()
    {
        Fixture f;
        // Phase and speed start at values that the switch has to reset, so a notification sent
        // halfway through would record an old one.
        HomeStateTestAccess::setPhase(f.state, TestPhase::complete);
        HomeStateTestAccess::setLiveMbps(f.state, 80.0);
        QList<std::tuple<TestMode, TestPhase, double, QString>> seen;
        // State and receiver live in the same thread, so the lambda runs within the signal itself
        // and records what a view would read at that moment.
        connect(&f.state, &HomeState::changed, &f.state, [&] {
            seen.append({f.state.mode(), f.state.phase(), f.state.liveMbps(), f.state.status()});
        });
        f.state.selectMode(TestMode::gaming);
        f.notificationsAfterTurn();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(std::get<0>(seen[0]), TestMode::gaming);
        QCOMPARE(std::get<1>(seen[0]), TestPhase::idle);
        QCOMPARE(std::get<2>(seen[0]), 0.0);
        QCOMPARE(std::get<3>(seen[0]), QString("فحص أفضل مسار للألعاب"));
    }

    // A transfer that carries nothing for a while says the run waits for
    // the network, in the current language, and the phase's own line comes
    // back with the bytes.
    void waitingForTheNetwork_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("measuring");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("ar") << AppLanguage::ar << QString("قياس سرعة التحميل") << QString("بانتظار الشبكة…");
        QTest::newRow("en") << AppLanguage::en << QString("Measuring download speed")
                            << QString("Waiting for the network…");
    }
    void waitingForTheNetwork()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, measuring);
        QFETCH(QString, waiting);
        Fixture f;
        f.state.setLanguage(language);
        f.state.setQualityHints(false);
        f.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            // Only the measuring download gets the scripted gap. The byte counts are running
            // totals: 1,000,000 after 1 s, nothing new until 1,100,000 at 8 s, and the full
            // 25,000,000 at 8.5 s.
            if (QUrlQuery(request.uri).queryItemValue("bytes") == "25000000") {
                // 1 s of bytes, 7 s of nothing, then the rest.
                reply.progress = {{FakeReply::ms(500), 500'000}, {FakeReply::ms(1000), 1'000'000},
                                  {FakeReply::ms(8000), 1'100'000}, {FakeReply::ms(8500), 25'000'000}};
                reply.endMicros = FakeReply::ms(8500);
            }
            return reply;
        };
        QList<std::pair<std::int64_t, QString>> lines;
        std::int64_t downloadFrom = -1;
        // Notes a line only when it differs from the last one noted, with its time since the first
        // event seen in the download phase. Other phases are left out, so the list holds just the
        // changes within the download.
        f.client.afterEvent = [&] {
            if (f.state.phase() != TestPhase::download)
                return;
            if (downloadFrom < 0)
                downloadFrom = f.clock.nowMs();
            if (lines.isEmpty() || lines.last().second != f.state.status())
                lines.append({f.clock.nowMs() - downloadFrom, f.state.status()});
        };
        const auto outcome = settle(f.state.runTest());
        QVERIFY(outcome.finished);
        QCOMPARE(f.state.phase(), TestPhase::complete);
        // Measuring, waiting, measuring again: a fourth entry would mean that the line flickered.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].second, measuring);
        QCOMPARE(lines[1].second, waiting);
        // Five seconds after the last byte, within a tick.
        QVERIFY2(lines[1].first >= 6000 && lines[1].first <= 6300, qPrintable(QString::number(lines[1].first)));
        QCOMPARE(lines[2].second, measuring);
        // The line returns with the very event that brings new bytes at 8000 ms, not at some later
        // tick.
        QCOMPARE(lines[2].first, 8000);
        QVERIFY(!f.state.networkWaiting());
    }

    // A run that fails looks the identity up again, so a line that went
    // down shows as offline instead of as it was before the run.
    void failedRunRefreshesTheIdentity_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::newRow("speed") << TestMode::speed;
        QTest::newRow("gaming") << TestMode::gaming;
    }
    void failedRunRefreshesTheIdentity()
    {
        QFETCH(TestMode, mode);
        Fixture f;
        f.state.selectMode(mode);
        f.client.identityAnswer = NetworkIdentity(true, QString("203.0.113.7"));
        // Flips at the first request that is not an identity lookup, so the lookup before the run
        // still answers online and the one after the failure offline.
        bool down = false;
        f.client.responder = [&](const FakeClient::Request &request) {
            FakeReply reply;
            if (request.kind == FakeClient::Kind::identity) {
                reply.identity = down ? offlineIdentity : f.client.identityAnswer;
                return reply;
            }
            // The line goes down with the run's first measurement.
            down = true;
            reply.timesOut = true;
            reply.endMicros = FakeReply::ms(10'000);
            return reply;
        };
        await(f.state.runTest());
        QCOMPARE(f.state.phase(), TestPhase::failed);
        // The run may end while the lookup it started is still out, so its answer is waited for
        // here.
        QTRY_VERIFY(!f.state.identityLoading());
        // One lookup before the run and one after it failed; a third would be one too many.
        QCOMPARE(f.client.requestsOf(FakeClient::Kind::identity).size(), 2);
        QVERIFY(!f.state.identity().online());
    }

    // A stop during the lookup before the run ends the run at once and keeps
    // the identity shown as it was; a lookup the run had joined (the one of
    // the start-up) goes on and still stores its answer.
    void stopDuringTheLookupKeepsTheIdentity_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::newRow("its own lookup") << false;
        QTest::newRow("the start-up lookup, joined") << true;
    }
    void stopDuringTheLookupKeepsTheIdentity()
    {
        QFETCH(bool, joined);
        Fixture f;
        const NetworkIdentity before(true, QString("198.51.100.1"));
        const NetworkIdentity after(true, QString("203.0.113.7"));
        f.client.responder = [&](const FakeClient::Request &) {
            FakeReply reply;
            // The request is already in the list when the responder is called, so a size of 1
            // means the very first one. It answers at once with the old address, the later ones
            // after 5 s with the new.
            const bool first = f.client.requests().size() == 1;
            reply.identity = first ? before : after;
            reply.endMicros = first ? 0 : FakeReply::ms(5000);
            return reply;
        };
        // Gives the state a known identity first, so that keeping it can be told apart from
        // falling back to the offline one.
        await(f.state.refreshNetworkIdentity());
        QCOMPARE(f.state.identity().ip(), before.ip());
        const std::int64_t start = f.clock.nowMs();
        if (joined)
            f.state.startUp();
        // The tap comes while the lookup before the run is under way (the fake
        // time line moves only once the event loop turns).
        f.state.runTest();
        // Either the run's own lookup or the joined one is still open, so the stop below lands
        // before any measurement.
        QVERIFY(f.state.identityLoading());
        std::optional<std::int64_t> stoppedAt;
        std::optional<QString> ipWhenStopped;
        // Time and address are taken at the first notification that shows the stopped line.
        // Reading them after the wait could pick up what a later answer has changed.
        QObject::connect(&f.state, &HomeState::changed, [&] {
            if (!stoppedAt && f.state.status() == QString("تم إيقاف الاختبار")) {
                stoppedAt = f.clock.nowMs();
                ipWhenStopped = f.state.identity().ip();
            }
        });
        f.state.runTest();
        QTRY_VERIFY(stoppedAt.has_value());
        QCOMPARE(f.state.phase(), TestPhase::idle);
        if (joined) {
            // The start-up lookup was not the run's to cut: it goes on (on
            // the fake time line it even ends before the stop's turn comes)
            // and stores its answer.
            QCOMPARE(f.client.requests().size(), 2);
            QVERIFY(!f.client.requests().last().cancelled);
            // The stop ended the run, not the lookup it had joined, so the new address still
            // arrives, though possibly only after more turns of the loop.
            QTRY_COMPARE(f.state.identity().ip(), after.ip());
        } else {
            // No time passed between the tap and the stopped line, although the lookup had 5 s to
            // go.
            QCOMPARE(*stoppedAt, start);
            QCOMPARE(ipWhenStopped, before.ip());
            // Cutting the lookup must lower the flag too; with no answer to come, it would
            // otherwise stay up.
            QVERIFY(!f.state.identityLoading());
            QVERIFY(f.client.requests().last().cancelled);
            QCOMPARE(f.state.identity().ip(), before.ip());
        }
    }

    // A state destroyed with a notification pending announces nothing.
    void noNotificationAfterDestruction()
    {
        // Built by hand instead of with Fixture, because the state has to be destroyed in the
        // middle of the test while client and clock live on.
        FakeClock clock;
        FakeClient client(clock);
        auto state = std::make_unique<HomeState>(std::make_unique<ForwardingClient>(client), clock);
        int count = 0;
        connect(state.get(), &HomeState::changed, [&] { ++count; });
        // Queues a notification. The state must go before the loop turns, or the signal would be
        // delivered properly and count would be 1.
        state->openSettings();
        state.reset();
        QCoreApplication::processEvents();
        QCOMPARE(count, 0);
    }

    void historyEntryFollowsModeAndLanguage()
    {
        Fixture f;
        const SpeedReading reading(20.0, 95.27, 12.04, 4.0);
        const auto arabic = f.state.historyEntry(reading, {});
        QCOMPARE(arabic.title(), QString("السرعة"));
        // Rates are shown with one decimal, so 95.27 becomes 95.3 and 12.04 becomes 12.0. Ping and
        // jitter are not part of this line.
        QCOMPARE(arabic.summary(), QString("95.3 ↓ / 12.0 ↑ Mbps"));
        f.state.setLanguage(AppLanguage::en);
        // An entry made earlier keeps its title.
        QCOMPARE(arabic.title(), QString("السرعة"));
        QCOMPARE(f.state.historyEntry(reading, {}).title(), QString("Speed"));

        f.state.selectMode(TestMode::gaming);
        const auto targets = modeInfo(TestMode::gaming).targets();
        // The faster result is listed second on purpose: the summary has to pick the smallest
        // mean, 43.4, shown as 43 ms, and not the first entry.
        const auto entry = f.state.historyEntry(emptyReading, {ProfileResult(targets[1], 61.0, 3.0),
                                                               ProfileResult(targets[0], 43.4, 1.0)});
        QCOMPARE(entry.title(), QString("Gaming"));
        QCOMPARE(entry.summary(), QString("PUBG • 43 ms"));
        // Only the results count in a profile mode.
        QCOMPARE(f.state.historyEntry(reading, {}).summary(), QString("--"));
    }
};

// The test class is declared in this source file, so the moc code for it is included right below;
// without it the program would not link.
VYN_TEST_GUILESS_MAIN(TestHomeState)
#include "test_home_state.moc"
