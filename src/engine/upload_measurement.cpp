#include "engine/upload_measurement.h"

#include "engine/live_rate.h"

#include "model/endpoints.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

UploadPlan uploadPlan(bool largeSpeedFile)
{
    return largeSpeedFile ? UploadPlan{4, 10 * 1024 * 1024} : UploadPlan{4, 8 * 1024 * 1024};
}

QByteArray makePayload(std::int64_t size)
{
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    char *bytes = payload.data();
    // The pattern repeats every 256 bytes: write one period, then keep
    // doubling the filled part, so 40 MiB cost a handful of memcpy calls.
    const std::int64_t period = std::min<std::int64_t>(size, 256);
    for (std::int64_t j = 0; j < period; ++j)
        bytes[j] = char((j * 31 + 17) & 0xff);
    for (std::int64_t filled = period; filled < size;) {
        const std::int64_t chunk = std::min(filled, size - filled);
        std::memcpy(bytes + filled, bytes, std::size_t(chunk));
        filled += chunk;
    }
    return payload;
}

QUrl uploadLaneUri(const QUrl &base, std::int64_t cacheBustMicros, int lane)
{
    return withQuery(base, {{QStringLiteral("cacheBust"), QString::number(cacheBustMicros)},
                            {QStringLiteral("lane"), QString::number(lane)}});
}

QCoro::Task<double> measureUploadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, UploadPlan plan,
                                       TransferPublish publish, TransferWatch watch)
{
    // Every lane gets a buffer of its own, all built before the clock starts
    // so that generating them never counts against the rate.
    std::vector<QByteArray> payloads;
    payloads.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane)
        payloads.push_back(makePayload(plan.bytesPerLane));

    // No warm-up mark: the upload's rate spans the whole transfer.
    auto meter = std::make_shared<TransferMeter>(clock, plan.lanes, plan.expectedTotal(), std::nullopt,
                                                 std::move(publish), watch.waiting);
    const TransferLimit limit(clock, watch, *meter);

    std::vector<QCoro::Task<std::int64_t>> lanes;
    lanes.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane) {
        const QUrl uri = uploadLaneUri(base, clock.wallMicros(), lane);
        lanes.push_back(client.uploadBytes(
            uri, payloads[std::size_t(lane)], [meter, lane](std::int64_t sent) { meter->report(lane, sent); },
            limit.lanes()));
    }
    const std::vector<LaneEnd> ends = co_await awaitLaneEnds(std::move(lanes));
    meter->close();
    const auto [finalTotal, endMs] = limit.end(ends, *meter);
    // Counted from the first slice the other end acknowledged: the time
    // before it is connection set-up, which after a download cut by its
    // limit waits seconds behind that download's bytes still queued on a
    // slow line, and says nothing of the upload.
    if (const auto first = meter->firstBytes(); first && endMs > first->first)
        co_return windowMbps(std::max<std::int64_t>(finalTotal - first->second, 0), endMs - first->first);
    co_return windowMbps(finalTotal, std::max<std::int64_t>(endMs, 1));
}
