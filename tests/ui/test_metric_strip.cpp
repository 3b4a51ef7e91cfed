/*
 * Feeds readings and languages into a MetricStrip and checks what comes out in three ways: the
 * texts its pills report, the geometry they take, and the pixels they draw. Most cases follow one
 * path: build a fresh strip, set language and reading, and, where pixels matter, place it at a
 * fixed width, render it to an image and search regions of that image for a colour or for ink.
 * Placing has to come after the reading, because a known ping makes the strip taller. Pixel
 * positions are written out as sums of the paddings, icon width and gaps, so a changed layout
 * constant shows up here as a failed bound.
 */
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/metric_pill.h"
#include "ui/metric_strip.h"
#include "ui/ping_summary_pill.h"
#include "view_probe.h"

#include <QAccessible>
#include <QTest>

#include <optional>

using OptionalMs = std::optional<double>;
// Lets an optional number be a column of a QTest data table, so a row can tell "not measured" from
// a measured 0.0.
Q_DECLARE_METATYPE(OptionalMs)

namespace {

// The name a screen reader would be given, or an empty string when the widget has no accessible
// interface. Qt keeps the interface it returns, so it is not deleted here.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Both values are 0xAARRGGBB and opaque: the grey is 133, 138, 171 and the icon colour 40, 216,
// 226.
const QColor labelGrey = QColor::fromRgba(0xFF858AAB);
const QColor pillIcon = QColor::fromRgba(0xFF28D8E2);

// Loose bounds, so that edge pixels blended with the fill still count. The icon colour (40, 216,
// 226) passes; anything with red of 110 or more does not, which keeps this apart from isLightText.
bool isIconCyan(const QColor &c)
{
    return c.red() < 110 && c.green() > 140 && c.blue() > 140;
}

// Bright and nearly neutral: red and blue must lie within 40 of each other. Red has to exceed 110,
// so no pixel can be both text and icon.
bool isLightText(const QColor &c)
{
    return c.red() > 110 && std::abs(c.red() - c.blue()) < 40;
}

} // namespace

class TestMetricStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first case, since the ink positions and the widths from textWidth
    // depend on the fonts being there.
    void initTestCase() { ensureAppFonts(); }

    void figures_data()
    {
        QTest::addColumn<OptionalMs>("value");
        QTest::addColumn<QString>("figure");
        QTest::newRow("absent") << OptionalMs() << "--";
        QTest::newRow("one decimal") << OptionalMs(57.3) << "57.3 Mbps";
        QTest::newRow("zero") << OptionalMs(0.0) << "0.0 Mbps";
        // The number of decimals follows the value before rounding: 99.96 is below 100, so it
        // keeps its decimal and reads 100.0, while exactly 100 has none.
        QTest::newRow("rounds up to 100.0") << OptionalMs(99.96) << "100.0 Mbps";
        QTest::newRow("exactly 100") << OptionalMs(100.0) << "100 Mbps";
        QTest::newRow("above 100") << OptionalMs(412.6) << "413 Mbps";
        // 12.25 is exact in binary, so this is a true tie; rounding half to even would give 12.2.
        QTest::newRow("tie rounds up") << OptionalMs(12.25) << "12.3 Mbps";
    }

    void figures()
    {
        QFETCH(OptionalMs, value);
        // Run in both languages because the figure must come out the same in each, with the unit
        // in Latin letters even in Arabic.
        QFETCH(QString, figure);
        // Each rate goes to its own pill: the other one gets a distinct value.
        for (const auto language : {AppLanguage::ar, AppLanguage::en}) {
            MetricStrip strip;
            strip.setLanguage(language);
            // The arguments are ping, download, upload and jitter. With 7.0 in the other rate,
            // swapped pills would fail both comparisons.
            strip.setReading(SpeedReading({}, value, 7.0));
            QCOMPARE(strip.downloadPill()->figureText(), figure);
            QCOMPARE(strip.uploadPill()->figureText(), QString("7.0 Mbps"));
            // The same strip takes a second reading, so this also proves that a new value replaces
            // the old one.
            strip.setReading(SpeedReading({}, 7.0, value));
            QCOMPARE(strip.uploadPill()->figureText(), figure);
            QCOMPARE(strip.downloadPill()->figureText(), QString("7.0 Mbps"));
            QVERIFY(accessibleName(strip.uploadPill()).endsWith(figure));
        }
    }

    void labelsStayLeftToRight_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<int>("width");
        QTest::newRow("arabic narrow") << AppLanguage::ar << "التحميل" << "الرفع" << 260;
        QTest::newRow("arabic wide") << AppLanguage::ar << "التحميل" << "الرفع" << 512;
        // An odd width on purpose: 261 less the gap of 10 leaves 251, which cannot be halved
        // evenly, hence the one pixel of difference allowed between the pills.
        QTest::newRow("english narrow") << AppLanguage::en << "Download" << "Upload" << 261;
        QTest::newRow("english wide") << AppLanguage::en << "Download" << "Upload" << 512;
    }

    void labelsStayLeftToRight()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, download);
        QFETCH(QString, upload);
        QFETCH(int, width);
        MetricStrip strip;
        strip.setLanguage(language);
        strip.setReading(SpeedReading({}, 80.0, 20.0));
        probe::place(strip, width, strip.sizeHint().height());
        QCOMPARE(strip.sizeHint().height(), 66);

        QCOMPARE(strip.downloadPill()->label(), download);
        QCOMPARE(strip.uploadPill()->label(), upload);
        QCOMPARE(accessibleName(strip.downloadPill()), download + " 80.0 Mbps");
        QCOMPARE(accessibleName(strip.uploadPill()), upload + " 20.0 Mbps");

        const QRect left = strip.downloadPill()->geometry();
        const QRect right = strip.uploadPill()->geometry();
        QCOMPARE(left.left(), 0);
        // QRect::right() is the last pixel inside, so the extra 1 is needed to count the empty
        // ones. At width 260 the pills cover 0..124 and 135..259: 135 - 124 - 1 = 10.
        QCOMPARE(right.left() - left.right() - 1, 10);
        QCOMPARE(right.right(), width - 1);
        QVERIFY(std::abs(left.width() - right.width()) <= 1);
        QCOMPARE(left.height(), 66);
        QCOMPARE(right.height(), 66);

        // The download arrow is drawn in the left half, the upload arrow in
        // the right half: the pills are not mirrored in Arabic.
        const QImage image = probe::render(strip);
        const QRect leftIcon = probe::colorExtent(image, QRect(0, 0, left.width(), 66), pillIcon, colors::cardSurface);
        const QRect rightIcon = probe::colorExtent(image, right, pillIcon, colors::cardSurface);
        QVERIFY(!leftIcon.isEmpty());
        QVERIFY(!rightIcon.isEmpty());
        // The icon sits in a 17 px column after 10 px of padding. In a mirrored pill 125 px wide
        // it would start near x 98 and fail.
        QVERIFY(leftIcon.left() >= 10 && leftIcon.right() <= 10 + 17);
        QVERIFY(rightIcon.left() >= right.left() + 10 && rightIcon.right() <= right.left() + 10 + 17);
    }

    void pillColours()
    {
        MetricStrip strip;
        strip.setLanguage(AppLanguage::en);
        strip.setReading(SpeedReading(23.0, 57.3, 9.9, 4.0));
        probe::place(strip, 360, strip.sizeHint().height());
        const QImage image = probe::render(strip);
        const QRect pill = strip.downloadPill()->geometry();

        // Fill inside the padding, and the border drawn over the edge.
        QVERIFY(probe::near(probe::pixel(image, 5, 33), colors::cardSurface));
        const QColor edge = probe::pixel(image, pill.center().x(), 0);
        QVERIFY2(edge.red() > colors::cardSurface.red() && edge.red() < 60, qPrintable(edge.name()));

        // Column: label above the figure, both at the column's right edge.
        const int columnLeft = 10 + 17 + 6;
        const int columnRight = pill.right() - 10;
        const QRect upper(columnLeft, 0, columnRight - columnLeft + 1, 33 - 4);
        const QRect lower(columnLeft, 33 + 2, columnRight - columnLeft + 1, 31);
        const QColor labelInk = probe::ink(image, upper, colors::cardSurface);
        const QColor figureInk = probe::ink(image, lower, colors::cardSurface);
        QVERIFY2(probe::near(labelInk, labelGrey, 24), qPrintable(labelInk.name()));
        QVERIFY2(probe::near(figureInk, Qt::white, 8), qPrintable(figureInk.name()));
        const QRect figure = probe::inkExtent(image, lower, colors::cardSurface);
        const QRect label = probe::inkExtent(image, upper, colors::cardSurface);
        // The ink may stop up to 3 px short, as a glyph can carry blank space on its right, but it
        // may not pass the column's edge.
        QVERIFY2(figure.right() >= columnRight - 3 && figure.right() <= columnRight, qPrintable(QString::number(figure.right())));
        QVERIFY2(label.right() >= columnRight - 3 && label.right() <= columnRight, qPrintable(QString::number(label.right())));
        // The whole figure is drawn: its ink is as wide as the text.
        const double full = textWidth("57.3 Mbps", appFont(15.5, 900));
        QVERIFY2(std::abs(figure.width() - full) < 4, qPrintable(QString::number(figure.width())));

        const QColor iconInk = probe::ink(image, QRect(10, 20, 17, 26), colors::cardSurface);
        QVERIFY2(probe::near(iconInk, pillIcon, 10), qPrintable(iconInk.name()));

        // Ping pill: translucent surface, light text, cyan icon.
        const QRect ping = strip.pingPill()->geometry();
        // The ping line spans the full width 8 px below the 66 px pills, hence 74.
        QCOMPARE(ping, QRect(0, 74, 360, 30));
        // The surface lets the backdrop through, so the expected fill is the card colour at 74%
        // blended over the probe's backdrop.
        const QColor pingFill = probe::over(colors::withAlpha(colors::cardSurface, 0.74), probe::backdrop);
        QVERIFY(probe::near(probe::pixel(image, 6, 74 + 15), pingFill));
        const QRect text = probe::extent(image, ping, isLightText);
        const QRect icon = probe::extent(image, ping, isIconCyan);
        QVERIFY(!text.isEmpty() && !icon.isEmpty());
        // Ink is read only inside the box found for the text, which keeps the icon's cyan out of
        // the result.
        const QColor textInk = probe::ink(image, text, pingFill);
        QVERIFY2(probe::near(textInk, colors::lightText, 12), qPrintable(textInk.name()));
    }

    void pingLine_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<double>("ping");
        QTest::addColumn<OptionalMs>("jitter");
        QTest::addColumn<QString>("text");
        QTest::newRow("en both") << AppLanguage::en << 23.4 << OptionalMs(4.2) << "Ping 23 ms • Jitter 4 ms";
        // U+2066 and U+2069 isolate each figure with its unit as a left-to-right run, so "23 ms"
        // is not reordered inside the Arabic line.
        QTest::newRow("ar both") << AppLanguage::ar << 23.4 << OptionalMs(4.2) << "البنغ \u206623 ms\u2069 • تذبذب \u20664 ms\u2069";
        QTest::newRow("en no jitter") << AppLanguage::en << 18.6 << OptionalMs() << "Ping 19 ms";
        QTest::newRow("ar no jitter") << AppLanguage::ar << 18.6 << OptionalMs() << "البنغ \u206619 ms\u2069";
        // Rounding half to even would give 42 and 0 here.
        QTest::newRow("halves round up") << AppLanguage::en << 42.5 << OptionalMs(0.5) << "Ping 43 ms • Jitter 1 ms";
        // A jitter of zero is still a measurement and is shown; only an absent one drops its part
        // of the line.
        QTest::newRow("zero jitter") << AppLanguage::en << 9.0 << OptionalMs(0.0) << "Ping 9 ms • Jitter 0 ms";
    }

    void pingLine()
    {
        QFETCH(AppLanguage, language);
        QFETCH(double, ping);
        QFETCH(OptionalMs, jitter);
        QFETCH(QString, text);
        MetricStrip strip;
        strip.setLanguage(language);
        strip.setReading(SpeedReading(ping, {}, {}, jitter));
        // Asks isHidden rather than isVisible because the strip is not shown here, and a child of
        // an unshown parent is never visible.
        QVERIFY(!strip.pingPill()->isHidden());
        QCOMPARE(strip.pingPill()->text(), text);
        QCOMPARE(accessibleName(strip.pingPill()), text);
        // The rates are not known yet.
        QCOMPARE(strip.downloadPill()->figureText(), QString("--"));
        QCOMPARE(strip.uploadPill()->figureText(), QString("--"));
    }

    void pingLineOnlyOncePingIsKnown()
    {
        MetricStrip strip;
        strip.resize(300, strip.sizeHint().height());
        QVERIFY(strip.pingPill()->isHidden());
        QCOMPARE(strip.sizeHint().height(), 66);
        QCOMPARE(strip.downloadPill()->figureText(), QString("--"));
        QCOMPARE(strip.uploadPill()->figureText(), QString("--"));

        // Jitter alone does not bring the line.
        strip.setReading(SpeedReading({}, {}, {}, 3.0));
        QVERIFY(strip.pingPill()->isHidden());

        strip.setReading(SpeedReading(20.0));
        QVERIFY(!strip.pingPill()->isHidden());
        // The height hint grows by the gap and the ping line, from 66 to 104, so a layout makes
        // room only when the line exists.
        QCOMPARE(strip.sizeHint().height(), 66 + 8 + 30);

        // An empty reading must take the line and its height away again.
        strip.setReading(emptyReading);
        QVERIFY(strip.pingPill()->isHidden());
        QCOMPARE(strip.sizeHint().height(), 66);
    }

    void pingRowFollowsLanguage_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("arabic") << AppLanguage::ar;
        QTest::newRow("english") << AppLanguage::en;
    }

    void pingRowFollowsLanguage()
    {
        QFETCH(AppLanguage, language);
        PingSummaryPill pill;
        pill.setLanguage(language);
        pill.setPingMs(23);
        pill.setJitterMs(4.0);
        pill.resize(400, 30);
        const QImage image = probe::render(pill);
        const QRect text = probe::extent(image, image.rect(), isLightText);
        const QRect icon = probe::extent(image, image.rect(), isIconCyan);
        QVERIFY(!text.isEmpty() && !icon.isEmpty());
        // Unlike the rate pills, this row is mirrored: in Arabic the icon leads from the right.
        if (language == AppLanguage::ar) {
            QVERIFY(icon.left() > text.right());
        } else {
            QVERIFY(icon.right() < text.left());
        }
        // Icon and text form one group in the middle of the pill.
        const QRect group = text.united(icon);
        QVERIFY2(std::abs(group.center().x() - 200) <= 3, qPrintable(QString::number(group.center().x())));
    }

    void longTextsAreCutOnOneLine()
    {
        MetricStrip strip;
        strip.setLanguage(AppLanguage::en);
        strip.setReading(SpeedReading(123456789.0, 987654321.0, 5.0, 99999999.0));
        probe::place(strip, 260, strip.sizeHint().height());
        QCOMPARE(strip.downloadPill()->height(), 66);
        const QImage image = probe::render(strip);

        // The download figure is far too wide for its pill: what is drawn
        // stays in the column, on one line, and shorter than the full text.
        const QRect pill = strip.downloadPill()->geometry();
        const QRect column(10 + 17 + 6, 0, pill.width() - 10 - 33, 66);
        // Wider than the column on both sides so that an overflow would be seen. At width 260 the
        // pill is 125 px wide: the search covers x 28..122, the column only 33..114. It starts at
        // 28 to leave out the icon.
        const QRect figure = probe::inkExtent(image, QRect(10 + 17 + 1, 35, pill.width() - 28 - 2, 26), colors::cardSurface);
        QVERIFY(!figure.isEmpty());
        QVERIFY2(figure.left() >= column.left() && figure.right() <= column.right(),
                 qPrintable(QString("%1..%2").arg(figure.left()).arg(figure.right())));
        QVERIFY(figure.height() < 20);
        QVERIFY(figure.width() < textWidth(strip.downloadPill()->figureText(), appFont(15.5, 900)) - 10);
        QVERIFY(probe::endsInEllipsis(image, QRect(10 + 17 + 1, 35, pill.width() - 28 - 2, 26), colors::cardSurface,
                                      Qt::RightEdge));
        // The upload figure fits and is drawn whole.
        const QRect upload = strip.uploadPill()->geometry();
        // The same band as for the download figure, moved to the upload pill; "5.0 Mbps" must not
        // be cut just because its neighbour is.
        QVERIFY(!probe::endsInEllipsis(image, QRect(upload.left() + 28, 35, upload.width() - 30, 26),
                                       colors::cardSurface, Qt::RightEdge));

        // The ping line is cut too and stays inside the pill's padding.
        const QRect ping = strip.pingPill()->geometry();
        const QColor pingFill = probe::over(colors::withAlpha(colors::cardSurface, 0.74), probe::backdrop);
        const QRect drawn = probe::inkExtent(image, ping, pingFill);
        // In a pill covering 0..259 this keeps all ink within 12..247.
        QVERIFY(drawn.left() >= 12 && drawn.right() <= ping.right() - 12);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it
// for the meta-object to be built.
VYN_TEST_MAIN(TestMetricStrip)
#include "test_metric_strip.moc"
