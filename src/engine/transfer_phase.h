#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the download and the upload share: lanes started together, counted
// together, shown live on the gauge, and ended by a time limit.

// Receives the progress (0..1) and, when a window closed, the raw rate in
// Mbps to show; the owner smooths it onto the gauge.
using TransferPublish = std::function<void(double progress, std::optional<double> windowMbps)>;

// Shortest time between two publishes of the live rate.
inline constexpr std::int64_t publishWindowMs = 220;
// A phase ends this long after it began, whatever its lanes are doing: on a
// slow line the rest would cost minutes and the user's data, and say nothing
// more about the line.
inline constexpr std::int64_t transferLimitMs = 15000;
// The live rate is the rate over this much of the latest time. A window as
// short as the publish window shows every burst with which TCP hands over
// bytes held back behind a lost packet (or, for an upload, acknowledges
// them), and every hitch of the thread that counts them, as a rate the line
// never had: a span of seconds spreads such a burst over the time the bytes
// really took.
inline constexpr std::int64_t liveRateSpanMs = 3000;
// Once no byte has come for liveFallAfterMs the live rate falls in a
// straight line, to 0 at liveZeroAfterMs.
inline constexpr std::int64_t liveFallAfterMs = 1000;
inline constexpr std::int64_t liveZeroAfterMs = 3000;
// After this long without a byte the phase is waiting for the network, and
// says so.
inline constexpr std::int64_t networkWaitMs = 5000;

// How a phase meets its owner beyond the publishes.
struct TransferWatch {
    // The run's stop: cancelled, every lane ends at once and the phase
    // fails with CancelledRequest.
    CancelToken stop;
    // Told true once no byte has come for networkWaitMs, false when bytes
    // come again.
    std::function<void(bool waiting)> waiting;
    std::int64_t limitMs = transferLimitMs;
};

// The lanes' running totals and the live rate of one phase. Progress
// callbacks of different lanes interleave on the one event loop, each
// running to its end, so plain fields serve.
class TransferMeter {
public:
    // `warmUpMs`: the first report this late or later marks where the final
    // rate is counted from (the download's); none for the upload.
    TransferMeter(const Clock &clock, int lanes, std::int64_t expectedTotal, std::optional<std::int64_t> warmUpMs,
                  TransferPublish publish, std::function<void(bool)> waiting);
    TransferMeter(const TransferMeter &) = delete;
    TransferMeter &operator=(const TransferMeter &) = delete;

    // Lane `lane` has carried `running` bytes in all.
    void report(int lane, std::int64_t running);
    // Ends the live part: no publish, tick or waiting call after this.
    void close();

    std::int64_t nowMs() const { return stopwatch_.elapsedMs(); }
    std::int64_t total() const { return total_; }
    std::int64_t laneBytes(int lane) const { return laneBytes_[std::size_t(lane)]; }
    double progressOf(std::int64_t total) const;
    bool warmed() const { return warmed_; }
    std::int64_t warmUpBytes() const { return warmUpBytes_; }
    std::int64_t warmUpMs() const { return warmUpMs_; }
    std::int64_t lastPublishedMs() const { return lastPublishedMs_; }
    // When the first bytes were counted, and how many: where the lanes'
    // connections were up and carrying.
    std::optional<std::pair<std::int64_t, std::int64_t>> firstBytes() const { return firstBytes_; }
    std::int64_t lastPublishedBytes() const { return lastPublishedBytes_; }

    // The live rate at `nowMs` with `total` bytes counted: over the latest
    // liveRateSpanMs (or since the start when the phase is younger), falling
    // to 0 once no byte has come for a while.
    std::optional<double> liveRate(std::int64_t nowMs, std::int64_t total) const;

private:
    struct Point {
        std::int64_t ms;
        std::int64_t total;
    };

    // Publishes when a window has passed; `fromTick` when no report came.
    void maybePublish(std::int64_t nowMs);
    void note(std::int64_t nowMs);
    void armTick();
    void tick();

    const Clock &clock_;
    Stopwatch stopwatch_;
    std::vector<std::int64_t> laneBytes_;
    std::int64_t total_ = 0;
    std::int64_t expectedTotal_;
    std::optional<std::int64_t> warmUpAt_;
    TransferPublish publish_;
    std::function<void(bool)> waiting_;
    std::int64_t lastPublishedBytes_ = 0;
    std::int64_t lastPublishedMs_ = 0;
    bool warmed_ = false;
    std::int64_t warmUpBytes_ = 0;
    std::int64_t warmUpMs_ = 0;
    // When a lane last reported, when the total last grew, and whether the
    // phase said it waits.
    std::int64_t lastReportMs_ = 0;
    std::int64_t lastBytesMs_ = 0;
    bool waitingShown_ = false;
    std::deque<Point> points_;
    std::optional<std::pair<std::int64_t, std::int64_t>> firstBytes_;
    std::unique_ptr<Alarm> tick_;
    bool closed_ = false;
};

// One lane's end: its byte count, or its failure.
struct LaneEnd {
    std::optional<std::int64_t> bytes;
    std::exception_ptr failure;
};

// Waits for every lane, started beforehand, and returns how each ended, in
// lane order.
QCoro::Task<std::vector<LaneEnd>> awaitLaneEnds(std::vector<QCoro::Task<std::int64_t>> lanes);

// The time limit of one phase: when it strikes, the lanes' token is
// cancelled and the moment kept.
class TransferLimit {
public:
    TransferLimit(const Clock &clock, const TransferWatch &watch, const TransferMeter &meter);

    // The token the lanes are made with: ended by the run's stop or by the limit.
    const CancelToken &lanes() const { return lanes_; }
    bool struck() const { return struckAtMs_.has_value(); }
    // When it struck, on the meter's clock, and what had been counted by then.
    std::int64_t struckAtMs() const { return *struckAtMs_; }
    std::int64_t countedWhenStruck() const { return countedWhenStruck_; }
    // Whether the run's stop ended the phase.
    bool stopped() const { return stop_ && stop_->cancelled(); }

    // What the phase counted and when it ended: every lane's count once all
    // have ended, or what had been counted when the limit struck. Throws as
    // counts() does.
    struct End {
        std::int64_t total;
        std::int64_t ms;
    };
    End end(const std::vector<LaneEnd> &ends, const TransferMeter &meter) const;

private:
    // The lanes' byte counts once all have ended: a lane the limit cut
    // counts what it carried until then. Throws CancelledRequest after a
    // stop, else the first failure of a lane the limit did not cut, once
    // every lane has ended.
    std::vector<std::int64_t> counts(const std::vector<LaneEnd> &ends, const TransferMeter &meter) const;

    CancelToken stop_;
    CancelToken lanes_;
    std::unique_ptr<Alarm> alarm_;
    std::optional<std::int64_t> struckAtMs_;
    std::int64_t countedWhenStruck_ = 0;
};
