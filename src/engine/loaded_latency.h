#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"

#include <QList>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>

// Latency while the line is busy: timed one-byte requests to the ping address
// while the lanes of a transfer run, so the queue the lanes build up shows.

enum class LoadDirection { download, upload };

// The next sample starts this long after the previous one started, or at once
// when the previous one took longer.
inline constexpr std::int64_t loadedSampleSpacingMs = 250;
// Samples started earlier than this into the phase meet a load still ramping
// up and are not counted.
inline constexpr std::int64_t loadedRampUpMs = 700;

// Sample `index` of a phase: `base` with its whole query replaced by bytes=1,
// during=download|upload and r=<index>, in that order.
QUrl loadedSampleUri(const QUrl &base, LoadDirection direction, int index);

// The median of the counted samples; nothing for fewer than two (a transfer
// too short to tell).
std::optional<double> loadedLatencyOf(QList<double> samples);

// One phase's series, one request at a time. The client never puts a request
// on a connection that is carrying another, so no sample shares a lane's
// connection. A failed sample is dropped and the series goes on. Once started,
// finish() must have completed before the series is destroyed.
class LoadedLatencySeries {
public:
    LoadedLatencySeries(SpeedTestClient &client, const Clock &clock, QUrl base, LoadDirection direction);
    LoadedLatencySeries(const LoadedLatencySeries &) = delete;
    LoadedLatencySeries &operator=(const LoadedLatencySeries &) = delete;

    // Starts the series; the phase's time counts from here. Call it once the
    // lanes are on their way.
    void start();

    // Ends the series at once: a sample in flight is cancelled and not
    // counted, a pause ends, no request follows.
    void stop();

    // Stops the series and completes with the phase's loaded latency, in ms.
    QCoro::Task<std::optional<double>> finish();

private:
    struct Pause {
        LoadedLatencySeries *series;
        std::int64_t ms;
        bool await_ready() const noexcept { return series->stopped_ || ms <= 0; }
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}
    };

    QCoro::Task<> run();
    void wake();

    SpeedTestClient &client_;
    const Clock &clock_;
    QUrl base_;
    LoadDirection direction_;
    std::optional<Stopwatch> phase_;
    QList<double> samples_;
    bool stopped_ = false;
    std::shared_ptr<RequestCancel> inFlight_;
    QTimer pauseTimer_;
    std::coroutine_handle<> paused_;
    std::optional<QCoro::Task<>> running_;
};
