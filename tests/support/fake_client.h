#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <cmath>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The events of a fake clock's time line: each runs in its own turn of the
// event loop, in the order of their times (then of their scheduling), and
// moves the clock to its time first.
class FakeTimeline {
public:
    explicit FakeTimeline(std::int64_t &nowMicros) : nowMicros_(nowMicros) {}

    std::uint64_t schedule(std::int64_t atMicros, std::function<void()> run);
    // Drops an event that has not run yet.
    void unschedule(std::uint64_t id);
    // Moves an event that has not run yet to another time.
    void reschedule(std::uint64_t id, std::int64_t atMicros);
    bool pending(std::uint64_t id) const;

    // Called after every event, with the clock at its time.
    std::function<void()> afterEvent;

private:
    struct Event {
        std::int64_t at;
        std::uint64_t order;
        std::uint64_t id;
        std::function<void()> run;
    };
    void runNext();
    void wake();

    std::int64_t &nowMicros_;
    QObject context_;
    std::vector<Event> queue_;
    std::uint64_t nextOrder_ = 0;
    bool scheduled_ = false;
};

// A clock that moves only when told, or when an event of its time line runs.
// Times are kept in microseconds.
class FakeClock : public Clock {
public:
    std::int64_t monotonicMicros() const override { return nowMicros_; }
    std::int64_t wallMicros() const override { return wallOriginMicros + nowMicros_; }
    // Rings as an event of the time line.
    std::unique_ptr<Alarm> alarmAt(std::int64_t atMicros, std::function<void()> ring) const override;

    void setMicros(std::int64_t micros) { nowMicros_ = micros; }
    void setMs(std::int64_t ms) { nowMicros_ = ms * 1000; }
    std::int64_t nowMs() const { return nowMicros_ / 1000; }

    FakeTimeline &timeline() const { return *timeline_; }

    // 2026-01-01T00:00:00Z, so cache-busting values look like real ones.
    static constexpr std::int64_t wallOriginMicros = 1'767'225'600'000'000;

private:
    std::int64_t nowMicros_ = 0;
    std::unique_ptr<FakeTimeline> timeline_ = std::make_unique<FakeTimeline>(nowMicros_);
};

// What the fake answers to one request. Times are relative to the moment the
// request was made, in microseconds; events of all requests in flight run in
// the order of their times, one per turn of the event loop, and move the
// fake clock to their time.
struct FakeReply {
    // Progress reports: (time, running total).
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // When the request ends.
    std::int64_t endMicros = 0;
    // Byte count returned; when absent, the download's `bytes` parameter or
    // the upload's payload size.
    std::optional<std::int64_t> bytes;
    // When set, the request fails with an HttpError of this status.
    std::optional<int> failStatus;
    // When set, the request fails with a TimeoutError instead of ending.
    bool timesOut = false;
    // Latency returned by probeLatency.
    double latencyMs = 10.0;
    // Identity returned by fetchNetworkIdentity; the client's identityAnswer when absent.
    std::optional<NetworkIdentity> identity;

    static std::int64_t ms(double value) { return std::llround(value * 1000.0); }
};

class FakeClient : public SpeedTestClient {
public:
    enum class Kind { download, upload, probe, identity };

    struct Request {
        Kind kind = Kind::download;
        QUrl uri;
        QByteArray payload;
        bool hasProgress = false;
        std::int64_t startedMicros = 0;
        std::optional<std::int64_t> endedMicros;
        bool failed = false;
        // Ended early by its cancel token.
        bool cancelled = false;
    };

    explicit FakeClient(FakeClock &clock);
    ~FakeClient() override;

    // Chooses the reply for each request; the default answers at once with
    // the full size and no progress.
    std::function<FakeReply(const Request &)> responder;
    // Called after every event of the clock's time line has run, with the
    // clock at its time.
    std::function<void()> afterEvent;
    // The identity every lookup returns.
    NetworkIdentity identityAnswer = offlineIdentity;

    // Every request, in the order it was made.
    const QList<Request> &requests() const { return requests_; }
    QList<QUrl> uris() const;
    // Requests of one kind.
    QList<Request> requestsOf(Kind kind) const;

    // A cancelled request ends at the clock's time of the cancel and fails
    // with CancelledRequest; no progress of it comes after the cancel.
    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override;
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override;
    // A download (recorded as one) whose time is the fake clock's from the
    // request to its end.
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override;
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override;
    // Cancelled, it returns the offline identity.
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override;

private:
    // One request in flight: its wake-up on the time line and its cancel.
    struct Flight {
        FakeClient *client = nullptr;
        qsizetype index = 0;
        std::uint64_t wake = 0;
        bool cancelled = false;
        CancelToken token;
        std::uint64_t hook = 0;
    };

    class WakeAt {
    public:
        WakeAt(FakeClient &client, std::shared_ptr<Flight> flight, std::int64_t at)
            : client_(client), flight_(std::move(flight)), at_(at)
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { client_.enqueue(*flight_, at_, handle); }
        void await_resume() const noexcept {}

    private:
        FakeClient &client_;
        std::shared_ptr<Flight> flight_;
        std::int64_t at_;
    };

    WakeAt wakeAt(const std::shared_ptr<Flight> &flight, std::int64_t micros) { return WakeAt(*this, flight, micros); }
    void record(Kind kind, const QUrl &uri, QByteArray payload, bool hasProgress);
    std::shared_ptr<Flight> fly(qsizetype index, CancelToken cancel);
    void land(Flight &flight);
    void enqueue(Flight &flight, std::int64_t at, std::coroutine_handle<> handle);
    FakeReply replyFor(const Request &request) const;
    QCoro::Task<std::int64_t> transfer(qsizetype index, ProgressCallback onProgress, std::int64_t defaultBytes,
                                       const char *failurePrefix, CancelToken cancel);

    FakeClock &clock_;
    QList<Request> requests_;
    // The time line's events of this client's requests, dropped with it,
    // and the requests whose cancel tokens still hold a hook into it.
    std::vector<std::uint64_t> wakes_;
    std::vector<std::weak_ptr<Flight>> flights_;
};

// Hands every call on to a client the test keeps, so the test's client can
// outlive the HomeState that owns this one.
class ForwardingClient : public SpeedTestClient {
public:
    explicit ForwardingClient(SpeedTestClient &target) : target_(target) {}

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override
    {
        return target_.downloadBytes(std::move(uri), std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override
    {
        return target_.uploadBytes(std::move(uri), std::move(payload), std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override
    {
        return target_.timeDownload(std::move(uri), std::move(cancel));
    }
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override
    {
        return target_.probeLatency(std::move(uri), std::move(cancel));
    }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override
    {
        return target_.fetchNetworkIdentity(std::move(uri), std::move(cancel));
    }

private:
    SpeedTestClient &target_;
};
