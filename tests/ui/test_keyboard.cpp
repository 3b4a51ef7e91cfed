#include "state/home_state.h"
#include "support/fake_client.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/language_chip.h"
#include "ui/language_setting.h"
#include "ui/mode_selector.h"
#include "ui/option_chip.h"
#include "ui/plain_text_label.h"
#include "ui/server_setting.h"
#include "ui/settings_close_button.h"
#include "ui/settings_overlay.h"
#include "ui/settings_switch.h"
#include "ui/settings_toggle.h"
#include "ui/speed_test_app.h"
#include "ui/speed_test_home.h"
#include "ui/start_button.h"
#include "ui/theme_setting.h"
#include "ui/top_bar.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(AppLanguage)
Q_DECLARE_METATYPE(AppThemeStyle)

namespace {

// The whole window with a home state whose client answers from a script.
struct Screen {
    explicit Screen(QSize size = {480, 860})
    {
        home = new SpeedTestHome(new HomeState(std::make_unique<ForwardingClient>(client), clock), nullptr);
        app = std::make_unique<SpeedTestApp>(home, nullptr);
        app->resize(size);
        app->show();
        app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
    }
    HomeState &state() { return *home->state(); }
    SettingsOverlay *sheet() const { return home->settingsOverlay(); }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void setLanguage(AppLanguage language)
    {
        state().setLanguage(language);
        settle();
    }
    void openSheet()
    {
        state().openSettings();
        settle();
        QTRY_VERIFY(sheet()->isVisible());
    }
    // Where a control stands in the window, in the window's pixels.
    QRect placeOf(const QWidget *widget) const
    {
        return {widget->mapTo(app.get(), QPoint(0, 0)), widget->size()};
    }
    QImage image() const { return app->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    FakeClock clock;
    FakeClient client{clock};
    SpeedTestHome *home = nullptr;
    std::unique_ptr<SpeedTestApp> app;
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The x of a control's middle on screen: what "to the left" means.
int screenX(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center()).x();
}

// The chips of one settings group, in the order the group offers them.
QList<QWidget *> chipGroup(const SettingsOverlay *sheet, const QString &group)
{
    QList<QWidget *> chips;
    if (group == "language") {
        chips = {sheet->languageSetting()->chip(AppLanguage::ar), sheet->languageSetting()->chip(AppLanguage::en)};
    } else if (group == "server") {
        for (SpeedServer server : enumValues<SpeedServer>()) {
            chips.append(sheet->serverSetting()->chip(server));
        }
    } else {
        for (AppThemeStyle theme : enumValues<AppThemeStyle>()) {
            chips.append(sheet->themeSetting()->chip(theme));
        }
    }
    return chips;
}

// WCAG 2 relative luminance of an sRGB colour.
double luminance(const QColor &c)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// One cut through a focus ring: from just outside a control's edge towards
// its middle, the pixels a ring changed and the unchanged ones on either side.
struct Cut {
    // Changed pixels in a row: the ring's band.
    int width = 0;
    // The band's second-best pixel's contrast with the pixels just outside
    // and just inside the band, the lower of the two.
    double weakest = 0.0;
    QString where;
};

// Walks from `start` by `step` for at most `length` pixels, comparing the
// focused image with the plain one.
Cut cutThrough(const QImage &plain, const QImage &ring, QPoint start, QPoint step, int length)
{
    Cut cut;
    cut.where = QStringLiteral("(%1, %2) by (%3, %4)").arg(start.x()).arg(start.y()).arg(step.x()).arg(step.y());
    QPoint p = start;
    int i = 0;
    const auto changed = [&](QPoint q) { return channelDistance(plain.pixel(q), ring.pixel(q)) > 24; };
    for (; i < length && !changed(p); ++i, p += step) {
    }
    if (i == length || i == 0) {
        return cut;
    }
    const QColor outside = ring.pixelColor(p - step);
    QList<QColor> band;
    for (; i < length && changed(p); ++i, p += step) {
        band.append(ring.pixelColor(p));
    }
    const QColor inside = ring.pixelColor(p);
    cut.width = int(band.size());
    // Named in a failure: the colours that made the verdict.
    cut.where += QStringLiteral(", outside %1, inside %2, band").arg(outside.name(), inside.name());
    for (const QColor &c : band) {
        cut.where += QLatin1Char(' ') + c.name();
    }
    // Every band pixel's contrast with both neighbours; the ring is as wide
    // as the run of pixels that reach 3:1, so the second best counts.
    QList<double> contrasts;
    for (const QColor &c : band) {
        contrasts.append(std::min(contrast(c, outside), contrast(c, inside)));
    }
    std::sort(contrasts.begin(), contrasts.end(), std::greater<>());
    cut.weakest = contrasts.size() >= 2 ? contrasts[1] : 0.0;
    return cut;
}

// Gives `control` the focus the way a keyboard user has it, with a key
// pressed after it, which hands the lead to the keyboard.
void keyboardFocus(QWidget *control)
{
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Shift);
    QCoreApplication::processEvents();
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // --- arrows follow the screen -----------------------------------------

    void arrowsWalkTheModeTabsOnScreen_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("arabic") << AppLanguage::ar;
        QTest::newRow("english") << AppLanguage::en;
    }
    // The tabs stand speed, gaming, streaming, network from left to right in
    // both languages; Right walks that way and Left back, and an end tab
    // keeps the focus, for nothing else stands in that row.
    void arrowsWalkTheModeTabsOnScreen()
    {
        QFETCH(AppLanguage, language);
        Screen screen;
        screen.setLanguage(language);
        ModeSelector *modes = screen.home->modeSelector();
        const QList<TestMode> leftToRight{TestMode::speed, TestMode::gaming, TestMode::streaming, TestMode::network};

        keyboardFocus(modes->tab(TestMode::speed));
        for (qsizetype i = 1; i < leftToRight.size(); ++i) {
            const int before = screenX(focused());
            QTest::keyClick(focused(), Qt::Key_Right);
            QCOMPARE(focused(), modes->tab(leftToRight[i]));
            QVERIFY2(screenX(focused()) > before, qPrintable(focused()->accessibleName()));
        }
        QTest::keyClick(focused(), Qt::Key_Right);
        QCOMPARE(focused(), modes->tab(TestMode::network));
        for (qsizetype i = leftToRight.size() - 2; i >= 0; --i) {
            const int before = screenX(focused());
            QTest::keyClick(focused(), Qt::Key_Left);
            QCOMPARE(focused(), modes->tab(leftToRight[i]));
            QVERIFY2(screenX(focused()) < before, qPrintable(focused()->accessibleName()));
        }
        QTest::keyClick(focused(), Qt::Key_Left);
        QCOMPARE(focused(), modes->tab(TestMode::speed));
        // Moving the focus picks nothing: the mode stays until a press.
        QCOMPARE(screen.state().mode(), TestMode::speed);
    }

    void arrowsWalkTheChipsOnScreen_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("group");
        for (const AppLanguage language : {AppLanguage::ar, AppLanguage::en}) {
            for (const char *group : {"language", "server", "theme"}) {
                const QString name = (language == AppLanguage::ar ? "arabic, " : "english, ") + QString(group);
                QTest::newRow(qPrintable(name)) << language << QString(group);
            }
        }
    }
    // A group's chips run from the right in the sheet, in both languages:
    // Left goes to the next chip the group offers, Right to the one before,
    // and the chips at the ends keep the focus.
    void arrowsWalkTheChipsOnScreen()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, group);
        Screen screen(QSize(560, 900));
        screen.setLanguage(language);
        screen.openSheet();
        const QList<QWidget *> chips = chipGroup(screen.sheet(), group);
        // On one line at this width, the first chip at the right end.
        for (QWidget *chip : chips) {
            QCOMPARE(chip->mapToGlobal(QPoint(0, 0)).y(), chips.first()->mapToGlobal(QPoint(0, 0)).y());
        }

        keyboardFocus(chips.first());
        QTest::keyClick(focused(), Qt::Key_Right);
        QCOMPARE(focused(), chips.first());
        for (qsizetype i = 1; i < chips.size(); ++i) {
            const int before = screenX(focused());
            QTest::keyClick(focused(), Qt::Key_Left);
            QCOMPARE(focused(), chips[i]);
            QVERIFY(screenX(focused()) < before);
        }
        QTest::keyClick(focused(), Qt::Key_Left);
        QCOMPARE(focused(), chips.last());
        for (qsizetype i = chips.size() - 2; i >= 0; --i) {
            const int before = screenX(focused());
            QTest::keyClick(focused(), Qt::Key_Right);
            QCOMPARE(focused(), chips[i]);
            QVERIFY(screenX(focused()) > before);
        }
        // Moving the focus chooses nothing; the sheet stays open.
        QCOMPARE(screen.state().language(), language);
        QVERIFY(screen.sheet()->isVisible());
    }

    void controlsAloneInTheirRowKeepTheFocus_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("control");
        for (const AppLanguage language : {AppLanguage::ar, AppLanguage::en}) {
            for (const char *control : {"settings button", "close", "switch"}) {
                const QString name = (language == AppLanguage::ar ? "arabic, " : "english, ") + QString(control);
                QTest::newRow(qPrintable(name)) << language << QString(control);
            }
        }
    }
    // Nothing else takes focus beside the settings button, the close button
    // or a switch: Left and Right leave the focus where it is instead of
    // jumping along the tab order to a control above or below.
    void controlsAloneInTheirRowKeepTheFocus()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, control);
        Screen screen;
        screen.setLanguage(language);
        QWidget *widget = screen.home->topBar()->settingsButton();
        if (control != "settings button") {
            screen.openSheet();
            widget = control == "close"
                ? static_cast<QWidget *>(screen.sheet()->closeButton())
                : screen.sheet()->settingsSwitch(SettingsOverlay::Toggle::showProxy)->toggle();
        }
        keyboardFocus(widget);
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) {
            QTest::keyClick(focused(), key);
            QCOMPARE(focused(), widget);
        }
        QCOMPARE(screen.state().settingsOpen(), control != "settings button");
    }

    // --- the sheet opens at its top ---------------------------------------

    void sheetReopensAtItsTop_data()
    {
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("wheel, Escape and Space") << "wheel" << true;
        QTest::newRow("tabbed down, Escape and Space") << "tab" << true;
        QTest::newRow("scroll bar, the mouse") << "bar" << false;
    }
    // However the sheet was scrolled and closed, each opening shows its top
    // with the title and the close button in view and the focus on it.
    void sheetReopensAtItsTop()
    {
        QFETCH(QString, scroll);
        QFETCH(bool, byKeys);
        Screen screen(QSize(400, 500));
        QToolButton *settings = screen.home->topBar()->settingsButton();
        SettingsOverlay *sheet = screen.sheet();
        QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
        QWidget *viewport = sheet->scrollArea()->viewport();
        const auto inView = [&](const QWidget *widget) {
            return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
        };

        for (int opening = 0; opening < 3; ++opening) {
            if (byKeys) {
                keyboardFocus(settings);
                QTest::keyClick(settings, Qt::Key_Space);
            } else {
                QTest::mouseClick(settings, Qt::LeftButton);
            }
            screen.settle();
            QTRY_VERIFY(sheet->isVisible());
            QCOMPARE(bar->value(), 0);
            QCOMPARE(focused(), static_cast<QWidget *>(sheet->closeButton()));
            QVERIFY(inView(sheet->closeButton()));
            QVERIFY(inView(sheet->titleLabel()));

            // Far enough down that the header leaves the view.
            QTRY_VERIFY(bar->maximum() > 0);
            if (scroll == "tab") {
                for (qsizetype i = 1; i < sheet->focusOrder().size(); ++i) {
                    QTest::keyClick(focused(), Qt::Key_Tab);
                }
                QCOMPARE(focused(), sheet->focusOrder().last());
            } else if (scroll == "wheel") {
                for (int turn = 0; turn < 20 && bar->value() < bar->maximum(); ++turn) {
                    const QPoint at = viewport->rect().center();
                    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton, {},
                                      Qt::NoScrollPhase, false);
                    QApplication::sendEvent(viewport, &wheel);
                }
                QCOMPARE(bar->value(), bar->maximum());
            } else {
                bar->setValue(bar->maximum());
            }
            QVERIFY(!inView(sheet->closeButton()));

            if (byKeys) {
                QTest::keyClick(focused(), Qt::Key_Escape);
            } else {
                // The close button is out of view: the state closes the sheet
                // as the button's press would.
                screen.state().closeSettings();
            }
            screen.settle();
            QTRY_VERIFY(!sheet->isVisible());
        }
    }

    // --- focus rings --------------------------------------------------------

    void focusRings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<AppThemeStyle>("theme");
        const QStringList controls{"selected mode tab", "mode tab",       "settings button", "close",
                                   "selected chip",     "chip",           "language chip",   "switch on",
                                   "switch off"};
        for (const QString &control : controls) {
            QTest::newRow(qPrintable(control)) << control << AppThemeStyle::neon;
        }
        // The settings button's ring runs over the animated background.
        QTest::newRow("settings button, ocean") << QString("settings button") << AppThemeStyle::ocean;
        QTest::newRow("settings button, graphite") << QString("settings button") << AppThemeStyle::graphite;
    }
    // Each ring is at least 2 pixels wide all round, stands out 3:1 from what
    // lies on either side of it, leaves the control's inside as it was (a
    // ring, not the fill of a hover) and shows only while the keyboard leads.
    void focusRings()
    {
        QFETCH(QString, control);
        QFETCH(AppThemeStyle, theme);
        Screen screen(QSize(560, 900));
        screen.state().setTheme(theme);
        screen.state().setShowProxy(true);
        screen.settle();
        ModeSelector *modes = screen.home->modeSelector();
        QWidget *widget = nullptr;
        bool sheet = true;
        if (control == "selected mode tab" || control == "mode tab") {
            widget = modes->tab(control == "mode tab" ? TestMode::streaming : TestMode::speed);
            sheet = false;
        } else if (control == "settings button") {
            widget = screen.home->topBar()->settingsButton();
            sheet = false;
        }
        if (sheet) {
            screen.openSheet();
            SettingsOverlay *overlay = screen.sheet();
            if (control == "close") {
                widget = overlay->closeButton();
            } else if (control == "selected chip" || control == "chip") {
                widget = overlay->serverSetting()->chip(control == "chip" ? SpeedServer::google
                                                                          : SpeedServer::automatic);
            } else if (control == "language chip") {
                widget = overlay->languageSetting()->chip(AppLanguage::en);
            } else {
                widget = overlay->settingsSwitch(control == "switch on" ? SettingsOverlay::Toggle::showProxy
                                                                         : SettingsOverlay::Toggle::deepProbes)
                             ->toggle();
            }
            overlay->scrollArea()->ensureWidgetVisible(widget, 10, 24);
        }
        // Away from the control, so that its plain look is drawn.
        QWidget *elsewhere = sheet ? static_cast<QWidget *>(screen.sheet()->settingsSwitch(
                                         SettingsOverlay::Toggle::qualityHints)->toggle())
                                   : static_cast<QWidget *>(screen.home->startButton());
        if (widget == elsewhere) {
            elsewhere = screen.sheet()->closeButton();
        }
        keyboardFocus(elsewhere);
        screen.settle();
        const QRect place = screen.placeOf(widget);
        const QImage plain = screen.image();

        widget->setAttribute(Qt::WA_UnderMouse, true);
        widget->update();
        screen.settle();
        const QImage hover = screen.image();
        widget->setAttribute(Qt::WA_UnderMouse, false);
        widget->update();

        keyboardFocus(widget);
        QCOMPARE(focused(), widget);
        screen.settle();
        const QImage ring = screen.image();

        // Cuts through the middle stretch of each side, from 3 pixels outside
        // the control towards its centre.
        const QPoint centre = place.center();
        QList<Cut> cuts;
        const int reachX = place.width() / 2 + 3;
        const int reachY = place.height() / 2 + 3;
        for (int dy = -1; dy <= 1; ++dy) {
            cuts.append(cutThrough(plain, ring, {place.left() - 3, centre.y() + dy}, {1, 0}, reachX));
            cuts.append(cutThrough(plain, ring, {place.right() + 3, centre.y() + dy}, {-1, 0}, reachX));
        }
        for (int dx = -place.width() / 6; dx <= place.width() / 6; dx += std::max(1, place.width() / 12)) {
            cuts.append(cutThrough(plain, ring, {centre.x() + dx, place.top() - 3}, {0, 1}, reachY));
            cuts.append(cutThrough(plain, ring, {centre.x() + dx, place.bottom() + 3}, {0, -1}, reachY));
        }
        for (const Cut &cut : cuts) {
            QVERIFY2(cut.width >= 2, qPrintable(cut.where + " width " + QString::number(cut.width)));
            QVERIFY2(cut.weakest >= 3.0, qPrintable(cut.where + " contrast " + QString::number(cut.weakest)));
        }

        // Inside the ring the control looks as it did: focus adds no fill,
        // where the hover look (if the control has one) does. The core is
        // clear of the ring's band and of its rounded corners alike.
        const int margin = std::max(6, std::min(place.width(), place.height()) * 3 / 10);
        const QRect core = place.adjusted(margin, margin, -margin, -margin);
        int changedInside = 0;
        int hoverChangedInside = 0;
        for (int y = core.top(); y <= core.bottom(); ++y) {
            for (int x = core.left(); x <= core.right(); ++x) {
                changedInside += channelDistance(plain.pixel(x, y), ring.pixel(x, y)) > 8 ? 1 : 0;
                hoverChangedInside += channelDistance(plain.pixel(x, y), hover.pixel(x, y)) > 3 ? 1 : 0;
            }
        }
        QCOMPARE(changedInside, 0);
        if (control == "settings button") {
            // Its hover look is a disc: the focus look must not be that.
            QVERIFY(hoverChangedInside > core.width() * core.height() / 2);
        }
        QVERIFY(ring.copy(place) != hover.copy(place));

        // A mouse press takes the lead back: the same focus draws no ring.
        QTest::mouseClick(widget, Qt::RightButton);
        QTest::mouseMove(screen.app.get(), QPoint(1, 1));
        QCOMPARE(focused(), widget);
        screen.settle();
        const QImage mouse = screen.image();
        QCOMPARE(mouse.copy(place), plain.copy(place));
    }
};

VYN_TEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
