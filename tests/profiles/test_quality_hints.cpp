/*
 * Checks how measured figures become the quality card's grade, use ratings, advice and text. The
 * tests climb in steps: single figures to grades and points, points to ratings, figures to the
 * limits they pass, then the whole verdict from assessQuality and the finished lines from
 * speedHintLines and profileHintLines. Most tests are table driven, with rows on both sides of a
 * limit. The last check on the speed card works the other way: readCard parses the finished lines
 * back into values, and linesAgree compares those with each other over a grid of readings.
 */
#include "model/texts.h"
#include "profiles/quality_hints.h"
#include "support/profile_results.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <tuple>

namespace {

using Opt = std::optional<double>;

// A figure as an Arabic line sets it: between LRI and PDI.
QString ltr(const QString &figure)
{
    // The isolates are invisible, yet they count in a string comparison, so an expected Arabic
    // line without them would fail while looking the same.
    return QChar(0x2066) + figure + QChar(0x2069);
}

// A name as an Arabic line sets it: between FSI and PDI.
QString fsi(const QString &name)
{
    // FSI takes the direction from the name's own first strong letter, so it suits a name in
    // either script, where LRI would force left to right.
    return QChar(0x2068) + name + QChar(0x2069);
}

// What a card's three lines say, read back from their words.
struct ReadCard {
    // Stays false both for a "not measured" line and for a first line that matches neither form.
    // In the second case the whole card is empty, and the missing advice gives it away.
    bool measured = false;
    // Null unless the first line shows figures under load.
    std::optional<QualityGrade> grade;
    // The larger of the two increases shown, when either is.
    std::optional<int> largerIncrease;
    // An entry stays null when its word is not one of the known ratings. The position comes from
    // the order of the uses in the second line.
    std::array<std::optional<QualityRating>, 3> ratings; // gaming, streaming, video calls
    // Null when the third line matches no known advice, which linesAgree treats as a failure.
    std::optional<QualityAdvice> advice;
};

// Parses by matching against the same texts the card is built from, so a reworded advice or rating
// is still read. The first line's wording is spelled out in the patterns below and has to be
// changed along with the card.
ReadCard readCard(AppLanguage language, const QStringList &lines)
{
    const bool ar = language == AppLanguage::ar;
    ReadCard card;
    // The isolates around its figures are read past.
    QString first = lines.value(0);
    // The range U+2066 to U+2069 covers LRI, RLI, FSI and PDI. Just the first line is stripped;
    // the other two are compared as they were produced.
    first.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    // Capture 1 is the download increase and capture 2 the upload one, each digits or "--". The
    // grade that follows is capture 3, so another group in here would shift the numbers used
    // below.
    const QString figures = QStringLiteral(" \\+(\\d+|--) ms ↓ / \\+(\\d+|--) ms ↑ · ");
    const QRegularExpression measured(ar ? "^التقييم \\d+ · تحت الضغط" + figures + "الدرجة (A\\+|[ABCDF])$"
                                         : "^Score \\d+ · Under load" + figures + "Grade (A\\+|[ABCDF])$");
    // A separate pattern, so that "not measured" is told apart from a line whose format is simply
    // wrong.
    const QRegularExpression notMeasured(ar ? QStringLiteral("^التقييم \\d+ · تحت الضغط: لم يُقَس$")
                                            : QStringLiteral("^Score \\d+ · Under load: not measured$"));
    if (const auto match = measured.match(first); match.hasMatch()) {
        card.measured = true;
        // Covers the six grades from aPlus to f by their enum numbers. A grade added to the enum
        // needs a higher bound here and a place in the patterns.
        for (int grade = 0; grade < 6; ++grade) {
            if (gradeText(QualityGrade(grade)) == match.captured(3))
                card.grade = QualityGrade(grade);
        }
        for (int direction : {1, 2}) {
            bool known = false;
            // toInt fails on "--" and leaves known false, so an unmeasured direction is skipped
            // instead of being counted as 0.
            const int increase = match.captured(direction).toInt(&known);
            // Starting from 0 loses nothing, because the pattern admits no minus sign. For "+125
            // ms ↓ / +15 ms ↑" the result is 125; for "+13 ms ↓ / +-- ms ↑" it is 13.
            if (known)
                card.largerIncrease = std::max(card.largerIncrease.value_or(0), increase);
        }
    } else if (!notMeasured.match(first).hasMatch()) {
        // Neither form matched, so nothing further is read and the default card is returned.
        return {};
    }

    // value() gives an empty string when the list is too short, so a card with missing lines
    // leaves ratings null instead of reading out of range.
    const QStringList uses = lines.value(1).split(QStringLiteral(" · "));
    // The cap of three keeps an extra use in the line from writing past the ratings array.
    for (qsizetype use = 0; use < std::min<qsizetype>(uses.size(), 3); ++use) {
        // Takes what follows the first ": ", so "Gaming: Bad" gives "Bad" and the use's own name
        // is ignored.
        const QString word = uses[use].section(QStringLiteral(": "), 1);
        // The index into the text table doubles as the enum number, so the table has to keep the
        // order bad, poor, average, good, great.
        for (int rating = 0; rating < 5; ++rating) {
            if (texts::qualityRatings[std::size_t(rating)].in(language) == word)
                card.ratings[std::size_t(use)] = QualityRating(rating);
        }
    }

    // These advice texts are constant and can be compared whole. The bufferbloat text contains a
    // figure, so it is rebuilt and compared separately after the loop.
    const QList<std::pair<const TextPair *, QualityAdvice>> fixed{
        {&texts::highIdleLatencyAdvice, QualityAdvice::highIdleLatency},
        {&texts::unstableLatencyAdvice, QualityAdvice::unstableLatency},
        {&texts::slowDownloadAdvice, QualityAdvice::slowDownload},
        {&texts::lowUploadAdvice, QualityAdvice::lowUpload},
        {&texts::idleFiguresOnlyAdvice, QualityAdvice::idleFiguresOnly},
        {&texts::belowGoodAdvice, QualityAdvice::belowGood},
        {&texts::goodShapeAdvice, QualityAdvice::goodShape},
    };
    for (const auto &[text, advice] : fixed) {
        if (lines.value(2) == text->in(language))
            card.advice = advice;
    }
    // The increase it names is the larger one the first line shows.
    if (card.largerIncrease &&
        lines.value(2) == texts::bufferbloatAdvice(language, QString::number(*card.largerIncrease)))
        card.advice = QualityAdvice::bufferbloat;
    // Rebuilding the advice from the rounded figures works because rounding keeps their order: the
    // larger rounded increase is also the rounded larger increase.
    return card;
}

} // namespace

// Column types are stored and fetched through Qt's metatype system. These macros stand after the
// unnamed namespace because they are valid at global scope only.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QualityGrade)
Q_DECLARE_METATYPE(QualityRating)
Q_DECLARE_METATYPE(QualityAdvice)
Q_DECLARE_METATYPE(RouteVerdict)
Q_DECLARE_METATYPE(QualityFigures)
Q_DECLARE_METATYPE(QualityRatings)
Q_DECLARE_METATYPE(std::optional<QualityGrade>)
Q_DECLARE_METATYPE(AppLanguage)

class TestQualityHints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each lower limit belongs to the worse grade: below 5 is A+, from 5 A, from 30 B, from 60 C,
    // from 200 D and from 400 F. The rows stand just below and exactly on each limit, so swapping
    // < and <= is caught.
    void grade_data()
    {
        QTest::addColumn<double>("increase");
        QTest::addColumn<QualityGrade>("grade");
        QTest::addColumn<QString>("text");
        // Latency under load can come out lower than at idle, and a negative increase still earns
        // the top grade.
        QTest::newRow("lower than idle") << -3.0 << QualityGrade::aPlus << "A+";
        QTest::newRow("4.99") << 4.99 << QualityGrade::aPlus << "A+";
        QTest::newRow("5") << 5.0 << QualityGrade::a << "A";
        QTest::newRow("29.99") << 29.99 << QualityGrade::a << "A";
        QTest::newRow("30") << 30.0 << QualityGrade::b << "B";
        QTest::newRow("59.99") << 59.99 << QualityGrade::b << "B";
        QTest::newRow("60") << 60.0 << QualityGrade::c << "C";
        QTest::newRow("199.99") << 199.99 << QualityGrade::c << "C";
        QTest::newRow("200") << 200.0 << QualityGrade::d << "D";
        QTest::newRow("399.99") << 399.99 << QualityGrade::d << "D";
        QTest::newRow("400") << 400.0 << QualityGrade::f << "F";
    }

    void grade()
    {
        QFETCH(double, increase);
        QFETCH(QualityGrade, grade);
        QFETCH(QString, text);
        QCOMPARE(gradeForIncrease(increase), grade);
        // Also checks the text, since readCard finds a grade by comparing against gradeText.
        QCOMPARE(gradeText(gradeForIncrease(increase)), text);
    }

    // The idle ping is 20 in each row, and the result is the larger loaded latency minus that.
    void increase_data()
    {
        QTest::addColumn<Opt>("down");
        QTest::addColumn<Opt>("up");
        QTest::addColumn<Opt>("increase");
        // With both directions unknown the increase is unknown as well, not 0, which would earn
        // grade A+.
        QTest::newRow("neither known") << Opt() << Opt() << Opt();
        QTest::newRow("download only") << Opt(50) << Opt() << Opt(30);
        QTest::newRow("upload only") << Opt() << Opt(70) << Opt(50);
        // The expected 70 is 90 - 20. It equals the upload figure by coincidence.
        QTest::newRow("download larger") << Opt(90) << Opt(70) << Opt(70);
        QTest::newRow("upload larger") << Opt(40) << Opt(120) << Opt(100);
        // 15 - 20 = -5 is kept negative here; the card's text is where it becomes +0.
        QTest::newRow("below idle") << Opt(15) << Opt() << Opt(-5);
    }

    void increase()
    {
        QFETCH(Opt, down);
        QFETCH(Opt, up);
        QFETCH(Opt, increase);
        QCOMPARE(latencyIncrease(LoadedLatency{down, up}, 20.0), increase);
    }

    void points_data()
    {
        // Selects which of the three point functions the row is for. Idle ping and increase share
        // table 0, since both are scored by latencyPoints.
        QTest::addColumn<int>("table");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("points");
        // 0: idle ping and increase, 1: jitter, 2: download.
        const QList<std::tuple<int, double, int>> cases{
            {0, 0, 20},     {0, 9.99, 20},  {0, 10, 10},     {0, 19.99, 10},   {0, 20, 5},      {0, 49.99, 5},
            {0, 50, 0},     {0, 99.99, 0},  {0, 100, -10},   {0, 499.99, -10}, {0, 500, -20},   {0, -4, 20},
            {1, 9.99, 10},  {1, 10, 5},     {1, 19.99, 5},   {1, 20, 0},       {1, 99.99, 0},   {1, 100, -10},
            {1, 499.99, -10}, {1, 500, -20}, {2, 0, 0},      {2, 0.99, 0},     {2, 1, 5},       {2, 9.99, 5},
            {2, 10, 10},    {2, 49.99, 10}, {2, 50, 20},     {2, 99.99, 20},   {2, 100, 30},    {2, 900, 30},
        };
        // Indexed by the table number, so the order has to match the one in the comment above and
        // in points().
        const char *names[] = {"latency", "jitter", "download"};
        for (const auto &[table, value, points] : cases)
            QTest::addRow("%s %g", names[table], value) << table << value << points;
    }

    void points()
    {
        QFETCH(int, table);
        QFETCH(double, value);
        QFETCH(int, points);
        // For latency and jitter fewer milliseconds earn more points, down to -20 from 500 on.
        // Download points rise with speed instead and stop at 30, with no penalty for a slow line.
        const int got = table == 0 ? latencyPoints(value) : table == 1 ? jitterPoints(value) : downloadPoints(value);
        QCOMPARE(got, points);
    }

    // Four limits split the points into five ratings. A limit is the first value of the higher
    // rating: gaming 14 is Poor and 15 is Average.
    void bands_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<int>("points");
        QTest::addColumn<QualityRating>("rating");
        // 0 gaming 5/15/25/30, 1 streaming 15/20/40/60, 2 video calls 5/15/25/40.
        const std::array<std::array<int, 4>, 3> limits{{{5, 15, 25, 30}, {15, 20, 40, 60}, {5, 15, 25, 40}}};
        const char *names[] = {"gaming", "streaming", "video calls"};
        for (int use = 0; use < 3; ++use) {
            // Penalties can push a sum below zero, and such a sum has to land in the lowest
            // rating.
            QTest::addRow("%s -40 clamps to 0", names[use]) << use << -40 << QualityRating::bad;
            for (int i = 0; i < 4; ++i) {
                const int limit = limits[std::size_t(use)][std::size_t(i)];
                // The casts rely on the enum being numbered from bad = 0 to great = 4: limit i
                // separates rating i from rating i + 1.
                QTest::addRow("%s %d", names[use], limit - 1) << use << limit - 1 << QualityRating(i);
                QTest::addRow("%s %d", names[use], limit) << use << limit << QualityRating(i + 1);
            }
        }
    }

    void bands()
    {
        QFETCH(int, use);
        QFETCH(int, points);
        QFETCH(QualityRating, rating);
        // A copy of the table in bands_data, which has to change together with it. The rows carry
        // the use's index, and the limits are looked up again here.
        const std::array<std::array<int, 4>, 3> limits{{{5, 15, 25, 30}, {15, 20, 40, 60}, {5, 15, 25, 40}}};
        QCOMPARE(ratingForPoints(points, limits[std::size_t(use)]), rating);
    }

    // The sums of each use, with and without the increase, through their bands.
    void ratings_data()
    {
        // Gaming adds the points for ping and increase, streaming those for ping, download and
        // increase, and video calls those for ping, jitter and increase. Jitter therefore leaves
        // gaming's sum alone, and upload enters none of the sums.
        QTest::addColumn<double>("ping");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("download");
        QTest::addColumn<Opt>("increase");
        QTest::addColumn<QualityRating>("gaming");
        QTest::addColumn<QualityRating>("streaming");
        QTest::addColumn<QualityRating>("videoCalls");
        // 20 + 20 = 40; 20 + 30 + 20 = 70; 20 + 10 + 20 = 50.
        QTest::newRow("all best") << 5.0 << 2.0 << 500.0 << Opt(1) << QualityRating::great << QualityRating::great
                                  << QualityRating::great;
        // 5 - 10 = -5 -> 0; 5 + 30 - 10 = 25; 5 + 10 - 10 = 5.
        QTest::newRow("busy line") << 20.0 << 4.0 << 100.0 << Opt(125) << QualityRating::bad
                                   << QualityRating::average << QualityRating::poor;
        // Unknown increase left out: 5; 35; 15.
        QTest::newRow("increase unknown") << 20.0 << 4.0 << 100.0 << Opt() << QualityRating::poor
                                          << QualityRating::average << QualityRating::average;
        // 10 + 10 = 20; 10 + 5 + 10 = 25; 10 + 5 + 10 = 25 (the bands differ).
        QTest::newRow("middle") << 15.0 << 15.0 << 5.0 << Opt(12) << QualityRating::average
                                << QualityRating::average << QualityRating::good;
        // -20 + -20; everything clamps to 0.
        QTest::newRow("worst") << 600.0 << 600.0 << 0.5 << Opt(600) << QualityRating::bad << QualityRating::bad
                               << QualityRating::bad;
    }

    void ratings()
    {
        QFETCH(double, ping);
        QFETCH(double, jitter);
        QFETCH(double, download);
        QFETCH(Opt, increase);
        QFETCH(QualityRating, gaming);
        QFETCH(QualityRating, streaming);
        QFETCH(QualityRating, videoCalls);
        // Runs the sums through the bands built into rateUses, whereas bands() passes its limits
        // in by hand.
        QCOMPARE(rateUses(ping, jitter, download, increase), (QualityRatings{gaming, streaming, videoCalls}));
    }

    // Each limit on its edge, in the order they are tried: the first one past
    // is the recommendation, and each one past holds uses below Good.
    void limits_data()
    {
        using A = QualityAdvice;
        using Past = QList<QualityAdvice>;
        // Latency limits count from the limit itself: increase 60, idle ping 100, jitter 30. Speed
        // limits count strictly below: download under 10, upload under 3. An increase or upload
        // that is unknown is not past its limit.
        QTest::addColumn<double>("ping");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("download");
        QTest::addColumn<Opt>("upload");
        QTest::addColumn<Opt>("increase");
        QTest::addColumn<Past>("past");
        QTest::newRow("all past, grade C first")
            << 150.0 << 40.0 << 2.0 << Opt(1) << Opt(60)
            << Past{A::bufferbloat, A::highIdleLatency, A::unstableLatency, A::slowDownload, A::lowUpload};
        QTest::newRow("grade F") << 10.0 << 1.0 << 100.0 << Opt(50) << Opt(900) << Past{A::bufferbloat};
        // 59.99 is the last value of grade B, so this limit and the start of grade C both lie at
        // 60 and have to move together.
        QTest::newRow("grade B is no bufferbloat") << 10.0 << 1.0 << 100.0 << Opt(50) << Opt(59.99) << Past{};
        QTest::newRow("idle 100 before jitter")
            << 100.0 << 40.0 << 2.0 << Opt(1) << Opt(10)
            << Past{A::highIdleLatency, A::unstableLatency, A::slowDownload, A::lowUpload};
        QTest::newRow("idle 99.99") << 99.99 << 1.0 << 100.0 << Opt(50) << Opt() << Past{};
        QTest::newRow("jitter 30 before download")
            << 20.0 << 30.0 << 2.0 << Opt(1) << Opt() << Past{A::unstableLatency, A::slowDownload, A::lowUpload};
        QTest::newRow("jitter 29.99") << 20.0 << 29.99 << 100.0 << Opt(50) << Opt() << Past{};
        QTest::newRow("download 9.99 before upload")
            << 20.0 << 5.0 << 9.99 << Opt(1) << Opt() << Past{A::slowDownload, A::lowUpload};
        // Exactly 10 is not slow, and its upload of 50 keeps the second speed limit out of the
        // row.
        QTest::newRow("download 10") << 20.0 << 5.0 << 10.0 << Opt(50) << Opt() << Past{};
        QTest::newRow("upload 2.99") << 20.0 << 5.0 << 10.0 << Opt(2.99) << Opt() << Past{A::lowUpload};
        QTest::newRow("upload 3") << 20.0 << 5.0 << 10.0 << Opt(3) << Opt() << Past{};
        QTest::newRow("upload unknown") << 20.0 << 5.0 << 10.0 << Opt() << Opt() << Past{};
    }

    void limits()
    {
        QFETCH(double, ping);
        QFETCH(double, jitter);
        QFETCH(double, download);
        QFETCH(Opt, upload);
        QFETCH(Opt, increase);
        QFETCH(QList<QualityAdvice>, past);
        // Compares the list in order, because its first entry is the advice shown.
        QCOMPARE(figuresPastLimits(QualityFigures{ping, jitter, download, upload, increase}), past);
    }

    // What the card settles on when no figure is past its limit, and how a
    // figure past one holds the uses it hurts below Good.
    void verdict_data()
    {
        using A = QualityAdvice;
        using R = QualityRating;
        QTest::addColumn<QualityFigures>("figures");
        // Null when the increase is unknown, as there is then nothing to grade.
        QTest::addColumn<std::optional<QualityGrade>>("grade");
        // These are the ratings after the limits have been applied, so they can be lower than the
        // points alone would give. In the "idle high" row gaming is -10 + 20 = 10, Poor, and video
        // calls -10 + 10 + 20 = 20, Average. Streaming is -10 + 30 + 20 = 40 and stays Good,
        // because a high idle latency does not hold it down.
        QTest::addColumn<QualityRatings>("ratings");
        QTest::addColumn<QualityAdvice>("advice");
        // 20 + 20 = 40; 20 + 30 + 20 = 70; 20 + 10 + 20 = 50.
        QTest::newRow("all great under load") << QualityFigures{5, 2, 500, 50, 1} << std::optional(QualityGrade::aPlus)
                                              << QualityRatings{R::great, R::great, R::great} << A::goodShape;
        // Unknown increase left out: gaming 20 cannot reach Good (25); the
        // card names what its ratings rest on instead of a good shape.
        QTest::newRow("all best, not under load")
            << QualityFigures{5, 2, 500, 50, std::nullopt} << std::optional<QualityGrade>()
            << QualityRatings{R::average, R::good, R::good} << A::idleFiguresOnly;
        // Gaming 10 + 10 = 20: Average, though no figure is past its limit.
        QTest::newRow("gaming below good under load")
            << QualityFigures{15, 2, 500, 50, 15} << std::optional(QualityGrade::a)
            << QualityRatings{R::average, R::good, R::good} << A::belowGood;
        // Unstable latency holds gaming (40) and video calls (40) at Average.
        QTest::newRow("jitter past its limit")
            << QualityFigures{5, 30, 500, 50, 1} << std::optional(QualityGrade::aPlus)
            << QualityRatings{R::average, R::great, R::average} << A::unstableLatency;
        // A slow download holds streaming (20 + 5 + 20 = 45) at Average.
        QTest::newRow("download past its limit") << QualityFigures{5, 2, 9, 50, 1} << std::optional(QualityGrade::aPlus)
                                                 << QualityRatings{R::great, R::average, R::great} << A::slowDownload;
        // A low upload holds video calls (50) at Average.
        QTest::newRow("upload past its limit") << QualityFigures{5, 2, 500, 2, 1} << std::optional(QualityGrade::aPlus)
                                               << QualityRatings{R::great, R::great, R::average} << A::lowUpload;
        // Grade C: video calls 20 + 10 + 0 = 30 would be Good.
        QTest::newRow("bufferbloat") << QualityFigures{5, 2, 500, 50, 60} << std::optional(QualityGrade::c)
                                     << QualityRatings{R::average, R::good, R::average} << A::bufferbloat;
        // Never raised: a use already below Average stays where it is.
        QTest::newRow("idle high") << QualityFigures{120, 2, 500, 50, 1} << std::optional(QualityGrade::aPlus)
                                   << QualityRatings{R::poor, R::good, R::average} << A::highIdleLatency;
    }

    void verdict()
    {
        QFETCH(QualityFigures, figures);
        QFETCH(std::optional<QualityGrade>, grade);
        QFETCH(QualityRatings, ratings);
        QFETCH(QualityAdvice, advice);
        const QualityVerdict got = assessQuality(figures);
        // Compared as optionals, so a grade given without a measurement fails just as a wrong
        // grade does.
        QCOMPARE(got.grade, grade);
        QCOMPARE(got.ratings, ratings);
        QCOMPARE(got.advice, advice);
    }

    void routeVerdict_data()
    {
        // The limits 30, 60 and 100 each open the worse verdict, so a mean of exactly 30 is
        // already good instead of excellent.
        QTest::addColumn<double>("mean");
        QTest::addColumn<RouteVerdict>("verdict");
        QTest::newRow("29.99") << 29.99 << RouteVerdict::excellent;
        QTest::newRow("30") << 30.0 << RouteVerdict::good;
        QTest::newRow("59.99") << 59.99 << RouteVerdict::good;
        QTest::newRow("60") << 60.0 << RouteVerdict::fair;
        QTest::newRow("99.99") << 99.99 << RouteVerdict::fair;
        QTest::newRow("100") << 100.0 << RouteVerdict::slow;
    }

    void routeVerdict()
    {
        QFETCH(double, mean);
        QFETCH(RouteVerdict, verdict);
        // The verdict has no lower bound to test: anything under 30 is excellent.
        QCOMPARE(verdictForRoute(mean), verdict);
    }

    void speedLines_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<SpeedReading>("reading");
        QTest::addColumn<LoadedLatency>("loaded");
        QTest::addColumn<QStringList>("lines");
        // Score 67 (see the scoring tables); +125.4 ms is grade C.
        const SpeedReading busy(20, 100, 20, 4);
        // Less the idle ping of 20 this gives 125.4 down and 15 up. The card rounds the first to
        // 125, and the larger one decides the grade.
        const LoadedLatency busyLoad{145.4, 35};
        // Ping 20 gives 5 points and the increase -10, so gaming is -5 and Bad. Streaming adds 30
        // for the download and reaches 25, Average. Video calls add 10 for the jitter and reach 5,
        // Poor.
        QTest::newRow("en, busy line")
            << AppLanguage::en << busy << busyLoad
            << QStringList{"Score 67 · Under load +125 ms ↓ / +15 ms ↑ · Grade C",
                           "Gaming: Bad · Streaming: Average · Video calls: Poor",
                           "Latency rises by 125 ms when the line is busy. Turn on SQM or smart queue in your router."};
        // Each figure is isolated together with its sign, unit and arrow, so it keeps its
        // left-to-right order inside the Arabic line. The slash and the separators stay outside.
        QTest::newRow("ar, busy line")
            << AppLanguage::ar << busy << busyLoad
            << QStringList{"التقييم 67 · تحت الضغط " + ltr("+125 ms ↓") + " / " + ltr("+15 ms ↑") + " · الدرجة " +
                               ltr("C"),
                           "الألعاب: سيئ · البث: متوسط · مكالمات الفيديو: ضعيف",
                           "يرتفع زمن الاستجابة " + ltr("125 ms") +
                               " عند انشغال الخط. فعّل SQM أو الطابور الذكي في الراوتر."};
        // An empty LoadedLatency leaves the increase out of the sums: gaming 5, streaming 35,
        // video calls 15. No figure is past a limit, so the advice explains what the ratings rest
        // on.
        QTest::newRow("en, not measured")
            << AppLanguage::en << busy << LoadedLatency{}
            << QStringList{"Score 67 · Under load: not measured",
                           "Gaming: Poor · Streaming: Average · Video calls: Average",
                           "The ratings rest on the idle figures only: latency under load was not measured."};
        QTest::newRow("ar, not measured")
            << AppLanguage::ar << busy << LoadedLatency{}
            << QStringList{"التقييم 67 · تحت الضغط: لم يُقَس", "الألعاب: ضعيف · البث: متوسط · مكالمات الفيديو: متوسط",
                           "التقييمات مبنية على القياس دون ضغط فقط، فزمن الاستجابة تحت الضغط لم يُقَس."};
        // One direction unknown; below idle shows 0, a half rounds up. No
        // figure is past its limit, but gaming rates below Good.
        QTest::newRow("en, upload unknown, half up")
            << AppLanguage::en << busy << LoadedLatency{32.5, std::nullopt}
            << QStringList{"Score 67 · Under load +13 ms ↓ / +-- ms ↑ · Grade A",
                           "Gaming: Average · Streaming: Good · Video calls: Good",
                           "Your connection works; for the uses rated below Good, a cable or a closer server may help."};
        // 32.5 - 20 = 12.5 shows as 13 and is worth 10 points. Gaming reaches 5 + 10 = 15,
        // Average, while streaming has 45 and video calls 25, both Good, so the advice is the one
        // for uses below Good.
        QTest::newRow("ar, download unknown")
            << AppLanguage::ar << busy << LoadedLatency{std::nullopt, 32.5}
            << QStringList{"التقييم 67 · تحت الضغط " + ltr("+-- ms ↓") + " / " + ltr("+13 ms ↑") + " · الدرجة " +
                               ltr("A"),
                           "الألعاب: متوسط · البث: جيد · مكالمات الفيديو: جيد",
                           "اتصالك يعمل، وفي الاستخدامات التي تقييمها دون جيد قد يساعد الكابل أو خادم أقرب."};
        // 18.6 - 20 = -1.4 shows as +0 and still scores the full 20 points. That lifts gaming to
        // 25, just enough for Good, and all three uses being Good allows the good-shape advice.
        QTest::newRow("en, below idle")
            << AppLanguage::en << busy << LoadedLatency{std::nullopt, 18.6}
            << QStringList{"Score 67 · Under load +-- ms ↓ / +0 ms ↑ · Grade A+",
                           "Gaming: Good · Streaming: Good · Video calls: Good",
                           "Your connection is in good shape for gaming, streaming and calls."};
        // Idle ping 120 costs 10 points, and the larger increase, 10, gives them back. Gaming ends
        // at 0, Bad, although the grade is A: the grade looks at the increase alone.
        const SpeedReading far(120, 100, 20, 4);
        QTest::newRow("ar, idle high") << AppLanguage::ar << far << LoadedLatency{130, 125}
                                       << QStringList{"التقييم 42 · تحت الضغط " + ltr("+10 ms ↓") + " / " +
                                                          ltr("+5 ms ↑") + " · الدرجة " + ltr("A"),
                                                      "الألعاب: سيئ · البث: متوسط · مكالمات الفيديو: ضعيف",
                                                      "زمن الاستجابة مرتفع حتى دون ضغط. قد يساعد الكابل أو خادم أقرب."};
        // Jitter 30 sits exactly on its limit and earns no points, so video calls drop from 15 to
        // 5. Gaming stays at 5, because its sum leaves jitter out.
        const SpeedReading shaky(20, 100, 20, 30);
        QTest::newRow("en, jitter") << AppLanguage::en << shaky << LoadedLatency{}
                                    << QStringList{"Score 62 · Under load: not measured",
                                                   "Gaming: Poor · Streaming: Average · Video calls: Poor",
                                                   "Latency is unstable. Move closer to the Wi-Fi router or use a cable."};
        // Download 5 earns 5 points, so streaming is 5 + 5 = 10 and Bad. Gaming and video calls
        // keep the values of the busy reading without load.
        const SpeedReading slow(20, 5, 20, 4);
        QTest::newRow("ar, slow download") << AppLanguage::ar << slow << LoadedLatency{}
                                           << QStringList{"التقييم 45 · تحت الضغط: لم يُقَس",
                                                          "الألعاب: ضعيف · البث: سيئ · مكالمات الفيديو: متوسط",
                                                          "التحميل بطيء للفيديو عالي الدقة. تحقق من الأجهزة الأخرى على الخط."};
        // Upload lowers the score from 67 to 58 but earns no points for any use. Video calls were
        // already Average at 15, so the limit changes the advice and not the rating.
        const SpeedReading lowUp(20, 100, 2, 4);
        QTest::newRow("en, low upload") << AppLanguage::en << lowUp << LoadedLatency{}
                                        << QStringList{"Score 58 · Under load: not measured",
                                                       "Gaming: Poor · Streaming: Average · Video calls: Average",
                                                       "Upload is low for video calls."};
        QTest::newRow("ar, low upload") << AppLanguage::ar << lowUp << LoadedLatency{}
                                        << QStringList{"التقييم 58 · تحت الضغط: لم يُقَس",
                                                       "الألعاب: ضعيف · البث: متوسط · مكالمات الفيديو: متوسط",
                                                       "الرفع منخفض لمكالمات الفيديو."};
    }

    void speedLines()
    {
        QFETCH(AppLanguage, language);
        QFETCH(SpeedReading, reading);
        QFETCH(LoadedLatency, loaded);
        QFETCH(QStringList, lines);
        // Comparing whole lists also pins the number and order of the lines, which readCard relies
        // on.
        QCOMPARE(speedHintLines(language, reading, loaded), lines);
    }

    // Good and bad idle figures, with the latency under load known in both
    // directions, in one or in neither: read back from their words, the
    // card's three lines never contradict each other, in either language.
    void linesAgree_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<SpeedReading>("reading");
        QTest::addColumn<LoadedLatency>("loaded");
        // One ping from each of the point bands 20, 10, 0 and -10. The other lists each have a
        // value on either side of their limit: jitter 30, download 10 and upload 3. Together with
        // six loads and two languages this makes 864 rows.
        const QList<double> pings{5, 15, 60, 120};
        const QList<double> jitters{2, 40};
        const QList<double> downloads{5, 30, 300};
        const QList<Opt> uploads{Opt(), Opt(1), Opt(40)};
        // Above the idle ping, per direction.
        const QList<std::tuple<const char *, Opt, Opt>> loads{
            {"not under load", Opt(), Opt()}, {"+1 both", Opt(1), Opt(1)},       {"+15 down only", Opt(15), Opt()},
            {"+40 up only", Opt(), Opt(40)},  {"+80 / +20", Opt(80), Opt(20)}, {"+450 both", Opt(450), Opt(450)},
        };
        // The loads are written as increases, but LoadedLatency holds absolute times, so the ping
        // is added back: +15 at ping 60 becomes 75. An unknown direction has to stay null, or it
        // would count as measured.
        const auto plus = [](Opt added, double ping) { return added ? Opt(*added + ping) : Opt(); };
        for (AppLanguage language : {AppLanguage::ar, AppLanguage::en}) {
            for (double ping : pings) {
                for (double jitter : jitters) {
                    for (double download : downloads) {
                        for (Opt upload : uploads) {
                            for (const auto &[name, down, up] : loads) {
                                // The full set of inputs goes into the row name, so a failing
                                // combination can be read off the test output.
                                QTest::addRow("%s, ping %g, jitter %g, down %g, up %s, %s",
                                              language == AppLanguage::ar ? "ar" : "en", ping, jitter, download,
                                              upload ? qPrintable(QString::number(*upload)) : "none", name)
                                    << language << SpeedReading(ping, download, upload, jitter)
                                    << LoadedLatency{plus(down, ping), plus(up, ping)};
                            }
                        }
                    }
                }
            }
        }
    }

    void linesAgree()
    {
        QFETCH(AppLanguage, language);
        QFETCH(SpeedReading, reading);
        QFETCH(LoadedLatency, loaded);
        const QStringList lines = speedHintLines(language, reading, loaded);
        const ReadCard card = readCard(language, lines);
        // The joined card goes into the failure messages, since the row name gives the input but
        // not what was shown for it.
        const QString shown = lines.join(" | ");
        // Has to come before the optionals are dereferenced below. QVERIFY2 returns from the test
        // on failure, so a line that could not be read ends here with its text.
        QVERIFY2(card.advice && card.ratings[0] && card.ratings[1] && card.ratings[2], qPrintable(shown));
        // Relies on the ratings being ordered from worst to best. The argument is the use's
        // position: 0 gaming, 1 streaming, 2 video calls.
        const auto belowGood = [&](int use) { return *card.ratings[std::size_t(use)] < QualityRating::good; };
        const QualityAdvice advice = *card.advice;

        // "Not measured" exactly when neither direction is, and then nothing
        // speaks of the line under load.
        QCOMPARE(card.measured, loaded.downloadMs || loaded.uploadMs);
        // A grade goes with figures and is missing without them, in both directions.
        QCOMPARE(card.grade.has_value(), card.measured);
        // Each of these three advices claims something about the line under load, which an
        // unmeasured card cannot back up.
        if (!card.measured) {
            QVERIFY2(advice != QualityAdvice::goodShape && advice != QualityAdvice::bufferbloat &&
                         advice != QualityAdvice::belowGood,
                     qPrintable(shown));
        }
        // The converse of the check above: once a direction is measured, the card may not say that
        // its ratings rest on idle figures.
        QVERIFY2(advice != QualityAdvice::idleFiguresOnly || !card.measured, qPrintable(shown));

        // A good shape only beside three uses rated Good or better.
        if (advice == QualityAdvice::goodShape)
            QVERIFY2(!belowGood(0) && !belowGood(1) && !belowGood(2), qPrintable(shown));
        // Without this a card could point to uses below Good when it shows none.
        if (advice == QualityAdvice::belowGood)
            QVERIFY2(belowGood(0) || belowGood(1) || belowGood(2), qPrintable(shown));

        // The grade and the recommendation tell the same story about load.
        const bool bloated = card.grade && *card.grade >= QualityGrade::c;
        // An equality, so it binds both ways. Bufferbloat comes first among the limits, so from
        // grade C on it has to be the advice even when ping, jitter or speeds are past theirs too.
        QVERIFY2(bloated == (advice == QualityAdvice::bufferbloat), qPrintable(shown));

        // A recommendation about a figure never stands beside the use it
        // hurts rated Good: games and calls need a steady, low latency, a
        // stream a fast download, a call a fast upload.
        switch (advice) {
        case QualityAdvice::bufferbloat:
        case QualityAdvice::highIdleLatency:
        case QualityAdvice::unstableLatency:
            // Streaming is left out on purpose: with enough download points it may stay Good
            // beside a latency problem, as in the "idle high" row of the verdict test.
            QVERIFY2(belowGood(0) && belowGood(2), qPrintable(shown));
            break;
        case QualityAdvice::slowDownload:
            QVERIFY2(belowGood(1), qPrintable(shown));
            break;
        case QualityAdvice::lowUpload:
            QVERIFY2(belowGood(2), qPrintable(shown));
            break;
        // These name no single figure, so there is no use to pair them with; the checks before the
        // switch cover them.
        case QualityAdvice::idleFiguresOnly:
        case QualityAdvice::belowGood:
        case QualityAdvice::goodShape:
            break;
        }
    }

    void profileLines_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QList<ProfileResult>>("results");
        QTest::addColumn<QStringList>("lines");
        // Steam is the faster route at 40 ms although its jitter is the higher one, so the choice
        // follows the average. 40 lies between 30 and 60, hence "good".
        const QList<ProfileResult> results{profileResult("Steam", 40, 6), profileResult("Riot", 72.5, 1)};
        QTest::newRow("en") << AppLanguage::en << results
                            << QStringList{"Score 78", "Fastest route: Steam, 40 ms — good"};
        // The name and the figure are isolated separately: the name by its own direction, the
        // figure always left to right. The English line carries no isolates.
        QTest::newRow("ar") << AppLanguage::ar << results
                            << QStringList{"التقييم 78", "أسرع مسار: " + fsi("Steam") + "، " + ltr("40 ms") + " — جيد"};
        // 12.5 is shown as 13 by rounding the half up, and anything under 30 reads "excellent".
        QTest::newRow("en excellent, half up") << AppLanguage::en << QList<ProfileResult>{profileResult("DNS", 12.5, 0)}
                                               << QStringList{"Score 94", "Fastest route: DNS, 13 ms — excellent"};
        QTest::newRow("ar fair") << AppLanguage::ar << QList<ProfileResult>{profileResult("Kick", 80, 0)}
                                 << QStringList{"التقييم 60",
                                                "أسرع مسار: " + fsi("Kick") + "، " + ltr("80 ms") + " — مقبول"};
        // 150 is past the last limit of 100. Together with the rows around it, each of the four
        // verdict words is seen in both languages.
        QTest::newRow("en slow") << AppLanguage::en << QList<ProfileResult>{profileResult("Kick", 150, 0)}
                                 << QStringList{"Score 25", "Fastest route: Kick, 150 ms — slow"};
        QTest::newRow("ar slow") << AppLanguage::ar << QList<ProfileResult>{profileResult("Kick", 150, 0)}
                                 << QStringList{"التقييم 25",
                                                "أسرع مسار: " + fsi("Kick") + "، " + ltr("150 ms") + " — بطيء"};
        QTest::newRow("ar excellent") << AppLanguage::ar << QList<ProfileResult>{profileResult("DNS", 12.5, 0)}
                                      << QStringList{"التقييم 94", "أسرع مسار: " + fsi("DNS") + "، " + ltr("13 ms") +
                                                                       " — ممتاز"};
        QTest::newRow("en fair") << AppLanguage::en << QList<ProfileResult>{profileResult("Kick", 80, 0)}
                                 << QStringList{"Score 60", "Fastest route: Kick, 80 ms — fair"};
    }

    void profileLines()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QList<ProfileResult>, results);
        QFETCH(QStringList, lines);
        // A profile card has two lines, the score and the fastest route, with no ratings or
        // advice, so readCard does not apply to it.
        QCOMPARE(profileHintLines(language, results), lines);
    }
};

VYN_TEST_GUILESS_MAIN(TestQualityHints)

#include "test_quality_hints.moc"
