/*
 * Drives the chips, switch, rows and about card of a settings page. The common rule is that a
 * control reports a tap through its callback and leaves its own state alone; the owner has to push
 * the new value back in. So the tests set a value, tap by mouse or key, then compare both the
 * report and the unchanged selection. Others check texts per language and the right-to-left
 * placement. Each test builds its own widget, and showAndWait() sizes and shows the rows.
 */
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/about_app_card.h"
#include "ui/inline_option_setting.h"
#include "ui/language_chip.h"
#include "ui/language_setting.h"
#include "ui/option_chip.h"
#include "ui/plain_text_label.h"
#include "ui/server_setting.h"
#include "ui/settings_icon.h"
#include "ui/settings_info_row.h"
#include "ui/settings_switch.h"
#include "ui/settings_text_block.h"
#include "ui/settings_toggle.h"
#include "ui/theme_setting.h"

#include <QAccessible>
#include <QTest>

#include <optional>

namespace {
// Expected colours as 0xAARRGGBB, fully opaque; colorsAt() makes the translucent ones from them.
const QColor cyan = QColor::fromRgba(0xFF2BE2EC);
const QColor grey = QColor::fromRgba(0xFF8D92AE);

// Sizes and shows a widget and waits until its window is up, so that clicks and geometry are real.
// A failed QVERIFY leaves only this helper, and the calling test goes on.
template <class W>
void showAndWait(W &widget, int width)
{
    // QWidget::heightForWidth() gives -1 when the height does not depend on the width; such a
    // widget gets the height of its size hint.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}
} // namespace

class TestSettingsControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    // --- chips -------------------------------------------------------------

    void chipReportsEveryTapWithoutSelectingItself_data()
    {
        QTest::addColumn<bool>("selected");
        // 0 stands for a mouse click; anything else is the Qt key to press.
        QTest::addColumn<int>("key");
        QTest::newRow("mouse, not selected") << false << 0;
        QTest::newRow("mouse, selected") << true << 0;
        QTest::newRow("space") << false << int(Qt::Key_Space);
        // Return is the main key and Enter the one on the keypad. Qt tells them apart, so both
        // need a row.
        QTest::newRow("enter") << true << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << false << int(Qt::Key_Enter);
    }
    void chipReportsEveryTapWithoutSelectingItself()
    {
        QFETCH(bool, selected);
        QFETCH(int, key);
        OptionChip chip;
        chip.setLabel(QStringLiteral("Cloudflare"));
        chip.setSelected(selected);
        int taps = 0;
        chip.setOnTap([&] { ++taps; });
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        if (key == 0) {
            // A point near the corner, so a chip that reacts only on its label would fail.
            QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            chip.setFocus();
            QTest::keyClick(&chip, Qt::Key(key));
        }
        // Exactly one: a tap must not get lost, nor be reported both on press and on release.
        QCOMPARE(taps, 1);
        QCOMPARE(chip.selected(), selected);
        // The chip's own flag and the checked state must stay in step; a button that toggles
        // itself on a click would break the second.
        QCOMPARE(chip.isChecked(), selected);
    }

    void chipSizes()
    {
        OptionChip option;
        option.setLabel(QStringLiteral("Google Edge"));
        // Text widths are fractional, so they are rounded up: 73.2 becomes 74 and the chip 94
        // wide. Rounding down could cut the last letter.
        const int labelWidth = int(std::ceil(QFontMetricsF(option.font()).horizontalAdvance("Google Edge")));
        QCOMPARE(option.sizeHint(), QSize(labelWidth + 20, 32));
        LanguageChip language;
        language.setLabel(QStringLiteral("EN"));
        // Holds before the chip is shown or resized, so the size is fixed and does not come from
        // the label.
        QCOMPARE(language.size(), QSize(38, 32));
        QCOMPARE(language.sizeHint(), QSize(38, 32));
    }

    void chipLookFollowsSelectionOver160ms()
    {
        OptionChip chip;
        chip.setLabel(QStringLiteral("Auto"));
        chip.resize(chip.sizeHint());
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        // rgb() leaves the alpha out, while the comparisons of whole colours below include it.
        QCOMPARE(chip.labelColor().rgb(), grey.rgb());
        QCOMPARE(chip.borderColor(), colorsAt(Qt::white, 0.08));
        QCOMPARE(chip.fillColor(), colorsAt(Qt::white, 0.04));

        chip.setSelected(true);
        // Read straight after the change: a level still below 1 shows that the look moves over
        // time and does not jump.
        QVERIFY(chip.selectionLevel() < 1.0);
        // Waits up to a second for the end of the animation, ample room on a slow machine. The end
        // colours hold only at level 1, so they are compared after this.
        QTRY_COMPARE_WITH_TIMEOUT(chip.selectionLevel(), 1.0, 1000);
        QCOMPARE(chip.labelColor().rgba(), QColor(Qt::white).rgba());
        QCOMPARE(chip.borderColor().rgba(), cyan.rgba());
        QCOMPARE(chip.fillColor(), colorsAt(cyan, 0.18));

        // The border is painted solid cyan.
        const QImage image = chip.grab().toImage();
        // The middle of the top row of pixels lies on the border and well away from the corners.
        QCOMPARE(image.pixelColor(image.width() / 2, 0).rgb(), cyan.rgb());

        chip.setSelected(false);
        // Qt's fuzzy comparison is relative and leaves no room around zero, so the level must end
        // at exactly 0.
        QTRY_COMPARE_WITH_TIMEOUT(chip.selectionLevel(), 0.0, 1000);
        QCOMPARE(chip.labelColor().rgb(), grey.rgb());
    }

    // --- language row ------------------------------------------------------

    void languageRowReportsTheTappedLanguage_data()
    {
        QTest::addColumn<AppLanguage>("current");
        QTest::addColumn<AppLanguage>("tapped");
        // Builds every pair of current and tapped language, including a tap on the one already
        // selected.
        for (AppLanguage current : enumValues<AppLanguage>()) {
            for (AppLanguage tapped : enumValues<AppLanguage>()) {
                QTest::addRow("%s tap %s", qPrintable(enumText(current)), qPrintable(enumText(tapped)))
                    << current << tapped;
            }
        }
    }
    void languageRowReportsTheTappedLanguage()
    {
        QFETCH(AppLanguage, current);
        QFETCH(AppLanguage, tapped);
        LanguageSetting row;
        row.setLanguage(current);
        // Starts empty, so a missing report cannot pass for a report of some language.
        std::optional<AppLanguage> reported;
        row.setOnChanged([&](AppLanguage language) { reported = language; });
        showAndWait(row, 380);
        QCOMPARE(row.chip(AppLanguage::ar)->selected(), current == AppLanguage::ar);
        QCOMPARE(row.chip(AppLanguage::en)->selected(), current == AppLanguage::en);
        QTest::mouseClick(row.chip(tapped), Qt::LeftButton);
        QCOMPARE(reported, std::optional(tapped));
        // The row keeps its language after the tap, even when another chip was hit; it changes
        // only through setLanguage().
        QCOMPARE(row.language(), current);
    }

    void languageRowTextsAndPlacement()
    {
        LanguageSetting row;
        showAndWait(row, 380);
        // No language has been set yet, so these texts also check that the row starts in Arabic.
        QCOMPARE(row.textBlock()->title(), QString::fromUtf8("اللغة"));
        QCOMPARE(row.textBlock()->subtitle(), QString::fromUtf8("اختر لغة نصوص التطبيق."));
        QCOMPARE(row.chip(AppLanguage::ar)->label(), QString("AR"));
        row.setLanguage(AppLanguage::en);
        QCOMPARE(row.textBlock()->title(), QString("Language"));
        QCOMPARE(row.textBlock()->subtitle(), QString("Choose Arabic or English app text."));
        QCOMPARE(row.chip(AppLanguage::en)->label(), QString("EN"));
        // The chip shows two letters, but a screen reader gets the full word.
        QCOMPARE(row.chip(AppLanguage::en)->accessibleName(), QString("English"));
        // Still right to left in English: text at the right, chips at the left, 6 apart.
        const QRect ar = row.chip(AppLanguage::ar)->geometry();
        const QRect en = row.chip(AppLanguage::en)->geometry();
        QVERIFY(row.textBlock()->geometry().left() > ar.right());
        // right() is the last pixel inside a rectangle, hence the - 1: with the left chip ending
        // at 37 and the right one starting at 44, the gap is 6.
        QCOMPARE(ar.left() - en.right() - 1, 6);
    }

    // --- server and theme rows ---------------------------------------------

    void serverRowReportsEachChip_data()
    {
        QTest::addColumn<SpeedServer>("server");
        for (SpeedServer server : enumValues<SpeedServer>()) {
            QTest::newRow(qPrintable(enumText(server))) << server;
        }
    }
    void serverRowReportsEachChip()
    {
        QFETCH(SpeedServer, server);
        ServerSetting row;
        row.setServer(server);
        std::optional<SpeedServer> reported;
        row.setOnChanged([&](SpeedServer s) { reported = s; });
        showAndWait(row, 420);
        for (SpeedServer other : enumValues<SpeedServer>()) {
            // Checked again in each round, after the taps of the earlier rounds, so a tap that
            // moved the selection shows up here.
            QCOMPARE(row.chip(other)->selected(), other == server);
            // Cleared before each tap, or the report of the previous chip could hide a missing
            // one.
            reported.reset();
            QTest::mouseClick(row.chip(other), Qt::LeftButton);
            QCOMPARE(reported, std::optional(other));
        }
        // The tap on the selected chip did not move the selection either.
        QVERIFY(row.chip(server)->selected());
    }

    // The labels are listed in the order of enumValues<SpeedServer>(), so reordering the servers
    // means reordering these lists.
    void serverChipLabels_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("title");
        QTest::newRow("ar") << AppLanguage::ar
                            << QStringList{QString::fromUtf8("تلقائي"), "Cloudflare", "VYN Edge", "Google Edge"}
                            << QString::fromUtf8("خادم الفحص");
        QTest::newRow("en") << AppLanguage::en << QStringList{"Auto", "Cloudflare", "VYN Edge", "Google Edge"}
                            << QString("Test server");
    }
    void serverChipLabels()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QStringList, labels);
        QFETCH(QString, title);
        ServerSetting row;
        row.setLanguage(language);
        QStringList shown;
        for (SpeedServer server : enumValues<SpeedServer>()) {
            shown << row.chip(server)->label();
        }
        QCOMPARE(shown, labels);
        QCOMPARE(row.textBlock()->title(), title);
    }

    // The labels do not follow the enumerator names: neon is shown as "Classic", and "Neon" is the
    // label of ocean. Code must therefore go by the enumerator and not by the text.
    void themeChipsAreLabelledByPosition_data()
    {
        QTest::addColumn<AppThemeStyle>("theme");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("neon") << AppThemeStyle::neon << "Classic" << QString::fromUtf8("كلاسيك");
        QTest::newRow("ocean") << AppThemeStyle::ocean << "Neon" << QString::fromUtf8("نيون");
        QTest::newRow("graphite") << AppThemeStyle::graphite << "Calm" << QString::fromUtf8("هادئ");
    }
    void themeChipsAreLabelledByPosition()
    {
        QFETCH(AppThemeStyle, theme);
        QFETCH(QString, english);
        QFETCH(QString, arabic);
        ThemeSetting row;
        row.setTheme(theme);
        std::optional<AppThemeStyle> reported;
        row.setOnChanged([&](AppThemeStyle t) { reported = t; });
        showAndWait(row, 420);
        // The one selected chip carries this theme's label.
        QStringList selected;
        // Collects every selected chip, so a second selected one would make the list too long and
        // fail.
        for (AppThemeStyle each : enumValues<AppThemeStyle>()) {
            if (row.chip(each)->selected()) {
                selected << row.chip(each)->label();
            }
        }
        // Arabic, because the row starts in that language; English is set only afterwards.
        QCOMPARE(selected, QStringList{arabic});
        row.setLanguage(AppLanguage::en);
        QCOMPARE(row.chip(theme)->label(), english);
        QCOMPARE(row.textBlock()->title(), QString("Theme"));
        // The chip is already selected, and a tap on it must be reported all the same.
        QTest::mouseClick(row.chip(theme), Qt::LeftButton);
        QCOMPARE(reported, std::optional(theme));
    }

    void chipsWrapWhenNarrow()
    {
        ServerSetting row;
        row.setLanguage(AppLanguage::en);
        showAndWait(row, 480);
        QList<QRect> wide;
        for (SpeedServer server : enumValues<SpeedServer>()) {
            wide << row.chip(server)->geometry();
        }
        // One line, in the row's right-to-left order, 6 apart.
        for (qsizetype i = 1; i < wide.size(); ++i) {
            QCOMPARE(wide[i].top(), wide[0].top());
            // The earlier chip lies to the right of the later one, so the gap runs from the right
            // edge of chip i to the left edge of chip i - 1.
            QCOMPARE(wide[i - 1].left() - wide[i].right() - 1, 6);
        }
        // Kept before the row is narrowed, to compare with the height it needs once the chips
        // wrap.
        const int oneLine = row.height();

        // The test sets the height itself from heightForWidth(), so that function must already
        // count the extra lines.
        row.resize(220, row.heightForWidth(220));
        // Chips may move only when the layout next runs, so this waits until the last server sits
        // lower than the first. The geometry below is read after that.
        QTRY_VERIFY(row.chip(SpeedServer::google)->geometry().top() > row.chip(SpeedServer::automatic)->geometry().top());
        QVERIFY(row.height() > oneLine);
        // Chips on the same line share a top, so the number of different tops is the number of
        // lines.
        QSet<int> lines;
        for (SpeedServer server : enumValues<SpeedServer>()) {
            const QRect chip = row.chip(server)->geometry();
            lines << chip.top();
            QVERIFY(chip.left() >= 0 && chip.right() < row.width());
        }
        // Must come before tops[1] is read, which needs at least two entries.
        QVERIFY(lines.size() >= 2);
        // QSet has no fixed order, so the tops are sorted to make the first two neighbouring
        // lines.
        QList<int> tops(lines.begin(), lines.end());
        std::sort(tops.begin(), tops.end());
        // Lines of 32-high chips, 6 apart.
        QCOMPARE(tops[1] - tops[0], 32 + 6);
    }

    // --- switch row --------------------------------------------------------

    void switchReportsTheOtherPosition_data()
    {
        QTest::addColumn<bool>("value");
        QTest::addColumn<int>("key");
        QTest::newRow("off, tap") << false << 0;
        QTest::newRow("on, tap") << true << 0;
        QTest::newRow("off, space") << false << int(Qt::Key_Space);
        QTest::newRow("on, enter") << true << int(Qt::Key_Return);
    }
    // The switch reports the value it would change to, the opposite of the one it holds, and then
    // stays where it is. So a switch that is off reports true and still shows off.
    void switchReportsTheOtherPosition()
    {
        QFETCH(bool, value);
        QFETCH(int, key);
        SettingsSwitch row;
        row.setIcon(QStringLiteral("speed"));
        row.setTitle(QStringLiteral("Large speed file"));
        row.setSubtitle(QStringLiteral("Use 50 MB for a steadier download result."));
        row.setValue(value);
        // A list and not a single value, so that a double report fails as well.
        QList<bool> reported;
        row.setOnChanged([&](bool v) { reported << v; });
        showAndWait(row, 380);
        if (key == 0) {
            QTest::mouseClick(row.toggle(), Qt::LeftButton);
        } else {
            row.toggle()->setFocus();
            QTest::keyClick(row.toggle(), Qt::Key(key));
        }
        QCOMPARE(reported, QList<bool>{!value});
        // It waits for the new value to be pushed back.
        QCOMPARE(row.value(), value);
        QCOMPARE(row.toggle()->isChecked(), value);
    }

    void switchRowRunsRightToLeft()
    {
        SettingsSwitch row;
        row.setIcon(QStringLiteral("shield"));
        row.setTitle(QStringLiteral("Show proxy check"));
        showAndWait(row, 380);
        // From right to left: icon, text, switch. The two checks chain, so the text lies between
        // the others without overlap.
        QVERIFY(row.iconView()->geometry().left() > row.textBlock()->geometry().right());
        QVERIFY(row.textBlock()->geometry().left() > row.toggle()->geometry().right());
        // The switch itself has no text; its accessible name is taken from the row's title.
        QCOMPARE(row.toggle()->accessibleName(), QString("Show proxy check"));
        // The direction follows the title's own text while the alignment is fixed, so an English
        // title also sits at the right, next to the icon.
        QCOMPARE(row.textBlock()->titleLabel()->textDirection(), Qt::LayoutDirectionAuto);
        QCOMPARE(row.textBlock()->titleLabel()->alignment(), Qt::Alignment(Qt::AlignRight));
        // Keyboard users must be able to reach the switch with Tab, since Space and Enter work
        // only on the focused control.
        QVERIFY(row.toggle()->focusPolicy() & Qt::TabFocus);
    }

    void switchAccessibleState()
    {
        SettingsSwitch row;
        row.setTitle(QStringLiteral("Quality hints"));
        row.setValue(true);
        showAndWait(row, 380);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row.toggle());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString("Quality hints"));
        QVERIFY(iface->state().checkable);
        QVERIFY(iface->state().checked);
        // The same interface is asked again after the change: its state must follow the switch and
        // not be a copy from the time of the query.
        row.setValue(false);
        QVERIFY(!iface->state().checked);
    }

    // --- note row and about card ------------------------------------------

    void noteRowIconIsAmberAtTheRight()
    {
        SettingsInfoRow row;
        row.setIcon(QStringLiteral("fact_check"));
        row.setTitle(QStringLiteral("Real target probes"));
        row.setBody(QStringLiteral("Gaming, Streaming, and Network modes now measure real latency to each service domain."));
        showAndWait(row, 380);
        // rgba() includes the alpha byte, so this also checks that the icon is fully opaque.
        QCOMPARE(row.iconView()->color().rgba(), 0xFFFFC14Au);
        QVERIFY(row.iconView()->geometry().left() > row.textBlock()->geometry().right());
        // The icon lines up with the top of the text, which matters because the body can wrap to
        // several lines.
        QCOMPARE(row.iconView()->geometry().top(), row.textBlock()->geometry().top());
    }

    void aboutCardFollowsTheLanguage()
    {
        AboutAppCard card;
        showAndWait(card, 380);
        QCOMPARE(card.nameLabel()->text(), QString("VYN Speed Test"));
        // The product name runs left to right even while the card around it is Arabic.
        QCOMPARE(card.nameLabel()->textDirection(), Qt::LeftToRight);
        QCOMPARE(card.versionLabel()->text(), QString::fromUtf8("الإصدار 1.0.3 • ") + AboutAppCard::makerAddress);
        QCOMPARE(card.versionLabel()->textDirection(), Qt::RightToLeft);
        QCOMPARE(card.layoutDirection(), Qt::RightToLeft);
        card.setLanguage(AppLanguage::en);
        QCOMPARE(card.versionLabel()->text(), QString("Version 1.0.3 • vyn.app"));
        QCOMPARE(card.versionLabel()->textDirection(), Qt::LeftToRight);
        // Unlike the language row, which stays right to left in English, this card turns its whole
        // layout round with the language.
        QCOMPARE(card.layoutDirection(), Qt::LeftToRight);
        // The badge leads the line: at the left in English.
        QTRY_VERIFY(card.nameLabel()->geometry().left() > 42);
    }

private:
    // Returns the colour with its alpha replaced and leaves the argument as it is. The alpha is a
    // share of 1, so 0.08 is about 20 of 255.
    static QColor colorsAt(const QColor &color, double alpha)
    {
        QColor c = color;
        c.setAlphaF(float(alpha));
        return c;
    }
};

// The moc file is included after this because the class with Q_OBJECT is declared in a source file
// and not in a header.
VYN_TEST_MAIN(TestSettingsControls)
#include "test_settings_controls.moc"
