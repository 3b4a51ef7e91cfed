/*
 * Checks that the bundled fonts load and that text really uses them: the right family and weight,
 * Arabic and Latin in one face, joined Arabic letters, and icon names drawn as single glyphs. The
 * fonts are registered once before the tests, which then ask Qt which face it chose.
 */
#include "paint/app_fonts.h"
#include "support/test_registry.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTest>

class TestAppFonts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(registerAppFonts()); }

    // A face that cannot be loaded is named on stderr, once, and the app
    // carries on with the fallback font.
    void failedRegistrationIsReportedOnce()
    {
        // The test also fails if this expected warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not load the font files .*missing-face\\.ttf"));
        QVERIFY(!registerFontFiles({QStringLiteral(":/fonts/missing-face.ttf")}));
        // Set only after the first attempt, so that a second warning for the same file fails the
        // test.
        QTest::failOnWarning(QRegularExpression("font"));
        QVERIFY(!registerFontFiles({QStringLiteral(":/fonts/missing-face.ttf")}));
        QVERIFY(registerAppFonts());
    }

    void tajawalResolvesEveryWeightTheScreensUse_data()
    {
        QTest::addColumn<int>("weight");
        for (int w : {400, 700, 800, 900}) {
            QTest::newRow(qPrintable(QString::number(w))) << w;
        }
    }
    void tajawalResolvesEveryWeightTheScreensUse()
    {
        QFETCH(int, weight);
        const QFont font = appFont(20, weight);
        // QFontInfo tells which font was matched; QFont would only repeat the request, even after
        // a fallback.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QString("Tajawal"));
        QCOMPARE(int(info.weight()), weight);
    }

    void oneFaceHoldsArabicAndLatin()
    {
        // A QRawFont is one physical face, so a character supplied by a fallback font would not
        // count as supported.
        const QRawFont raw = QRawFont::fromFont(appFont(20, 800));
        QCOMPARE(raw.familyName(), QString("Tajawal"));
        QVERIFY(raw.supportsCharacter(QChar(u'ب')));
        QVERIFY(raw.supportsCharacter(QChar(u'7')));
        QVERIFY(raw.supportsCharacter(QChar(u'M')));
    }

    void arabicIsShapedIntoJoinedForms()
    {
        // A joined word uses contextual forms, so it is narrower than its
        // letters set apart.
        QFontMetricsF metrics(appFont(32, 700));
        const QString word = QString::fromUtf8("البنغ");
        double apart = 0;
        // Measured alone, each letter takes its isolated form, which gives the unjoined width.
        for (QChar c : word) {
            apart += metrics.horizontalAdvance(QString(c));
        }
        QVERIFY(metrics.horizontalAdvance(word) < apart);
    }

    void iconLigatureDrawsOneGlyph()
    {
        const QRawFont raw = QRawFont::fromFont(iconFont(24));
        QCOMPARE(raw.familyName(), QString("Material Icons Round"));
        QTextLayout layout(QStringLiteral("sports_esports"), iconFont(24));
        // Glyph runs exist only once a line has been created between beginLayout and endLayout.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        // The name has 14 characters, so without the ligature there would be a glyph for each and
        // not just one.
        QCOMPARE(runs.first().glyphIndexes().size(), 1);
    }
};

VYN_TEST_MAIN(TestAppFonts)
#include "test_app_fonts.moc"
