#pragma once

#include "engine/speed_test_client.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <curl/curl.h>

class QSocketNotifier;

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
    // Called with the bytes handed over after every full slice of `body`.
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
};

// libcurl's multi socket interface driven by the Qt event loop: one
// QSocketNotifier per socket and direction, one single-shot timer for
// libcurl's own time-outs, and a drain of finished transfers after each
// action. Lives on, and must be used from, the thread of the event loop.
class CurlMulti : public QObject {
    Q_OBJECT
public:
    explicit CurlMulti(ClientOptions options, QObject *parent = nullptr);
    ~CurlMulti() override;

    // Runs one request to its end. Fails with TransportError, TimeoutError or
    // CancelledRequest;
    // an answer of any status is a result, not a failure.
    QCoro::Task<HttpResponse> perform(HttpRequest request);

    const ClientOptions &options() const { return options_; }

    struct Transfer;

private:
    struct SocketWatch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        // What libcurl last asked to watch; a notifier is paused while its
        // event waits to be acted on, and set back to this afterwards.
        bool wantRead = false;
        bool wantWrite = false;
    };

    struct Awaiter {
        Transfer *transfer;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) noexcept;
        void await_resume() const noexcept {}
    };

    static int onSocket(CURL *easy, int socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);

    void watchSocket(int socket, int what);
    void socketAction(int socket, int events);
    void drain();
    void finish(const std::shared_ptr<Transfer> &transfer, int curlCode, const std::string &message = {});
    void checkDeadlines();
    void armWatchdog(std::int64_t deadlineMs);
    void configure(CURL *easy, Transfer &transfer);

    ClientOptions options_;
    CURLM *multi_ = nullptr;
    CURLSH *share_ = nullptr;
    QTimer curlTimer_;
    QTimer watchdog_;
    QElapsedTimer clock_;
    std::map<int, SocketWatch> sockets_;
    QHash<CURL *, std::shared_ptr<Transfer>> transfers_;
    bool acting_ = false;
    // Events that came while libcurl was busy (a callback let the event loop
    // turn): socket, or CURL_SOCKET_TIMEOUT, to the events seen on it.
    std::map<int, int> deferred_;
};
