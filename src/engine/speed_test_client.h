#pragma once

#include "model/records.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// Running byte count of one request, called after every chunk or slice.
using ProgressCallback = std::function<void(std::int64_t)>;

// A failure of a client operation. Its text is never shown to the user.
class ClientError : public std::runtime_error {
public:
    ClientError(const std::string &message, QUrl uri) : std::runtime_error(message), uri_(std::move(uri)) {}
    const QUrl &uri() const { return uri_; }

private:
    QUrl uri_;
};

// An answer whose status the operation does not accept ("Download failed: 503").
class HttpError : public ClientError {
public:
    HttpError(const std::string &message, int status, QUrl uri) : ClientError(message, std::move(uri)), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A connection, name resolution, TLS or socket failure.
class TransportError : public ClientError {
public:
    using ClientError::ClientError;
};

// A time limit passed: the connection time-out, the probe's response-head
// limit, or a transfer that carried no byte for too long.
class TimeoutError : public ClientError {
public:
    using ClientError::ClientError;
};

// The request's owner ended it early (RequestCancel::cancel).
class CancelledRequest : public ClientError {
public:
    using ClientError::ClientError;
};

// Lets the owner of requests end them before their answers: every request
// made with it is dropped at once, its connection closed, and fails with
// CancelledRequest; one made after the cancel fails as soon as it is made.
// A run hands one to every request it makes, so a stop ends them all; a
// part of the run that may end on its own (a phase at its time limit) takes
// a child, which ends with its parent or alone. Lives on the thread of the
// event loop, like the client.
class RequestCancel {
public:
    RequestCancel() = default;
    RequestCancel(const RequestCancel &) = delete;
    RequestCancel &operator=(const RequestCancel &) = delete;
    ~RequestCancel()
    {
        if (const auto parent = parent_.lock())
            parent->removeHook(parentHook_);
    }

    // A token cancelled with `parent` (when there is one) and on its own.
    static std::shared_ptr<RequestCancel> childOf(const std::shared_ptr<RequestCancel> &parent)
    {
        auto child = std::make_shared<RequestCancel>();
        if (!parent)
            return child;
        if (parent->cancelled()) {
            child->cancelled_ = true;
            return child;
        }
        child->parent_ = parent;
        child->parentHook_ = parent->addHook([weak = std::weak_ptr<RequestCancel>(child)] {
            if (const auto c = weak.lock())
                c->cancel();
        });
        return child;
    }

    // Ends every request made with this token now, and any made later at once.
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        // Taken out first: a hook may end a request whose owner then drops
        // its own hook or this token.
        const auto hooks = std::exchange(hooks_, {});
        for (const auto &[key, hook] : hooks)
            hook();
    }
    bool cancelled() const { return cancelled_; }

    // For the client: how to end one request it is carrying. The key takes
    // the hook back once the request has ended.
    std::uint64_t addHook(std::function<void()> hook)
    {
        const std::uint64_t key = ++lastKey_;
        hooks_.emplace_back(key, std::move(hook));
        return key;
    }
    void removeHook(std::uint64_t key)
    {
        std::erase_if(hooks_, [key](const auto &entry) { return entry.first == key; });
    }

private:
    bool cancelled_ = false;
    std::uint64_t lastKey_ = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> hooks_;
    std::weak_ptr<RequestCancel> parent_;
    std::uint64_t parentHook_ = 0;
};

// What ends a caller's requests early; empty when nothing may.
using CancelToken = std::shared_ptr<RequestCancel>;

// The one door to the network. Every operation takes a complete absolute URL
// from its caller and completes on the Qt event loop of the application's
// main thread, where its progress is reported too.
class SpeedTestClient {
public:
    virtual ~SpeedTestClient() = default;

    // Every operation takes a `cancel` token: cancelled, the request ends at
    // once and the operation fails with CancelledRequest (the identity lookup
    // returns what it knew). Its progress stops with it.

    // GET with "cache-control: no-store"; returns the body bytes received,
    // reporting the running total after every chunk.
    virtual QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                                    CancelToken cancel = {}) = 0;

    // POST of `payload` as application/octet-stream in 65,536-byte slices,
    // reporting the running count of bytes the other end has acknowledged
    // as it grows (the bytes handed over where the socket cannot tell),
    // ending at the payload's length. The payload is shared, never copied.
    virtual QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                                  CancelToken cancel = {}) = 0;

    // One latency sample: a GET like downloadBytes' (same failures), timed in
    // milliseconds from just before the request is opened to the end of its
    // body. The time leaves out any wait for the caller's thread, so a busy
    // window does not lengthen it. A sample has a time limit of its own.
    virtual QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) = 0;

    // Time of one complete GET in milliseconds, taken as timeDownload's is,
    // with a fresh "vynCache" parameter; any final status from 200 to 499
    // counts.
    virtual QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) = 0;

    // The public identity of the connection; never fails.
    virtual QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) = 0;
};

// Settings the product never changes; tests shorten the limits, trust their
// own CA and send the public host names to loopback servers.
struct ClientOptions {
    std::chrono::milliseconds connectTimeout{10000};
    // Longest wait for a response head once the request is on its way (for
    // an upload, once its body has gone out), however slowly header lines
    // keep coming.
    std::chrono::milliseconds headLimit{10000};
    // A route probe's own, shorter head limit.
    std::chrono::milliseconds probeHeadLimit{8000};
    // Longest time for a whole small request: a latency sample, a probe and
    // the identity request, body included.
    std::chrono::milliseconds requestLimit{10000};
    // A download or upload whose connection carries no byte this long fails.
    std::chrono::milliseconds stallLimit{30000};
    // A time limit for each request of the identity lookup services.
    std::chrono::milliseconds lookupLimit{8000};
    // Bodies read into memory (the lookup answers) longer than this fail.
    std::int64_t maxTextBody = 1 << 20;
    // Receive buffer handed to libcurl; 0 keeps libcurl's default.
    long receiveBuffer = 0;
    // Test only: a PEM bundle trusted instead of the system store.
    QString caBundle;
    // Test only: "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries.
    QStringList connectTo;
};

std::unique_ptr<SpeedTestClient> createSpeedTestClient();
std::unique_ptr<SpeedTestClient> createSpeedTestClient(const ClientOptions &options);
