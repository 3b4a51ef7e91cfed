#include "state/home_state.h"
#include "support/accessibility.h"
#include "support/fake_client.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/speed_test_app.h"
#include "ui/run_announcer.h"
#include "ui/start_button.h"
#include "ui/speed_test_home.h"

#include <QAccessible>
#include <QTest>

#include <optional>

namespace {

// What a screen reader is told without asking: the notifications that
// appear, by their name at that moment.
QStringList heard;

void hearNotifications(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::ObjectShow) {
        return;
    }
    QAccessibleInterface *node = event->accessibleInterface();
    if (node && node->role() == QAccessible::Notification) {
        heard.append(node->text(QAccessible::Name));
    }
}

// How a scripted run goes: which request fails, and whether the start
// button is tapped again once the download is under way.
enum class Script { measured, uploadFails, downloadFails, pingFails, stopDuringDownload, profile, probeFails };

// Ping samples of 15 ms; the eight download lanes end at 400 ms (before the
// warm-up mark, so the rate counts the whole time: 1.6 Gbit in 0.4 s), the
// four upload lanes of 8 MiB after one second, counted from the first
// acknowledged slice at 250 ms (335.5 Mbit/s). Every phase
// sends its progress in several reports, each of which rebuilds the screen.
// Game services answer in 20, 12 and 30 ms.
FakeReply reply(Script script, const FakeClient::Request &request)
{
    FakeReply reply;
    switch (request.kind) {
    case FakeClient::Kind::identity:
        break;
    case FakeClient::Kind::probe:
        reply.endMicros = FakeReply::ms(5);
        reply.latencyMs = request.uri.host() == QStringLiteral("store.steampowered.com") ? 12.0
                          : request.uri.host() == QStringLiteral("playvalorant.com")     ? 30.0
                                                                                          : 20.0;
        if (script == Script::probeFails)
            reply.failStatus = 503;
        break;
    case FakeClient::Kind::download:
        if (request.uri.query().contains(QStringLiteral("bytes=1&"))) {
            reply.endMicros = FakeReply::ms(15);
            if (script == Script::pingFails)
                reply.failStatus = 503;
            break;
        }
        for (int i = 1; i <= 3; ++i)
            reply.progress.emplace_back(FakeReply::ms(100 * i), 6'250'000 * i);
        reply.endMicros = FakeReply::ms(400);
        if (script == Script::downloadFails)
            reply.failStatus = 503;
        break;
    case FakeClient::Kind::upload:
        for (int i = 1; i <= 3; ++i)
            reply.progress.emplace_back(FakeReply::ms(250 * i), 2'097'152 * i);
        reply.endMicros = FakeReply::ms(1000);
        if (script == Script::uploadFails)
            reply.failStatus = 413;
        break;
    }
    return reply;
}

// The whole window around a home state whose client follows a script.
struct Screen {
    Screen()
    {
        home = new SpeedTestHome(new HomeState(std::make_unique<ForwardingClient>(client), clock), nullptr);
        app = std::make_unique<SpeedTestApp>(home, nullptr);
        app->resize(480, 860);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }
    HomeState &state() { return *home->state(); }

    FakeClock clock;
    FakeClient client{clock};
    SpeedTestHome *home = nullptr;
    std::unique_ptr<SpeedTestApp> app;
};

// Taps start and returns once the run has ended and the screen has rebuilt
// from its end (or after 20 s), with the run's task, which may go on a
// moment longer.
QCoro::Task<> runToItsEnd(Screen &screen)
{
    bool ran = false;
    bool ended = false;
    QObject context;
    QObject::connect(&screen.state(), &HomeState::changed, &context, [&] {
        if (isRunningPhase(screen.state().phase()))
            ran = true;
        else if (ran)
            ended = true;
    });
    auto run = screen.state().runTest();
    QTest::qWaitFor([&] { return ended; }, 20000);
    return run;
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestRunAnnouncements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }
    void init()
    {
        heard.clear();
        listenToAccessibility(hearNotifications);
    }
    void cleanup() { listenToAccessibility(nullptr); }

    // A listener hears each phase start, a stop asked and the end of the run
    // once, in order and in the screen's language; after a result, the
    // quality card's first two lines as the card shows them. The progress
    // reports in between tell it nothing.
    void runIsHeard_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<Script>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("card");
        const QStringList arabicPhases{"قياس البنغ", "قياس سرعة التحميل", "قياس سرعة الرفع"};
        const QStringList englishPhases{"Measuring ping", "Measuring download speed", "Measuring upload speed"};
        const QString arabicGaming = StatusLine::modeIdle(TestMode::gaming).in(AppLanguage::ar);
        const QString englishGaming = StatusLine::modeIdle(TestMode::gaming).in(AppLanguage::en);

        QTest::newRow("measured, Arabic")
            << TestMode::speed << AppLanguage::ar << Script::measured
            << arabicPhases + QStringList{"تم القياس، التحميل 4000 Mbps، الرفع 336 Mbps، البنغ \u206615 ms\u2069"} << true;
        QTest::newRow("measured, English")
            << TestMode::speed << AppLanguage::en << Script::measured
            << englishPhases + QStringList{"Measured, Download 4000 Mbps, Upload 336 Mbps, Ping 15 ms"} << true;
        QTest::newRow("upload fails, English")
            << TestMode::speed << AppLanguage::en << Script::uploadFails
            << englishPhases +
                   QStringList{"Measured. Upload is unavailable in this preview, Download 4000 Mbps, Ping 15 ms"}
            << true;
        QTest::newRow("upload fails, Arabic")
            << TestMode::speed << AppLanguage::ar << Script::uploadFails
            << arabicPhases +
                   QStringList{"تم القياس، الرفع غير متاح في هذه المعاينة، التحميل 4000 Mbps، البنغ \u206615 ms\u2069"}
            << true;
        QTest::newRow("download fails, Arabic")
            << TestMode::speed << AppLanguage::ar << Script::downloadFails
            << QStringList{"قياس البنغ", "قياس سرعة التحميل", "تعذر القياس. تحقق من الاتصال"} << false;
        QTest::newRow("ping fails, English")
            << TestMode::speed << AppLanguage::en << Script::pingFails
            << QStringList{"Measuring ping", "Unable to measure. Check the connection"} << false;
        QTest::newRow("stopped, English")
            << TestMode::speed << AppLanguage::en << Script::stopDuringDownload
            << QStringList{"Measuring ping", "Measuring download speed", "Stopping…", "Test stopped"} << false;
        QTest::newRow("stopped, Arabic")
            << TestMode::speed << AppLanguage::ar << Script::stopDuringDownload
            << QStringList{"قياس البنغ", "قياس سرعة التحميل", "جارٍ الإيقاف…", "تم إيقاف الاختبار"} << false;
        QTest::newRow("best route, English") << TestMode::gaming << AppLanguage::en << Script::profile
                                             << QStringList{englishGaming, "Best route: CS2 (12 ms)"} << true;
        // The name and the figure in isolates, so the line reads in order right to left.
        QTest::newRow("best route, Arabic")
            << TestMode::gaming << AppLanguage::ar << Script::profile
            << QStringList{arabicGaming, "أفضل خيار: \u2068CS2\u2069 (\u206612 ms\u2069)"} << true;
        QTest::newRow("profile fails, Arabic") << TestMode::gaming << AppLanguage::ar << Script::probeFails
                                               << QStringList{arabicGaming, "تعذر فحص الألعاب حالياً"} << false;
    }

    void runIsHeard()
    {
        QFETCH(TestMode, mode);
        QFETCH(AppLanguage, language);
        QFETCH(Script, script);
        QFETCH(QStringList, expected);
        QFETCH(bool, card);
        Screen screen;
        screen.client.responder = [script](const FakeClient::Request &request) { return reply(script, request); };
        std::optional<QCoro::Task<>> stopTap;
        bool tapped = false;
        screen.client.afterEvent = [&] {
            if (script == Script::stopDuringDownload && !tapped && screen.state().phase() == TestPhase::download) {
                tapped = true;
                // A tap of its own: a person's tap never lands in the turn
                // that began the download.
                QTimer::singleShot(0, [&] { stopTap = screen.state().runTest(); });
            }
        };
        screen.state().setLanguage(language);
        screen.state().selectMode(mode);
        QTest::qWait(0);
        QVERIFY(heard.isEmpty());

        // The screen has rebuilt from each change before this hears of it.
        auto run = runToItsEnd(screen);
        const QStringList lines = screen.state().qualityHintLines();
        QCOMPARE(lines.size() >= 2, card);
        if (card)
            expected.last() += ". " + lines[0] + ". " + lines[1];
        // Each one keeps the stage for a moment before the next.
        QTRY_COMPARE(heard, expected);

        // Nothing more is told until the next run: a language switch turns
        // the status line but repeats no announcement.
        screen.state().setLanguage(language == AppLanguage::ar ? AppLanguage::en : AppLanguage::ar);
        QTest::qWait(RunAnnouncer::spacingMs * 2);
        QCOMPARE(heard, expected);
    }

    // Through a whole run only a control whose name really changes tells of
    // a new name, and the start button, named by its action, tells of few:
    // the settings button, whose name never changes, tells of none.
    void namesChangeOnlyWhenTheyChange()
    {
        Screen screen;
        screen.client.responder = [](const FakeClient::Request &request) { return reply(Script::measured, request); };
        screen.state().setLanguage(AppLanguage::en);
        QTest::qWait(0);
        static QHash<QObject *, QString> names;
        static QStringList repeated;
        static int startButtonEvents = 0;
        static QObject *startButton = nullptr;
        names.clear();
        repeated.clear();
        startButtonEvents = 0;
        startButton = screen.home->startButton();
        for (QWidget *widget : screen.app->findChildren<QWidget *>())
            names.insert(widget, widget->accessibleName());
        listenToAccessibility([](QAccessibleEvent *event) {
            QObject *object = event->object();
            if (event->type() != QAccessible::NameChanged || !object || !object->isWidgetType())
                return;
            const QString name = static_cast<QWidget *>(object)->accessibleName();
            if (names.contains(object) && names.value(object) == name)
                repeated.append(QString("%1 \"%2\"").arg(object->metaObject()->className(), name));
            names.insert(object, name);
            startButtonEvents += object == startButton;
        });
        auto run = runToItsEnd(screen);
        QTest::qWait(50);
        listenToAccessibility(hearNotifications);
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(", ")));
        QVERIFY2(startButtonEvents <= 2, qPrintable(QString::number(startButtonEvents)));
    }
};

VYN_TEST_MAIN(TestRunAnnouncements)
#include "test_run_announcements.moc"
