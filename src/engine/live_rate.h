#pragma once

#include <cstdint>

// Megabits per second of `bytes` carried in `ms` milliseconds
// (bits / milliseconds / 1000). The caller guarantees ms > 0.
double windowMbps(std::int64_t bytes, std::int64_t ms);

// The next gauge value for a raw rate sample, given the gauge's current value.
// It rises faster than it falls and never jumps far from where it is; the
// first sample of a phase (current <= 0) is damped so a burst at connection
// set-up does not fling the needle.
double smoothLiveMbps(double sample, double current);
