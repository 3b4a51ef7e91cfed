/*
 * Drives a panel that shows a metric strip in speed mode and a row of three target cards in the
 * gaming, streaming and network modes. Each test builds its own panel, pushes mode, language,
 * compact flag and results through setters, and reads back names, values, regions and geometry;
 * one test also looks at rendered pixels. Results reach the cards by list position alone, so the
 * helpers return plain lists in card order. Tests that check geometry or visibility place the
 * panel first.
 */
#include "paint/colors.h"
#include "profiles/mode_catalogue.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/metric_pill.h"
#include "ui/metric_strip.h"
#include "ui/scenario_panel.h"
#include "ui/target_card.h"
#include "view_probe.h"

#include <QTest>

namespace {

// Makes one result per mean, in order, and starts again at the first target when the means
// outnumber the targets. A non-empty list of means needs a mode with at least one target, because
// the index is a remainder by the target count.
QList<ProfileResult> resultsFor(TestMode mode, const QList<double> &means)
{
    const auto targets = modeInfo(mode).targets();
    QList<ProfileResult> results;
    for (qsizetype i = 0; i < means.size(); ++i) {
        // With three targets, the means {10, 20, 30, 40} give indexes 0, 1, 2, 0, so the fourth
        // result names the first target again.
        results.append(ProfileResult(targets[i % targets.size()], means[i], 1.0));
    }
    return results;
}

QStringList cardNames(const ScenarioPanel &panel)
{
    QStringList names;
    for (auto *card : panel.targetCards()) {
        names.append(card->target().name());
    }
    return names;
}

// Reads the shown text, not the stored mean, so rounding and the "-- ms" placeholder are part of
// what is compared.
QStringList cardValues(const ScenarioPanel &panel)
{
    QStringList values;
    for (auto *card : panel.targetCards()) {
        values.append(card->valueText());
    }
    return values;
}

} // namespace

class TestScenarioPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test. Fonts have to be there by then, since text
    // widths and painted text depend on them.
    void initTestCase() { ensureAppFonts(); }

    void speedModeShowsOnlyTheStrip()
    {
        // The mode is not set here, so the test also relies on a new panel starting in speed mode.
        ScenarioPanel panel;
        panel.setLanguage(AppLanguage::en);
        // Gaming results must not bring up cards: the mode decides that, not the presence of
        // results.
        panel.setResults(resultsFor(TestMode::gaming, {30, 40, 50}));
        panel.setReading(SpeedReading({}, 57.3));
        probe::place(panel, 300, panel.sizeHint().height());
        QVERIFY(panel.targetCards().isEmpty());
        QVERIFY(panel.metricStrip()->isVisible());
        QCOMPARE(panel.metricStrip()->downloadPill()->figureText(), QString("57.3 Mbps"));
        QCOMPARE(panel.metricStrip()->language(), AppLanguage::en);
        QCOMPARE(panel.sizeHint().height(), 66);

        // The compact flag only sets the height of the cards' row.
        panel.setCompact(true);
        QCOMPARE(panel.sizeHint().height(), 66);
        panel.setReading(SpeedReading(20.0, 57.3));
        // Filling the first value of the reading, which was empty before, makes the panel 38
        // taller: 66 + 8 + 30 = 104. The compact flag is still on and adds nothing to this.
        QCOMPARE(panel.sizeHint().height(), 66 + 8 + 30);
    }

    void profileRows_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("regions");
        // The widths cover both cases of dividing the row: 300 and 261 leave 282 and 243 after the
        // gaps and split evenly by three, while 512 and 260 leave 494 and 242, each with 2 pixels
        // over.
        QTest::newRow("gaming ar") << TestMode::gaming << AppLanguage::ar << false << 512
                                   << QStringList{"PUBG", "CS2", "Valorant"}
                                   << QStringList{"الشرق الأوسط", "مسار Steam", "مسار Riot"};
        QTest::newRow("streaming en compact") << TestMode::streaming << AppLanguage::en << true << 300
                                              << QStringList{"YouTube", "Kick", "Twitch"}
                                              << QStringList{"4K readiness", "Live stream", "Live latency"};
        QTest::newRow("network ar") << TestMode::network << AppLanguage::ar << true << 260
                                    << QStringList{"Cloudflare DNS", "Google DNS", "Stability"}
                                    << QStringList{"1.1.1.1", "8.8.8.8", "فحص التذبذب"};
        QTest::newRow("network en") << TestMode::network << AppLanguage::en << false << 261
                                    << QStringList{"Cloudflare DNS", "Google DNS", "Stability"}
                                    << QStringList{"1.1.1.1", "8.8.8.8", "Jitter check"};
    }

    void profileRows()
    {
        QFETCH(TestMode, mode);
        QFETCH(AppLanguage, language);
        QFETCH(bool, compact);
        QFETCH(int, width);
        QFETCH(QStringList, names);
        QFETCH(QStringList, regions);
        ScenarioPanel panel;
        panel.setLanguage(language);
        panel.setCompact(compact);
        // The mode comes last on purpose of the check: language and compact flag were set while
        // there were no cards, and the cards that appear now must still follow both.
        panel.setMode(mode);
        const int rowHeight = compact ? 70 : 78;
        QCOMPARE(panel.sizeHint().height(), rowHeight);
        probe::place(panel, width, rowHeight);
        QVERIFY(!panel.metricStrip()->isVisible());

        QCOMPARE(cardNames(panel), names);
        const auto cards = panel.targetCards();
        // QRect::right() is the last pixel inside the rectangle, so -1 stands for an edge just
        // left of the panel. The first card at 0 then gives 0 - (-1) - 1 = 0, with no special case
        // in the formula.
        int previousRight = -1;
        for (int i = 0; i < cards.size(); ++i) {
            const QRect r = cards[i]->geometry();
            QCOMPARE(cards[i]->regionText(), regions[i]);
            QCOMPARE(r.top(), 0);
            QCOMPARE(r.height(), rowHeight);
            // Left to right in list order, 9 apart, equal widths, no gap at
            // either end.
            QCOMPARE(r.left() - previousRight - 1, i == 0 ? 0 : 9);
            // 18 is the two gaps of 9. At width 512 the division gives 164 with 2 pixels over, so
            // a card may differ from it by one pixel.
            QVERIFY(std::abs(r.width() - (width - 18) / 3) <= 1);
            previousRight = r.right();
        }
        // The last card must end on the panel's last pixel, which means the pixels left over by
        // the division are handed out and not lost.
        QCOMPARE(previousRight, width - 1);
    }

    // Covers fewer, equal and more results than cards. 42.5 is shown as 43, so halves round up,
    // and in the last row the fourth mean, 40, has no card and is dropped.
    void resultsMatchCardsByPosition_data()
    {
        QTest::addColumn<QList<double>>("means");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("none") << QList<double>{} << QStringList{"-- ms", "-- ms", "-- ms"};
        QTest::newRow("one") << QList<double>{42.5} << QStringList{"43 ms", "-- ms", "-- ms"};
        QTest::newRow("two") << QList<double>{42.5, 60} << QStringList{"43 ms", "60 ms", "-- ms"};
        QTest::newRow("three") << QList<double>{42.5, 60, 95} << QStringList{"43 ms", "60 ms", "95 ms"};
        QTest::newRow("more than targets") << QList<double>{10, 20, 30, 40} << QStringList{"10 ms", "20 ms", "30 ms"};
    }

    // Neither shows nor sizes the panel: the card texts must be right as soon as the setters
    // return.
    void resultsMatchCardsByPosition()
    {
        QFETCH(QList<double>, means);
        QFETCH(QStringList, values);
        ScenarioPanel panel;
        panel.setMode(TestMode::gaming);
        panel.setResults(resultsFor(TestMode::gaming, means));
        QCOMPARE(cardValues(panel), values);
    }

    void oneResultColoursOnlyTheFirstCard()
    {
        ScenarioPanel panel;
        panel.setLanguage(AppLanguage::en);
        panel.setMode(TestMode::gaming);
        panel.setResults(resultsFor(TestMode::gaming, {30}));
        // 330 splits evenly: (330 - 18) / 3 gives three cards of 104.
        probe::place(panel, 330, 78);
        const QImage image = probe::render(panel);
        const auto cards = panel.targetCards();
        // A mean of 30 is drawn in the accent colour, and a card without a result stays muted.
        const QColor expected[] = {colors::accentCyan, colors::mutedText, colors::mutedText};
        for (int i = 0; i < 3; ++i) {
            const QRect r = cards[i]->geometry();
            // The strip at the foot of the card that holds the value: 9 in from the sides and 20
            // high. In a card 78 high, bottom() is 77, so it covers rows 48 to 67. Moving the
            // value inside the card means moving this too.
            const QRect valueArea(r.left() + 9, r.bottom() - 9 - 20, r.width() - 18, 20);
            const QColor ink = probe::ink(image, valueArea, colors::cardSurface);
            // Allows a difference of 12, since smoothed text does not hit the exact colour. On
            // failure the message gives the card index and the colour found.
            QVERIFY2(probe::near(ink, expected[i], 12), qPrintable(QString("%1: %2").arg(i).arg(ink.name())));
        }
    }

    void positionNotTargetDecides()
    {
        // A result is shown on the card at its position, whatever target it
        // names: the runner lists them in target order.
        const auto targets = modeInfo(TestMode::gaming).targets();
        ScenarioPanel panel;
        panel.setMode(TestMode::gaming);
        panel.setResults({ProfileResult(targets[2], 77, 1)});
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(cardValues(panel), (QStringList{"77 ms", "-- ms", "-- ms"}));
        QCOMPARE(panel.targetCards()[0]->target().name(), QString("PUBG"));
    }

    // One panel goes through several changes in a row, so each step also checks what the earlier
    // ones left behind. The order of the steps matters.
    void modeAndLanguageChanges()
    {
        ScenarioPanel panel;
        panel.setLanguage(AppLanguage::ar);
        panel.setMode(TestMode::gaming);
        // Two results for three targets, so the third card stays empty and shows whether positions
        // survive the change of mode.
        panel.setResults(resultsFor(TestMode::gaming, {30, 40}));
        probe::place(panel, 400, panel.sizeHint().height());
        QCOMPARE(cardNames(panel), (QStringList{"PUBG", "CS2", "Valorant"}));

        panel.setMode(TestMode::streaming);
        QCOMPARE(cardNames(panel), (QStringList{"YouTube", "Kick", "Twitch"}));
        // The results are held until the next ones arrive; positions still rule.
        QCOMPARE(cardValues(panel), (QStringList{"30 ms", "40 ms", "-- ms"}));
        // The panel is not placed again after the mode change, so it must lay out and show the
        // cards of the new mode by itself.
        for (auto *card : panel.targetCards()) {
            QCOMPARE(card->geometry().height(), 78);
            QVERIFY(card->isVisible());
        }

        panel.setLanguage(AppLanguage::en);
        QCOMPARE(panel.targetCards()[0]->regionText(), QString("4K readiness"));

        panel.setCompact(true);
        QCOMPARE(panel.sizeHint().height(), 70);
        // The card follows the compact flag at once, without a new placement or a wait for events.
        QCOMPARE(panel.targetCards()[2]->geometry().height(), 70);

        panel.setMode(TestMode::speed);
        QVERIFY(panel.targetCards().isEmpty());
        QVERIFY(panel.metricStrip()->isVisible());
        // The language was changed while the cards were up, so the strip has to be kept up to date
        // even when it is not the part on show.
        QCOMPARE(panel.metricStrip()->language(), AppLanguage::en);
    }
};

VYN_TEST_MAIN(TestScenarioPanel)
#include "test_scenario_panel.moc"
