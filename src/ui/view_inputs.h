#pragma once

#include "model/records.h"

#include <QList>

#include <optional>

// Value comparisons of the records the views take, so that a setter can
// return early when a rebuild hands it what it already shows.

// Equal values, a NaN counting as equal to a NaN.
bool sameNumber(const std::optional<double> &a, const std::optional<double> &b);
bool sameReading(const SpeedReading &a, const SpeedReading &b);
bool sameTarget(const ProfileTarget &a, const ProfileTarget &b);
bool sameResult(const std::optional<ProfileResult> &a, const std::optional<ProfileResult> &b);
bool sameResults(const QList<ProfileResult> &a, const QList<ProfileResult> &b);
bool sameEntries(const QList<TestHistoryEntry> &a, const QList<TestHistoryEntry> &b);
