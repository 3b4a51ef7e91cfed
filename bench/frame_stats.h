#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

// CPU time of the whole process (Qt may hand large fills to worker threads),
// which other developers' load on the shared cores inflates far less than
// wall time.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Series {
    double median;
    double p95;
};

inline Series summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::size_t(double(samples.size()) * 0.95)]};
}
