#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The quality hint card's figures: a grade for the latency a busy line adds,
// a rating of three uses by points, the one recommendation that fits best,
// and the card's lines. All thresholds are "below": a value on a threshold
// falls in the upper class.
//
// The three lines of a speed run's card come from one set of figures and
// never contradict each other:
// - Without a latency under load there is no grade ("not measured"), the
//   ratings rest on the idle figures alone (the increase's term is left out,
//   so gaming cannot rate above Average), and the recommendation says so
//   unless a figure is past its limit. It never claims a good shape.
// - A figure past its limit (the increase at grade C or worse, the idle
//   latency, the jitter, the download, the upload) is the recommendation,
//   the first in QualityAdvice's order, and holds every use it hurts at
//   Average at best: a card never advises on unstable latency beside
//   "Video calls: Great".
// - With every figure within its limits, the good shape is claimed only
//   when all three uses rate Good or better; otherwise the recommendation
//   speaks to the uses rated below Good.

enum class QualityGrade { aPlus, a, b, c, d, f };
enum class QualityRating { bad, poor, average, good, great };
enum class RouteVerdict { excellent, good, fair, slow };
// The first five name a figure past its limit, in the order they are tried;
// the last three are the card's word when none is.
enum class QualityAdvice {
    bufferbloat,
    highIdleLatency,
    unstableLatency,
    slowDownload,
    lowUpload,
    idleFiguresOnly,
    belowGood,
    goodShape
};

struct QualityRatings {
    QualityRating gaming;
    QualityRating streaming;
    QualityRating videoCalls;

    bool operator==(const QualityRatings &) const = default;
};

// The figures a speed run's card rests on.
struct QualityFigures {
    double idlePingMs = 0;
    double jitterMs = 0;
    double downloadMbps = 0;
    std::optional<double> uploadMbps;
    // Absent when the latency under load is known in neither direction.
    std::optional<double> increaseMs;
};

// What the card says, before it is put in words.
struct QualityVerdict {
    // Absent exactly when the increase is.
    std::optional<QualityGrade> grade;
    QualityRatings ratings;
    QualityAdvice advice;
};

// The larger known loaded latency minus the idle ping mean; absent when
// neither direction is known.
std::optional<double> latencyIncrease(const LoadedLatency &loaded, double idlePingMs);

QualityGrade gradeForIncrease(double increaseMs);
// "A+", "A", ... "F": the same in both languages.
QString gradeText(QualityGrade grade);

// The points of one figure; the idle ping and the increase share a table.
int latencyPoints(double ms);
int jitterPoints(double ms);
int downloadPoints(double mbps);

// The sum, clamped at 0, banded by four ascending thresholds.
QualityRating ratingForPoints(int points, const std::array<int, 4> &thresholds);

// The uses rated by their points alone. Without an increase its term is
// left out of every sum.
QualityRatings rateUses(double idlePingMs, double jitterMs, double downloadMbps, std::optional<double> increaseMs);

// Every figure past its limit, in QualityAdvice's order; empty when all are
// within their limits.
QList<QualityAdvice> figuresPastLimits(const QualityFigures &figures);

// The grade, the ratings as the card shows them and the recommendation.
QualityVerdict assessQuality(const QualityFigures &figures);

RouteVerdict verdictForRoute(double bestMeanMs);

// The card's lines after a completed speed run (three lines) or profile run
// (two, or one without a result), in `language`.
QStringList speedHintLines(AppLanguage language, const SpeedReading &reading, const LoadedLatency &loaded);
QStringList profileHintLines(AppLanguage language, const QList<ProfileResult> &results);
// The card's lines after a completed run of `mode`: the speed run's or the
// profile run's.
QStringList hintLines(TestMode mode, AppLanguage language, const SpeedReading &reading, const LoadedLatency &loaded,
                      const QList<ProfileResult> &results);
