#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"
#include "engine/transfer_phase.h"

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

// Progress reports earlier than this after the start are connection set-up
// and TCP slow start; the final rate is counted from the first report after it.
inline constexpr std::int64_t downloadWarmUpMs = 700;

// Runs the plan's lanes against `base` all at once and returns the download
// rate in Mbps from the warm-up mark to the end (over the whole time if the
// download ended before the mark). The end is when every lane has ended, or
// the watch's time limit, whichever comes first: lanes still running then are
// cut, and what they carried until then counts. Publishes at most once per
// window while the phase runs, also when no byte comes, and once more at the
// end. A lane that fails, or ends with fewer bytes than it asked for, fails
// the measurement once every lane has ended; a stop fails it at once with
// CancelledRequest.
QCoro::Task<double> measureDownloadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, DownloadPlan plan,
                                         TransferPublish publish, TransferWatch watch = {});
