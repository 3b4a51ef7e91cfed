#include "engine/upload_measurement.h"

#include "engine/lanes.h"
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

namespace {

// Running totals of all lanes and the current publish window; see the
// download's meter. The upload has no warm-up mark.
struct UploadMeter {
    explicit UploadMeter(const Clock &clock) : stopwatch(clock) {}

    Stopwatch stopwatch;
    std::vector<std::int64_t> laneBytes;
    std::int64_t expectedTotal = 0;
    std::int64_t lastPublishedBytes = 0;
    std::int64_t lastPublishedMs = 0;

    void report(int lane, std::int64_t handedOver, const TransferPublish &publish)
    {
        const std::int64_t nowMs = stopwatch.elapsedMs();
        laneBytes[std::size_t(lane)] = handedOver;
        const std::int64_t total = std::accumulate(laneBytes.begin(), laneBytes.end(), std::int64_t(0));
        if (nowMs - lastPublishedMs >= publishWindowMs) {
            publish(std::clamp(double(total) / double(expectedTotal), 0.0, 1.0),
                    windowMbps(total - lastPublishedBytes, std::max<std::int64_t>(nowMs - lastPublishedMs, 1)));
            lastPublishedBytes = total;
            lastPublishedMs = nowMs;
        }
    }
};

} // namespace

QCoro::Task<double> measureUploadLanes(SpeedTestClient &client, const Clock &clock, QUrl base, UploadPlan plan,
                                       TransferPublish publish)
{
    // Every lane gets a buffer of its own, all built before the clock starts
    // so that generating them never counts against the rate.
    std::vector<QByteArray> payloads;
    payloads.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane)
        payloads.push_back(makePayload(plan.bytesPerLane));

    auto meter = std::make_shared<UploadMeter>(clock);
    meter->laneBytes.assign(std::size_t(plan.lanes), 0);
    meter->expectedTotal = plan.expectedTotal();
    meter->lastPublishedMs = meter->stopwatch.elapsedMs();

    std::vector<QCoro::Task<std::int64_t>> lanes;
    lanes.reserve(std::size_t(plan.lanes));
    for (int lane = 0; lane < plan.lanes; ++lane) {
        const QUrl uri = uploadLaneUri(base, clock.wallMicros(), lane);
        lanes.push_back(client.uploadBytes(uri, payloads[std::size_t(lane)], [meter, lane, publish](std::int64_t sent) {
            meter->report(lane, sent, publish);
        }));
    }
    const auto counts = co_await awaitLanes(std::move(lanes));

    const std::int64_t finalTotal = std::accumulate(counts.begin(), counts.end(), std::int64_t(0));
    const std::int64_t elapsedMs = meter->stopwatch.elapsedMs();
    co_return windowMbps(finalTotal, std::max<std::int64_t>(elapsedMs, 1));
}
