#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

// The test helpers every coroutine test runs its tasks through.
class TestTaskOutcome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A task that never ends must fail the test at the helper's limit, not
    // hold the executable until CTest kills it.
    void awaitFailsAHungTaskAtItsLimit()
    {
        bool ended = false;
        auto slow = [&]() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(1500ms);
            ended = true;
            co_return 1;
        };
        QElapsedTimer timer;
        timer.start();
        QEXPECT_FAIL("", "the helper marks the test failed when the task outlives its limit", Continue);
        QVERIFY_THROWS_EXCEPTION(TaskTimedOut, await(slow(), 200));
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        // Let the task end, so nothing of it outlives the test.
        QTRY_VERIFY(ended);
    }

    void awaitHandsBackValuesAndFailures()
    {
        auto value = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(1ms);
            co_return 7;
        };
        QCOMPARE(await(value()), 7);

        bool ran = false;
        auto nothing = [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            ran = true;
        };
        await(nothing());
        QVERIFY(ran);

        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("refused");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(failing()));

        const auto outcome = settle(failing());
        QVERIFY(outcome.finished && outcome.failedWith<std::runtime_error>());
    }
};

VYN_TEST_GUILESS_MAIN(TestTaskOutcome)
#include "test_task_outcome.moc"
