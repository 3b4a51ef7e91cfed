/*
 * Runs the home screen in a real window against a scripted client and checks its layout, texts,
 * runs, focus, scrolling and repainting. Most tests build a Screen, which wires a FakeClient
 * through a HomeState into a SpeedTestHome, and then act on it with mouse clicks, keys or state
 * setters. Widgets may follow such a change only when the event loop turns, so tests call settle()
 * or use a QTRY macro before they read what depends on it. Colours and focus looks are read from
 * grabs. Two tests need no window and call the layout and gauge functions directly.
 */
#include "paint/ring_painter.h"
#include "profiles/mode_catalogue.h"
#include "state/home_state.h"
#include "support/fake_client.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/bottom_status.h"
#include "ui/history_strip.h"
#include "ui/layer_cache_effect.h"
#include "ui/home_layout.h"
#include "ui/mode_selector.h"
#include "ui/settings_close_button.h"
#include "ui/settings_overlay.h"
#include "ui/small_spinner.h"
#include "ui/speed_test_app.h"
#include "ui/speed_test_home.h"
#include "ui/start_button.h"
#include "ui/top_bar.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

#include <algorithm>

namespace {

// Gives the largest difference found in one colour channel, leaving alpha out. For (10, 20, 40)
// against (200, 210, 220) the differences are 190, 190 and 180, so the result is 190.
int probeDistance(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget, so counting does not change what gets painted.
        return false;
    }
    int count = 0;
};

// A window around a home state whose client answers at once from a script.
struct Screen {
    explicit Screen(QSize size)
    {
        // The state gets a ForwardingClient around the client member, so a test can still set
        // client.responder after the state has been built.
        home = new SpeedTestHome(new HomeState(std::make_unique<ForwardingClient>(client), clock), nullptr);
        app = std::make_unique<SpeedTestApp>(home, nullptr);
        app->resize(size);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }
    HomeState &state() { return *home->state(); }
    void settle()
    {
        // Layout and repaint requests may be posted while the first pass runs; the second pass
        // gives such follow-up work its turn before a test reads geometry or visibility.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Declared first because the client is built from it, and members are initialised in order of
    // declaration. They are destroyed in the reverse order, so the window in app goes before the
    // client and the clock.
    FakeClock clock;
    FakeClient client{clock};
    SpeedTestHome *home = nullptr;
    std::unique_ptr<SpeedTestApp> app;
};

} // namespace

// Qt Test calls initTestCase once, then runs the other private slots as tests; one with a partner
// of the same name ending in _data runs once for each row that partner adds. Each window test
// builds its own Screen, so it starts from a new HomeState.
class TestSpeedTestHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // The wide insets take 82 px from the height (900 - 82 = 818) and the narrow ones 64 (700 - 64
    // = 636). In the wide rows below the cap the gauge is 0.29 of the window's height, 0.29 x 900
    // = 261; in the 400 x 700 row it is 0.23 of the area, 0.23 x 636 = 146.28.
    void layoutFromWindow_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("frameWidth");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("area");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("gauge");
        QTest::newRow("1200 x 900") << QSizeF(1200, 900) << 560.0 << 54.0 << 28.0 << 818.0 << false << 261.0;
        QTest::newRow("400 x 700") << QSizeF(400, 700) << 400.0 << 42.0 << 20.0 << 636.0 << true << 146.28;
        // Here 0.23 x 336 would be only 77.28, so a small window's gauge does not follow the
        // area's height all the way down.
        QTest::newRow("300 x 400") << QSizeF(300, 400) << 300.0 << 42.0 << 20.0 << 336.0 << true << 126.0;
        QTest::newRow("560 x 820") << QSizeF(560, 820) << 560.0 << 54.0 << 28.0 << 738.0 << false << 237.8;
        // Compact and the narrow insets have separate limits: 430 px is wide enough for the 54 and
        // 28 px insets and still compact, which gives 0.23 x 718 = 165.14.
        QTest::newRow("430 wide takes the wide insets") << QSizeF(430, 800) << 430.0 << 54.0 << 28.0 << 718.0
                                                        << true << 165.14;
        // Without the cap this would be 0.29 x 1400 = 406.
        QTest::newRow("tall and wide caps the gauge") << QSizeF(800, 1400) << 560.0 << 54.0 << 28.0 << 1318.0
                                                      << false << 280.0;
    }
    void layoutFromWindow()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, frameWidth);
        QFETCH(double, top);
        QFETCH(double, side);
        QFETCH(double, area);
        QFETCH(bool, compact);
        QFETCH(double, gauge);
        const HomeLayout layout = homeLayout(window);
        QCOMPARE(layout.frameWidth, frameWidth);
        QCOMPARE(layout.insets.top(), top);
        QCOMPARE(layout.insets.left(), side);
        QCOMPARE(layout.insets.right(), side);
        QCOMPARE(layout.areaHeight, area);
        QCOMPARE(layout.compact, compact);
        // The expected sizes are decimal fractions that a double holds inexactly, hence a
        // tolerance in place of equality.
        QVERIFY2(std::abs(layout.gaugeSize - gauge) < 1e-9, qPrintable(QString::number(layout.gaugeSize)));
    }

    void gaugeShowsTheLargerFinalRate()
    {
        const SpeedReading both(20.0, 85.2, 94.7, 3.0);
        const SpeedReading noUpload(20.0, 85.2, std::nullopt, 3.0);
        // A complete run takes its figure from the reading: the larger of 85.2 and 94.7, or 85.2
        // when the upload is absent. The upload and idle phases return the live value passed in,
        // though the same reading is at hand.
        QCOMPARE(gaugeValue(TestPhase::complete, both, 12.0), 94.7);
        QCOMPARE(gaugeValue(TestPhase::complete, noUpload, 12.0), 85.2);
        QCOMPARE(gaugeValue(TestPhase::upload, both, 12.0), 12.0);
        QCOMPARE(gaugeValue(TestPhase::idle, both, 0.0), 0.0);
    }

    void frameIsCentredOnAWideWindow()
    {
        Screen screen(QSize(1200, 900));
        // Each side gets half of what the 560 px frame leaves free: (1200 - 560) / 2 = 320. The
        // pixel read below at x = 100 therefore lies on the window's own ground, outside the
        // frame.
        QCOMPARE(screen.home->frame()->geometry(), QRect(320, 0, 560, 900));
        const QImage shot = screen.app->grab().toImage();
        QCOMPARE(shot.pixelColor(100, 450), QColor::fromRgba(0xFF050815));
        // Measured from the frame's corner, not the window's: the insets put the area at (28, 54),
        // and 560 - 2 x 28 = 504.
        QCOMPARE(screen.home->scrollArea()->geometry(), QRect(28, 54, 504, 818));
        QCOMPARE(screen.home->startButton()->gaugeSize(), 261.0);
    }

    void settingsButtonFollowsTheLanguage()
    {
        Screen screen(QSize(480, 860));
        QToolButton *button = screen.home->topBar()->settingsButton();
        // A new state starts in Arabic, so the right-to-left side is checked before any language
        // is set. Comparing the button's centre with half the bar's width leaves the exact margins
        // free to change.
        const int barWidth = screen.home->topBar()->width();
        QVERIFY(button->geometry().center().x() > barWidth / 2); // Arabic: right end
        QCOMPARE(button->toolTip(), QString("الإعدادات"));
        screen.state().setLanguage(AppLanguage::en);
        screen.settle();
        QVERIFY(button->geometry().center().x() < barWidth / 2); // English: left end
        QCOMPARE(button->toolTip(), QString("Settings")); // as every text, in the current language

        QTest::mouseClick(button, Qt::LeftButton);
        screen.settle();
        QVERIFY(screen.state().settingsOpen());
        QVERIFY(screen.home->settingsOverlay()->isVisible());
        QVERIFY(screen.home->startButton()->isVisible()); // the regions stay built underneath
        // The sheet was opened by a click and is closed through the state, so the overlay is shown
        // to follow the state and not just the button.
        screen.state().closeSettings();
        screen.settle();
        QVERIFY(!screen.home->settingsOverlay()->isVisible());
    }

    void historyAppearsAfterTheFirstRun()
    {
        Screen screen(QSize(480, 860));
        QVERIFY(!screen.home->historyStrip()->isVisible());
        screen.state().selectMode(TestMode::gaming);
        screen.settle();
        QTest::mouseClick(screen.home->startButton(), Qt::LeftButton,
                          {}, screen.home->startButton()->rect().center());
        // The replies come at once, but the run may still need turns of the event loop to get
        // through its phases, so its end is waited for.
        QTRY_COMPARE(screen.state().phase(), TestPhase::complete);
        screen.settle();
        QVERIFY(screen.home->historyStrip()->isVisible());
        QCOMPARE(screen.state().history().size(), 1);
    }

    // A profile run's centre shows the mean latency of the service probed
    // last, in ms; its figure is never read as a speed.
    void profileRunShowsTheLastLatency_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::newRow("gaming") << TestMode::gaming;
        QTest::newRow("streaming") << TestMode::streaming;
        QTest::newRow("network") << TestMode::network;
    }

    void profileRunShowsTheLastLatency()
    {
        QFETCH(TestMode, mode);
        Screen screen(QSize(480, 860));
        const QList<ProfileTarget> targets = modeInfo(mode).targets();
        // The n-th service answers in 11 + n ms.
        screen.client.responder = [targets](const FakeClient::Request &request) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(2);
            // A request that matches none of the targets keeps the reply's default latency. The
            // first target, i = 0, answers in 11 ms and a third one would answer in 13.
            for (qsizetype i = 0; i < targets.size(); ++i) {
                if (targets[i].uri() == request.uri)
                    reply.latencyMs = 11.0 + double(i);
            }
            return reply;
        };
        screen.state().selectMode(mode);
        screen.settle();
        StartButton *button = screen.home->startButton();
        // Read after the screen has rebuilt from each change.
        QStringList shown;
        // Several changes can arrive while one figure stays up, so a value is noted only when it
        // differs from the last one noted. The latencies lie 1 ms apart, so two services cannot
        // merge into one entry.
        QObject::connect(&screen.state(), &HomeState::changed, button, [&] {
            if (button->showsCaption() && (shown.isEmpty() || shown.last() != button->accessibleValue()))
                shown.append(button->accessibleValue());
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(screen.state().phase(), TestPhase::complete);
        // The last service's result ends the run in the same turn, so the
        // screen next shows the finished run instead.
        QStringList expected;
        // With three targets, answering in 11, 12 and 13 ms, this expects "11 ms" and "12 ms"; the
        // condition i + 1 < size leaves the last one out.
        for (qsizetype i = 0; i + 1 < targets.size(); ++i)
            expected.append(QString::number(11 + i) + " ms");
        QCOMPARE(shown, expected);
        // The phase changes before the screen rebuilds from it.
        QTRY_COMPARE(button->centreText(), QString("افحص"));
    }

    void modeTabsFollowTheState()
    {
        Screen screen(QSize(480, 860));
        QTest::mouseClick(screen.home->modeSelector()->tab(TestMode::streaming), Qt::LeftButton);
        screen.settle();
        // The click must reach the state's mode, not just the look of the tab, and the status text
        // has to change along with it.
        QCOMPARE(screen.state().mode(), TestMode::streaming);
        QCOMPARE(screen.state().status(), QString("فحص جاهزية البث والمشاهدة"));
    }

    void smallWindowScrolls()
    {
        Screen screen(QSize(300, 400));
        QVERIFY(screen.home->layout().compact);
        QCOMPARE(screen.home->startButton()->gaugeSize(), 126.0);
        QScrollBar *bar = screen.home->scrollArea()->verticalScrollBar();
        // The scroll range comes from a layout pass that may run after the window is exposed, so
        // the test waits for it.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // Nothing is laid out wider than the area it scrolls in.
        QVERIFY(screen.home->scrollArea()->widget()->width() <= screen.home->scrollArea()->width());
    }

    void tallWindowCentresWithoutScrolling()
    {
        Screen screen(QSize(560, 1300));
        QCOMPARE(screen.home->scrollArea()->verticalScrollBar()->maximum(), 0);
    }

    void keyboardReachesTheControlsAndStartsARun()
    {
        Screen screen(QSize(480, 860));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen.home->startButton()));
        QList<QWidget *> reached;
        QWidget *w = screen.home->topBar()->settingsButton();
        w->setFocus();
        // Focus is noted before each Tab, so the first entry is the settings button itself and the
        // widget reached by the last Tab is not recorded. Eight entries leave room for the
        // controls in whatever order Tab takes them.
        for (int i = 0; i < 8; ++i) {
            reached.append(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QVERIFY(reached.contains(screen.home->topBar()->settingsButton()));
        QVERIFY(reached.contains(screen.home->modeSelector()->tab(TestMode::gaming)));
        QVERIFY(reached.contains(screen.home->startButton()));

        screen.state().selectMode(TestMode::network);
        screen.settle();
        screen.home->startButton()->setFocus();
        QTest::keyClick(screen.home->startButton(), Qt::Key_Space);
        QTRY_COMPARE(screen.state().phase(), TestPhase::complete);
    }

    // Tab visits the controls and nothing else: the scroll area, which has no
    // focus look of its own, is not a stop.
    void tabCyclesThroughTheControlsOnly()
    {
        Screen screen(QSize(300, 400));
        QWidget *settings = screen.home->topBar()->settingsButton();
        settings->setFocus(Qt::TabFocusReason);
        QList<QWidget *> reached;
        // Focus is noted after each Tab, so the entries are the stops that follow the settings
        // button: the four mode tabs in some order, the start button at index 4, then settings
        // again. One more stop on the way would push settings off the last place.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget());
        }
        QCOMPARE(reached.last(), settings);
        QCOMPARE(reached[4], static_cast<QWidget *>(screen.home->startButton()));
        for (TestMode mode : {TestMode::speed, TestMode::gaming, TestMode::streaming, TestMode::network}) {
            QVERIFY(reached.mid(0, 4).contains(screen.home->modeSelector()->tab(mode)));
        }
        QCOMPARE(screen.home->scrollArea()->focusPolicy(), Qt::NoFocus);
    }

    // Keys a focused control leaves alone still scroll the regions.
    void scrollKeysReachTheArea_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("direction");
        QTest::newRow("start button, down") << "start" << int(Qt::Key_Down) << 1;
        QTest::newRow("start button, up") << "start" << int(Qt::Key_Up) << -1;
        QTest::newRow("start button, page down") << "start" << int(Qt::Key_PageDown) << 1;
        QTest::newRow("start button, page up") << "start" << int(Qt::Key_PageUp) << -1;
        QTest::newRow("mode tab, page down") << "tab" << int(Qt::Key_PageDown) << 1;
        QTest::newRow("settings button, page up") << "settings" << int(Qt::Key_PageUp) << -1;
    }
    void scrollKeysReachTheArea()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, direction);
        Screen screen(QSize(300, 400));
        QScrollBar *bar = screen.home->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // From the middle there is room to move either way; at one end of the range a key for that
        // direction would show no change.
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        QWidget *focused = control == "start"   ? static_cast<QWidget *>(screen.home->startButton())
                           : control == "tab"   ? screen.home->modeSelector()->tab(TestMode::gaming)
                                                : screen.home->topBar()->settingsButton();
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key(key));
        // The direction makes a move the right way positive: 40 down gives 40 x 1, and 40 up gives
        // -40 x -1. No movement gives 0 and fails.
        QVERIFY2((bar->value() - before) * direction > 0, qPrintable(QString::number(bar->value() - before)));
        QVERIFY(focused->hasFocus());
    }

    // The start button shows keyboard focus with a light ring just outside
    // its track, on every theme's ground; focus given at start-up, before
    // any key, draws nothing.
    void startButtonFocusRingOnEveryTheme_data()
    {
        QTest::addColumn<AppThemeStyle>("theme");
        QTest::newRow("neon") << AppThemeStyle::neon;
        QTest::newRow("ocean") << AppThemeStyle::ocean;
        QTest::newRow("graphite") << AppThemeStyle::graphite;
    }
    void startButtonFocusRingOnEveryTheme()
    {
        QFETCH(AppThemeStyle, theme);
        Screen screen(QSize(480, 860));
        screen.state().setTheme(theme);
        screen.settle();
        StartButton *button = screen.home->startButton();
        // A mouse press first: the start-up focus must not look like a key's.
        QTest::mouseClick(screen.home->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        const QRectF square = button->squareRect();
        // The topmost point of the focus ring, straight above the centre, in window coordinates
        // because the grabs are of the whole window.
        const QPoint top = button->mapTo(screen.app.get(),
                                         QPointF(square.center().x(),
                                                 square.center().y() - RingPainter::focusRadius(square.size()))
                                             .toPoint());
        const QImage before = screen.app->grab().toImage();
        // The button already has focus, so the i == 0 case forces a first Tab; the loop then goes
        // on until focus has come round again, for at most 8 presses.
        for (int i = 0; i < 8 && (i == 0 || QApplication::focusWidget() != button); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        const QImage focused = screen.app->grab().toImage();
        const QColor ring = focused.pixelColor(top);
        QVERIFY2(ring.red() > 170 && ring.green() > 170 && ring.blue() > 170, qPrintable(ring.name()));
        // A light pixel could belong to the ground itself, so it must also differ from the one
        // grabbed before any key.
        QVERIFY(probeDistance(ring, before.pixelColor(top)) > 60);
    }

    // The settings button gets focus back when the sheet closes; it looks
    // focused only when the sheet was closed from the keyboard.
    void settingsButtonAfterTheSheet_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("ring");
        QTest::newRow("closed with the mouse") << false << false;
        QTest::newRow("closed with Escape") << true << true;
    }
    void settingsButtonAfterTheSheet()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, ring);
        Screen screen(QSize(480, 860));
        QToolButton *settings = screen.home->topBar()->settingsButton();
        // Grabbed before any press, as the picture of the button without a ring that the last
        // check compares with.
        const QImage plain = settings->grab().toImage();
        QTest::mouseClick(settings, Qt::LeftButton);
        screen.settle();
        QTRY_VERIFY(screen.home->settingsOverlay()->isVisible());
        if (byKey) {
            // Escape goes to whichever widget holds focus while the sheet is open, as a real key
            // press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(screen.home->settingsOverlay()->closeButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!screen.home->settingsOverlay()->isVisible());
        QVERIFY(settings->hasFocus());
        QCOMPARE(settings->grab().toImage() != plain, ring);
    }

    // The status line's spinner turns on every frame of a run; the regions
    // kept as pictures, the status text's among them, are not drawn again
    // for it.
    void aTurningSpinnerRendersNoKeptRegionAgain()
    {
        Screen screen(QSize(480, 860));
        // The start-up lookup's answer rebuilds the screen first.
        QTest::qWait(100);
        screen.settle();
        BottomStatus *status = screen.home->bottomStatus();
        // Set on the widget itself, so the spinner starts without a change of the home state,
        // whose rebuild could render the kept regions for reasons of its own.
        status->setStatus(QStringLiteral("Testing Gaming routes"));
        status->setRunning(true);
        QTRY_VERIFY(status->spinner()->isAnimating());
        screen.settle();
        QTest::qWait(50);
        const QList<LayerCacheEffect *> effects = screen.home->findChildren<LayerCacheEffect *>();
        QVERIFY(!effects.isEmpty());
        const auto renders = [&] {
            QList<int> counts;
            for (const LayerCacheEffect *effect : effects)
                counts.append(effect->renders());
            return counts;
        };
        // Taken once the new status text has had time to be drawn, so that its own render is not
        // counted as the spinner's doing.
        const QList<int> before = renders();
        PaintCounter spinnerPaints(status->spinner());
        QTest::qWait(300);
        // Without this the comparison that follows would also pass for a spinner that stood still.
        QVERIFY2(spinnerPaints.count > 5, qPrintable(QString::number(spinnerPaints.count)));
        QCOMPARE(renders(), before);
    }
};

VYN_TEST_MAIN(TestSpeedTestHome)
#include "test_speed_test_home.moc"
