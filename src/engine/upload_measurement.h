#pragma once

#include "engine/clock.h"
#include "engine/transfer_phase.h"
#include "engine/speed_test_client.h"

#include <QByteArray>
#include <QUrl>

#include <cstdint>

struct UploadPlan {
    int lanes;
    std::int64_t bytesPerLane;

    std::int64_t expectedTotal() const { return lanes * bytesPerLane; }
};

// 4 lanes of 8 MiB, or of 10 MiB with the large setting.
UploadPlan uploadPlan(bool largeSpeedFile);

// `size` bytes where byte j is (j * 31 + 17) mod 256: 17, 48, 79, ... 234, 9, ...
// Not compressible into anything the rate would notice, and cheap to build.
QByteArray makePayload(std::int64_t size);

// Lane `lane`'s address: `base` with its whole query replaced by cacheBust and
// lane, in that order.
QUrl uploadLaneUri(const QUrl &base, std::int64_t cacheBustMicros, int lane);

// Builds one payload per lane, then posts them all at once to `base` and
// returns the average rate in Mbps from the first slice acknowledged until
// every server answer has arrived, or until the watch's time limit, when
// lanes still running are cut and the bytes the network carried until then
// count.
// Publishes at most once per window while the phase runs, also when no byte
// goes out, and not at the end. Fails with the first failure of a lane the
// limit did not cut, but only after every lane has ended; a stop fails it at
// once with CancelledRequest. The payloads are freed when the measurement
// ends.
QCoro::Task<double> measureUploadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, UploadPlan plan,
                                       TransferPublish publish, TransferWatch watch = {});
