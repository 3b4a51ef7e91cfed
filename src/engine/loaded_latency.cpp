/*
 * Samples latency during a transfer by timing one-byte downloads one after another, and reduces
 * them to a median. start() launches the run() coroutine, which alternates between a timed request
 * and a pause. stop() breaks off whichever is under way, and finish() waits for run() to end
 * before it reads the samples.
 */
#include "engine/loaded_latency.h"

#include "model/endpoints.h"

#include <algorithm>
#include <utility>

QUrl loadedSampleUri(const QUrl &base, LoadDirection direction, int index)
{
    return withQuery(base, {{QStringLiteral("bytes"), QStringLiteral("1")},
                            {QStringLiteral("during"), direction == LoadDirection::download
                                                           ? QStringLiteral("download")
                                                           : QStringLiteral("upload")},
                            {QStringLiteral("r"), QString::number(index)}});
}

std::optional<double> loadedLatencyOf(QList<double> samples)
{
    if (samples.size() < 2)
        return std::nullopt;
    // For 20, 80, 10 and 30 the sorted middle pair, 20 and 30, gives 25; the outlier has no pull.
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
}

LoadedLatencySeries::LoadedLatencySeries(SpeedTestClient &client, const Clock &clock, QUrl base,
                                         LoadDirection direction)
    : client_(client), clock_(clock), base_(std::move(base)), direction_(direction)
{
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pauseTimer_, &QTimer::timeout, [this] { wake(); });
}

void LoadedLatencySeries::start()
{
    // run() begins executing as soon as it is called and reads phase_ at once, so the stopwatch
    // must exist first.
    phase_.emplace(clock_);
    running_.emplace(run());
}

void LoadedLatencySeries::stop()
{
    // Set before anything is woken, so that run() sees it on resuming and leaves its loop.
    stopped_ = true;
    if (inFlight_)
        inFlight_->cancel();
    pauseTimer_.stop();
    wake();
}

QCoro::Task<std::optional<double>> LoadedLatencySeries::finish()
{
    stop();
    if (running_)
        co_await *running_;
    co_return loadedLatencyOf(samples_);
}

void LoadedLatencySeries::Pause::await_suspend(std::coroutine_handle<> waiter)
{
    series->paused_ = waiter;
    series->pauseTimer_.start(int(ms));
}

void LoadedLatencySeries::wake()
{
    // The handle is cleared before resuming, because run() may reach its next pause inside
    // resume() and store a new one there.
    if (auto waiter = std::exchange(paused_, {}))
        waiter.resume();
}

QCoro::Task<> LoadedLatencySeries::run()
{
    for (int index = 0; !stopped_; ++index) {
        const std::int64_t startedMs = phase_->elapsedMs();
        inFlight_ = std::make_shared<RequestCancel>();
        std::optional<double> sampleMs;
        try {
            // Timed by the client, like the ping series, so the two compare.
            sampleMs = co_await client_.timeDownload(loadedSampleUri(base_, direction_, index), inFlight_);
        } catch (...) {
            // A failed sample says nothing about the load; the next one may.
        }
        inFlight_.reset();
        // Still in flight when the lanes ended: it timed the end of the load.
        if (stopped_)
            break;
        if (sampleMs && startedMs >= loadedRampUpMs)
            samples_.append(*sampleMs);
        // The request's own time comes off the pause, so spacing is counted from start to start.
        co_await Pause{this, startedMs + loadedSampleSpacingMs - phase_->elapsedMs()};
    }
}
