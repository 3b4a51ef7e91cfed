#include "profiles/scoring.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped to 0..100, then rounded with an exact half away from zero.
std::int64_t finalScore(double sum)
{
    return std::int64_t(std::round(std::clamp(sum, 0.0, 100.0)));
}

} // namespace

std::optional<ProfileResult> bestResult(const QList<ProfileResult> &results)
{
    if (results.isEmpty())
        return std::nullopt;
    const ProfileResult *best = &results.front();
    for (const auto &result : results) {
        if (!(best->averageMs() <= result.averageMs()))
            best = &result;
    }
    return *best;
}

std::int64_t scoreSpeedReading(const SpeedReading &reading)
{
    const bool hasUpload = reading.uploadMbps().has_value();
    const double download = std::min(reading.downloadMbps().value_or(0.0), 200.0) / 200.0;
    const double upload = hasUpload ? std::min(*reading.uploadMbps(), 50.0) / 50.0 * 25.0 : 0.0;
    const double ping = std::max(0.0, 30.0 - std::min(reading.pingMs().value_or(120.0), 120.0) / 4.0) / 30.0;
    const double jitter = std::max(0.0, 10.0 - std::min(reading.jitterMs().value_or(50.0), 50.0) / 5.0) / 10.0;
    // With an upload value the weights add up to 110: a reading may fall a
    // little short in each term and still reach 100.
    const double downloadWeight = hasUpload ? 45.0 : 58.0;
    const double pingWeight = hasUpload ? 30.0 : 32.0;
    return finalScore((download * downloadWeight + upload) + ping * pingWeight + jitter * 10.0);
}

std::int64_t scoreProfileResults(const QList<ProfileResult> &results)
{
    const auto best = bestResult(results);
    if (!best)
        return 0;
    const double jitter = std::min(best->jitterMs(), 60.0);
    return finalScore(100.0 - best->averageMs() / 2.0 - jitter / 3.0);
}
