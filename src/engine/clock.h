#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A wake-up on the event loop at a time of a Clock; destroyed before it
// rings, it never rings.
class Alarm {
public:
    virtual ~Alarm() = default;
};

// Time as the measurements read it. The product uses the system clocks; tests
// drive a fake one so the timing rules can be checked to the millisecond.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in microseconds from an arbitrary origin.
    virtual std::int64_t monotonicMicros() const = 0;

    // Wall-clock time in microseconds since the Unix epoch (cache-busting only).
    virtual std::int64_t wallMicros() const = 0;

    // Calls `ring` from the event loop once monotonicMicros() has reached
    // `atMicros` (on the next turn when it already has). The time limits of
    // the measurements use it, so a test's clock decides when they strike.
    virtual std::unique_ptr<Alarm> alarmAt(std::int64_t atMicros, std::function<void()> ring) const;
};

// steady_clock and system_clock.
const Clock &systemClock();

// A stopwatch on a Clock, started when it is made.
class Stopwatch {
public:
    explicit Stopwatch(const Clock &clock) : clock_(clock), start_(clock.monotonicMicros()) {}

    std::int64_t elapsedMicros() const { return clock_.monotonicMicros() - start_; }

    // Whole milliseconds, rounded down: the unit of the transfer windows.
    std::int64_t elapsedMs() const { return elapsedMicros() / 1000; }

private:
    const Clock &clock_;
    std::int64_t start_;
};
