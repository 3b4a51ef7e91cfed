/*
 * Checks a TargetCard twice over: through the text and colour it reports, and through the pixels
 * it paints. Each data function supplies rows, and the test of the same name builds a fresh card
 * from a catalogue target, gives it a result, places it at a fixed size and renders it to an
 * image. The probe helpers then search rectangles of that image for ink, so the expectations
 * depend on the card's pixel geometry as well as its colours.
 */
#include "paint/colors.h"
#include "profiles/mode_catalogue.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/target_card.h"
#include "view_probe.h"

#include <QAccessible>
#include <QTest>

using OptionalMs = std::optional<double>;
// QTest stores and fetches column values through Qt's meta-type system, which the ms column relies
// on.
Q_DECLARE_METATYPE(OptionalMs)

namespace {

// fromRgba() reads 0xAARRGGBB, so the leading FF makes these colours opaque.
const QColor amber = QColor::fromRgba(0xFFFFC14A);
const QColor red = QColor::fromRgba(0xFFFF615A);
const QColor regionGrey = QColor::fromRgba(0xFF858AAB);
// Distance in pixels from the card's edges to its content; the probe rectangles below are derived
// from it.
constexpr int margin = 9;

// The index is a position in the mode's target list and is not range-checked, so reordering that
// list changes which target a row tests.
ProfileTarget target(TestMode mode, int index)
{
    return modeInfo(mode).targets()[index];
}

std::optional<ProfileResult> resultOf(const ProfileTarget &t, OptionalMs ms)
{
    // This tests for presence, not value: 0.0 still produces a result, and only an empty optional
    // means none.
    if (!ms) {
        return std::nullopt;
    }
    return ProfileResult(t, *ms, 3.0);
}

} // namespace

class TestTargetCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // The rows sit on both sides of each colour limit. 54.9 and 55.0 both read "55 ms", yet the
    // first is cyan and the second amber, so the colour must come from the unrounded latency.
    void latency_data()
    {
        QTest::addColumn<OptionalMs>("ms");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("no result") << OptionalMs() << "-- ms" << colors::mutedText;
        QTest::newRow("zero") << OptionalMs(0.0) << "0 ms" << colors::accentCyan;
        QTest::newRow("42.5 rounds up") << OptionalMs(42.5) << "43 ms" << colors::accentCyan;
        QTest::newRow("54.9") << OptionalMs(54.9) << "55 ms" << colors::accentCyan;
        QTest::newRow("55") << OptionalMs(55.0) << "55 ms" << amber;
        QTest::newRow("89.99") << OptionalMs(89.99) << "90 ms" << amber;
        QTest::newRow("90") << OptionalMs(90.0) << "90 ms" << red;
        QTest::newRow("slow") << OptionalMs(1234.4) << "1234 ms" << red;
    }

    void latency()
    {
        QFETCH(OptionalMs, ms);
        QFETCH(QString, value);
        QFETCH(QColor, color);
        const ProfileTarget pubg = target(TestMode::gaming, 0);
        TargetCard card(pubg);
        card.setResult(resultOf(pubg, ms));
        probe::place(card, 150, 78);
        QCOMPARE(card.valueText(), value);
        QCOMPARE(card.latencyColor(), color);
        QVERIFY(QAccessible::queryAccessibleInterface(&card)->text(QAccessible::Name).endsWith(value));

        // The value at the bottom and the icon at the top left are both drawn
        // in the latency colour.
        const QImage image = probe::render(card);
        // For the 78-pixel-high card this starts at y = 78 - 9 - 20 = 49 and covers rows 49 to 68.
        const QRect valueArea(margin, 78 - margin - 20, 150 - 2 * margin, 20);
        const QColor valueInk = probe::ink(image, valueArea, colors::cardSurface);
        QVERIFY2(probe::near(valueInk, color, 12), qPrintable(valueInk.name()));
        const QColor iconInk = probe::ink(image, QRect(margin, margin, 18, 18), colors::cardSurface);
        QVERIFY2(probe::near(iconInk, color, 12), qPrintable(iconInk.name()));
    }

    void layout_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("cs2 en") << AppLanguage::en << TestMode::gaming << 1 << "Steam route" << 150 << 78;
        QTest::newRow("cs2 ar") << AppLanguage::ar << TestMode::gaming << 1 << "مسار Steam" << 150 << 78;
        QTest::newRow("google dns ar compact") << AppLanguage::ar << TestMode::network << 1 << "8.8.8.8" << 80 << 70;
        QTest::newRow("stability ar compact") << AppLanguage::ar << TestMode::network << 2 << "فحص التذبذب" << 80 << 70;
        QTest::newRow("stability en compact") << AppLanguage::en << TestMode::network << 2 << "Jitter check" << 80 << 70;
        QTest::newRow("twitch ar narrow") << AppLanguage::ar << TestMode::streaming << 2 << "تأخير البث" << 75 << 70;
    }

    void layout()
    {
        QFETCH(AppLanguage, language);
        QFETCH(TestMode, mode);
        QFETCH(int, index);
        QFETCH(QString, region);
        QFETCH(int, width);
        QFETCH(int, height);
        const ProfileTarget t = target(mode, index);
        TargetCard card(t);
        card.setLanguage(language);
        // 61 ms lies in the amber band, from 55 up to below 90, which lets the value line be found
        // by that colour below.
        card.setResult(ProfileResult(t, 61.0, 2.0));
        probe::place(card, width, height);
        QCOMPARE(card.regionText(), region);

        const QImage image = probe::render(card);
        const QColor fill = colors::cardSurface;
        // x = 4 lies inside the empty margin, so this confirms the ground colour that the ink
        // measurements are compared with.
        QVERIFY(probe::near(probe::pixel(image, 4, height / 2), fill));
        // QRect::right() is inclusive, hence the extra 1: a width of 150 gives 140.
        const int contentRight = width - margin - 1;

        // Name: white, on the top row right of the icon, never past the margin.
        const QRect top(margin + 18 + 1, margin, width - 2 * margin - 19, 18);
        const QRect name = probe::inkExtent(image, top, fill);
        QVERIFY(!name.isEmpty());
        // The name must start by x = 35, within a few pixels of the icon, in the Arabic rows too.
        QVERIFY(name.left() <= margin + 18 + 6 + 2);
        QVERIFY(name.right() <= contentRight);
        QVERIFY(probe::near(probe::ink(image, top, fill), Qt::white, 12));

        // Region line and value line both end at the card's right edge, the
        // value below the region line with no ink of the two overlapping.
        const QRect middle(margin, margin + 18 + 1, width - 2 * margin, height - 2 * margin - 19);
        // Both lines are searched for in the same rectangle and told apart by colour alone, so no
        // boundary between them is assumed.
        const QRect regionInk = probe::colorExtent(image, middle, regionGrey, fill);
        const QRect valueInk = probe::colorExtent(image, middle, amber, fill);
        QVERIFY(!regionInk.isEmpty() && !valueInk.isEmpty());
        QVERIFY2(regionInk.right() >= contentRight - 3 && regionInk.right() <= contentRight,
                 qPrintable(QString::number(regionInk.right())));
        QVERIFY2(valueInk.right() >= contentRight - 3 && valueInk.right() <= contentRight,
                 qPrintable(QString::number(valueInk.right())));
        // bottom() is the last inked row, so a strict comparison is enough to rule out a shared
        // row.
        QVERIFY2(valueInk.top() > regionInk.bottom(),
                 qPrintable(QString("%1 %2").arg(valueInk.top()).arg(regionInk.bottom())));
        QVERIFY(valueInk.bottom() <= height - margin);
        QVERIFY(regionInk.left() >= margin);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc code is included here, after the class
// definition it needs.
VYN_TEST_MAIN(TestTargetCard)
#include "test_target_card.moc"
