#pragma once

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// How a task ended: its value, or the failure it raised, or neither when it
// did not end in time.
template <class T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    // True when the task failed with an exception of type E.
    template <class E>
    bool failedWith() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

namespace detail {

template <class T>
QCoro::Task<> settleInto(std::shared_ptr<TaskOutcome<T>> outcome, std::shared_ptr<QEventLoop> loop,
                         QCoro::Task<T> task)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    loop->quit();
}

} // namespace detail

// Runs the event loop until `task` ends, for at most `limitMs` of real time.
// Failures are caught and handed back instead of unwinding the test.
template <class T>
TaskOutcome<T> settle(QCoro::Task<T> task, int limitMs = 20000)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    auto loop = std::make_shared<QEventLoop>();
    auto waiter = detail::settleInto(outcome, loop, std::move(task));
    if (!outcome->finished) {
        QTimer::singleShot(limitMs, loop.get(), [loop] { loop->quit(); });
        loop->exec();
    }
    return *outcome;
}
