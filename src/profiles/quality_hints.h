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

enum class QualityGrade { aPlus, a, b, c, d, f };
enum class QualityRating { bad, poor, average, good, great };
enum class RouteVerdict { excellent, good, fair, slow };
enum class QualityAdvice { bufferbloat, highIdleLatency, unstableLatency, slowDownload, lowUpload, goodShape };

struct QualityRatings {
    QualityRating gaming;
    QualityRating streaming;
    QualityRating videoCalls;

    bool operator==(const QualityRatings &) const = default;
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

// Without an increase its term is left out of every sum.
QualityRatings rateUses(double idlePingMs, double jitterMs, double downloadMbps, std::optional<double> increaseMs);

// The first recommendation that applies, in QualityAdvice's order.
QualityAdvice adviceFor(double idlePingMs, double jitterMs, double downloadMbps, std::optional<double> uploadMbps,
                        std::optional<double> increaseMs);

RouteVerdict verdictForRoute(double bestMeanMs);

// The card's lines after a completed speed run (three lines) or profile run
// (two, or one without a result), in `language`.
QStringList speedHintLines(AppLanguage language, const SpeedReading &reading, const LoadedLatency &loaded);
QStringList profileHintLines(AppLanguage language, const QList<ProfileResult> &results);
