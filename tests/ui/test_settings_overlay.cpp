#include "support/support.h"
#include "support/test_registry.h"
#include "ui/about_app_card.h"
#include "ui/language_chip.h"
#include "ui/language_setting.h"
#include "ui/option_chip.h"
#include "ui/plain_text_label.h"
#include "ui/server_setting.h"
#include "ui/settings_close_button.h"
#include "ui/settings_info_row.h"
#include "ui/settings_overlay.h"
#include "ui/settings_switch.h"
#include "ui/settings_text_block.h"
#include "ui/settings_toggle.h"
#include "ui/theme_setting.h"

#include <QPushButton>
#include <QTextLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using Toggle = SettingsOverlay::Toggle;
// Lets Toggle travel through QVariant-based test data, which addColumn<Toggle>() and
// QFETCH(Toggle, ...) rely on.
Q_DECLARE_METATYPE(SettingsOverlay::Toggle)

// Counts the mouse and wheel events that reach the home screen itself.
class InputCounter : public QObject {
public:
    int count = 0;

protected:
    // Installed on the home widget only, so events delivered to its children are not seen
    // directly. Qt offers a mouse or wheel event that a child ignores to the parent widget, and
    // that is when the count rises. Returning false lets the event continue as if no filter were
    // there.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

// A home screen stand-in with a button underneath the sheet, and a record of
// every callback the sheet makes.
class SheetFixture {
public:
    // Builds the screen bottom up: the button fills the whole window and is created first, so the
    // sheet, a later sibling, is stacked above it. Both are children of home and are deleted with
    // it. The callbacks capture this, so a fixture must stay at one address for its whole life,
    // which is why the tests hold it through a unique_ptr.
    explicit SheetFixture(QSize size = {560, 900})
    {
        home.resize(size);
        home.setLayoutDirection(Qt::RightToLeft);
        below = new QPushButton(QStringLiteral("below"), &home);
        below->setGeometry(0, 0, size.width(), size.height());
        QObject::connect(below, &QPushButton::clicked, [this] { ++belowClicks; });
        overlay = new SettingsOverlay(&home);
        overlay->setOnClose([this] { ++closes; });
        // The five switch callbacks write to one slot, tagged with their own Toggle. A test that
        // compares the pair thus checks which callback fired as well as the value, and a later
        // report replaces an earlier one.
        overlay->setOnLargeSpeedFileChanged([this](bool v) { toggled = {Toggle::largeSpeedFile, v}; });
        overlay->setOnShowProxyChanged([this](bool v) { toggled = {Toggle::showProxy, v}; });
        overlay->setOnShowProviderChanged([this](bool v) { toggled = {Toggle::showProvider, v}; });
        overlay->setOnQualityHintsChanged([this](bool v) { toggled = {Toggle::qualityHints, v}; });
        overlay->setOnDeepProbesChanged([this](bool v) { toggled = {Toggle::deepProbes, v}; });
        overlay->setOnLanguageChanged([this](AppLanguage l) { language = l; });
        overlay->setOnThemeChanged([this](AppThemeStyle t) { theme = t; });
        overlay->setOnServerChanged([this](SpeedServer s) { server = s; });
        home.installEventFilter(&homeInput);
        home.show();
    }

    // Tests whether a report arrived, not what it said: a switch reported as false still counts,
    // because the optional is then filled. Clicks on the button below are not included and need
    // their own check.
    bool anyChange() const { return toggled || language || theme || server || closes > 0; }

    QWidget home;
    InputCounter homeInput;
    QPushButton *below;
    SettingsOverlay *overlay;
    int belowClicks = 0;
    int closes = 0;
    // Empty until the first report, which keeps "nothing was reported" apart from "reported as
    // false". The three optionals below work the same way.
    std::optional<std::pair<Toggle, bool>> toggled;
    std::optional<AppLanguage> language;
    std::optional<AppThemeStyle> theme;
    std::optional<SpeedServer> server;
};

// Holds one sheet per test run. Each test calls open() before it touches the sheet, since the
// pointer is null until then.
class TestSettingsOverlay : public QObject {
    Q_OBJECT

    std::unique_ptr<SheetFixture> sheet;

    // Replaces the fixture and waits until the window is exposed, so that geometry and input are
    // tested on a window that is really shown. The size is that of the home screen, from which the
    // sheet takes its own.
    void open(QSize size = {560, 900})
    {
        sheet = std::make_unique<SheetFixture>(size);
        QVERIFY(QTest::qWaitForWindowExposed(&sheet->home));
    }
    // Clicks the middle of a control in the scrolled content. Scrolling comes first because in a
    // low window the control may lie outside the viewport. The widget has to be inside the scroll
    // area; the close button is clicked directly instead.
    void clickInSheet(QWidget *widget)
    {
        sheet->overlay->scrollArea()->ensureWidgetVisible(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // no recorded callback or changed setting reaches the next run.
    void cleanup() { sheet.reset(); }

    void coversTheHomeScreen()
    {
        open();
        QCOMPARE(sheet->overlay->geometry(), sheet->home.rect());
        sheet->home.resize(500, 700);
        QTRY_COMPARE(sheet->overlay->geometry(), QRect(0, 0, 500, 700));
        // Views added to the screen later stay underneath the sheet.
        auto *later = new QPushButton(QStringLiteral("later"), &sheet->home);
        later->setGeometry(0, 0, 200, 200);
        later->show();
        // The new button was created after the sheet and so lies above it. Hiding and showing the
        // sheet is the step that must bring it back to the top.
        sheet->overlay->hide();
        sheet->overlay->show();
        // childAt() returns the innermost visible child, which may be the sheet itself or
        // something within it, so both are accepted.
        QWidget *top = sheet->home.childAt(10, 10);
        QVERIFY(top == sheet->overlay || sheet->overlay->isAncestorOf(top));
        // The backdrop is black at 55 % over the screen.
        const QImage image = sheet->home.grab().toImage();
        const QColor corner = image.pixelColor(4, 4);
        // Even a pure white screen passes: 255 * 0.45 is about 115, and 130 leaves some room. At
        // 500 x 700 the panel starts well inside the corner, so the sampled pixel shows the
        // backdrop alone.
        QVERIFY(corner.red() < 130);
    }

    void switchesReportTheirNewPosition_data()
    {
        QTest::addColumn<Toggle>("toggle");
        QTest::addColumn<bool>("value");
        const std::pair<Toggle, const char *> toggles[] = {{Toggle::largeSpeedFile, "large file"},
                                                           {Toggle::showProxy, "proxy"},
                                                           {Toggle::showProvider, "provider"},
                                                           {Toggle::qualityHints, "hints"},
                                                           {Toggle::deepProbes, "deep probes"}};
        for (const auto &[toggle, name] : toggles) {
            for (bool value : {false, true}) {
                // Five switches times two values give ten rows. The "on" or "off" in a row's name
                // is the position before the click, so "proxy on" expects a report of false.
                QTest::addRow("%s %s", name, value ? "on" : "off") << toggle << value;
            }
        }
    }
    // Sets only the switch under test to the row's value and all others to off, so a setter wired
    // to the wrong row shows up before the click. The click must then report the opposite value
    // for the same switch.
    void switchesReportTheirNewPosition()
    {
        QFETCH(Toggle, toggle);
        QFETCH(bool, value);
        open();
        SettingsOverlay *overlay = sheet->overlay;
        overlay->setLargeSpeedFile(toggle == Toggle::largeSpeedFile && value);
        overlay->setShowProxy(toggle == Toggle::showProxy && value);
        overlay->setShowProvider(toggle == Toggle::showProvider && value);
        overlay->setQualityHints(toggle == Toggle::qualityHints && value);
        overlay->setDeepProbes(toggle == Toggle::deepProbes && value);
        SettingsSwitch *row = overlay->settingsSwitch(toggle);
        QCOMPARE(row->value(), value);
        clickInSheet(row->toggle());
        QCOMPARE(sheet->toggled, std::make_optional(std::pair{toggle, !value}));
        // The sheet waits for the home state to push the value back.
        QCOMPARE(row->value(), value);
        QCOMPARE(sheet->closes, 0);
    }

    void switchTexts_data()
    {
        QTest::addColumn<Toggle>("toggle");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("englishSubtitle");
        QTest::newRow("large") << Toggle::largeSpeedFile << "Large speed file" << QString::fromUtf8("ملف قياس أكبر")
                               << "Use 50 MB for a steadier download result.";
        QTest::newRow("proxy") << Toggle::showProxy << "Show proxy check" << QString::fromUtf8("إظهار فحص البروكسي")
                               << "Display VPN/proxy status under the IP.";
        QTest::newRow("provider") << Toggle::showProvider << "Show provider" << QString::fromUtf8("إظهار المزود")
                                  << "Display ISP/provider name in the footer.";
        QTest::newRow("hints") << Toggle::qualityHints << "Quality hints" << QString::fromUtf8("تلميحات الجودة")
                               << "Show score and a short network recommendation.";
        QTest::newRow("deep") << Toggle::deepProbes << "Deep target probes" << QString::fromUtf8("فحص أهداف أعمق")
                              << "Use 5 probes per service for steadier results.";
    }
    // Reads the Arabic texts before any setLanguage() call, which also pins Arabic as the language
    // a new sheet starts in. The accessible name has to follow the title in both languages, since
    // the toggle itself carries no text of its own here.
    void switchTexts()
    {
        QFETCH(Toggle, toggle);
        QFETCH(QString, english);
        QFETCH(QString, arabic);
        QFETCH(QString, englishSubtitle);
        open();
        SettingsSwitch *row = sheet->overlay->settingsSwitch(toggle);
        QCOMPARE(row->textBlock()->title(), arabic);
        QCOMPARE(row->toggle()->accessibleName(), arabic);
        sheet->overlay->setLanguage(AppLanguage::en);
        QCOMPARE(row->textBlock()->title(), english);
        QCOMPARE(row->textBlock()->subtitle(), englishSubtitle);
        QCOMPARE(row->toggle()->accessibleName(), english);
    }

    void choicesReportTheirValue()
    {
        open();
        SettingsOverlay *overlay = sheet->overlay;
        // A tap on the selected language reports it again.
        clickInSheet(overlay->languageSetting()->chip(AppLanguage::ar));
        QCOMPARE(sheet->language, std::optional(AppLanguage::ar));
        clickInSheet(overlay->languageSetting()->chip(AppLanguage::en));
        QCOMPARE(sheet->language, std::optional(AppLanguage::en));
        // Each click must bring a new report: the slot still holds the previous server, which
        // differs from the one now expected. The theme loop below relies on the same thing.
        // Nothing pushes a value back, so the selection stays where it was throughout.
        for (SpeedServer server : enumValues<SpeedServer>()) {
            clickInSheet(overlay->serverSetting()->chip(server));
            QCOMPARE(sheet->server, std::optional(server));
        }
        for (AppThemeStyle theme : enumValues<AppThemeStyle>()) {
            clickInSheet(overlay->themeSetting()->chip(theme));
            QCOMPARE(sheet->theme, std::optional(theme));
        }
        // Nothing moved by itself.
        QVERIFY(overlay->languageSetting()->chip(AppLanguage::ar)->selected());
        QVERIFY(overlay->serverSetting()->chip(SpeedServer::automatic)->selected());
        QVERIFY(overlay->themeSetting()->chip(AppThemeStyle::neon)->selected());
        QCOMPARE(sheet->closes, 0);
    }

    // Plays the part of the home state: the setters alone must move the selection, without a
    // click, and the chip selected before must be released.
    void pushedValuesAreShown()
    {
        open();
        SettingsOverlay *overlay = sheet->overlay;
        overlay->setTheme(AppThemeStyle::ocean);
        overlay->setServer(SpeedServer::google);
        overlay->setLanguage(AppLanguage::en);
        QVERIFY(overlay->themeSetting()->chip(AppThemeStyle::ocean)->selected());
        // Chip labels do not match the enumerator names: ocean is shown as "Neon", while neon is
        // shown as "Classic". Search by enumerator, not by label, when changing a theme.
        QCOMPARE(overlay->themeSetting()->chip(AppThemeStyle::ocean)->label(), QString("Neon"));
        QVERIFY(!overlay->themeSetting()->chip(AppThemeStyle::neon)->selected());
        QVERIFY(overlay->serverSetting()->chip(SpeedServer::google)->selected());
        QVERIFY(overlay->languageSetting()->chip(AppLanguage::en)->selected());
        QVERIFY(!overlay->languageSetting()->chip(AppLanguage::ar)->selected());
    }

    // Closing is only a request, so the same open sheet can report it three times: by its button,
    // by Escape on the sheet, and by Escape on a control inside it.
    void closeButtonAndEscapeClose()
    {
        open();
        SettingsOverlay *overlay = sheet->overlay;
        QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
        QCOMPARE(sheet->closes, 1);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QCOMPARE(sheet->closes, 2);
        // Escape from a control inside the sheet reaches it too.
        SettingsToggle *toggle = overlay->settingsSwitch(Toggle::deepProbes)->toggle();
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Escape);
        QCOMPARE(sheet->closes, 3);
        // Escape on a focused switch must not flip it on the way.
        QVERIFY(!sheet->toggled);
        // The sheet itself stays: the home state removes it.
        QVERIFY(overlay->isVisible());
    }

    // Sends clicks, double clicks and a wheel step to the backdrop and the panel's padding. The
    // sheet has to accept them all, because an ignored event would go on to the home widget and be
    // counted there.
    void backdropSwallowsTaps()
    {
        open();
        SettingsOverlay *overlay = sheet->overlay;
        const QRect panel = overlay->panel()->geometry();
        // For the default window the panel covers (70, 70) to (489, 829), so these points are two
        // corners of the sheet, one 10 pixels left of the panel and one 10 pixels under it. The
        // loop confirms that each is outside before using it.
        const QList<QPoint> outside{{5, 5}, {overlay->width() - 5, overlay->height() - 5},
                                    {panel.left() - 10, panel.center().y()}, {panel.center().x(), panel.bottom() + 10}};
        for (const QPoint &point : outside) {
            QVERIFY(!panel.contains(point));
            QTest::mouseClick(overlay, Qt::LeftButton, {}, point);
            QTest::mouseDClick(overlay, Qt::LeftButton, {}, point);
        }
        // A tap on the panel's own padding does nothing either.
        QTest::mouseClick(overlay->panel(), Qt::LeftButton, {}, QPoint(4, overlay->panel()->height() / 2));
        // An angle delta of -120 is one standard wheel notch downwards. sendEvent() delivers it at
        // once, so the counters can be read straight afterwards.
        QWheelEvent wheel(QPointF(5, 5), overlay->mapToGlobal(QPoint(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &wheel);
        // Nothing passed through to the screen, nothing was reported.
        QCOMPARE(sheet->homeInput.count, 0);
        QCOMPARE(sheet->belowClicks, 0);
        QVERIFY(!sheet->anyChange());
        QVERIFY(overlay->isVisible());
    }

    void panelIsCentredAndCapped_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("panel");
        // The expected size is at most 420 x 760 and leaves at least 24 pixels on every side. For
        // 1200 x 1400 the caps apply and centring gives x = (1200 - 420) / 2 = 390 and y = (1400 -
        // 760) / 2 = 320. For 400 x 500 the margins decide: 400 - 48 = 352 and 500 - 48 = 452.
        QTest::newRow("tall and wide") << QSize(1200, 1400) << QRect(390, 320, 420, 760);
        QTest::newRow("560 x 900") << QSize(560, 900) << QRect(70, 70, 420, 760);
        QTest::newRow("narrow") << QSize(360, 900) << QRect(24, 70, 312, 760);
        QTest::newRow("low") << QSize(400, 500) << QRect(24, 24, 352, 452);
    }
    void panelIsCentredAndCapped()
    {
        QFETCH(QSize, window);
        QFETCH(QRect, panel);
        open(window);
        QCOMPARE(sheet->overlay->panel()->geometry(), panel);
    }

    void lowWindowScrollsTheContent()
    {
        open(QSize(400, 500));
        SettingsOverlay *overlay = sheet->overlay;
        QScrollBar *bar = overlay->scrollArea()->verticalScrollBar();
        // The scroll range is known only after the content has been laid out, hence the wait.
        // Without a real range the later checks on the bar's value would mean nothing.
        QTRY_VERIFY(bar->maximum() > 300);
        QCOMPARE(bar->value(), 0);
        // The last control can be reached and used.
        SettingsToggle *last = overlay->settingsSwitch(Toggle::deepProbes)->toggle();
        clickInSheet(last);
        QVERIFY(bar->value() > 0);
        // The switch is off in a new sheet, so the first click reports true.
        QCOMPARE(sheet->toggled, std::make_optional(std::pair{Toggle::deepProbes, true}));
        // The wheel scrolls the content back.
        const QPoint inside = overlay->scrollArea()->viewport()->rect().center();
        // A positive delta scrolls up; 240 is two notches. The event goes to the viewport, the
        // widget that would receive it from a real mouse.
        QWheelEvent wheel(inside, overlay->scrollArea()->viewport()->mapToGlobal(inside), {}, QPoint(0, 240),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay->scrollArea()->viewport(), &wheel);
        QVERIFY(bar->value() < bar->maximum());
    }

    // Walks the whole focus chain in a low window, so that moving the focus also has to scroll. It
    // then checks that Tab and Shift+Tab wrap around between the last switch and the close button
    // and never leave the sheet.
    void tabCyclesThroughTheSheet()
    {
        open(QSize(400, 500));
        SettingsOverlay *overlay = sheet->overlay;
        const QList<QWidget *> order = overlay->focusOrder();
        // Fifteen stops, written as a sum of the control groups in the sheet. Adding a focusable
        // control means changing this sum as well as the order the sheet returns.
        QCOMPARE(order.size(), 1 + 2 + 4 + 3 + 5);
        QCOMPARE(order.first(), overlay->closeButton());
        // No test code sets the focus: the sheet must put it on the close button by itself, which
        // may happen only once the window is active.
        QTRY_COMPARE(QApplication::focusWidget(), overlay->closeButton());
        QScrollBar *bar = overlay->scrollArea()->verticalScrollBar();
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus now, so each step starts from the
            // result of the one before.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // The focused control was scrolled into view.
        QVERIFY(bar->value() > 0);
        const QRect shown = overlay->scrollArea()->viewport()->rect();
        // Maps the last control into viewport coordinates. contains() then demands that it is
        // visible as a whole, not just partly scrolled in.
        const QRect last(order.last()->mapTo(overlay->scrollArea()->viewport(), QPoint(0, 0)), order.last()->size());
        QVERIFY(shown.contains(last));
        // Space on the focused switch reports it; Tab wraps to the close button.
        QTest::keyClick(order.last(), Qt::Key_Space);
        QCOMPARE(sheet->toggled, std::make_optional(std::pair{Toggle::deepProbes, true}));
        QTest::keyClick(order.last(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), overlay->closeButton());
        QTest::keyClick(overlay->closeButton(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), order.last());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(sheet->toggled.has_value());
        QCOMPARE(sheet->belowClicks, 0);
    }

    // Every row's title and subtitle reads in its own language's order, and
    // a title breaks only between words (or is cut short), also in the
    // smallest window.
    void rowTextsReadInTheirOwnOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("300 x 400, English") << QSize(300, 400) << AppLanguage::en;
        QTest::newRow("300 x 400, Arabic") << QSize(300, 400) << AppLanguage::ar;
        QTest::newRow("560 x 900, English") << QSize(560, 900) << AppLanguage::en;
        QTest::newRow("560 x 900, Arabic") << QSize(560, 900) << AppLanguage::ar;
    }

    // Takes the lines each label really displays and lays every one out again in a QTextLayout
    // with the label's font and direction. The cursor positions of that layout show where each
    // character lands, which reveals a wrong base direction that the plain string cannot.
    void rowTextsReadInTheirOwnOrder()
    {
        QFETCH(QSize, size);
        QFETCH(AppLanguage, language);
        open(size);
        sheet->overlay->setLanguage(language);
        // Lets pending layout work from the language change finish before the displayed lines are
        // read.
        QCoreApplication::processEvents();
        QList<SettingsTextBlock *> blocks;
        // The blocks are picked by dynamic_cast, which needs only the C++ type and not a Q_OBJECT
        // macro in that class.
        for (QWidget *child : sheet->overlay->findChildren<QWidget *>()) {
            if (auto *block = dynamic_cast<SettingsTextBlock *>(child))
                blocks.append(block);
        }
        // Guards against an empty pass: with no blocks found, the loops below would check nothing
        // and succeed.
        QVERIFY(blocks.size() >= 8);
        for (SettingsTextBlock *block : blocks) {
            for (PlainTextLabel *label : {block->titleLabel(), block->subtitleLabel()}) {
                const QString text = label->text();
                if (text.isEmpty())
                    continue;
                const bool arabic = text.isRightToLeft();
                QCOMPARE(arabic, language == AppLanguage::ar);
                // An explicit direction is used as it is, so a wrong one makes the position checks
                // fail. Only the automatic setting is resolved here, from the text itself.
                Qt::LayoutDirection direction = label->textDirection();
                if (direction == Qt::LayoutDirectionAuto)
                    direction = arabic ? Qt::RightToLeft : Qt::LeftToRight;
                const QStringList words = text.split(QLatin1Char(' '));
                const QStringList lines = label->displayedLines();
                QVERIFY2(!lines.isEmpty(), qPrintable(text));
                for (const QString &line : lines) {
                    QTextLayout layout(line, label->font());
                    QTextOption option;
                    option.setTextDirection(direction);
                    option.setWrapMode(QTextOption::NoWrap);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    QTextLine laid = layout.createLine();
                    // The width only has to be larger than any line. Right-to-left text starts
                    // near the far edge, but positions are compared with each other and not with
                    // fixed numbers.
                    laid.setLineWidth(4000);
                    layout.endLayout();
                    // The line starts at its language's leading edge: an
                    // English one reads on to the right, character by character.
                    const double first = laid.cursorToX(0);
                    // Runs up to and including line.size(), the cursor position behind the last
                    // character. The half pixel of tolerance absorbs rounding.
                    for (int i = 1; i <= line.size(); ++i) {
                        const double x = laid.cursorToX(i);
                        QVERIFY2(arabic ? x < first + 0.5 : x > first - 0.5,
                                 qPrintable(QString("%1: character %2 before the line's start").arg(line).arg(i)));
                        // Only English must advance at every step. In an Arabic line, digits or
                        // Latin words run left to right, so single steps may go back while the
                        // text as a whole stays left of its start.
                        if (!arabic) {
                            QVERIFY2(x >= laid.cursorToX(i - 1) - 0.5,
                                     qPrintable(QString("%1: character %2 out of order").arg(line).arg(i)));
                        }
                    }
                    // Subtitles get the order check only; the word check below is for titles.
                    if (label != block->titleLabel())
                        continue;
                    QStringList parts = line.split(QLatin1Char(' '));
                    const bool cut = line.endsWith(QChar(0x2026));
                    for (qsizetype i = 0; i < parts.size(); ++i) {
                        const bool last = i == parts.size() - 1;
                        // Only the last part of a shortened line may be incomplete. "Deep target
                        // pro…" gives "pro", a prefix of "probes", and passes. If the cut falls
                        // right after a space, the part is the ellipsis alone, and the empty start
                        // matches any word.
                        if (last && cut) {
                            const QString start = parts[i].chopped(1);
                            QVERIFY2(std::any_of(words.begin(), words.end(),
                                                 [&](const QString &w) { return w.startsWith(start); }),
                                     qPrintable(line));
                        } else {
                            // Every other part must be a whole word of the title: a line "Deep
                            // tar" fails because "tar" is not one. A space left at the end of a
                            // line gives an empty part, which fails too unless the title itself
                            // contains one.
                            QVERIFY2(words.contains(parts[i]),
                                     qPrintable(QString("%1: a title broken inside a word (%2)").arg(text, line)));
                        }
                    }
                }
            }
        }
    }

    // Checks the same sheet in Arabic and then in English, so the texts must change in place. The
    // header mirrors with the language: the close button is left of the title in Arabic and right
    // of it in English. The position checks wait because the new direction takes effect with the
    // next layout pass.
    void englishTurnsEveryTextAndTheHeader()
    {
        open();
        SettingsOverlay *overlay = sheet->overlay;
        QCOMPARE(overlay->titleLabel()->text(), QString::fromUtf8("الإعدادات"));
        QCOMPARE(overlay->closeButton()->toolTip(), QString::fromUtf8("إغلاق"));
        QCOMPARE(overlay->header()->layoutDirection(), Qt::RightToLeft);
        QTRY_VERIFY(overlay->closeButton()->geometry().left() < overlay->titleLabel()->geometry().left());
        QCOMPARE(overlay->noteRow()->textBlock()->title(), QString::fromUtf8("فحوصات حقيقية"));
        QCOMPARE(overlay->noteRow()->textBlock()->subtitle(),
                 QString::fromUtf8("أوضاع الألعاب والبث والشبكة تقيس التأخير الحقيقي لكل خدمة."));

        overlay->setLanguage(AppLanguage::en);
        QCOMPARE(overlay->titleLabel()->text(), QString("Settings"));
        QCOMPARE(overlay->closeButton()->toolTip(), QString("Close"));
        QCOMPARE(overlay->closeButton()->accessibleName(), QString("Close"));
        QCOMPARE(overlay->header()->layoutDirection(), Qt::LeftToRight);
        QTRY_VERIFY(overlay->closeButton()->geometry().left() > overlay->titleLabel()->geometry().left());
        QCOMPARE(overlay->languageSetting()->textBlock()->title(), QString("Language"));
        QCOMPARE(overlay->serverSetting()->chip(SpeedServer::automatic)->label(), QString("Auto"));
        QCOMPARE(overlay->themeSetting()->chip(AppThemeStyle::neon)->label(), QString("Classic"));
        QCOMPARE(overlay->noteRow()->textBlock()->title(), QString("Real target probes"));
        QCOMPARE(overlay->noteRow()->textBlock()->subtitle(),
                 QString("Gaming, Streaming, and Network modes now measure real latency to each service domain."));
        // Only the beginning is compared, so whatever follows the bullet may vary. The version
        // number is written out here and has to be changed together with the one the card shows.
        QVERIFY(overlay->aboutCard()->versionLabel()->text().startsWith(QString("Version 1.0.3 • ")));
        // The rows keep the screen's right-to-left direction.
        QCOMPARE(overlay->settingsSwitch(Toggle::showProxy)->layoutDirection(), Qt::RightToLeft);
    }
};

// The test class with Q_OBJECT is declared in this source file and not in a header, so its moc
// output has to be included at the end, after the class is complete.
VYN_TEST_MAIN(TestSettingsOverlay)
#include "test_settings_overlay.moc"
