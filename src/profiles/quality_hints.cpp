/*
 * Turns the measured figures of a finished run into the text lines of the hint card. For a speed
 * run, speedHintLines gathers the figures, assessQuality turns them into a verdict without any
 * words, and the lines are then written from that verdict in the asked language. The verdict
 * starts from point sums per use, then lowers the uses hurt by a figure past its limit, and last
 * picks one advice. Profile runs take a shorter path, from the best result to a route verdict. The
 * functions keep no state between calls, and nearly all the banding goes through the one table
 * lookup pointsBelow.
 */
#include "profiles/quality_hints.h"

#include "model/number_text.h"
#include "model/texts.h"
#include "profiles/scoring.h"

#include <algorithm>

namespace {

// Points for a value below each limit in turn, else `otherwise`.
template <std::size_t N>
int pointsBelow(double value, const std::array<std::pair<double, int>, N> &table, int otherwise)
{
    // The first limit above the value wins, so a table must list its limits in ascending order; a
    // larger limit placed early would hide the ones after it. The comparison is strict: with
    // limits 10 and 20, a value of 10 takes the points listed for 20.
    for (const auto &[limit, points] : table) {
        if (value < limit)
            return points;
    }
    return otherwise;
}

QString ratingText(AppLanguage language, QualityRating rating)
{
    // Indexed by the enum's position, so the text table must keep the order bad to great.
    return texts::qualityRatings[std::size_t(rating)].in(language);
}

// Loaded minus idle in whole ms, never below 0; "--" when not measured.
QString increaseText(std::optional<double> loadedMs, double idlePingMs)
{
    // The floor is for display only: a loaded latency of 18 ms against an idle 20 ms shows as 0,
    // while the grade works on the raw -2.
    return loadedMs ? fixedText(std::max(0.0, *loadedMs - idlePingMs), 0) : QStringLiteral("--");
}

} // namespace

std::optional<double> latencyIncrease(const LoadedLatency &loaded, double idlePingMs)
{
    // Starts from the download side and moves to the upload only when that is larger or the only
    // one known. With 45 ms down, 80 ms up and 20 ms idle the result is 60.
    std::optional<double> larger = loaded.downloadMs;
    if (loaded.uploadMs && (!larger || *loaded.uploadMs > *larger))
        larger = loaded.uploadMs;
    if (!larger)
        return std::nullopt;
    // May be negative when the loaded latency came out below the idle mean; the tables put such a
    // value in their first band.
    return *larger - idlePingMs;
}

QualityGrade gradeForIncrease(double increaseMs)
{
    // Grades travel through the point lookup as ints and are cast back. An increase of 59.9 is a
    // B, exactly 60 is a C, and 400 or more is an F.
    static constexpr std::array<std::pair<double, int>, 5> table{
        {{5, int(QualityGrade::aPlus)},
         {30, int(QualityGrade::a)},
         {60, int(QualityGrade::b)},
         {200, int(QualityGrade::c)},
         {400, int(QualityGrade::d)}}};
    return QualityGrade(pointsBelow(increaseMs, table, int(QualityGrade::f)));
}

QString gradeText(QualityGrade grade)
{
    static const std::array<QString, 6> names{QStringLiteral("A+"), QStringLiteral("A"), QStringLiteral("B"),
                                              QStringLiteral("C"),  QStringLiteral("D"), QStringLiteral("F")};
    // The names must stay in the order of QualityGrade, since the grade is the index.
    return names[std::size_t(grade)];
}

int latencyPoints(double ms)
{
    // 15 ms gives 10 points, 20 ms gives 5, and 500 ms or more gives -20. Because the increase
    // uses this table too, a bad increase can cancel the points of a good idle ping.
    static constexpr std::array<std::pair<double, int>, 5> table{{{10, 20}, {20, 10}, {50, 5}, {100, 0}, {500, -10}}};
    return pointsBelow(ms, table, -20);
}

int jitterPoints(double ms)
{
    static constexpr std::array<std::pair<double, int>, 4> table{{{10, 10}, {20, 5}, {100, 0}, {500, -10}}};
    return pointsBelow(ms, table, -20);
}

int downloadPoints(double mbps)
{
    // Here a higher value is better, so points rise along the table: 60 Mbps gives 20, and 100
    // Mbps or more gives 30.
    static constexpr std::array<std::pair<double, int>, 4> table{{{1, 0}, {10, 5}, {50, 10}, {100, 20}}};
    return pointsBelow(mbps, table, 30);
}

QualityRating ratingForPoints(int points, const std::array<int, 4> &thresholds)
{
    const int sum = std::max(points, 0);
    // The index of the first threshold above the sum is the rating itself, which ties the four
    // thresholds to bad, poor, average and good in that enum order. With {5, 15, 25, 30} a sum of
    // 20 stops at index 2, average, and 30 passes them all and is great.
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (sum < thresholds[i])
            return QualityRating(int(i));
    }
    return QualityRating::great;
}

QualityRatings rateUses(double idlePingMs, double jitterMs, double downloadMbps, std::optional<double> increaseMs)
{
    const int ping = latencyPoints(idlePingMs);
    // An absent increase adds 0 points, the same as an increase from 50 up to 100 ms. The
    // thresholds stay as they are, so an idle ping of 8 ms alone gives gaming 20 points, which is
    // average.
    const int increase = increaseMs ? latencyPoints(*increaseMs) : 0;
    return {
        ratingForPoints(ping + increase, {5, 15, 25, 30}),
        ratingForPoints(ping + downloadPoints(downloadMbps) + increase, {15, 20, 40, 60}),
        ratingForPoints(ping + jitterPoints(jitterMs) + increase, {5, 15, 25, 40}),
    };
}

QList<QualityAdvice> figuresPastLimits(const QualityFigures &figures)
{
    // The order of these checks is a rule: assessQuality takes the first entry as the card's
    // advice, so moving a check changes which problem is named.
    QList<QualityAdvice> past;
    // Relies on the enum running from best to worst; grade C or worse means an increase of at
    // least 60 ms.
    if (figures.increaseMs && gradeForIncrease(*figures.increaseMs) >= QualityGrade::c)
        past.append(QualityAdvice::bufferbloat);
    if (figures.idlePingMs >= 100)
        past.append(QualityAdvice::highIdleLatency);
    if (figures.jitterMs >= 30)
        past.append(QualityAdvice::unstableLatency);
    if (figures.downloadMbps < 10)
        past.append(QualityAdvice::slowDownload);
    // An upload that was not measured is no fault of the line and is skipped, unlike the download,
    // which always has a value here.
    if (figures.uploadMbps && *figures.uploadMbps < 3)
        past.append(QualityAdvice::lowUpload);
    return past;
}

QualityVerdict assessQuality(const QualityFigures &figures)
{
    QualityVerdict verdict{std::nullopt,
                           rateUses(figures.idlePingMs, figures.jitterMs, figures.downloadMbps, figures.increaseMs),
                           QualityAdvice::goodShape};
    if (figures.increaseMs)
        verdict.grade = gradeForIncrease(*figures.increaseMs);

    // The caps are applied to ratings already worked out from points. With an idle ping of 8 ms,
    // jitter of 35 ms, 200 Mbps down and an increase of 4 ms, gaming scores 40 and is great, but
    // the jitter is past its limit and brings it down to average; streaming stays great.
    const QList<QualityAdvice> past = figuresPastLimits(figures);
    QualityRatings &ratings = verdict.ratings;
    // Taking the minimum can only lower a rating, so a poor use stays poor and several figures may
    // hold the same use.
    const auto holdBelowGood = [](QualityRating &rating) { rating = std::min(rating, QualityRating::average); };
    for (QualityAdvice advice : past) {
        switch (advice) {
        case QualityAdvice::bufferbloat:
        case QualityAdvice::highIdleLatency:
        case QualityAdvice::unstableLatency:
            // Games and calls live on a steady, low latency; a stream buffers.
            holdBelowGood(ratings.gaming);
            holdBelowGood(ratings.videoCalls);
            break;
        case QualityAdvice::slowDownload:
            holdBelowGood(ratings.streaming);
            break;
        case QualityAdvice::lowUpload:
            holdBelowGood(ratings.videoCalls);
            break;
        case QualityAdvice::idleFiguresOnly:
        case QualityAdvice::belowGood:
        case QualityAdvice::goodShape:
            break;
        }
    }

    // Decides the advice only when no figure is past its limit and the increase is known. With 15
    // ms idle, 5 ms jitter, 150 Mbps down and a 10 ms increase every figure passes, yet gaming
    // gets 20 points, average, so the advice is belowGood.
    const bool allGood = std::min({ratings.gaming, ratings.streaming, ratings.videoCalls}) >= QualityRating::good;
    if (!past.isEmpty())
        verdict.advice = past.first();
    else if (!figures.increaseMs)
        verdict.advice = QualityAdvice::idleFiguresOnly;
    else
        verdict.advice = allGood ? QualityAdvice::goodShape : QualityAdvice::belowGood;
    return verdict;
}

RouteVerdict verdictForRoute(double bestMeanMs)
{
    // A mean of exactly 100 ms or more falls past the table and is slow.
    static constexpr std::array<std::pair<double, int>, 3> table{
        {{30, int(RouteVerdict::excellent)}, {60, int(RouteVerdict::good)}, {100, int(RouteVerdict::fair)}}};
    return RouteVerdict(pointsBelow(bestMeanMs, table, int(RouteVerdict::slow)));
}

QStringList speedHintLines(AppLanguage language, const SpeedReading &reading, const LoadedLatency &loaded)
{
    // A missing figure counts as 0 from here on. For the download that is below the limit of 10
    // Mbps and leads to the slow download advice; for the ping it makes the increase equal to the
    // whole loaded latency.
    const double ping = reading.pingMs().value_or(0.0);
    const QualityFigures figures{ping, reading.jitterMs().value_or(0.0), reading.downloadMbps().value_or(0.0),
                                 reading.uploadMbps(), latencyIncrease(loaded, ping)};
    const QualityVerdict verdict = assessQuality(figures);
    const QString score = QString::number(scoreSpeedReading(reading));

    QStringList lines;
    // Both directions are shown, but the grade comes from the larger increase alone. One direction
    // may read "--" while a grade is still given.
    lines.append(verdict.grade ? texts::hintScoreUnderLoad(language, score, increaseText(loaded.downloadMs, ping),
                                                           increaseText(loaded.uploadMs, ping),
                                                           gradeText(*verdict.grade))
                               : texts::hintScoreNotMeasured(language, score));
    const QualityRatings &ratings = verdict.ratings;
    lines.append(texts::hintRatings(language, ratingText(language, ratings.gaming),
                                    ratingText(language, ratings.streaming), ratingText(language, ratings.videoCalls)));
    switch (verdict.advice) {
    case QualityAdvice::bufferbloat:
        // The increase can be read without a check, because this advice is chosen only when it is
        // present.
        lines.append(texts::bufferbloatAdvice(language, fixedText(std::max(0.0, *figures.increaseMs), 0)));
        break;
    case QualityAdvice::highIdleLatency:
        lines.append(texts::highIdleLatencyAdvice.in(language));
        break;
    case QualityAdvice::unstableLatency:
        lines.append(texts::unstableLatencyAdvice.in(language));
        break;
    case QualityAdvice::slowDownload:
        lines.append(texts::slowDownloadAdvice.in(language));
        break;
    case QualityAdvice::lowUpload:
        lines.append(texts::lowUploadAdvice.in(language));
        break;
    case QualityAdvice::idleFiguresOnly:
        lines.append(texts::idleFiguresOnlyAdvice.in(language));
        break;
    case QualityAdvice::belowGood:
        lines.append(texts::belowGoodAdvice.in(language));
        break;
    case QualityAdvice::goodShape:
        lines.append(texts::goodShapeAdvice.in(language));
        break;
    }
    return lines;
}

QStringList profileHintLines(AppLanguage language, const QList<ProfileResult> &results)
{
    QStringList lines{texts::hintScore(language, QString::number(scoreProfileResults(results)))};
    // The score above and this route both come from bestResult, so they speak of the same target.
    // An empty list leaves just the score line, with a score of 0.
    if (const std::optional<ProfileResult> best = bestResult(results)) {
        const RouteVerdict verdict = verdictForRoute(best->averageMs());
        lines.append(texts::fastestRoute(language, best->target().name(), fixedText(best->averageMs(), 0),
                                         texts::routeVerdicts[std::size_t(verdict)].in(language)));
    }
    return lines;
}

QStringList hintLines(TestMode mode, AppLanguage language, const SpeedReading &reading, const LoadedLatency &loaded,
                      const QList<ProfileResult> &results)
{
    return mode == TestMode::speed ? speedHintLines(language, reading, loaded) : profileHintLines(language, results);
}
