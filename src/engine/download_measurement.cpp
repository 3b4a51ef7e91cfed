#include "engine/download_measurement.h"

#include "engine/lanes.h"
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

QUrl downloadLaneUri(const QUrl &base, std::int64_t bytes, std::int64_t cacheBustMicros, int lane)
{
    return withQuery(base, {{QStringLiteral("bytes"), QString::number(bytes)},
                            {QStringLiteral("cacheBust"), QString::number(cacheBustMicros)},
                            {QStringLiteral("lane"), QString::number(lane)}});
}

namespace {

// The running totals of all lanes and the current publish window. Progress
// callbacks of different lanes interleave on the one event loop, each running
// to its end, so plain fields serve.
struct DownloadMeter {
    explicit DownloadMeter(const Clock &clock) : stopwatch(clock) {}

    Stopwatch stopwatch;
    std::vector<std::int64_t> laneBytes;
    std::int64_t expectedTotal = 0;
    std::int64_t lastPublishedBytes = 0;
    std::int64_t lastPublishedMs = 0;
    bool warmed = false;
    std::int64_t warmUpBytes = 0;
    std::int64_t warmUpMs = downloadWarmUpMs;

    double progressOf(std::int64_t total) const
    {
        return std::clamp(double(total) / double(expectedTotal), 0.0, 1.0);
    }

    void report(int lane, std::int64_t running, const TransferPublish &publish)
    {
        const std::int64_t nowMs = stopwatch.elapsedMs();
        laneBytes[std::size_t(lane)] = running;
        const std::int64_t total = std::accumulate(laneBytes.begin(), laneBytes.end(), std::int64_t(0));
        if (!warmed && nowMs >= downloadWarmUpMs) {
            warmed = true;
            warmUpBytes = lastPublishedBytes = total;
            warmUpMs = lastPublishedMs = nowMs;
        }
        if (nowMs - lastPublishedMs >= publishWindowMs) {
            publish(progressOf(total), windowMbps(total - lastPublishedBytes, nowMs - lastPublishedMs));
            lastPublishedBytes = total;
            lastPublishedMs = nowMs;
        }
    }
};

} // namespace

QCoro::Task<double> measureDownloadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, DownloadPlan plan,
                                         TransferPublish publish)
{
    // Shared with the lanes' callbacks, which the client may hold a moment
    // longer than this frame lives.
    auto meter = std::make_shared<DownloadMeter>(clock);
    meter->laneBytes.assign(std::size_t(plan.lanes), 0);
    meter->expectedTotal = plan.expectedTotal();
    meter->lastPublishedMs = meter->stopwatch.elapsedMs();

    std::vector<QCoro::Task<std::int64_t>> lanes;
    lanes.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane) {
        const QUrl uri = downloadLaneUri(base, plan.bytesPerLane, clock.wallMicros(), lane);
        lanes.push_back(client.downloadBytes(uri, [meter, lane, publish](std::int64_t running) {
            meter->report(lane, running, publish);
        }));
    }
    const auto counts = co_await awaitLanes(std::move(lanes));

    const std::int64_t finalTotal = std::accumulate(counts.begin(), counts.end(), std::int64_t(0));
    const std::int64_t endMs = meter->stopwatch.elapsedMs();
    std::optional<double> lastWindow;
    if (endMs > meter->lastPublishedMs)
        lastWindow = windowMbps(finalTotal - meter->lastPublishedBytes, endMs - meter->lastPublishedMs);
    publish(1.0, lastWindow);

    if (meter->warmed)
        co_return windowMbps(std::max<std::int64_t>(finalTotal - meter->warmUpBytes, 0),
                             std::max<std::int64_t>(endMs - meter->warmUpMs, 1));
    co_return windowMbps(finalTotal, std::max<std::int64_t>(endMs, 1));
}
