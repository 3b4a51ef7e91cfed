/*
 * Measures download speed by running several requests at once and dividing the bytes they carried
 * by the time taken. The lanes' callbacks feed one shared meter. Once all lanes have ended, short
 * answers are turned into failures, the limit settles the total and end time, and a last report
 * goes out before the rate is returned.
 */
#include "engine/download_measurement.h"

#include "engine/live_rate.h"

#include "model/endpoints.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

DownloadPlan downloadPlan(bool largeSpeedFile)
{
    return largeSpeedFile ? DownloadPlan{10, 50'000'000} : DownloadPlan{8, 25'000'000};
}

// The lane number keeps the addresses distinct even when two lanes read the same microsecond from
// the clock.
QUrl downloadLaneUri(const QUrl &base, std::int64_t bytes, std::int64_t cacheBustMicros, int lane)
{
    return withQuery(base, {{QStringLiteral("bytes"), QString::number(bytes)},
                            {QStringLiteral("cacheBust"), QString::number(cacheBustMicros)},
                            {QStringLiteral("lane"), QString::number(lane)}});
}

QCoro::Task<double> measureDownloadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, DownloadPlan plan,
                                         TransferPublish publish, TransferWatch watch)
{
    // Shared with the lanes' callbacks, which the client may hold a moment
    // longer than this frame lives.
    auto meter = std::make_shared<TransferMeter>(clock, plan.lanes, plan.expectedTotal(), downloadWarmUpMs, publish,
                                                 watch.waiting);
    const TransferLimit limit(clock, watch, *meter);

    std::vector<QUrl> uris;
    std::vector<QCoro::Task<std::int64_t>> lanes;
    lanes.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane) {
        uris.push_back(downloadLaneUri(base, plan.bytesPerLane, clock.wallMicros(), lane));
        lanes.push_back(client.downloadBytes(
            uris.back(), [meter, lane](std::int64_t running) { meter->report(lane, running); }, limit.lanes()));
    }
    std::vector<LaneEnd> ends = co_await awaitLaneEnds(std::move(lanes));
    meter->close();
    // A lane that ended well with less than it asked for measured a server
    // that stopped short, not the line.
    for (std::size_t lane = 0; lane < ends.size(); ++lane) {
        // Done before limit.end() takes the ends: with 25,000,000 bytes asked, a lane that ended
        // at 24,999,999 goes in as failed.
        LaneEnd &end = ends[lane];
        if (end.bytes && *end.bytes < plan.bytesPerLane) {
            end.failure = std::make_exception_ptr(TransportError("the answer was shorter than asked", uris[lane]));
            end.bytes.reset();
        }
    }
    const auto [finalTotal, endMs] = limit.end(ends, *meter);
    std::optional<double> lastWindow;
    // With no time since the last publication there is no window to rate, and lastWindow stays
    // empty.
    if (endMs > meter->lastPublishedMs())
        lastWindow = meter->liveRate(endMs, finalTotal);
    publish(1.0, lastWindow);

    // A total of 200,000,000 bytes at 8,300 ms with the mark at 10,000,000 bytes and 700 ms leaves
    // 190,000,000 over 7,600 ms: 200 Mbps. The 1 ms floor keeps the divisor above zero.
    if (meter->warmed())
        co_return windowMbps(std::max<std::int64_t>(finalTotal - meter->warmUpBytes(), 0),
                             std::max<std::int64_t>(endMs - meter->warmUpMs(), 1));
    co_return windowMbps(finalTotal, std::max<std::int64_t>(endMs, 1));
}
