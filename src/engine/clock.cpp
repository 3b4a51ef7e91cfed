/*
 * Turns a time on a clock into an event-loop wake-up. alarmAt reads the clock's monotonic time
 * once, when called, and gives the remaining wait to a single-shot timer. The caller owns the
 * returned alarm and must keep it until it rings.
 */
#include "engine/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

class TimerAlarm final : public Alarm {
public:
    TimerAlarm(std::int64_t waitMs, std::function<void()> ring)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // The connection ends with timer_, its sender, so destroying the alarm also drops ring.
        QObject::connect(&timer_, &QTimer::timeout, [ring = std::move(ring)] { ring(); });
        timer_.start(int(std::clamp<std::int64_t>(waitMs, 0, INT_MAX)));
    }

private:
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    std::int64_t monotonicMicros() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    std::int64_t wallMicros() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace

std::unique_ptr<Alarm> Clock::alarmAt(std::int64_t atMicros, std::function<void()> ring) const
{
    // Rounded up, so the alarm never rings before its time.
    const std::int64_t waitMicros = atMicros - monotonicMicros();
    // 1 µs left gives 1 ms, 1001 µs give 2; a past time gives 0 or less, clamped to 0.
    return std::make_unique<TimerAlarm>((waitMicros + 999) / 1000, std::move(ring));
}

const Clock &systemClock()
{
    static const SystemClock clock;
    return clock;
}
