/*
 * Checks the strip of recent results by what it reports and by what it paints. Most tests set a
 * language and entries, give the widget the height its size hint asks for, render it to an image
 * and look for ink of a certain colour in the places the strip names. The size hint depends on the
 * entries, so they have to be set before the strip is placed. The test of reading order works
 * without a widget: it lays the drawn text out in both directions and compares where the words
 * fall.
 */
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "profiles/history.h"
#include "profiles/mode_catalogue.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/history_strip.h"
#include "view_probe.h"

#include <QAccessible>
#include <QTextLayout>
#include <QTest>

namespace {

// The opaque colour of bare card: its surface at 82% over the probe's backdrop. The ink
// measurements take it as the background, so a change to the card's opacity must be repeated here.
const QColor stripFill = probe::over(colors::withAlpha(colors::cardSurface, 0.82), probe::backdrop);

// Builds entries newest first, each one different so that a row can be told from its neighbours:
// the scores fall from 90 and the first figures rise from 50, so entry 2 has score 88 and reads
// "52.0 ↓ / 12.0 ↑ Mbps".
QList<TestHistoryEntry> entries(int count)
{
    QList<TestHistoryEntry> list;
    for (int i = 0; i < count; ++i) {
        list.append(TestHistoryEntry(90 - i, QString("Speed"), QString("%1.0 ↓ / 12.0 ↑ Mbps").arg(50 + i)));
    }
    return list;
}

// Where each word and figure of `text` stands on a line laid out in
// `direction`, as the strip lays its rows out, measured from the line's
// leftmost start: two lines that read alike give the same list.
QList<double> wordStarts(const QString &text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, appFont(10, 800));
    // AlignAbsolute keeps left meaning left; without it Qt mirrors the alignment in a
    // right-to-left line.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignLeft);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than the texts tested and with wrapping off, so the single line created above
    // holds the whole text.
    line.setLineWidth(2000);
    layout.endLayout();
    // Each word is found by a cursor inside it: at a word's edge, where runs
    // of two directions meet, a cursor may stand on either side.
    const auto inWord = [&](int i) { return text[i].isLetterOrNumber() || text[i] == QLatin1Char('.'); };
    QList<double> starts;
    // Walks the text in its stored order, not its order on screen, so the same index means the
    // same word in the lists of both directions.
    for (int i = 0; i < text.size();) {
        if (!inWord(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && inWord(end))
            ++end;
        // The middle of a word of two or more characters is strictly inside it: "13" at 5 to 7 is
        // probed at 6. A single character has no inside, since its middle would round down to its
        // edge, so it is left out.
        if (end - i >= 2)
            starts.append(line.cursorToX(i + (end - i) / 2));
        i = end;
    }
    // Needs at least one word of two characters or more, as an empty list has no smallest element
    // to read. Taking the leftmost position off removes any shift of the whole line and leaves
    // only the order and spacing.
    const double left = *std::min_element(starts.begin(), starts.end());
    for (double &x : starts)
        x -= left;
    return starts;
}

// Picks out the accent colour of the score and the header icon. The bound on red keeps white and
// grey text out, and as isWhite asks for red above 200, no pixel can pass both.
bool isCyan(const QColor &c)
{
    return c.red() < 110 && c.green() > 140 && c.blue() > 140;
}

bool isWhite(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace

// The pixel figures in these tests share one layout: a margin of 10 on each side and a score box
// 32 wide at the left in both languages. Row text therefore starts at 42, and in a strip 260 wide
// it ends by 250.
class TestHistoryStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the fonts are there before any text is
    // measured or drawn.
    void initTestCase() { ensureAppFonts(); }

    // An entry reads the same under both languages: shown under the other
    // one, its figures, arrows and title keep the order of the language it
    // was made in.
    void entriesKeepTheirOrderUnderEitherLanguage_data()
    {
        QTest::addColumn<TestHistoryEntry>("entry");
        const SpeedReading both(18.0, 597.9, 1851.6, 2.0);
        const SpeedReading noUpload(18.0, 64.2, std::nullopt, 2.0);
        const QList<ProfileResult> gaming{ProfileResult(modeInfo(TestMode::gaming).targets()[0], 23.0, 2.0),
                                          ProfileResult(modeInfo(TestMode::gaming).targets()[1], 13.0, 1.0)};
        // Each kind of entry is made once in each language, because the language it was made in,
        // not the one on screen, has to settle its order.
        for (AppLanguage language : {AppLanguage::ar, AppLanguage::en}) {
            const char *made = language == AppLanguage::ar ? "made in Arabic" : "made in English";
            QTest::addRow("speed, %s", made) << makeHistoryEntry(TestMode::speed, language, both, {});
            QTest::addRow("speed without upload, %s", made)
                << makeHistoryEntry(TestMode::speed, language, noUpload, {});
            QTest::addRow("gaming, %s", made) << makeHistoryEntry(TestMode::gaming, language, emptyReading, gaming);
        }
    }

    void entriesKeepTheirOrderUnderEitherLanguage()
    {
        QFETCH(TestHistoryEntry, entry);
        const QString drawn = HistoryStrip::drawnRowText(entry);
        // The drawn text may differ from the plain row text only by space at its ends and by the
        // invisible marks U+2068 and U+2069, which open and close a Unicode isolate. They steer
        // the order of mixed-direction text without being seen.
        QCOMPARE(drawn.trimmed().remove(QChar(0x2068)).remove(QChar(0x2069)), HistoryStrip::rowText(entry));
        const QList<double> underEnglish = wordStarts(drawn, Qt::LeftToRight);
        const QList<double> underArabic = wordStarts(drawn, Qt::RightToLeft);
        // Equal sizes first, since the loop reads both lists by the same index.
        QCOMPARE(underEnglish.size(), underArabic.size());
        for (qsizetype i = 0; i < underEnglish.size(); ++i) {
            QVERIFY2(std::abs(underEnglish[i] - underArabic[i]) < 0.5,
                     qPrintable(QString("word %1 starts at %2 under English, %3 under Arabic")
                                    .arg(i)
                                    .arg(underEnglish[i])
                                    .arg(underArabic[i])));
        }
    }

    void showsTheThreeNewest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("five") << 5 << 3;
    }

    void showsTheThreeNewest()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        HistoryStrip strip;
        // Set explicitly because the description checked below is compared with English text.
        strip.setLanguage(AppLanguage::en);
        strip.setEntries(entries(count));
        probe::place(strip, 320, strip.sizeHint().height());

        const auto rows = strip.shownRows();
        QCOMPARE(rows.size(), shown);
        for (int i = 0; i < shown; ++i) {
            QCOMPARE(rows[i].score(), 90 - i);
        }
        const QString description =
            QAccessible::queryAccessibleInterface(&strip)->text(QAccessible::Description);
        // Splitting an empty string gives one empty part, so a strip without rows would count as
        // one line if it were not handled apart.
        QCOMPARE(description.isEmpty() ? 0 : int(description.split('\n').size()), shown);
        if (shown > 0) {
            QCOMPARE(description.split('\n').first(), QString("90 Speed • 50.0 ↓ / 12.0 ↑ Mbps"));
        }

        // Exactly one score on each shown row, none below the last one.
        const QImage image = probe::render(strip);
        // Goes through all three places even when fewer are filled, so a score painted in an empty
        // place fails as surely as a missing one.
        for (int i = 0; i < 3; ++i) {
            const QRect score = strip.scoreRect(i).toAlignedRect();
            const QRect ink = probe::extent(image, score, isCyan);
            QCOMPARE(!ink.isEmpty(), i < shown);
        }
        // Without rows the header's bottom takes the place of the last row's. The area searched
        // for stray ink starts 2 below that line and stops 11 above the strip's bottom.
        const int lastRowBottom = shown == 0 ? int(strip.headerRect().bottom()) : int(strip.scoreRect(shown - 1).bottom());
        QVERIFY(probe::inkExtent(image, QRect(10, lastRowBottom + 2, 300, strip.height() - lastRowBottom - 13), stripFill)
                    .isEmpty());
        // The card ends 10 below the last row's 5 of empty space.
        QVERIFY(std::abs(strip.height() - (lastRowBottom + (shown > 0 ? 5 : 8) + 10)) <= 2);
    }

    void heightFollowsTheRows()
    {
        HistoryStrip strip;
        strip.setEntries(entries(1));
        const int one = strip.sizeHint().height();
        strip.setEntries(entries(3));
        const int three = strip.sizeHint().height();
        strip.setEntries(entries(5));
        // Five entries must ask for no more height than three, since the extra two are not shown.
        QCOMPARE(strip.sizeHint().height(), three);
        QVERIFY(three > one);
        strip.setEntries({});
        QVERIFY(strip.sizeHint().height() < one);
    }

    void scores_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QString>("text");
        // Zero is a real score and has to be drawn as a digit, not left blank; 100 is the widest
        // text the score box has to hold.
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("9") << qint64(9) << "9";
        QTest::newRow("100") << qint64(100) << "100";
    }

    void scores()
    {
        QFETCH(qint64, score);
        QFETCH(QString, text);
        for (const auto language : {AppLanguage::ar, AppLanguage::en}) {
            HistoryStrip strip;
            strip.setLanguage(language);
            strip.setEntries({TestHistoryEntry(score, "Speed", "1.0 ↓ / 1.0 ↑ Mbps")});
            probe::place(strip, 300, strip.sizeHint().height());
            // The space after the number makes the match exact: "9" alone would also accept a
            // description starting with "90".
            QVERIFY(QAccessible::queryAccessibleInterface(&strip)->text(QAccessible::Description).startsWith(text + " "));
            const QImage image = probe::render(strip);
            // The score sits at the left end of its 32-wide box in both languages.
            const QRect row = strip.scoreRect(0).toAlignedRect();
            // Searches the full width of the strip instead of the score's own box, so a score
            // moved to the right side in Arabic would be found and fail the bounds below.
            const QRect ink = probe::extent(image, QRect(0, row.top(), 300, row.height()), isCyan);
            QVERIFY(!ink.isEmpty());
            // The box starts at 10; the 2 pixels of slack allow for the empty space a digit
            // carries at its left.
            QVERIFY2(ink.left() >= 10 && ink.left() <= 12, qPrintable(QString::number(ink.left())));
            QVERIFY(ink.right() < 10 + 32);
            QVERIFY(probe::near(probe::ink(image, ink, stripFill), colors::accentCyan, 10));
        }
    }

    void header_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("arabic") << AppLanguage::ar << "آخر الفحوصات";
        QTest::newRow("english") << AppLanguage::en << "Recent tests";
    }

    void header()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, title);
        HistoryStrip strip;
        strip.setLanguage(language);
        strip.setEntries(entries(1));
        probe::place(strip, 300, strip.sizeHint().height());
        QCOMPARE(strip.titleText(), title);
        QCOMPARE(QAccessible::queryAccessibleInterface(&strip)->text(QAccessible::Name), title);

        const QImage image = probe::render(strip);
        // A spot in the left margin, clear of any text, confirms that the computed fill is what
        // the card really shows before ink is measured against it.
        QVERIFY(probe::near(probe::pixel(image, 5, strip.height() / 2), stripFill));
        const QRect header = strip.headerRect().toAlignedRect();
        // The icon and the title share the header's area and are told apart by colour alone, cyan
        // for one and white for the other.
        const QRect icon = probe::extent(image, header, isCyan);
        const QRect text = probe::extent(image, header, isWhite);
        QVERIFY(!icon.isEmpty() && !text.isEmpty());
        // The header mirrors with the language: at a width of 300 the icon ends at 287 or beyond
        // in Arabic and starts by 12 in English, with the title on its inner side.
        if (language == AppLanguage::ar) {
            QVERIFY(icon.right() >= 300 - 10 - 3);
            QVERIFY(text.right() < icon.left());
        } else {
            QVERIFY(icon.left() <= 10 + 2);
            QVERIFY(text.left() > icon.right());
        }
        QVERIFY(probe::near(probe::ink(image, icon, stripFill), colors::accentCyan, 10));
    }

    void entryLineFollowsTheLanguage_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("arabic") << AppLanguage::ar;
        QTest::newRow("english") << AppLanguage::en;
    }

    void entryLineFollowsTheLanguage()
    {
        QFETCH(AppLanguage, language);
        // An entry made in Arabic keeps its Arabic title after a switch.
        HistoryStrip strip;
        // The entry is set under Arabic and the language changed afterwards, so the strip has to
        // realign entries it already holds without translating them.
        strip.setLanguage(AppLanguage::ar);
        strip.setEntries({TestHistoryEntry(71, "الألعاب", "PUBG • 43 ms")});
        strip.setLanguage(language);
        probe::place(strip, 320, strip.sizeHint().height());
        QCOMPARE(HistoryStrip::rowText(strip.shownRows()[0]), QString("الألعاب • PUBG • 43 ms"));

        const QImage image = probe::render(strip);
        const QRect area = strip.rowTextRect(0).toAlignedRect();
        const QRect ink = probe::inkExtent(image, area, stripFill);
        QVERIFY(!ink.isEmpty());
        QVERIFY(probe::near(probe::ink(image, ink, stripFill), colors::mutedText, 16));
        // Each branch checks both ends of the ink. The near end must touch its margin, and the far
        // end must stay at least 20 clear of the other side, so the text is short enough for its
        // alignment to show.
        if (language == AppLanguage::ar) {
            QVERIFY2(ink.right() >= 320 - 10 - 3, qPrintable(QString::number(ink.right())));
            QVERIFY(ink.left() > 10 + 32 + 20);
        } else {
            QVERIFY2(ink.left() <= 10 + 32 + 2, qPrintable(QString::number(ink.left())));
            QVERIFY(ink.right() < 320 - 10 - 20);
        }
    }

    void longSummaryIsCut_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<Qt::Edge>("cutEdge");
        // 240 characters, far more than a row can hold, with spaces where a careless layout could
        // wrap to a second line.
        const QString words = QString("Valorant Riot route ").repeated(12);
        // A name too long for the row, before its figure: the cut falls
        // inside the name's own isolate.
        const QString longName = QString("Valorant Riot route").repeated(6) + " • 13 ms";
        QTest::newRow("arabic") << AppLanguage::ar << QString("الألعاب") << words << Qt::LeftEdge;
        QTest::newRow("english") << AppLanguage::en << QString("Gaming") << words << Qt::RightEdge;
        // The mixed rows separate the two languages: the cut edge goes with the entry's title, so
        // an English entry loses its right end even on an Arabic screen.
        QTest::newRow("english entry, arabic screen") << AppLanguage::ar << QString("Gaming") << words << Qt::RightEdge;
        QTest::newRow("arabic entry, english screen") << AppLanguage::en << QString("الألعاب") << words << Qt::LeftEdge;
        QTest::newRow("arabic, cut inside a name") << AppLanguage::ar << QString("الألعاب") << longName << Qt::LeftEdge;
        QTest::newRow("english, cut inside a name")
            << AppLanguage::en << QString("Gaming") << longName << Qt::RightEdge;
        QTest::newRow("arabic entry, english screen, cut inside a name")
            << AppLanguage::en << QString("الألعاب") << longName << Qt::LeftEdge;
    }

    void longSummaryIsCut()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(Qt::Edge, cutEdge);
        HistoryStrip strip;
        strip.setLanguage(language);
        // The second entry is short and serves as the counterexample: it must fit without an
        // ellipsis and keep its place under the long one.
        strip.setEntries({TestHistoryEntry(100, title, summary), TestHistoryEntry(5, title, "1.0 ↓ / 1.0 ↑ Mbps")});
        const int shortHeight = strip.sizeHint().height();
        probe::place(strip, 260, shortHeight);
        const QImage image = probe::render(strip);

        // One line, inside the row, between the score box and the margin.
        const QRect row = strip.rowTextRect(0).toAlignedRect();
        // Looks across the full width and 3 pixels above and below the row, so that text spilling
        // out of it is caught by the check on the top edge further down.
        const QRect ink = probe::inkExtent(image, QRect(0, row.top() - 3, 260, row.height() + 6), stripFill);
        const QRect text = probe::inkExtent(image, row.adjusted(1, 0, 0, 0), stripFill);
        QVERIFY(text.left() >= 10 + 32 && text.right() <= 260 - 10);
        // The room for text is 260 - 20 - 32 = 208 pixels, and the cut line must fill more than
        // 196 of them; cutting far too early fails too.
        QVERIFY(text.width() > 260 - 20 - 32 - 12);
        QVERIFY(text.height() < 16);
        // Cut with an ellipsis at the end of the entry's own text: the right
        // end of one made in English, the left end of one made in Arabic.
        QVERIFY(probe::endsInEllipsis(image, row.adjusted(1, 0, 0, 0), stripFill, cutEdge));
        // A short line is not.
        QVERIFY(!probe::endsInEllipsis(image, strip.rowTextRect(1).toAlignedRect(), stripFill, cutEdge));
        // The score keeps its place at the left.
        const QRect score = probe::extent(image, QRect(0, row.top(), 260, row.height()), isCyan);
        QVERIFY(score.left() >= 10 && score.right() < 10 + 32);
        QVERIFY(ink.top() >= row.top() - 1);
        // A second row still follows below the first.
        QVERIFY(!probe::extent(image, strip.scoreRect(1).toAlignedRect(), isCyan).isEmpty());
    }
};

VYN_TEST_MAIN(TestHistoryStrip)
#include "test_history_strip.moc"
