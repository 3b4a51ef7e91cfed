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

// A clock that moves only when told. Times are kept in microseconds.
class FakeClock : public Clock {
public:
    std::int64_t monotonicMicros() const override { return nowMicros_; }
    std::int64_t wallMicros() const override { return wallOriginMicros + nowMicros_; }

    void setMicros(std::int64_t micros) { nowMicros_ = micros; }
    void setMs(std::int64_t ms) { nowMicros_ = ms * 1000; }
    std::int64_t nowMs() const { return nowMicros_ / 1000; }

    // 2026-01-01T00:00:00Z, so cache-busting values look like real ones.
    static constexpr std::int64_t wallOriginMicros = 1'767'225'600'000'000;

private:
    std::int64_t nowMicros_ = 0;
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
    };

    explicit FakeClient(FakeClock &clock);
    ~FakeClient() override;

    // Chooses the reply for each request; the default answers at once with
    // the full size and no progress.
    std::function<FakeReply(const Request &)> responder;
    // Called after every event of the timeline has run, with the clock at its time.
    std::function<void()> afterEvent;
    // The identity every lookup returns.
    NetworkIdentity identityAnswer = offlineIdentity;

    // Every request, in the order it was made.
    const QList<Request> &requests() const { return requests_; }
    QList<QUrl> uris() const;
    // Requests of one kind.
    QList<Request> requestsOf(Kind kind) const;

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {}) override;
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress) override;
    // A download (recorded as one) whose time is the fake clock's from the
    // request to its end.
    QCoro::Task<double> timeDownload(QUrl uri) override;
    QCoro::Task<double> probeLatency(QUrl uri) override;
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri) override;

private:
    struct Wake {
        std::int64_t at;
        std::uint64_t order;
        std::coroutine_handle<> handle;
    };

    class WakeAt {
    public:
        WakeAt(FakeClient &client, std::int64_t at) : client_(client), at_(at) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { client_.enqueue(at_, handle); }
        void await_resume() const noexcept {}

    private:
        FakeClient &client_;
        std::int64_t at_;
    };

    WakeAt wakeAt(std::int64_t micros) { return WakeAt(*this, micros); }
    void record(Kind kind, const QUrl &uri, QByteArray payload, bool hasProgress);
    void enqueue(std::int64_t at, std::coroutine_handle<> handle);
    void runNext();
    FakeReply replyFor(const Request &request) const;
    QCoro::Task<std::int64_t> transfer(qsizetype index, ProgressCallback onProgress, std::int64_t defaultBytes,
                                       const char *failurePrefix);

    FakeClock &clock_;
    QObject context_;
    QList<Request> requests_;
    std::vector<Wake> queue_;
    std::uint64_t nextOrder_ = 0;
    bool scheduled_ = false;
};

// Hands every call on to a client the test keeps, so the test's client can
// outlive the HomeState that owns this one.
class ForwardingClient : public SpeedTestClient {
public:
    explicit ForwardingClient(SpeedTestClient &target) : target_(target) {}

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {}) override
    {
        return target_.downloadBytes(std::move(uri), std::move(onProgress));
    }
    QCoro::Task<double> timeCancellableDownload(QUrl uri, std::shared_ptr<RequestCancel> cancel) override
    {
        return target_.timeCancellableDownload(std::move(uri), std::move(cancel));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress) override
    {
        return target_.uploadBytes(std::move(uri), std::move(payload), std::move(onProgress));
    }
    QCoro::Task<double> timeDownload(QUrl uri) override { return target_.timeDownload(std::move(uri)); }
    QCoro::Task<double> probeLatency(QUrl uri) override { return target_.probeLatency(std::move(uri)); }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri) override
    {
        return target_.fetchNetworkIdentity(std::move(uri));
    }

private:
    SpeedTestClient &target_;
};
