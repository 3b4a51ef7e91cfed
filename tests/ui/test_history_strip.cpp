#include "paint/colors.h"
#include "support/support.h"
#include "ui/history_strip.h"
#include "view_probe.h"

#include <QAccessible>
#include <QtTest>

namespace {

const QColor stripFill = probe::over(colors::withAlpha(colors::cardSurface, 0.82), probe::backdrop);

QList<TestHistoryEntry> entries(int count)
{
    QList<TestHistoryEntry> list;
    for (int i = 0; i < count; ++i) {
        list.append(TestHistoryEntry(90 - i, QString("Speed"), QString("%1.0 ↓ / 12.0 ↑ Mbps").arg(50 + i)));
    }
    return list;
}

bool isCyan(const QColor &c)
{
    return c.red() < 110 && c.green() > 140 && c.blue() > 140;
}

bool isWhite(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace

class TestHistoryStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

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
        QCOMPARE(description.isEmpty() ? 0 : int(description.split('\n').size()), shown);
        if (shown > 0) {
            QCOMPARE(description.split('\n').first(), QString("90 Speed • 50.0 ↓ / 12.0 ↑ Mbps"));
        }

        // Exactly one score on each shown row, none below the last one.
        const QImage image = probe::render(strip);
        for (int i = 0; i < 3; ++i) {
            const QRect score = strip.scoreRect(i).toAlignedRect();
            const QRect ink = probe::extent(image, score, isCyan);
            QCOMPARE(!ink.isEmpty(), i < shown);
        }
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
        QCOMPARE(strip.sizeHint().height(), three);
        QVERIFY(three > one);
        strip.setEntries({});
        QVERIFY(strip.sizeHint().height() < one);
    }

    void scores_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QString>("text");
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
            QVERIFY(QAccessible::queryAccessibleInterface(&strip)->text(QAccessible::Description).startsWith(text + " "));
            const QImage image = probe::render(strip);
            // The score sits at the left end of its 32-wide box in both languages.
            const QRect row = strip.scoreRect(0).toAlignedRect();
            const QRect ink = probe::extent(image, QRect(0, row.top(), 300, row.height()), isCyan);
            QVERIFY(!ink.isEmpty());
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
        QVERIFY(probe::near(probe::pixel(image, 5, strip.height() / 2), stripFill));
        const QRect header = strip.headerRect().toAlignedRect();
        const QRect icon = probe::extent(image, header, isCyan);
        const QRect text = probe::extent(image, header, isWhite);
        QVERIFY(!icon.isEmpty() && !text.isEmpty());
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
        QTest::newRow("arabic") << AppLanguage::ar;
        QTest::newRow("english") << AppLanguage::en;
    }

    void longSummaryIsCut()
    {
        QFETCH(AppLanguage, language);
        HistoryStrip strip;
        strip.setLanguage(language);
        const QString summary = QString("Valorant Riot route ").repeated(12);
        strip.setEntries({TestHistoryEntry(100, "Gaming", summary), TestHistoryEntry(5, "Speed", "1.0 ↓ / 1.0 ↑ Mbps")});
        const int shortHeight = strip.sizeHint().height();
        probe::place(strip, 260, shortHeight);
        const QImage image = probe::render(strip);

        // One line, inside the row, between the score box and the margin.
        const QRect row = strip.rowTextRect(0).toAlignedRect();
        const QRect ink = probe::inkExtent(image, QRect(0, row.top() - 3, 260, row.height() + 6), stripFill);
        const QRect text = probe::inkExtent(image, row.adjusted(1, 0, 0, 0), stripFill);
        QVERIFY(text.left() >= 10 + 32 && text.right() <= 260 - 10);
        QVERIFY(text.width() > 260 - 20 - 32 - 12);
        QVERIFY(text.height() < 16);
        // Cut with an ellipsis at the end of the line: the right end in
        // English, the left end in Arabic.
        QVERIFY(probe::endsInEllipsis(image, row.adjusted(1, 0, 0, 0), stripFill,
                                      language == AppLanguage::ar ? Qt::LeftEdge : Qt::RightEdge));
        // A short line is not.
        QVERIFY(!probe::endsInEllipsis(image, strip.rowTextRect(1).toAlignedRect(), stripFill,
                                       language == AppLanguage::ar ? Qt::LeftEdge : Qt::RightEdge));
        // The score keeps its place at the left.
        const QRect score = probe::extent(image, QRect(0, row.top(), 260, row.height()), isCyan);
        QVERIFY(score.left() >= 10 && score.right() < 10 + 32);
        QVERIFY(ink.top() >= row.top() - 1);
        // A second row still follows below the first.
        QVERIFY(!probe::extent(image, strip.scoreRect(1).toAlignedRect(), isCyan).isEmpty());
    }
};

QTEST_MAIN(TestHistoryStrip)
#include "test_history_strip.moc"
