#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <vector>

// Waits for every lane of a parallel transfer, started beforehand, and
// returns their byte counts in lane order. A failed lane does not cut the
// others short: the first failure is raised only once all lanes have ended.
inline QCoro::Task<std::vector<std::int64_t>> awaitLanes(std::vector<QCoro::Task<std::int64_t>> lanes)
{
    std::vector<std::int64_t> counts;
    counts.reserve(lanes.size());
    std::exception_ptr firstFailure;
    for (auto &lane : lanes) {
        try {
            counts.push_back(co_await lane);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
            counts.push_back(0);
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return counts;
}
