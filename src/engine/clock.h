#pragma once

#include <cstdint>

// Time as the measurements read it. The product uses the system clocks; tests
// drive a fake one so the timing rules can be checked to the millisecond.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in microseconds from an arbitrary origin.
    virtual std::int64_t monotonicMicros() const = 0;

    // Wall-clock time in microseconds since the Unix epoch (cache-busting only).
    virtual std::int64_t wallMicros() const = 0;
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
