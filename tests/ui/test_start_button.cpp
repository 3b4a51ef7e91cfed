/*
 * Tests the StartButton away from the home screen, through its setters, its getters and the
 * pictures it draws. Inputs and apply() put a button into a given state; shot() draws it and
 * ringOnly() draws its ring alone, so what differs between the two is text, shadow or caption. A
 * button not yet shown swaps its text at once while a shown one fades, so the fade tests show it
 * first and then let the event loop run. RecordingButton tells the repaint tests which region each
 * frame covered. Whole pictures of a running button can be compared only when no event loop turn
 * moves the ring between them.
 */
#include "ui/start_button.h"

#include "../paint/paint_test_util.h"
#include "support/accessibility.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "view_probe.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QApplication>
#include <QAccessibleValueInterface>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>

namespace {
// Callers fill this by position, as in {mode, phase, value, language, size}, so the order of the
// fields matters. The defaults describe an idle English speed button of 261 px.
struct Inputs {
    TestMode mode = TestMode::speed;
    TestPhase phase = TestPhase::idle;
    double value = 0;
    AppLanguage language = AppLanguage::en;
    double size = 261;
};

// Calls each setter whether or not its value changed, so a test that applies several states in a
// row also tries setters with the value they already hold. The phase goes in before the value, so
// for a moment the button has the new phase with the old value.
void apply(StartButton &button, const Inputs &in)
{
    button.setMode(in.mode);
    button.setPhase(in.phase);
    button.setValue(in.value);
    button.setLanguage(in.language);
    button.setGaugeSize(in.size);
}

// The button as drawn, and its ring alone, both in the button's coordinates.
QImage shot(StartButton &button)
{
    // One fixed format for both kinds of picture lets pixels and whole images be compared
    // directly.
    return button.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ringOnly(const StartButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The painter draws from the origin of its square, and the square starts inside the button's
    // margin; without this shift the ring would not line up with the one in shot().
    p.translate(button.squareRect().topLeft());
    button.ringPainter().paint(p, button.squareRect().size());
    return image;
}

// Keeps the region each paint was asked to cover.
class RecordingButton : public StartButton {
public:
    // Grows by one entry for each paint, in order, so its size at a given moment marks a place in
    // the sequence of frames. Grabbing the button paints it and adds an entry too.
    std::vector<QRegion> regions;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        regions.push_back(event->region());
        StartButton::paintEvent(event);
    }
};

// How much of the button differs from its ring alone inside a band.
int changedPixels(const QImage &button, const QImage &ring, QRect band)
{
    int changed = 0;
    // The bounds are inclusive because bottom() and right() of a QRect are the last row and column
    // inside it: a band 40 wide and 5 high covers 200 pixels. The band must lie within both
    // images.
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            // A difference of up to 4 in a channel is passed over, so slight variations in
            // blending do not count as something drawn.
            changed += maxChannelDifference(button.pixel(x, y), ring.pixel(x, y)) > 4 ? 1 : 0;
        }
    }
    return changed;
}
} // namespace

// QTest carries the values of its data columns as meta types, and QFETCH asks for them by the same
// type.
Q_DECLARE_METATYPE(TestMode)
Q_DECLARE_METATYPE(TestPhase)
Q_DECLARE_METATYPE(AppLanguage)

class TestStartButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // The font sizes follow min(46, 0.24 x size) for words and min(56, 0.24 x size) for figures.
    // At 261 px, 0.24 x 261 = 62.64 meets both caps; at 126 px, 30.24 meets neither, so words and
    // figures come out alike.
    void centreTextAndStyle_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<double>("value");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<bool>("shadow");
        const auto en = AppLanguage::en;
        const auto ar = AppLanguage::ar;
        const auto speed = TestMode::speed;
        QTest::newRow("idle speed en") << speed << TestPhase::idle << 0.0 << en << 261.0 << "Start" << 46.0 << false << false;
        QTest::newRow("idle speed ar") << speed << TestPhase::idle << 0.0 << ar << 261.0 << "ابدأ" << 46.0 << false << false;
        QTest::newRow("idle gaming en") << TestMode::gaming << TestPhase::idle << 0.0 << en << 261.0 << "Test" << 46.0
                                        << false << false;
        QTest::newRow("idle network ar") << TestMode::network << TestPhase::idle << 0.0 << ar << 261.0 << "افحص"
                                         << 46.0 << false << false;
        QTest::newRow("ping en") << speed << TestPhase::ping << 0.0 << en << 261.0 << "Ping" << 46.0 << false << true;
        QTest::newRow("ping ar") << speed << TestPhase::ping << 0.0 << ar << 261.0 << "بنغ" << 46.0 << false << true;
        QTest::newRow("download 0 en") << speed << TestPhase::download << 0.0 << en << 261.0 << "Down" << 46.0 << false
                                       << true;
        QTest::newRow("download 0 ar") << speed << TestPhase::download << 0.0 << ar << 261.0 << "تحميل" << 46.0 << false
                                       << true;
        // A running phase shows its word until the value is above 0, so a negative value is
        // treated like no figure at all.
        QTest::newRow("upload negative ar") << speed << TestPhase::upload << -3.0 << ar << 261.0 << "رفع" << 46.0
                                            << false << true;
        QTest::newRow("upload 0 en") << speed << TestPhase::upload << 0.0 << en << 261.0 << "Up" << 46.0 << false << true;
        QTest::newRow("57.345") << speed << TestPhase::download << 57.345 << en << 261.0 << "57.3" << 56.0 << true << true;
        // The number of decimals is chosen from the value before rounding: 99.96 is below 100,
        // keeps one decimal and becomes 100.0, while 100 itself has none.
        QTest::newRow("99.96") << speed << TestPhase::download << 99.96 << en << 261.0 << "100.0" << 56.0 << true << true;
        QTest::newRow("100") << speed << TestPhase::upload << 100.0 << ar << 261.0 << "100" << 56.0 << true << true;
        QTest::newRow("412.6") << speed << TestPhase::download << 412.6 << en << 261.0 << "413" << 56.0 << true << true;
        // The route modes show a live figure in the same form as the speed mode; 31.25 lies
        // halfway between two tenths and goes up.
        QTest::newRow("route mode live value") << TestMode::streaming << TestPhase::download << 31.25 << en << 261.0
                                               << "31.3" << 56.0 << true << true;
        // After a run the value is still set but no longer shown: the centre returns to the word
        // for starting, without caption or shadow.
        QTest::newRow("complete 94.7") << speed << TestPhase::complete << 94.7 << en << 261.0 << "Start" << 46.0 << false
                                       << false;
        QTest::newRow("failed ar") << TestMode::gaming << TestPhase::failed << 12.0 << ar << 261.0 << "افحص" << 46.0
                                   << false << false;
        QTest::newRow("size 126 idle") << speed << TestPhase::idle << 0.0 << en << 126.0 << "Start" << 30.24 << false
                                       << false;
        QTest::newRow("size 126 word") << speed << TestPhase::ping << 0.0 << en << 126.0 << "Ping" << 30.24 << false
                                       << true;
        QTest::newRow("size 126 figure") << speed << TestPhase::download << 57.345 << en << 126.0 << "57.3" << 30.24
                                         << true << true;
        // 0.24 x 220 = 52.8 lies between the two caps, so this figure is scaled where a word would
        // already be held at 46. A whole number below 100 still gets its decimal.
        QTest::newRow("size 220 figure") << speed << TestPhase::download << 8.0 << en << 220.0 << "8.0" << 52.8 << true
                                         << true;
    }
    void centreTextAndStyle()
    {
        QFETCH(TestMode, mode);
        QFETCH(TestPhase, phase);
        QFETCH(double, value);
        QFETCH(AppLanguage, language);
        QFETCH(double, size);
        QFETCH(QString, text);
        QFETCH(double, fontSize);
        QFETCH(bool, caption);
        QFETCH(bool, shadow);
        StartButton button;
        apply(button, {mode, phase, value, language, size});
        QCOMPARE(button.centreText(), text);
        QVERIFY2(std::abs(button.centreFontSize() - fontSize) < 1e-9, qPrintable(QString::number(button.centreFontSize())));
        QCOMPARE(button.showsCaption(), caption);
        QCOMPARE(button.hasTextShadow(), shadow);
        // Named by what a press does, the figure its value.
        const QString stop = language == AppLanguage::ar ? QString("إيقاف الاختبار") : QString("Stop test");
        QCOMPARE(button.accessibleName(), isRunningPhase(phase) ? stop : text);
        // The value is there only along with the caption: 57.345 reads as "57.3 Mbps", while a
        // word such as Ping leaves it empty.
        QCOMPARE(button.accessibleValue(), caption ? text + " Mbps" : QString());
    }

    void drawsShadowAndCaptionOnlyWhenDue_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<bool>("caption");
        QTest::newRow("idle") << TestPhase::idle << 0.0 << false << false;
        QTest::newRow("download word") << TestPhase::download << 0.0 << true << false;
        QTest::newRow("download figure") << TestPhase::download << 57.345 << true << true;
        QTest::newRow("complete") << TestPhase::complete << 94.7 << false << false;
    }
    void drawsShadowAndCaptionOnlyWhenDue()
    {
        QFETCH(TestPhase, phase);
        QFETCH(double, value);
        QFETCH(bool, shadow);
        QFETCH(bool, caption);
        StartButton button;
        apply(button, {TestMode::speed, phase, value, AppLanguage::en, 261});
        QCOMPARE(button.shownTexts().size(), std::size_t(1)); // set before it shows: no fade
        // Neither picture needs a turn of the event loop, so the ring stands at the same step in
        // both and cancels out in the comparison.
        const QImage drawn = shot(button);
        const QImage ring = ringOnly(button);
        const QRectF square = button.squareRect();
        const double font = button.centreFontSize();
        const double captionHeight = caption ? 20 : 0; // about 16 px type
        // Text and caption are centred together as one block: a 56 px figure with its caption
        // starts (56 + 20) / 2 = 38 px above the centre, a 46 px word alone 23 px above it.
        const double top = square.center().y() - (font + captionHeight) / 2;
        const int cx = int(square.center().x());
        // The first row of the text's ink, then a band 5 to 9 px above it that
        // only a shadow can reach.
        int inkTop = -1;
        // Searches downwards through the 51 columns around the centre. The high limit of 120 picks
        // out solid ink, so the fainter shadow above the text does not end the search too early.
        for (int y = int(square.top()); y < int(square.center().y()) && inkTop < 0; ++y) {
            for (int x = cx - 25; x <= cx + 25 && inkTop < 0; ++x) {
                if (maxChannelDifference(drawn.pixel(x, y), ring.pixel(x, y)) > 120) {
                    inkTop = y;
                }
            }
        }
        // When nothing was found inkTop is still -1, which fails here as well because top lies
        // well down inside the button.
        QVERIFY(inkTop > int(top) - 4);
        const QRect aboveText(cx - 20, inkTop - 9, 40, 5);
        QCOMPARE(changedPixels(drawn, ring, aboveText) > 30, shadow);
        // The caption's band below the figure.
        const QRect captionBand(cx - 15, int(top + font + 4), 30, 10);
        const int captionPixels = changedPixels(drawn, ring, captionBand);
        if (caption) {
            QVERIFY(captionPixels > 20);
        } else if (!shadow) {
            // Checked only where there is no shadow: below a centre word the shadow may reach into
            // this band, so that case is left open.
            QCOMPARE(captionPixels, 0);
        }
        // The text itself is drawn in every state.
        QVERIFY(changedPixels(drawn, ring, QRect(cx - 20, int(top + font * 0.3), 40, int(font * 0.4))) > 50);
    }

    void ringAnimationFollowsRunningPhases_data()
    {
        QTest::addColumn<TestPhase>("phase");
        // The rows come from the enum itself, so a phase added to enumValues is tested without a
        // change here.
        for (TestPhase phase : enumValues<TestPhase>()) {
            QTest::newRow(qPrintable(enumText(phase))) << phase;
        }
    }
    void ringAnimationFollowsRunningPhases()
    {
        QFETCH(TestPhase, phase);
        StartButton button;
        button.setProgress(0.5);
        button.setPhase(phase);
        const bool running = isRunningPhase(phase);
        QCOMPARE(button.isAnimating(), running);
        QCOMPARE(button.ringPainter().running(), running);
        QTest::qWait(120);
        if (running) {
            // By now the ring must have left 0 and still be short of 1. The painter has to hold
            // the same value as the button, or the ring drawn would not be at the step the button
            // reports.
            QVERIFY(button.animationValue() > 0);
            QVERIFY(button.animationValue() < 1);
            QCOMPARE(button.ringPainter().animationValue(), button.animationValue());
            // Leaving the run stops the ring and rests it at 0 in the same change.
            button.setPhase(TestPhase::complete);
            QVERIFY(!button.isAnimating());
            QCOMPARE(button.animationValue(), 0.0);
            // Leaves time for a late timer step, which must not move the ring away from rest.
            QTest::qWait(60);
            QCOMPARE(button.animationValue(), 0.0);
        } else {
            QCOMPARE(button.animationValue(), 0.0);
        }
    }

    void animationKeepsRunningAcrossRunningPhases()
    {
        StartButton button;
        button.setPhase(TestPhase::ping);
        QTest::qWait(100);
        // Read after the ring has turned for a while, so that a restart at the next phase would
        // show as a drop back to 0. No event loop turn follows before the second reading, so an
        // animation left alone still has this value.
        const double before = button.animationValue();
        button.setPhase(TestPhase::download);
        button.setValue(12.4);
        QVERIFY(button.isAnimating());
        QVERIFY(button.animationValue() >= before); // not restarted from 0
        button.setPhase(TestPhase::idle); // a stop request returns to idle
        QVERIFY(!button.isAnimating());
        QCOMPARE(button.animationValue(), 0.0);
    }

    void changedTextCrossFades()
    {
        StartButton button;
        apply(button, {TestMode::speed, TestPhase::ping, 0, AppLanguage::en, 261});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.shownTexts().size(), std::size_t(1));
        // Both setters run in one turn. The phase alone would make the text "Down", yet the fade
        // goes straight from "Ping" to "12.4": a text replaced before it was drawn takes no part.
        button.setPhase(TestPhase::download);
        button.setValue(12.4);
        QTest::qWait(60);
        auto shown = button.shownTexts();
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].text, QString("Ping"));
        QCOMPARE(shown[1].text, QString("12.4"));
        QVERIFY(shown[0].opacity > 0 && shown[0].opacity < 1);
        QVERIFY(shown[1].opacity > 0 && shown[1].opacity < 1);
        // The two opacities share one whole: when the old text is down to 0.4 the new one is at
        // about 0.6.
        QVERIFY(std::abs(shown[0].opacity + shown[1].opacity - 1) < 0.05);
        QTRY_COMPARE_WITH_TIMEOUT(button.shownTexts().size(), std::size_t(1), 500);
        QCOMPARE(button.shownTexts()[0].text, QString("12.4"));
        QCOMPARE(button.shownTexts()[0].opacity, 1.0);
        // The same text again (a new value with the same figure) does not fade.
        button.setValue(12.41);
        QCOMPARE(button.shownTexts().size(), std::size_t(1));
        QCOMPARE(button.shownTexts()[0].opacity, 1.0);
    }

    void endedFadeLeavesTheTextOpaque()
    {
        // The fade's own timer may finish before the clock reaches its end:
        // the text must not stay faded once no repaint follows.
        StartButton button;
        apply(button, {TestMode::speed, TestPhase::ping, 0, AppLanguage::en, 261});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setPhase(TestPhase::download);
        button.setValue(12.4);
        QVariantAnimation *fade = nullptr;
        // The ring's animation is a QVariantAnimation too, and it keeps repeating; the fade is
        // told apart by running through just once.
        for (auto *animation : button.findChildren<QVariantAnimation *>()) {
            if (animation->loopCount() == 1) {
                fade = animation;
            }
        }
        QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
        fade->setCurrentTime(fade->duration()); // ends it at once, long before the clock does
        QCOMPARE(fade->state(), QAbstractAnimation::Stopped);
        const auto shown = button.shownTexts();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].text, QString("12.4"));
        QCOMPARE(shown[0].opacity, 1.0);
    }

    void aFigureShownAgainReusesItsImage()
    {
        // On a steady link the live figure comes back to the same values;
        // each is drawn with its blurred shadow once, and shown again as it
        // was drawn.
        StartButton button;
        // The button is not shown in this test, so each new value replaces the text without a fade
        // and the counts below come from the grabs alone.
        apply(button, {TestMode::speed, TestPhase::download, 12.4, AppLanguage::en, 261});
        const QRectF square = button.squareRect();
        // Inside the glow's smallest disc: the ring's motion leaves it alone.
        const QRect centre = QRectF(square.center() - QPointF(70, 40), QSizeF(140, 80)).toAlignedRect();
        const QImage first = shot(button).copy(centre);
        // Counts text images drawn, not paints: 12.4 makes the first, 13.1 the second, and the
        // return to 12.4 leaves the count at 2 because its image was kept.
        QCOMPARE(button.textRenders(), 1);
        button.setValue(13.1);
        const QImage other = shot(button).copy(centre);
        QCOMPARE(button.textRenders(), 2);
        QVERIFY(other != first);
        button.setValue(12.4);
        QCOMPARE(shot(button).copy(centre), first);
        QCOMPARE(button.textRenders(), 2);
        // Another size is another image.
        button.setGaugeSize(200);
        // At 200 px the figure's font is 0.24 x 200 = 48 instead of 56, so the kept image of 12.4
        // cannot serve. The grab is what causes the new one to be drawn.
        shot(button);
        QCOMPARE(button.textRenders(), 3);
    }

    // Borrows the rows that list each phase, since a press has to count during a run as well, when
    // it means stop.
    void tapAnywhereOnTheSquareInEveryPhase_data() { ringAnimationFollowsRunningPhases_data(); }
    void tapAnywhereOnTheSquareInEveryPhase()
    {
        QFETCH(TestPhase, phase);
        StartButton button;
        int taps = 0;
        button.setOnTap([&] { ++taps; });
        button.setGaugeSize(200);
        button.setPhase(phase);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QRectF square = button.squareRect();
        QTest::mouseClick(&button, Qt::LeftButton, {}, square.center().toPoint());
        QCOMPARE(taps, 1);
        // A corner of the square, outside the ring, still counts.
        QTest::mouseClick(&button, Qt::LeftButton, {}, (square.topLeft() + QPointF(2, 2)).toPoint());
        QCOMPARE(taps, 2);
        // The room left for the outer rings is not part of the button.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(taps, 2);
        QTest::mouseClick(&button, Qt::RightButton, {}, square.center().toPoint());
        QCOMPARE(taps, 2);
    }

    void actsOnSpaceAndEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taps");
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("return") << int(Qt::Key_Return) << true;
        QTest::newRow("enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("letter") << int(Qt::Key_A) << false;
    }
    void actsOnSpaceAndEnter()
    {
        QFETCH(int, key);
        QFETCH(bool, taps);
        StartButton button;
        int count = 0;
        button.setOnTap([&] { ++count; });
        QCOMPARE(button.focusPolicy(), Qt::StrongFocus);
        // A click is a press followed by its release, so the pair together must give one tap and
        // not one each. The key is sent to the button directly, which therefore need not be shown.
        QTest::keyClick(&button, Qt::Key(key));
        QCOMPARE(count, taps ? 1 : 0);
        // A held key repeats without tapping again.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&button, &repeat);
        QCOMPARE(count, taps ? 1 : 0);
    }

    void tapCallbackMayReplaceItself()
    {
        StartButton button;
        int first = 0;
        int second = 0;
        // The callback puts another in its place while it is still running, so the button has to
        // keep the running one alive until it returns. The first press must reach only the first
        // callback, and the second press only its replacement.
        button.setOnTap([&] {
            ++first;
            button.setOnTap([&] { ++second; });
        });
        QTest::keyClick(&button, Qt::Key_Space);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }

    // To assistive technology the button is a push button named by what a
    // press does, with the live figure as its value, and its press action
    // taps it.
    void isAButtonToAssistiveTechnology_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<double>("value");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<bool>("stopPending");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownValue");
        QTest::newRow("idle, ar") << TestPhase::idle << 0.0 << AppLanguage::ar << false << QString("ابدأ") << QString();
        QTest::newRow("idle, en") << TestPhase::idle << 0.0 << AppLanguage::en << false << QString("Start")
                                  << QString();
        QTest::newRow("download word") << TestPhase::download << 0.0 << AppLanguage::en << false
                                       << QString("Stop test") << QString();
        QTest::newRow("download figure") << TestPhase::download << 57.345 << AppLanguage::en << false
                                         << QString("Stop test") << QString("57.3 Mbps");
        // While a stop is pending the name and the value stay what they were, so the button is
        // still announced as the one that stops the test.
        QTest::newRow("stopping, figure, en") << TestPhase::download << 57.345 << AppLanguage::en << true
                                              << QString("Stop test") << QString("57.3 Mbps");
        QTest::newRow("stopping, word, ar") << TestPhase::upload << 0.0 << AppLanguage::ar << true
                                            << QString("إيقاف الاختبار") << QString();
    }
    void isAButtonToAssistiveTechnology()
    {
        QFETCH(TestPhase, phase);
        QFETCH(double, value);
        QFETCH(AppLanguage, language);
        QFETCH(bool, stopPending);
        QFETCH(QString, name);
        QFETCH(QString, shownValue);
        StartButton button;
        int taps = 0;
        button.setOnTap([&] { ++taps; });
        apply(button, {TestMode::speed, phase, value, language, 200});
        button.setStopPending(stopPending);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Button);
        QCOMPARE(node->text(QAccessible::Name), name);
        QCOMPARE(node->text(QAccessible::Value), shownValue);
        QAccessibleValueInterface *valueInterface = node->valueInterface();
        QVERIFY(valueInterface);
        // The value interface gives the number itself, 57.345, and not the 57.3 of the text; with
        // no figure on show it gives 0.
        QCOMPARE(valueInterface->currentValue().toDouble(), shownValue.isEmpty() ? 0.0 : value);
        QAccessibleActionInterface *actions = node->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Waited for, so the test holds whether the action taps at once or on a later turn of the
        // event loop.
        QTRY_COMPARE(taps, 1);
    }

    // A run's new figures reach a screen reader as the value it reads when it
    // asks, not as events: through a whole download the button tells of one
    // change of name (to its stop action) and of nothing else.
    void liveFiguresSendNoEvents()
    {
        StartButton button;
        apply(button, {TestMode::speed, TestPhase::idle, 0.0, AppLanguage::en, 200});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Asked for beforehand, so the button has its accessible interface before its events are
        // watched.
        QAccessible::queryAccessibleInterface(&button);
        // The handler below captures nothing and reaches the list and the button through these
        // statics. They outlive the test function, so both are set afresh before the handler goes
        // in.
        static QList<QAccessible::Event> events;
        static QObject *watched = nullptr;
        events.clear();
        watched = &button;
        listenToAccessibility([](QAccessibleEvent *event) {
            if (event->object() == watched)
                events.append(event->type());
        });
        apply(button, {TestMode::speed, TestPhase::download, 0.0, AppLanguage::en, 200});
        // Runs through 22 figures, from 1.0 to 78.7 in steps of 3.7, each with a text of its own,
        // so an event sent per figure would show in the counts.
        for (double figure = 1.0; figure < 80.0; figure += 3.7)
            apply(button, {TestMode::speed, TestPhase::download, figure, AppLanguage::en, 200});
        // Taken off before the comparisons, because a QCOMPARE that fails returns at once and
        // would leave the handler in place.
        listenToAccessibility(nullptr);
        QCOMPARE(events.count(QAccessible::NameChanged), 1);
        QCOMPARE(events.count(QAccessible::ValueChanged), 0);
        QCOMPARE(events.count(QAccessible::DescriptionChanged), 0);
    }

    // While a stop waits, a line under the centre says so; it goes when the
    // stop is no longer pending, leaving the button as it was.
    void stopPendingShowsUnderTheCentre_data()
    {
        QTest::addColumn<TestPhase>("phase");
        QTest::addColumn<double>("value");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("word, en") << TestPhase::ping << 0.0 << AppLanguage::en << QString("Stopping…");
        QTest::newRow("figure, en") << TestPhase::download << 57.345 << AppLanguage::en << QString("Stopping…");
        QTest::newRow("figure, ar") << TestPhase::upload << 12.0 << AppLanguage::ar << QString("جارٍ الإيقاف…");
    }
    void stopPendingShowsUnderTheCentre()
    {
        QFETCH(TestPhase, phase);
        QFETCH(double, value);
        QFETCH(AppLanguage, language);
        QFETCH(QString, text);
        StartButton button;
        apply(button, {TestMode::speed, phase, value, language, 261});
        QCOMPARE(button.stoppingText(), QString());
        // The three pictures of this test are taken without a turn of the event loop, so the ring
        // stands still and the first and the last can be asked to match pixel for pixel.
        const QImage plain = shot(button);
        button.setStopPending(true);
        QCOMPARE(button.stoppingText(), text);
        const QImage stopping = shot(button);
        // The new line sits below the middle, under the centre text.
        const QRectF square = button.squareRect();
        // Starts half a font size below the middle and keeps 40 px away from the square's sides,
        // clear of most of the ring: for 261 px it is 181 px wide and 78 px high.
        const QRect below(int(square.left() + 40), int(square.center().y() + button.centreFontSize() / 2),
                          int(square.width() - 80), int(square.height() * 0.3));
        QVERIFY(changedPixels(stopping, plain, below) > 40);
        button.setStopPending(false);
        QCOMPARE(shot(button), plain);
    }

    // The focus ring shows only while the keyboard leads: reached by Tab, not
    // by a mouse press.
    void focusRingOnlyFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ring");
        QTest::newRow("tab") << "tab" << true;
        QTest::newRow("mouse press") << "mouse" << false;
        QTest::newRow("given after a mouse press") << "given" << false;
        QTest::newRow("key after a mouse press") << "key" << true;
    }
    void focusRingOnlyFromTheKeyboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, ring);
        QWidget window;
        // The window is the parent of both buttons and deletes them. The second one gives focus
        // another place to be, so that the first can gain it by Tab, by mouse or by a call.
        auto *button = new StartButton(&window);
        auto *other = new StartButton(&window);
        other->move(button->width(), 0);
        window.resize(2 * button->width(), button->height());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
        // Taken while the other button has focus, so it shows this one without a ring, whatever
        // the row does next.
        const QImage plain = shot(*button);
        if (how == "tab") {
            QTest::keyClick(other, Qt::Key_Tab);
        } else if (how == "mouse") {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->squareRect().center().toPoint());
            button->setFocus(Qt::MouseFocusReason);
        } else {
            // The press on the other button turns the screen over to the mouse before focus is
            // handed on, so no ring appears. In the "key" row the Escape that follows brings the
            // ring up on a button that already has focus.
            QTest::mouseClick(other, Qt::LeftButton, {}, other->squareRect().center().toPoint());
            button->setFocus(Qt::OtherFocusReason);
            if (how == "key") {
                QTest::keyClick(button, Qt::Key_Escape);
            }
        }
        QVERIFY(button->hasFocus());
        QCOMPARE(button->showsFocusRing(), ring);
        QCOMPARE(button->ringPainter().focusRing(), ring);
        QCOMPARE(shot(*button) != plain, ring);
    }

    void framesFromRunningStepsEqualAWholeFrame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("size");
        // Whether the middle stays out of every repaint from the change on.
        QTest::addColumn<bool>("middleStays");
        QTest::newRow("steps alone") << "" << 261.0 << true;
        QTest::newRow("steps alone, a small gauge") << "" << 120.0 << true;
        QTest::newRow("a new figure") << "value" << 261.0 << false;
        // 12.3 and 12.31 both read 12.3, so the new value gives the text no reason to be painted
        // again.
        QTest::newRow("a value that reads the same") << "same" << 261.0 << true;
        QTest::newRow("a stop asked") << "stop" << 261.0 << false;
        QTest::newRow("the upload's progress") << "upload" << 261.0 << false;
        QTest::newRow("progress alone") << "progress" << 261.0 << true;
    }
    void framesFromRunningStepsEqualAWholeFrame()
    {
        // The window keeps the middle from earlier frames where a step of the
        // ring does not repaint it: a ring or text left over there would show
        // against the same moment painted whole.
        QFETCH(QString, change);
        QFETCH(double, size);
        QFETCH(bool, middleStays);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(12, 20, 40));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto *button = new RecordingButton;
        button->setParent(&window);
        apply(*button, {TestMode::speed, TestPhase::download, 12.3, AppLanguage::en, size});
        window.resize(button->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        // The wait before this lets the window's first frames pass, so the frames from this index
        // on belong to the change made below.
        const std::size_t changedAt = button->regions.size();
        if (change == "value") {
            button->setValue(97.5);
        } else if (change == "same") {
            button->setValue(12.31);
        } else if (change == "stop") {
            button->setStopPending(true);
        } else if (change == "upload") {
            button->setPhase(TestPhase::upload);
            button->setProgress(0.37);
        } else if (change == "progress") {
            button->setProgress(0.37);
        }
        // Past any cross-fade, with the ring still turning.
        QTest::qWait(StartButton::crossFadeMs + 100);
        // From this index on any fade is over, and what is still painted comes from the turning
        // ring.
        const std::size_t settled = button->regions.size();
        QTest::qWait(300);
        QVERIFY(button->isAnimating());
        const std::size_t paints = button->regions.size();
        // Paused and not stopped, so the ring keeps the step it was last drawn at while the window
        // is compared. The wait that follows lets a repaint already asked for reach the window.
        for (QVariantAnimation *animation : button->findChildren<QVariantAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running) {
                animation->pause();
            }
        }
        QTest::qWait(80);
        QCOMPARE(probe::shownApartFromWhole(window), 0);
        // And once the middle had settled, the steps left it alone; where
        // nothing there changed, from the change on.
        const QPoint centre = button->squareRect().center().toPoint();
        // Where the text does not change, the middle must be spared right from the change. The
        // other rows may paint it during their fade and are judged only from settled on.
        const std::size_t from = middleStays ? changedAt : settled;
        const auto middle =
            std::count_if(button->regions.begin() + std::ptrdiff_t(from), button->regions.begin() + std::ptrdiff_t(paints),
                          [&](const QRegion &region) { return region.contains(centre); });
        // At least 8 frames must have followed the settling; otherwise a ring that stood still
        // would pass simply by painting nothing.
        QVERIFY2(paints - settled >= 8 && middle == 0,
                 qPrintable(QStringLiteral("%1 of %2").arg(middle).arg(paints - from)));
    }

    void fadeFramesRepaintAllTheTextsChange_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("a new figure") << 261.0 << 12.3 << 97.5;
        // Here the new text reaches beyond the old one, and in the next row the old beyond the
        // new, so a region measured from just one of them would miss pixels.
        QTest::newRow("a wider figure") << 261.0 << 7.0 << 1234.5;
        QTest::newRow("a narrower figure, a small gauge") << 120.0 << 888.8 << 1.0;
    }
    void fadeFramesRepaintAllTheTextsChange()
    {
        // While the ring turns, a cross-fade's frames repaint only where its
        // texts lie: a part of either text left out of them keeps an old
        // opacity there until the fade's end.
        QFETCH(double, size);
        QFETCH(double, from);
        QFETCH(double, to);
        RecordingButton button;
        apply(button, {TestMode::speed, TestPhase::download, from, AppLanguage::en, size});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::qWait(StartButton::crossFadeMs + 100);
        const QImage before = shot(button);
        // Read after the grab, which paints the button and so adds a region of its own. For the
        // same reason fading is read before the second grab.
        const std::size_t changedAt = button.regions.size();
        button.setValue(to);
        // Well inside the fade, whose frames all change both texts.
        QTest::qWait(StartButton::crossFadeMs - 60);
        const std::size_t fading = button.regions.size();
        // Outlasts the 60 ms that remain of the fade, so the next picture has the new text at full
        // opacity.
        QTest::qWait(200);
        const QImage after = shot(button);
        // Where the texts differ: inside the middle, which the ring leaves
        // as it is.
        const QPointF centre = button.squareRect().center();
        const double still = RingPainter::stillRadius(button.squareRect().size());
        std::vector<QPoint> changed;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                // The added half measures from the middle of each pixel. The ring has moved on
                // between the two grabs, so only pixels inside the still radius can be put down to
                // the text.
                if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) < still &&
                    before.pixel(x, y) != after.pixel(x, y)) {
                    changed.emplace_back(x, y);
                }
            }
        }
        // Without a fair number of differing pixels, and at least 4 frames, the loop below would
        // have next to nothing to check.
        QVERIFY(changed.size() > 100);
        QVERIFY(fading - changedAt >= 4);
        for (std::size_t i = changedAt; i < fading; ++i) {
            // Both opacities change from frame to frame, so each frame's region has to contain
            // every pixel that differs between the old text and the new.
            const auto missed = std::count_if(changed.begin(), changed.end(),
                                              [&](const QPoint &p) { return !button.regions[i].contains(p); });
            QVERIFY2(missed == 0, qPrintable(QStringLiteral("frame %1 of the fade missed %2 of %3 pixels")
                                                 .arg(i - changedAt)
                                                 .arg(missed)
                                                 .arg(changed.size())));
        }
    }

    void leavesRoomForTheOuterRings()
    {
        StartButton button;
        button.setGaugeSize(261);
        const int margin = button.margin();
        // The outer burst ring reaches 1.25 x 0.47 x 261 + 0.8 from the centre.
        QVERIFY(130.5 + margin >= 1.25 * 0.47 * 261 + 0.8);
        QCOMPARE(button.size(), QSize(261 + 2 * margin, 261 + 2 * margin));
        QCOMPARE(button.squareRect(), QRectF(margin, margin, 261, 261));
        button.setTapBurst(true);
        const QImage drawn = shot(button);
        // The outer burst ring, beyond the square, is drawn.
        const QColor outer = drawn.pixelColor(int(margin + 130.5 + 1.25 * 0.47 * 261), int(margin + 130.5));
        QVERIFY(outer.alpha() > 30);
    }
};

VYN_TEST_MAIN(TestStartButton)
#include "test_start_button.moc"
