#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

struct DownloadPlan {
    int lanes;
    std::int64_t bytesPerLane;

    std::int64_t expectedTotal() const { return lanes * bytesPerLane; }
};

// 8 lanes of 25,000,000 bytes, or 10 of 50,000,000 with the large setting.
DownloadPlan downloadPlan(bool largeSpeedFile);

// Lane `lane`'s address: `base` with its whole query replaced by
// bytes, cacheBust and lane, in that order.
QUrl downloadLaneUri(const QUrl &base, std::int64_t bytes, std::int64_t cacheBustMicros, int lane);

// Receives the progress (0..1) and, when a window closed, the raw rate of
// that window in Mbps; the owner smooths it onto the gauge.
using TransferPublish = std::function<void(double progress, std::optional<double> windowMbps)>;

// Progress reports earlier than this after the start are connection set-up
// and TCP slow start; the final rate is counted from the first report after it.
inline constexpr std::int64_t downloadWarmUpMs = 700;
// Shortest window between two publishes of the live rate.
inline constexpr std::int64_t publishWindowMs = 220;

// Runs the plan's lanes against `base` all at once and returns the download
// rate in Mbps from the warm-up mark to the end (over the whole time if the
// download ended before the mark). Publishes at most once per window while the
// bytes arrive, and once more when all lanes have ended. Fails with the first
// lane failure, but only after every lane has ended.
QCoro::Task<double> measureDownloadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, DownloadPlan plan,
                                         TransferPublish publish);
