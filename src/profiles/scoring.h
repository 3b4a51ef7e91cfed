#pragma once

#include "model/records.h"

#include <QList>

#include <cstdint>
#include <optional>

// The result with the smallest mean latency; on a tie the earlier one, so the
// first target of the catalogue wins. Nothing for an empty list. The profile
// score, the best-route status line and the history summary all use this one
// rule, so they always name the same target.
std::optional<ProfileResult> bestResult(const QList<ProfileResult> &results);

// 0 to 100 for a speed run: download, upload (when measured), ping and jitter,
// each capped. Absent values count as nothing measured.
std::int64_t scoreSpeedReading(const SpeedReading &reading);

// 0 to 100 for a profile run, from its best result alone; 0 for no results.
std::int64_t scoreProfileResults(const QList<ProfileResult> &results);
