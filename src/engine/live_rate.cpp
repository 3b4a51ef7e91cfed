/*
 * Turns byte counts into megabits per second and eases a gauge towards each new sample.
 */
#include "engine/live_rate.h"

#include <algorithm>
#include <cmath>

double windowMbps(std::int64_t bytes, std::int64_t ms)
{
    return double(bytes) * 8.0 / double(ms) / 1000.0;
}

double smoothLiveMbps(double sample, double current)
{
    if (!std::isfinite(sample) || !(sample > 0.0))
        return 0.0;
    if (!(current > 0.0))
        return std::min(sample, std::max(6.0, 0.34 * sample));

    // From 100, a sample of 200 is capped at 148, giving 116.32; 10 is raised to 72, giving 94.96.
    double target = sample;
    if (target > current)
        target = std::min(target, 1.38 * current + 10.0);
    else
        target = std::max(target, 0.72 * current);
    const double factor = target >= current ? 0.34 : 0.18;
    return current + (target - current) * factor;
}
