/*
 * Adds up the bytes of parallel lanes, publishes a live rate and ends the phase at its time limit.
 * Lanes call report(), which updates the totals, records a point and publishes once a window has
 * passed; a self-renewing alarm takes over when reports stop coming. TransferLimit cancels the
 * lanes' token when time is up and keeps the count of that moment. awaitLaneEnds() then collects
 * how each lane ended, and end() turns that into a total and a time, or throws.
 */
#include "engine/transfer_phase.h"

#include "engine/live_rate.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// While bytes flow, the reports keep the publishes' rhythm; once no report
// has come for quietMs, ticks publish a little more than a window apart.
constexpr std::int64_t tickAfterMs = publishWindowMs + 30;
constexpr std::int64_t quietMs = 500;

} // namespace

TransferMeter::TransferMeter(const Clock &clock, int lanes, std::int64_t expectedTotal,
                             std::optional<std::int64_t> warmUpMs, TransferPublish publish,
                             std::function<void(bool)> waiting)
    : clock_(clock), stopwatch_(clock), laneBytes_(std::size_t(lanes), 0), expectedTotal_(expectedTotal),
      warmUpAt_(warmUpMs), publish_(std::move(publish)), waiting_(std::move(waiting))
{
    lastPublishedMs_ = stopwatch_.elapsedMs();
    warmUpMs_ = warmUpMs.value_or(0);
    lastBytesMs_ = lastPublishedMs_;
    // From here on points_ is never empty, which liveRate() and note() rely on when they read its
    // front and back.
    points_.push_back(Point{lastPublishedMs_, 0});
    armTick();
}

double TransferMeter::progressOf(std::int64_t total) const
{
    return std::clamp(double(total) / double(expectedTotal_), 0.0, 1.0);
}

void TransferMeter::report(int lane, std::int64_t running)
{
    if (closed_)
        return;
    const std::int64_t now = nowMs();
    auto &bytes = laneBytes_[std::size_t(lane)];
    // `running` is the lane's total, not an increment: a lane at 300 that reports 500 adds 200.
    total_ += running - bytes;
    const bool grew = running > bytes;
    bytes = running;
    lastReportMs_ = now;
    if (grew) {
        if (!firstBytes_)
            firstBytes_.emplace(now, total_);
        lastBytesMs_ = now;
        // The exchange clears the flag, so the owner hears false once for each wait it was told
        // of.
        if (std::exchange(waitingShown_, false) && waiting_)
            waiting_(false);
    }
    note(now);
    if (warmUpAt_ && !warmed_ && now >= *warmUpAt_) {
        // The window restarts at the mark without publishing.
        warmed_ = true;
        // Moving the publish marks too means the maybePublish() below sees a window of 0 ms and
        // returns.
        warmUpBytes_ = lastPublishedBytes_ = total_;
        warmUpMs_ = lastPublishedMs_ = now;
    }
    maybePublish(now);
}

// Later reports are ignored, so the totals stay readable and stand still from here.
void TransferMeter::close()
{
    closed_ = true;
    tick_.reset();
}

std::optional<double> TransferMeter::liveRate(std::int64_t nowMs, std::int64_t total) const
{
    // The newest point at least a span old, or the oldest one kept.
    const Point *from = &points_.front();
    // Points are in rising time order. At 5000 with points at 0, 1900 and 2100 the start is 1900,
    // the last one not after 2000.
    for (const Point &point : points_) {
        if (point.ms > nowMs - liveRateSpanMs)
            break;
        from = &point;
    }
    // No time has passed since the starting point, so there is no rate to divide out.
    if (nowMs <= from->ms)
        return std::nullopt;
    const double rate = windowMbps(total - from->total, nowMs - from->ms);
    const std::int64_t quietMs = nowMs - lastBytesMs_;
    if (quietMs <= liveFallAfterMs)
        return rate;
    // Silent for 2000 ms, the factor is (3000 - 2000) / (3000 - 1000) = 0.5; past 3000 ms it would
    // go negative and is held at 0.
    const double left = double(liveZeroAfterMs - quietMs) / double(liveZeroAfterMs - liveFallAfterMs);
    return rate * std::max(left, 0.0);
}

void TransferMeter::note(std::int64_t nowMs)
{
    // Lanes reporting within the same millisecond share one point, so the times strictly rise.
    if (points_.back().ms == nowMs)
        points_.back().total = total_;
    else
        points_.push_back(Point{nowMs, total_});
    // Keep one point at least a span old: the live rate's start.
    while (points_.size() > 2 && points_[1].ms <= nowMs - liveRateSpanMs)
        points_.pop_front();
}

void TransferMeter::maybePublish(std::int64_t nowMs)
{
    if (nowMs - lastPublishedMs_ < publishWindowMs)
        return;
    // The window's values are read before they move on.
    const std::optional<double> rate = liveRate(nowMs, total_);
    lastPublishedBytes_ = total_;
    lastPublishedMs_ = nowMs;
    // Armed before the callback, so a publish_ that closes the meter drops this tick as well.
    armTick();
    if (publish_)
        publish_(progressOf(total_), rate);
}

void TransferMeter::armTick()
{
    if (closed_)
        return;
    const std::int64_t now = nowMs();
    // The latest of three moments, at least 1 ms ahead. Published at 1000, last report at 1200,
    // now 1210: due at 1700. With the last report long past and a publish just made at 2000: due
    // at 2250.
    const std::int64_t dueMs = std::max({now + 1, lastPublishedMs_ + tickAfterMs, lastReportMs_ + quietMs});
    const std::int64_t waitMicros = (dueMs - now) * 1000;
    tick_ = clock_.alarmAt(clock_.monotonicMicros() + waitMicros, [this] { tick(); });
}

void TransferMeter::tick()
{
    if (closed_)
        return;
    const std::int64_t now = nowMs();
    note(now);
    // Measured from the last growth of the total, so a lane repeating the same count does not hold
    // this off.
    if (!waitingShown_ && now - lastBytesMs_ >= networkWaitMs) {
        waitingShown_ = true;
        if (waiting_)
            waiting_(true);
    }
    // Reports do not move an alarm already set, so it can fire while they still flow; then it is
    // only set again. Both branches arm the next tick.
    if (now - lastPublishedMs_ >= publishWindowMs && now - lastReportMs_ >= quietMs)
        maybePublish(now);
    else
        armTick();
}

QCoro::Task<std::vector<LaneEnd>> awaitLaneEnds(std::vector<QCoro::Task<std::int64_t>> lanes)
{
    std::vector<LaneEnd> ends;
    ends.reserve(lanes.size());
    // The lanes already run side by side, so awaiting them in order costs no time. Catching each
    // failure lets the remaining lanes be awaited too.
    for (auto &lane : lanes) {
        try {
            ends.push_back(LaneEnd{co_await lane, nullptr});
        } catch (...) {
            ends.push_back(LaneEnd{std::nullopt, std::current_exception()});
        }
    }
    co_return ends;
}

TransferLimit::TransferLimit(const Clock &clock, const TransferWatch &watch, const TransferMeter &meter)
    : stop_(watch.stop), lanes_(RequestCancel::childOf(watch.stop))
{
    // Time counts from this construction. The alarm refers to the meter, which must outlive this
    // object.
    alarm_ = clock.alarmAt(clock.monotonicMicros() + watch.limitMs * 1000, [this, &meter] {
        // Moment and count are kept before the cancel, which may end lanes at once. The token is a
        // child, so the run's own stop stays untouched.
        struckAtMs_ = meter.nowMs();
        countedWhenStruck_ = meter.total();
        lanes_->cancel();
    });
}

TransferLimit::End TransferLimit::end(const std::vector<LaneEnd> &ends, const TransferMeter &meter) const
{
    // Called even when the limit struck, because it throws for a stop or a genuine failure; its
    // sum is used only otherwise.
    const std::vector<std::int64_t> laneCounts = counts(ends, meter);
    if (struck())
        return End{countedWhenStruck(), struckAtMs()};
    return End{std::accumulate(laneCounts.begin(), laneCounts.end(), std::int64_t(0)), meter.nowMs()};
}

std::vector<std::int64_t> TransferLimit::counts(const std::vector<LaneEnd> &ends, const TransferMeter &meter) const
{
    // Checked first: a stop also cancels the lanes' token, and after a strike its cancellations
    // would look like cuts.
    if (stopped()) {
        throw CancelledRequest("the run was stopped", QUrl());
    }
    std::vector<std::int64_t> counts;
    counts.reserve(ends.size());
    std::exception_ptr firstFailure;
    for (std::size_t lane = 0; lane < ends.size(); ++lane) {
        const LaneEnd &end = ends[lane];
        if (end.bytes) {
            counts.push_back(*end.bytes);
            continue;
        }
        bool cut = false;
        // The type is learned by rethrowing. Only a CancelledRequest after the strike is a cut; a
        // connection failure stays a failure even then.
        if (struck()) {
            try {
                std::rethrow_exception(end.failure);
            } catch (const CancelledRequest &) {
                cut = true;
            } catch (...) {
            }
        }
        if (cut) {
            counts.push_back(meter.laneBytes(int(lane)));
        } else {
            if (!firstFailure)
                firstFailure = end.failure;
            // Keeps the list in lane order; it is never returned, as the failure is thrown below.
            counts.push_back(0);
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    return counts;
}
