#pragma once

#include "engine/clock.h"
#include "engine/speed_test_client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

class QEventLoop;


// One HTTP request as the engine needs it; every field has the product's
// default, so callers name only what differs.
struct HttpRequest {
    QUrl url;
    // POST `body` when set; GET otherwise.
    bool post = false;
    QByteArray body;
    // Extra request headers, "name: value".
    QList<QByteArray> headers;
    // Called with the running count of body bytes after every received chunk.
    ProgressCallback onBodyProgress;
    // Called with the bytes of `body` the other end has acknowledged, as
    // they grow.
    ProgressCallback onUploadProgress;
    std::int64_t uploadSlice = 65536;
    // Keep the body in memory (up to ClientOptions::maxTextBody); otherwise
    // it is only counted.
    bool keepBody = false;
    // Statuses for which the body is worth reading; any other ends the
    // transfer at the head and the caller sees only the status.
    std::function<bool(int)> wantsBody;
    // Longest wait for the response head once the request is on its way.
    std::optional<std::chrono::milliseconds> headLimit;
    // Longest time for the whole request.
    std::optional<std::chrono::milliseconds> totalLimit;
    // Ends the request early when its owner asks; it then fails with CancelledRequest.
    std::shared_ptr<RequestCancel> cancel;
};

struct HttpResponse {
    int status = 0;
    // Headers of the final response, in arrival order, names lower-cased.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::int64_t bodyBytes = 0;
    // From just before the request was opened to the end of its body, on
    // the client's clock. Taken where the transfer runs, so no work of the
    // user interface is in it.
    std::int64_t elapsedMicros = 0;
};

// libcurl's multi socket interface, run on a network thread of its own: the
// multi handle, its sockets and its timers live there, so a transfer's events
// are acted on as they come, however long the user interface's thread is
// busy painting. Requests are made, progress is reported and results are
// handed back on the thread that made the client (the application's main
// thread), each transfer's reports in the order they happened and before its
// result.
class CurlMulti : public QObject {
    Q_OBJECT
public:
    // `clock` times each transfer (HttpResponse::elapsedMicros) and is read
    // on the network thread.
    explicit CurlMulti(ClientOptions options, const Clock &clock = systemClock(), QObject *parent = nullptr);
    // Ends the transfers still under way: their requests fail with
    // TransportError once the event loop turns.
    ~CurlMulti() override;

    // Runs one request to its end. Fails with TransportError, TimeoutError or
    // CancelledRequest; an answer of any status is a result, not a failure.
    QCoro::Task<HttpResponse> perform(HttpRequest request);

    const ClientOptions &options() const { return options_; }

    struct Transfer;
    class Engine;
    // Why a transfer was ended from our side, if it was.
    enum class Abort;

private:
    struct Awaiter {
        Transfer *transfer;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) noexcept;
        void await_resume() const noexcept {}
    };

    static void report(const std::shared_ptr<Transfer> &transfer, bool upload, std::int64_t bytes);
    static void conclude(const std::shared_ptr<Transfer> &transfer);
    void cancel(const std::shared_ptr<Transfer> &transfer, Abort why);
    static void cancelByOwner(const std::shared_ptr<Transfer> &transfer);

    ClientOptions options_;
    std::thread thread_;
    // The network thread's loop and engine, both living on it.
    QEventLoop *loop_ = nullptr;
    Engine *engine_ = nullptr;
    // The transfers whose result has not been handed back yet.
    QHash<Transfer *, std::shared_ptr<Transfer>> pending_;
};
