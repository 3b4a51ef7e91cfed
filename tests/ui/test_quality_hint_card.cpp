#include "paint/colors.h"
#include "profiles/quality_hints.h"
#include "state/home_state.h"
#include "support/fake_client.h"
#include "support/support.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"
#include "ui/bottom_status.h"
#include "ui/quality_hint_card.h"
#include "ui/server_bar.h"
#include "ui/speed_test_app.h"
#include "ui/speed_test_home.h"
#include "view_probe.h"

#include <QAccessible>
#include <QTest>

namespace {

// A window around a home state whose client answers at once, unless the
// responder says otherwise; records the card's visibility after each rebuild.
struct Screen {
    explicit Screen(QSize size)
    {
        home = new SpeedTestHome(new HomeState(std::make_unique<ForwardingClient>(client), clock), nullptr);
        app = std::make_unique<SpeedTestApp>(home, nullptr);
        app->resize(size);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        // Connected after the screen's own rebuild, so it sees the result.
        QObject::connect(home->state(), &HomeState::changed, [this] {
            seen.append({home->state()->phase(), card()->isVisible()});
        });
    }
    HomeState &state() { return *home->state(); }
    QualityHintCard *card() const { return home->qualityHintCard(); }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void runToEnd()
    {
        await(state().runTest());
        settle();
    }
    QString accessibleText() const
    {
        return QAccessible::queryAccessibleInterface(card())->text(QAccessible::Name);
    }

    FakeClock clock;
    FakeClient client{clock};
    SpeedTestHome *home = nullptr;
    std::unique_ptr<SpeedTestApp> app;
    QList<std::pair<TestPhase, bool>> seen;
};

} // namespace

Q_DECLARE_METATYPE(AppLanguage)

class TestQualityHintCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // After a completed speed run, in the smallest window: the card sits
    // between the status line and the server bar, its accessible name is its
    // text, and each line fits the card on one line.
    void speedRunCard_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("scoreWord");
        QTest::newRow("en") << AppLanguage::en << "Score ";
        QTest::newRow("ar") << AppLanguage::ar << "التقييم ";
    }

    void speedRunCard()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, scoreWord);
        Screen screen(QSize(300, 400));
        screen.state().setLanguage(language);
        screen.settle();
        QVERIFY(!screen.card()->isVisible());
        screen.runToEnd();
        QCOMPARE(screen.state().phase(), TestPhase::complete);

        QVERIFY(screen.card()->isVisible());
        const QStringList lines = speedHintLines(language, screen.state().reading(), screen.state().loadedLatency());
        QCOMPARE(screen.card()->lines(), lines);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(scoreWord), qPrintable(lines[0]));
        QCOMPARE(screen.accessibleText(), lines.join('\n'));

        QWidget *status = screen.home->bottomStatus();
        QWidget *bar = screen.home->serverBar();
        QVERIFY(screen.card()->y() > status->y() + status->height() - 1);
        QVERIFY(screen.card()->y() + screen.card()->height() < bar->y());
        QVERIFY(screen.card()->width() <= 300);

        // One line each: a line too long for the card is cut, never wrapped.
        const QStringList shown = screen.card()->displayedLines();
        QCOMPARE(shown.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(shown[i] == lines[i] || shown[i].endsWith(QChar(0x2026)), qPrintable(shown[i]));
        QCOMPARE(screen.card()->height(), screen.card()->sizeHint().height());
    }

    // Each line begins where its language is read from; a long one ends in
    // an ellipsis at the other side, inside the card.
    void direction_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fromRight");
        QTest::addColumn<bool>("cut");
        const QString longEnglish = "Score 80 · Under load +125 ms ↓ / +15 ms ↑ · Grade C and more words";
        const QString longArabic = "التقييم 80 · تحت الضغط +125 ms ↓ / +15 ms ↑ · الدرجة C وكلمات أخرى كثيرة";
        QTest::newRow("en") << AppLanguage::en << "Score 80" << false << false;
        QTest::newRow("ar") << AppLanguage::ar << "التقييم 80" << true << false;
        QTest::newRow("en, cut") << AppLanguage::en << longEnglish << false << true;
        QTest::newRow("ar, cut") << AppLanguage::ar << longArabic << true << true;
        // Cut inside a figure's isolate: the ellipsis still ends the line at
        // its left, not at the figure's right beside the Arabic words.
        const QString longFigure = QChar(0x2066) + QString("+1234567890").repeated(6) + " ms ↓" + QChar(0x2069);
        QTest::newRow("ar, cut inside a figure") << AppLanguage::ar << "التقييم 80 · تحت الضغط " + longFigure << true
                                                 << true;
    }

    void direction()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, line);
        QFETCH(bool, fromRight);
        QFETCH(bool, cut);
        QualityHintCard card;
        card.setLanguage(language);
        card.setLines({line});
        probe::place(card, 300, card.sizeHint().height());
        const QImage image = probe::render(card);
        const QRect area(0, 9, 300, 16);
        const QRect ink = probe::inkExtent(image, area, colors::cardSurface);
        QVERIFY(!ink.isEmpty());
        QVERIFY(ink.left() >= 9 - 1 && ink.right() <= 300 - 9);
        const int start = fromRight ? 300 - 9 - ink.right() : ink.left() - 9;
        QVERIFY2(start <= 3, qPrintable(QString::number(start)));
        if (!cut)
            QVERIFY(fromRight ? ink.left() > 150 : ink.right() < 150);
        QCOMPARE(probe::endsInEllipsis(image, area, colors::cardSurface, fromRight ? Qt::LeftEdge : Qt::RightEdge), cut);
        QCOMPARE(card.displayedLines().first().endsWith(QChar(0x2026)), cut);
    }

    // Shown only with the switch on after a completed run: hidden during a
    // run, after a stop or a failure; off hides it, on shows the last run again.
    void visibility()
    {
        Screen screen(QSize(300, 400));
        screen.runToEnd();
        QVERIFY(screen.card()->isVisible());

        screen.state().setQualityHints(false);
        screen.settle();
        QVERIFY(!screen.card()->isVisible());
        screen.state().setQualityHints(true);
        screen.settle();
        QVERIFY(screen.card()->isVisible());

        // A second run: hidden from its first phase to its end.
        screen.seen.clear();
        screen.runToEnd();
        QVERIFY(screen.card()->isVisible());
        bool sawRunning = false;
        for (const auto &[phase, visible] : screen.seen) {
            if (isRunningPhase(phase)) {
                sawRunning = true;
                QVERIFY2(!visible, qPrintable(enumText(phase)));
            }
        }
        QVERIFY(sawRunning);

        // A failed run: the download lanes answer 503.
        screen.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            if (request.uri.query().contains("lane="))
                reply.failStatus = 503;
            return reply;
        };
        screen.runToEnd();
        QCOMPARE(screen.state().phase(), TestPhase::failed);
        QVERIFY(!screen.card()->isVisible());
    }

    void hiddenAfterAStop()
    {
        Screen screen(QSize(300, 400));
        screen.runToEnd();
        QVERIFY(screen.card()->isVisible());
        // A stop tapped during the next run's download.
        bool tapped = false;
        screen.client.afterEvent = [&] {
            if (!tapped && screen.state().phase() == TestPhase::download) {
                tapped = true;
                screen.state().runTest();
            }
        };
        screen.state().runTest();
        QTRY_VERIFY(tapped);
        QTRY_COMPARE(screen.state().phase(), TestPhase::idle);
        screen.settle();
        QVERIFY(!screen.card()->isVisible());
    }

    void switchedOffHidesAProfileRunToo()
    {
        Screen screen(QSize(300, 400));
        screen.state().setLanguage(AppLanguage::en);
        screen.state().selectMode(TestMode::gaming);
        screen.settle();
        screen.runToEnd();
        QVERIFY(screen.card()->isVisible());
        QCOMPARE(screen.card()->lines(), profileHintLines(AppLanguage::en, screen.state().profileResults()));
        QVERIFY(screen.card()->lines().value(1).startsWith("Fastest route: "));
        screen.state().setQualityHints(false);
        screen.settle();
        QVERIFY(!screen.card()->isVisible());
    }
};

VYN_TEST_MAIN(TestQualityHintCard)

#include "test_quality_hint_card.moc"
