#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <variant>

// How a task ended: its value (std::monostate for a task without one), or the
// failure it raised, or neither when it did not end in time.
template <class T>
struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Value> value;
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

// Thrown by await() when its task did not end in time, after the test has
// been marked failed: nothing the test does after that point would mean much.
// A benchmark, which has no test to fail, reports its message.
struct TaskTimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

template <class T>
QCoro::Task<> settleInto(std::shared_ptr<TaskOutcome<T>> outcome, std::shared_ptr<QEventLoop> loop,
                         QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value = co_await task;
        }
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

// Long enough for a whole run against the reference service under the
// sanitizers, well short of CTest's limit for the executable.
inline constexpr int awaitLimitMs = 120000;

// Runs `task` to its end like settle() and returns its value or rethrows its
// failure. A task still running after `limitMs` fails the test at the
// caller's line and throws TaskTimedOut.
template <class T>
T await(QCoro::Task<T> task, int limitMs = awaitLimitMs,
        std::source_location where = std::source_location::current())
{
    TaskOutcome<T> outcome = settle(std::move(task), limitMs);
    if (!outcome.finished) {
        const QByteArray message = "the awaited task did not end within " + QByteArray::number(limitMs) + " ms";
        QTest::qFail(message.constData(), where.file_name(), int(where.line()));
        throw TaskTimedOut(message.toStdString());
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}
