/*
 * Checks the four-tab mode selector by rendering it offscreen, sampling pixels, and sending it
 * real mouse and key events. Expected colours are built once at the top, and small helpers turn a
 * tab's rectangle into the places where fill, icon and label are sampled. Layout and look tests
 * build a bare selector; the interaction tests use a fixture that collects reported modes in a
 * list. The selector is placed at a fixed size before anything is rendered or clicked, because the
 * sampling offsets assume tabs 46 pixels high.
 */
#include "paint/colors.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/mode_selector.h"
#include "view_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

namespace {

const QColor selectedFill = QColor::fromRgba(0xFF14213A);
// The idle fill is translucent white, so the colour seen on screen depends on what lies behind it.
// Blending it over the probe's backdrop gives the opaque value a rendered pixel can be compared
// with.
const QColor idleFill = probe::over(colors::withAlpha(Qt::white, 0.035), probe::backdrop);
const QColor idleIcon = QColor::fromRgba(0xFF7F86A6);

// Both lists follow the order of TestMode, since tabsRunLeftToRight looks a label up by enumIndex.
// Reordering the enum means reordering these too.
const QStringList arabicLabels{"السرعة", "الألعاب", "البث", "الشبكة"};
const QStringList englishLabels{"Speed", "Gaming", "Streaming", "Network"};

// A point inside the tab's fill, clear of its icon and label.
QPoint fillPoint(const QRect &tab)
{
    // 4 pixels in is left of the icon area, which starts at 6, and row 23 is above the label area,
    // which starts at 27.
    return {tab.left() + 4, tab.top() + 23};
}

// The image has to be a render of the whole selector, because the tab's geometry is in the
// selector's coordinates.
QColor fillOf(const QImage &image, const QRect &tab)
{
    const QPoint p = fillPoint(tab);
    return probe::pixel(image, p.x(), p.y());
}

// The icon sits in the upper part of the tab, the label in the lower part.
QRect iconArea(const QRect &tab)
{
    // Covers rows 4 to 24 of the tab; the label area covers rows 27 to 43, so ink from one can't
    // be counted as the other's.
    return {tab.left() + 6, tab.top() + 4, tab.width() - 12, 21};
}

QRect labelArea(const QRect &tab)
{
    return {tab.left() + 2, tab.top() + 27, tab.width() - 4, 17};
}

// A selector shown offscreen, recording every mode it reports.
struct Fixture {
    ModeSelector selector;
    QList<TestMode> calls;

    explicit Fixture(TestMode mode = TestMode::speed, int width = 400)
    {
        // Set before the callback is installed, so the starting mode can't end up in calls, and
        // before the selector is shown, so tests begin from a settled look.
        selector.setMode(mode);
        selector.setOnSelected([this](TestMode m) { calls.append(m); });
        probe::place(selector, width, ModeSelector::tabHeight);
    }

    QAbstractButton *tab(TestMode mode) const { return selector.tab(mode); }
};

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data supplies rows. The class is declared in a .cpp file, so the .moc include at the end is
// needed to build its meta-object.
class TestModeSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    void tabsRunLeftToRight_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("width");
        QTest::newRow("arabic narrow") << AppLanguage::ar << arabicLabels << 260;
        QTest::newRow("arabic wide") << AppLanguage::ar << arabicLabels << 512;
        // 263 doesn't divide by four, so this row covers tabs that can't all be equally wide.
        QTest::newRow("english narrow") << AppLanguage::en << englishLabels << 263;
        QTest::newRow("english wide") << AppLanguage::en << englishLabels << 512;
    }

    void tabsRunLeftToRight()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QStringList, labels);
        QFETCH(int, width);
        ModeSelector selector;
        selector.setLanguage(language);
        probe::place(selector, width, selector.sizeHint().height());
        QCOMPARE(selector.sizeHint().height(), 46);

        // Stands for the column just left of the widget. QRect::right() is the last column inside
        // the rectangle, so a gap is left - previousRight - 1: a first tab at 3 gives 3 - (-1) - 1
        // = 3.
        int previousRight = -1;
        for (const TestMode mode : enumValues<TestMode>()) {
            QAbstractButton *tab = selector.tab(mode);
            const QRect r = tab->geometry();
            QCOMPARE(r.height(), 46);
            // 3 empty pixels on each side of every tab.
            QCOMPARE(r.left() - previousRight - 1, previousRight < 0 ? 3 : 6);
            // At width 260 each tab should be 260 / 4 - 6 = 59 wide. The one pixel of slack takes
            // up the remainder of a width such as 263.
            QVERIFY(std::abs(r.width() - (width / 4 - 6)) <= 1);
            previousRight = r.right();

            const QString label = labels[enumIndex(mode)];
            QCOMPARE(tab->toolTip(), label);
            QCOMPARE(QAccessible::queryAccessibleInterface(tab)->text(QAccessible::Name), label);
        }
        // The last column is width - 1, and 3 empty pixels after the tab put its right edge at
        // width - 4, so 256 for a width of 260.
        QCOMPARE(previousRight, width - 4);

        // The selected speed tab is the leftmost one on screen.
        const QImage image = probe::render(selector);
        // No mode was set in this test, so it also pins speed as the mode a new selector starts
        // with.
        QVERIFY(probe::near(fillOf(image, selector.tab(TestMode::speed)->geometry()), selectedFill));
        QVERIFY(probe::near(fillOf(image, selector.tab(TestMode::network)->geometry()), idleFill));
    }

    void selectedLook_data()
    {
        QTest::addColumn<TestMode>("mode");
        for (const TestMode mode : enumValues<TestMode>()) {
            QTest::newRow(qPrintable(enumText(mode))) << mode;
        }
    }

    void selectedLook()
    {
        QFETCH(TestMode, mode);
        ModeSelector selector;
        selector.setLanguage(AppLanguage::en);
        selector.setMode(mode);
        probe::place(selector, 480, 46);
        const QImage image = probe::render(selector);
        for (const TestMode each : enumValues<TestMode>()) {
            const QRect tab = selector.tab(each)->geometry();
            const bool selected = each == mode;
            const QColor fill = fillOf(image, tab);
            QVERIFY2(probe::near(fill, selected ? selectedFill : idleFill), qPrintable(fill.name()));
            // The middle of the top row lies on the border, away from the rounded corners. The
            // border colour is translucent too, so the expected value is blended over the fill of
            // the same state.
            const QColor border = probe::pixel(image, tab.left() + tab.width() / 2, tab.top());
            const QColor expectedBorder = selected
                ? probe::over(colors::withAlpha(colors::accentCyan, 0.55), selectedFill)
                : probe::over(colors::withAlpha(Qt::white, 0.07), idleFill);
            QVERIFY2(probe::near(border, expectedBorder, 16), qPrintable(border.name()));
            // The fill just sampled is passed as the background the icon's ink is measured
            // against.
            const QColor icon = probe::ink(image, iconArea(tab), fill);
            QVERIFY2(probe::near(icon, selected ? colors::accentCyan : idleIcon, 10), qPrintable(icon.name()));
            const QColor label = probe::ink(image, labelArea(tab), fill);
            QVERIFY2(probe::near(label, selected ? QColor(Qt::white) : colors::mutedText, 16),
                     qPrintable(label.name()));
            QCOMPARE(selector.tab(each)->isChecked(), selected);
            QCOMPARE(QAccessible::queryAccessibleInterface(selector.tab(each))->state().checked, selected);
        }
    }

    void fillAndBorderMoveOverTime()
    {
        Fixture f(TestMode::speed, 400);
        // The selector is already on screen here, so this change starts a transition. The render
        // has to follow directly: a wait in between would let the fills move.
        f.selector.setMode(TestMode::gaming);
        // At once: the icon colours have changed, the fills not yet.
        QImage image = probe::render(f.selector);
        const QRect gaming = f.tab(TestMode::gaming)->geometry();
        const QRect speed = f.tab(TestMode::speed)->geometry();
        QVERIFY(probe::near(probe::ink(image, iconArea(gaming), fillOf(image, gaming)), colors::accentCyan, 10));
        QVERIFY(probe::near(probe::ink(image, iconArea(speed), fillOf(image, speed)), idleIcon, 10));
        QVERIFY2(probe::near(fillOf(image, gaming), idleFill, 3), qPrintable(fillOf(image, gaming).name()));
        QVERIFY(probe::near(fillOf(image, speed), selectedFill, 3));

        // The transition ends on the selected look.
        QTRY_VERIFY_WITH_TIMEOUT(probe::near(fillOf(probe::render(f.selector), gaming), selectedFill), 2000);
        // The earlier image still shows the start of the transition.
        image = probe::render(f.selector);
        QVERIFY(probe::near(fillOf(image, speed), idleFill));
    }

    void taps_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<TestMode>("tapped");
        QTest::addColumn<QList<TestMode>>("calls");
        QTest::newRow("idle, other tab") << false << TestMode::streaming << QList<TestMode>{TestMode::streaming};
        // Tapping the tab that is already selected is still reported; the selector doesn't filter
        // it out.
        QTest::newRow("idle, selected tab") << false << TestMode::gaming << QList<TestMode>{TestMode::gaming};
        QTest::newRow("running, other tab") << true << TestMode::network << QList<TestMode>{};
        QTest::newRow("running, selected tab") << true << TestMode::gaming << QList<TestMode>{};
    }

    void taps()
    {
        QFETCH(bool, running);
        QFETCH(TestMode, tapped);
        QFETCH(QList<TestMode>, calls);
        Fixture f(TestMode::gaming);
        f.selector.setRunning(running);
        QAbstractButton *tab = f.tab(tapped);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        QCOMPARE(f.calls, calls);

        // The view never selects on its own: the mode stays until it is set.
        QCOMPARE(f.selector.mode(), TestMode::gaming);
        const QImage image = probe::render(f.selector);
        QVERIFY(probe::near(fillOf(image, f.tab(TestMode::gaming)->geometry()), selectedFill));

        // A run that ends gives the tabs their action back.
        f.selector.setRunning(false);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        // Counts one more than the first tap left behind: idle rows go from 1 to 2, running rows
        // from 0 to 1.
        QCOMPARE(f.calls.size(), calls.size() + 1);
        QCOMPARE(f.calls.last(), tapped);
    }

    void roundedCornersAreOutsideTheTapArea()
    {
        Fixture f;
        QAbstractButton *tab = f.tab(TestMode::network);
        // (0, 0) would mean "the centre" to QTest.
        QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(f.calls.isEmpty());
        // One pixel in from the last column and row, the mirror of (1, 1).
        QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(tab->width() - 2, tab->height() - 2));
        QVERIFY(f.calls.isEmpty());
        // Same column as the missed corner tap, but halfway down the edge, so what excludes the
        // corner is its shape and not a dead margin along the side.
        QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(1, tab->height() / 2));
        QCOMPARE(f.calls, QList<TestMode>{TestMode::network});
    }

    void keyboard_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("calls");
        QTest::newRow("space") << Qt::Key_Space << false << 1;
        QTest::newRow("return") << Qt::Key_Return << false << 1;
        QTest::newRow("enter") << Qt::Key_Enter << false << 1;
        QTest::newRow("space while running") << Qt::Key_Space << true << 0;
        QTest::newRow("return while running") << Qt::Key_Return << true << 0;
        QTest::newRow("other key") << Qt::Key_A << false << 0;
    }

    void keyboard()
    {
        QFETCH(Qt::Key, key);
        QFETCH(bool, running);
        QFETCH(int, calls);
        Fixture f;
        // Set before the focus walk, so the running rows also require that tabs keep accepting
        // focus during a run. Disabling the buttons would break them, as a disabled widget takes
        // no focus.
        f.selector.setRunning(running);
        f.selector.activateWindow();
        // Keyboard focus only takes effect in an active window, so the checks below would fail
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.selector));

        // Tab walks from one mode tab to the next.
        f.tab(TestMode::speed)->setFocus(Qt::TabFocusReason);
        QVERIFY(f.tab(TestMode::speed)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(f.tab(TestMode::gaming)->hasFocus());

        QTest::keyClick(f.tab(TestMode::gaming), key);
        QCOMPARE(f.calls.size(), calls);
        // Rows that expect no call leave the list empty, and first() must not be called on an
        // empty list.
        if (calls > 0) {
            QCOMPARE(f.calls.first(), TestMode::gaming);
        }
    }

    void keyboardFocusIsVisible()
    {
        Fixture f;
        f.selector.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.selector));
        QAbstractButton *tab = f.tab(TestMode::streaming);
        const QRect area = tab->geometry();
        // Cropped to the streaming tab, so focus moving on or off its neighbours can't make the
        // pictures differ.
        const QImage before = probe::render(f.selector).copy(area);
        // Reached with the Tab key: the ring shows only while the keyboard leads.
        f.tab(TestMode::gaming)->setFocus();
        QTest::keyClick(f.tab(TestMode::gaming), Qt::Key_Tab);
        QVERIFY(tab->hasFocus());
        const QImage focused = probe::render(f.selector).copy(area);
        QVERIFY(before != focused);
        // The fill in the middle of the tab's edge band is unchanged: the ring
        // is drawn inside, over the fill, not as a new selection look.
        const QPoint p = fillPoint(QRect(QPoint(0, 0), area.size()));
        QVERIFY(probe::near(probe::pixel(focused, p.x() + 2, p.y()), idleFill, 3));
        tab->clearFocus();
        // An exact comparison: losing focus must restore every pixel of the tab.
        QCOMPARE(probe::render(f.selector).copy(area), before);
    }

    void languageSwitchRenamesTabs()
    {
        Fixture f;
        // Both languages are set explicitly, so the test doesn't depend on the one a new selector
        // starts with.
        f.selector.setLanguage(AppLanguage::en);
        QCOMPARE(f.tab(TestMode::streaming)->toolTip(), QString("Streaming"));
        f.selector.setLanguage(AppLanguage::ar);
        QCOMPARE(f.tab(TestMode::streaming)->toolTip(), QString("البث"));
        QCOMPARE(QAccessible::queryAccessibleInterface(f.tab(TestMode::streaming))->text(QAccessible::Name),
                 QString("البث"));
    }
};

VYN_TEST_MAIN(TestModeSelector)
#include "test_mode_selector.moc"
