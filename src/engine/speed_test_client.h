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

// Lets the owner of one request end it before its answer: the connection is
// dropped at once and the request fails with CancelledRequest. Lives on the
// thread of the event loop, like the client.
class RequestCancel {
public:
    // Ends the request now, or as soon as it is made when it is not yet.
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        if (auto hook = std::exchange(hook_, {}))
            hook();
    }
    bool cancelled() const { return cancelled_; }

    // For the client: how to end the request it is carrying; empty once it ended.
    void setHook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    bool cancelled_ = false;
    std::function<void()> hook_;
};

// The one door to the network. Every operation takes a complete absolute URL
// from its caller and completes on the Qt event loop of the application's
// main thread, where its progress is reported too.
class SpeedTestClient {
public:
    virtual ~SpeedTestClient() = default;

    // GET with "cache-control: no-store"; returns the body bytes received,
    // reporting the running total after every chunk.
    virtual QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {}) = 0;

    // POST of `payload` as application/octet-stream in 65,536-byte slices,
    // reporting the bytes handed over after each slice. The payload is shared,
    // never copied.
    virtual QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress) = 0;

    // One latency sample: a GET like downloadBytes' (same failures), timed in
    // milliseconds from just before the request is opened to the end of its
    // body. The time leaves out any wait for the caller's thread, so a busy
    // window does not lengthen it.
    virtual QCoro::Task<double> timeDownload(QUrl uri) = 0;

    // timeDownload that `cancel` can end early: the connection is dropped
    // and the sample fails with CancelledRequest. A client that cannot end
    // a request early waits for its end, then fails it.
    virtual QCoro::Task<double> timeCancellableDownload(QUrl uri, std::shared_ptr<RequestCancel> cancel)
    {
        const double ms = co_await timeDownload(uri);
        if (cancel && cancel->cancelled())
            throw CancelledRequest("the request was cancelled", uri);
        co_return ms;
    }

    // Time of one complete GET in milliseconds, taken as timeDownload's is,
    // with a fresh "vynCache" parameter; any final status from 200 to 499
    // counts.
    virtual QCoro::Task<double> probeLatency(QUrl uri) = 0;

    // The public identity of the connection; never fails.
    virtual QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri) = 0;
};

// Settings the product never changes; tests shorten the limits, trust their
// own CA and send the public host names to loopback servers.
struct ClientOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds probeHeadLimit{8000};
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
