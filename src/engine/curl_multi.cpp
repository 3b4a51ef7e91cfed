#include "engine/curl_multi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <linux/tcp.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

enum class CurlMulti::Abort { none, statusRejected, bodyTooLarge, headTimeout, stalled, callbackFailed, closed, cancelled };

// One request, shared by the two threads. Each field belongs to one of them;
// the network thread's are handed over with the transfer's end, which reaches
// the requesting thread through its event queue.
struct CurlMulti::Transfer : std::enable_shared_from_this<CurlMulti::Transfer> {
    // The network thread's, from submission until the end is handed back.
    Engine *owner = nullptr;
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    curl_slist *connectTo = nullptr;
    // Without its progress callbacks: those run on the requesting thread.
    HttpRequest request;
    HttpResponse response;
    bool reportBody = false;
    bool reportUpload = false;

    // Upload state: bytes handed to libcurl so far, and of those the bytes
    // reported to the owner as the peer acknowledges them.
    std::int64_t handed = 0;
    std::int64_t carried = 0;
    // The connection's acknowledged byte count when this request's body
    // began; -1 where the socket cannot tell, and the hand-over counts
    // instead.
    std::int64_t ackedBase = -1;
    bool ackedAsked = false;
    // The socket of the transfer's connection: found by its local port when
    // the request goes out, else as libcurl first asks to watch it for this
    // transfer (libcurl tells it no other way while the transfer runs).
    curl_socket_t socket = CURL_SOCKET_BAD;

    // Times in milliseconds on the engine's clock; -1 while unknown.
    std::int64_t lastActivity = 0;
    std::int64_t sentAt = -1;
    // From when the response head is awaited: the request sent, or for an
    // upload its body's last byte acknowledged; -1 before.
    std::int64_t headFrom = -1;
    bool headDone = false;
    bool collectingHeaders = false;
    // On the client's clock, for HttpResponse::elapsedMicros.
    std::int64_t startedMicros = -1;

    // Why the transfer was ended from our side, if it was.
    Abort abort = Abort::none;

    bool ended = false;
    int curlCode = CURLE_OK;
    std::string curlMessage;
    // Set when the transfer could not even be started.
    std::string startFailure;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Progress not handed to the requesting thread yet: the latest body
    // count, and every upload slice in order.
    bool reportWaiting = false;
    std::optional<std::int64_t> bodyWaiting;
    std::vector<std::int64_t> uploadsWaiting;

    // The requesting thread's.
    QUrl url;
    CurlMulti *client = nullptr;
    bool cancelledByOwner = false;
    ProgressCallback onBodyProgress;
    ProgressCallback onUploadProgress;
    bool callbackFailed = false;
    bool done = false;
    std::coroutine_handle<> waiter;
};

// The multi handle driven by the network thread's event loop: one
// QSocketNotifier per socket and direction, one single-shot timer for
// libcurl's own time-outs, and a drain of finished transfers after each
// action. Made, used and deleted on the network thread only.
class CurlMulti::Engine : public QObject {
public:
    Engine(const ClientOptions &options, const Clock &clock);
    ~Engine() override;

    void submit(const std::shared_ptr<Transfer> &transfer);
    void cancel(const std::shared_ptr<Transfer> &transfer, Abort why);

private:
    friend class CurlMulti;

    struct SocketWatch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        // What libcurl last asked to watch; a notifier is paused while its
        // event waits to be acted on, and set back to this afterwards.
        bool wantRead = false;
        bool wantWrite = false;
    };

    static int onSocket(CURL *easy, int socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);

    void watchSocket(int socket, int what);
    void socketAction(int socket, int events);
    void drain();
    void finish(const std::shared_ptr<Transfer> &transfer, int curlCode, const std::string &message = {});
    void release(Transfer &transfer);
    void checkDeadlines();
    void armWatchdog(std::int64_t deadlineMs);
    void configure(CURL *easy, Transfer &transfer);
    void reportBody(const std::shared_ptr<Transfer> &transfer);
    // Reports how much of an upload the network has carried so far; at the
    // end of a good transfer, all of it.
    void reportUpload(const std::shared_ptr<Transfer> &transfer, bool ended = false);
    void pollUploads();
    std::int64_t headLimitOf(const Transfer &transfer) const;
    curl_socket_t socketOnLocalPort(int port) const;
    void waitToReport(const std::shared_ptr<Transfer> &transfer);
    void flushReports();

    ClientOptions options_;
    const Clock &sampleClock_;
    CURLM *multi_ = nullptr;
    CURLSH *share_ = nullptr;
    QTimer curlTimer_;
    QTimer watchdog_;
    QTimer reportTimer_;
    // Reads how far the uploads' bytes have been acknowledged while any
    // upload has bytes the network has not carried yet.
    QTimer uploadPoll_;
    // Transfers with progress waiting, in the order it came.
    std::vector<std::shared_ptr<Transfer>> reporting_;
    std::int64_t lastFlushNs_ = 0;
    QElapsedTimer clock_;
    std::map<int, SocketWatch> sockets_;
    // Every socket libcurl has opened and not closed yet: an upload finds
    // its connection's among them by the local port libcurl names when the
    // request goes out, also on a connection reused from an earlier request.
    std::set<curl_socket_t> openSockets_;
    QHash<CURL *, std::shared_ptr<Transfer>> transfers_;
    bool acting_ = false;
    // Events that came while libcurl was busy: socket, or
    // CURL_SOCKET_TIMEOUT, to the events seen on it.
    std::map<int, int> deferred_;
};

namespace {

std::once_flag curlInitOnce;

// Longest a progress report waits on the network thread.
constexpr int reportIntervalMs = 4;

std::int64_t ms(std::chrono::milliseconds value)
{
    return std::int64_t(value.count());
}

QByteArray lower(QByteArray text)
{
    return text.toLower();
}

// The bytes the peer has acknowledged on a connection's socket so far, or -1
// where the socket cannot tell.
std::int64_t ackedBytes(curl_socket_t socket)
{
    if (socket == CURL_SOCKET_BAD) {
        return -1;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < socklen_t(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)) {
        return -1;
    }
    return std::int64_t(info.tcpi_bytes_acked);
}

// Runs `work` on the application's main thread, after what is already queued
// there: the requesting side of every client.
template <class Work>
void onRequestingThread(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

bool CurlMulti::Awaiter::await_ready() const noexcept
{
    return transfer->done;
}

void CurlMulti::Awaiter::await_suspend(std::coroutine_handle<> waiter) noexcept
{
    transfer->waiter = waiter;
}

CurlMulti::CurlMulti(ClientOptions options, const Clock &clock, QObject *parent)
    : QObject(parent), options_(std::move(options))
{
    std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // A plain thread running a Qt event loop, rather than a QThread: joining
    // it waits for the libraries' own thread-exit work as well (the TLS
    // library frees its per-thread state only then), which QThread::wait
    // does not, so nothing of the client outlives its destructor.
    QSemaphore started;
    thread_ = std::thread([this, &clock, &started] {
        // The name profilers and top show; Qt names only the threads it starts.
        pthread_setname_np(pthread_self(), "vyn-network");
        QEventLoop loop;
        loop_ = &loop;
        // Made on its own thread, so its notifiers and timers belong to it.
        engine_ = new Engine(options_, clock);
        started.release();
        loop.exec();
    });
    started.acquire();
}

CurlMulti::~CurlMulti()
{
    QMetaObject::invokeMethod(
        loop_,
        [this] {
            delete std::exchange(engine_, nullptr);
            loop_->quit();
        },
        Qt::QueuedConnection);
    thread_.join();
    // The network thread has stopped: what it wrote is ours to read. A
    // transfer whose end is already on its way keeps that end; the others
    // were cut off here.
    const auto pending = pending_.values();
    pending_.clear();
    for (const auto &transfer : pending) {
        transfer->client = nullptr;
        // Reports still queued for the caller are dropped: their callbacks
        // may reach for objects that went with the client.
        transfer->onBodyProgress = nullptr;
        transfer->onUploadProgress = nullptr;
        if (transfer->ended) {
            continue;
        }
        transfer->ended = true;
        transfer->abort = Abort::closed;
        transfer->curlCode = CURLE_ABORTED_BY_CALLBACK;
        // Resumed from the event loop, not from inside this destructor.
        onRequestingThread([transfer] { conclude(transfer); });
    }
}

QCoro::Task<HttpResponse> CurlMulti::perform(HttpRequest request)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->client = this;
    transfer->url = request.url;
    transfer->onBodyProgress = std::exchange(request.onBodyProgress, nullptr);
    transfer->onUploadProgress = std::exchange(request.onUploadProgress, nullptr);
    transfer->reportBody = bool(transfer->onBodyProgress);
    transfer->reportUpload = bool(transfer->onUploadProgress);
    // Kept on this thread: the owner's cancel is answered here.
    const std::shared_ptr<RequestCancel> cancel = std::exchange(request.cancel, nullptr);
    transfer->request = std::move(request);
    pending_.insert(transfer.get(), transfer);
    Engine *engine = engine_;
    QMetaObject::invokeMethod(engine, [engine, transfer] { engine->submit(transfer); }, Qt::QueuedConnection);
    std::uint64_t hook = 0;
    if (cancel) {
        if (cancel->cancelled()) {
            cancelByOwner(transfer);
        } else {
            // Held weakly: the hook may outlive the transfer.
            hook = cancel->addHook([weak = std::weak_ptr<Transfer>(transfer)] {
                if (const auto t = weak.lock()) {
                    cancelByOwner(t);
                }
            });
        }
    }

    // A named awaiter holding a plain pointer: GCC 12 may destroy the
    // temporaries of a co_await expression twice.
    Awaiter awaiter{transfer.get()};
    co_await awaiter;
    if (cancel) {
        cancel->removeHook(hook);
    }
    // Answered before the network thread has let go of the transfer: none of
    // its fields may be read here.
    if (transfer->cancelledByOwner) {
        throw CancelledRequest("the request was cancelled", transfer->url);
    }

    const QUrl &url = transfer->url;
    if (!transfer->startFailure.empty()) {
        throw TransportError(transfer->startFailure, url);
    }
    // The callback's failure wins even when the transfer ended well before
    // the cancel reached it.
    if (transfer->callbackFailed) {
        throw TransportError("a progress callback failed", url);
    }
    switch (transfer->abort) {
    case Abort::statusRejected:
        co_return std::move(transfer->response);
    case Abort::headTimeout:
        throw TimeoutError("no response head in time", url);
    case Abort::stalled:
        throw TimeoutError("the connection carried no data for too long", url);
    case Abort::bodyTooLarge:
        throw TransportError("the response body is too large", url);
    case Abort::callbackFailed:
        throw TransportError("a progress callback failed", url);
    case Abort::closed:
        throw TransportError("the client was closed", url);
    case Abort::cancelled:
        throw CancelledRequest("the request was cancelled", url);
    case Abort::none:
        break;
    }
    if (transfer->curlCode == CURLE_OPERATION_TIMEDOUT) {
        throw TimeoutError(transfer->curlMessage, url);
    }
    if (transfer->curlCode != CURLE_OK) {
        throw TransportError(transfer->curlMessage, url);
    }
    co_return std::move(transfer->response);
}

void CurlMulti::report(const std::shared_ptr<Transfer> &transfer, bool upload, std::int64_t bytes)
{
    // Nothing of a cancelled request reaches its owner, not even progress
    // already on its way.
    if (transfer->done || transfer->callbackFailed || transfer->cancelledByOwner) {
        return;
    }
    // A copy: the callback may let the event loop turn, and the transfer's
    // end, handled meanwhile, lets go of the transfer's own.
    const ProgressCallback callback = upload ? transfer->onUploadProgress : transfer->onBodyProgress;
    if (!callback) {
        return;
    }
    try {
        callback(bytes);
    } catch (...) {
        transfer->callbackFailed = true;
        if (transfer->client != nullptr) {
            transfer->client->cancel(transfer, Abort::callbackFailed);
        }
    }
}

void CurlMulti::conclude(const std::shared_ptr<Transfer> &transfer)
{
    if (transfer->done) {
        return;
    }
    transfer->done = true;
    if (transfer->client != nullptr) {
        transfer->client->pending_.remove(transfer.get());
        transfer->client = nullptr;
    }
    transfer->onBodyProgress = nullptr;
    transfer->onUploadProgress = nullptr;
    if (transfer->waiter) {
        std::exchange(transfer->waiter, {}).resume();
    }
}

void CurlMulti::cancel(const std::shared_ptr<Transfer> &transfer, Abort why)
{
    Engine *engine = engine_;
    QMetaObject::invokeMethod(
        engine, [engine, transfer, why] { engine->cancel(transfer, why); }, Qt::QueuedConnection);
}

void CurlMulti::cancelByOwner(const std::shared_ptr<Transfer> &transfer)
{
    if (transfer->done || std::exchange(transfer->cancelledByOwner, true)) {
        return;
    }
    if (transfer->client != nullptr) {
        transfer->client->cancel(transfer, Abort::cancelled);
    }
    // The owner does not wait for the network thread to drop the connection:
    // the request ends for it with the event loop's next turn.
    onRequestingThread([transfer] { conclude(transfer); });
}

CurlMulti::Engine::Engine(const ClientOptions &options, const Clock &clock) : options_(options), sampleClock_(clock)
{
    clock_.start();

    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // Every parallel request gets a connection of its own, never a stream
    // of a shared one: the lanes of a measurement must not share a pipe.
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, long(CURLPIPE_NOTHING));
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);
    // Keep enough idle connections that the lanes of one measurement can
    // all be reused by the next requests to the same host.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);

    // Transfers share TLS sessions and resolved names, so a later request
    // that needs a new connection does not pay for a full handshake again.
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);

    curlTimer_.setSingleShot(true);
    curlTimer_.setTimerType(Qt::PreciseTimer);
    connect(&curlTimer_, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });

    // Progress goes to the requesting thread in batches, a few milliseconds
    // apart: one wake-up of that thread per chunk would cost more CPU time
    // than the transfer itself, and no gauge needs finer steps.
    reportTimer_.setSingleShot(true);
    reportTimer_.setTimerType(Qt::PreciseTimer);
    connect(&reportTimer_, &QTimer::timeout, this, &Engine::flushReports);

    watchdog_.setSingleShot(true);
    watchdog_.setTimerType(Qt::PreciseTimer);
    connect(&watchdog_, &QTimer::timeout, this, &Engine::checkDeadlines);

    // A few milliseconds, like the reports: fine enough for any gauge.
    uploadPoll_.setInterval(reportIntervalMs * 2);
    connect(&uploadPoll_, &QTimer::timeout, this, &Engine::pollUploads);
}

CurlMulti::Engine::~Engine()
{
    curlTimer_.stop();
    watchdog_.stop();
    uploadPoll_.stop();
    // The client answers its pending requests itself once this thread has
    // stopped; here the transfers are only taken apart.
    const auto pending = transfers_.values();
    transfers_.clear();
    for (const auto &transfer : pending) {
        curl_multi_remove_handle(multi_, transfer->easy);
        release(*transfer);
    }
    for (auto &[socket, watch] : sockets_) {
        delete watch.read;
        delete watch.write;
    }
    sockets_.clear();
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}

void CurlMulti::Engine::submit(const std::shared_ptr<Transfer> &transfer)
{
    transfer->owner = this;
    transfer->lastActivity = clock_.elapsed();
    const auto failNow = [&](const char *why) {
        transfer->startFailure = why;
        transfer->ended = true;
        onRequestingThread([transfer] { conclude(transfer); });
    };
    CURL *easy = curl_easy_init();
    if (easy == nullptr) {
        failNow("could not create a transfer");
        return;
    }
    transfer->easy = easy;
    configure(easy, *transfer);
    transfers_.insert(easy, transfer);
    transfer->startedMicros = sampleClock_.monotonicMicros();
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        transfers_.remove(easy);
        release(*transfer);
        failNow("could not start a transfer");
        return;
    }
    armWatchdog(transfer->lastActivity + ms(options_.stallLimit));
}

void CurlMulti::Engine::cancel(const std::shared_ptr<Transfer> &transfer, Abort why)
{
    if (transfer->ended || !transfers_.contains(transfer->easy)) {
        return;
    }
    // The connection goes with the request (libcurl closes a connection it
    // leaves mid-transfer): closed with a reset, not after sending what its
    // buffers still hold, which on a slow line would go on using it for
    // seconds after the run.
    if (transfer->socket != CURL_SOCKET_BAD) {
        const linger reset{1, 0};
        setsockopt(transfer->socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    transfer->abort = why;
    finish(transfer, CURLE_ABORTED_BY_CALLBACK);
}

void CurlMulti::Engine::reportBody(const std::shared_ptr<Transfer> &transfer)
{
    transfer->bodyWaiting = transfer->response.bodyBytes;
    waitToReport(transfer);
}

void CurlMulti::Engine::reportUpload(const std::shared_ptr<Transfer> &transfer, bool ended)
{
    const std::int64_t total = transfer->request.body.size();
    if (!std::exchange(transfer->ackedAsked, true)) {
        // Asked before the first slice has gone out, at its first read.
        transfer->ackedBase = ackedBytes(transfer->socket);
    }
    std::int64_t carried = transfer->handed;
    if (!ended && transfer->ackedBase >= 0) {
        const std::int64_t acked = ackedBytes(transfer->socket);
        if (acked >= 0) {
            carried = std::min(carried, acked - transfer->ackedBase);
        }
    }
    bool reported = false;
    // Every advance counts, not only whole slices: on a slow line a slice
    // takes half a second, and a gauge fed in slices would jump by them.
    if (carried > transfer->carried) {
        transfer->carried = carried;
        // Acknowledged bytes are bytes the connection carried, also while a
        // full send buffer keeps libcurl from handing over more.
        transfer->lastActivity = clock_.elapsed();
        if (transfer->reportUpload) {
            transfer->uploadsWaiting.push_back(carried);
            reported = true;
        }
    }
    if (transfer->carried == total && total > 0 && transfer->headFrom < 0 && !ended) {
        transfer->headFrom = clock_.elapsed();
        armWatchdog(transfer->headFrom + headLimitOf(*transfer));
    }
    if (reported) {
        waitToReport(transfer);
    }
    if (!ended && transfer->carried < transfer->handed && !uploadPoll_.isActive()) {
        uploadPoll_.start();
    }
}

void CurlMulti::Engine::pollUploads()
{
    bool waiting = false;
    const auto active = transfers_.values();
    for (const auto &transfer : active) {
        if (transfer->request.post && transfer->carried < transfer->handed) {
            reportUpload(transfer);
            waiting |= transfer->carried < transfer->handed;
        }
    }
    if (!waiting) {
        uploadPoll_.stop();
    }
}

curl_socket_t CurlMulti::Engine::socketOnLocalPort(int port) const
{
    for (const curl_socket_t socket : openSockets_) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            continue;
        }
        const int local = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port)
                          : address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port)
                                                         : -1;
        if (local == port) {
            return socket;
        }
    }
    return CURL_SOCKET_BAD;
}

std::int64_t CurlMulti::Engine::headLimitOf(const Transfer &transfer) const
{
    return ms(transfer.request.headLimit.value_or(options_.headLimit));
}

void CurlMulti::Engine::waitToReport(const std::shared_ptr<Transfer> &transfer)
{
    if (!std::exchange(transfer->reportWaiting, true)) {
        reporting_.push_back(transfer);
    }
    // Sent from here once the interval has passed: while the sockets keep
    // the thread busy its timers may wait far longer than they were set
    // for. The timer only sends the last reports of a quiet spell.
    if (clock_.nsecsElapsed() - lastFlushNs_ >= reportIntervalMs * 1'000'000) {
        flushReports();
    } else if (!reportTimer_.isActive()) {
        reportTimer_.start(reportIntervalMs);
    }
}

void CurlMulti::Engine::flushReports()
{
    reportTimer_.stop();
    lastFlushNs_ = clock_.nsecsElapsed();
    if (reporting_.empty()) {
        return;
    }
    struct Report {
        std::shared_ptr<Transfer> transfer;
        std::vector<std::int64_t> uploads;
        std::optional<std::int64_t> body;
    };
    std::vector<Report> batch;
    batch.reserve(reporting_.size());
    for (auto &transfer : reporting_) {
        transfer->reportWaiting = false;
        batch.push_back(Report{transfer, std::exchange(transfer->uploadsWaiting, {}),
                               std::exchange(transfer->bodyWaiting, std::nullopt)});
    }
    reporting_.clear();
    onRequestingThread([batch = std::move(batch)] {
        for (const Report &entry : batch) {
            for (const std::int64_t handed : entry.uploads) {
                report(entry.transfer, true, handed);
            }
            if (entry.body) {
                report(entry.transfer, false, *entry.body);
            }
        }
    });
}

void CurlMulti::Engine::configure(CURL *easy, Transfer &transfer)
{
    const HttpRequest &request = transfer.request;
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(ms(options_.connectTimeout)));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "vyn-speed-test/" VYN_VERSION);
    // Every path is built here, and a lookup path ends in a value taken from
    // a response header: "." or ".." there must stay that value, not step
    // up to another path.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    if (options_.receiveBuffer > 0) {
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, options_.receiveBuffer);
    }
    if (!options_.caBundle.isEmpty()) {
        const QByteArray path = options_.caBundle.toLocal8Bit();
        curl_easy_setopt(easy, CURLOPT_CAINFO, path.constData());
    }
    for (const QString &entry : options_.connectTo) {
        transfer.connectTo = curl_slist_append(transfer.connectTo, entry.toLatin1().constData());
    }
    if (transfer.connectTo != nullptr) {
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connectTo);
    }
    if (request.totalLimit) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(ms(*request.totalLimit)));
    }

    for (const QByteArray &header : request.headers) {
        transfer.headerList = curl_slist_append(transfer.headerList, header.constData());
    }

    if (request.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, long(std::max<std::int64_t>(request.uploadSlice, 16384)));
        // The upload's progress follows what the peer has acknowledged, not
        // what the socket accepted: at the start the send buffers take
        // megabytes at once, and a gauge that followed them would race ahead
        // of the link and then wait for it. libcurl asks for more only when
        // its upload buffer (one slice, set above) has gone out.
        curl_easy_setopt(
            easy, CURLOPT_READFUNCTION, +[](char *buffer, size_t size, size_t count, void *data) -> size_t {
                auto *t = static_cast<Transfer *>(data);
                const std::int64_t total = t->request.body.size();
                if (t->handed >= total) {
                    return 0;
                }
                const std::int64_t slice = t->request.uploadSlice;
                const std::int64_t sliceEnd = std::min(total, (t->handed / slice + 1) * slice);
                const std::int64_t n = std::min<std::int64_t>(std::int64_t(size * count), sliceEnd - t->handed);
                std::memcpy(buffer, t->request.body.constData() + t->handed, size_t(n));
                t->handed += n;
                t->lastActivity = t->owner->clock_.elapsed();
                t->owner->reportUpload(t->shared_from_this());
                return size_t(n);
            });
        curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
        // libcurl would wait up to a second for "100 Continue" before sending
        // a large body; the upload must start at once.
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
        transfer.headerList = curl_slist_append(transfer.headerList, "Content-Type: application/octet-stream");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    if (transfer.headerList != nullptr) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    }

    curl_easy_setopt(
        easy, CURLOPT_PREREQFUNCTION, +[](void *data, char *, char *, int, int localPort) -> int {
            auto *t = static_cast<Transfer *>(data);
            t->sentAt = t->owner->clock_.elapsed();
            t->lastActivity = t->sentAt;
            if (t->request.post) {
                t->socket = t->owner->socketOnLocalPort(localPort);
            }
            // Also after a redirect: the head limit covers each request's
            // wait for its own head, not only the first one's.
            t->headDone = false;
            if (t->request.post) {
                // The head can only come once the body is through; its wait
                // starts when the last byte is acknowledged. (The connection's
                // socket is known only from the body's first read on.)
                t->headFrom = -1;
            } else {
                t->headFrom = t->sentAt;
                t->owner->armWatchdog(t->headFrom + t->owner->headLimitOf(*t));
            }
            return CURL_PREREQFUNC_OK;
        });
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);

    curl_easy_setopt(
        easy, CURLOPT_SOCKOPTFUNCTION, +[](void *self, curl_socket_t socket, curlsocktype) -> int {
            static_cast<Engine *>(self)->openSockets_.insert(socket);
            return CURL_SOCKOPT_OK;
        });
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(
        easy, CURLOPT_CLOSESOCKETFUNCTION, +[](void *self, curl_socket_t socket) -> int {
            static_cast<Engine *>(self)->openSockets_.erase(socket);
            return ::close(socket);
        });
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

    curl_easy_setopt(
        easy, CURLOPT_HEADERFUNCTION, +[](char *buffer, size_t size, size_t count, void *data) -> size_t {
            auto *t = static_cast<Transfer *>(data);
            const size_t length = size * count;
            t->lastActivity = t->owner->clock_.elapsed();
            QByteArray line(buffer, qsizetype(length));
            while (line.endsWith('\n') || line.endsWith('\r')) {
                line.chop(1);
            }
            if (line.startsWith("HTTP/")) {
                // A new response begins (an interim one, a redirect or the
                // final one): only the last one's headers are kept.
                t->response.headers.clear();
                t->collectingHeaders = true;
                t->headDone = false;
                const QList<QByteArray> parts = line.split(' ');
                t->response.status = parts.size() > 1 ? parts[1].toInt() : 0;
                return length;
            }
            if (line.isEmpty()) {
                t->collectingHeaders = false;
                if (t->response.status >= 200) {
                    t->headDone = true;
                }
                return length;
            }
            if (t->collectingHeaders) {
                const auto colon = line.indexOf(':');
                if (colon > 0) {
                    t->response.headers.append({lower(line.left(colon).trimmed()), line.mid(colon + 1).trimmed()});
                }
            }
            return length;
        });
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char *buffer, size_t size, size_t count, void *data) -> size_t {
            auto *t = static_cast<Transfer *>(data);
            const size_t length = size * count;
            t->lastActivity = t->owner->clock_.elapsed();
            if (t->response.bodyBytes == 0 && t->request.wantsBody) {
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                t->response.status = int(status);
                if (!t->request.wantsBody(int(status))) {
                    t->abort = Abort::statusRejected;
                    return CURL_WRITEFUNC_ERROR;
                }
            }
            t->response.bodyBytes += std::int64_t(length);
            if (t->request.keepBody) {
                if (t->response.body.size() + qsizetype(length) > t->owner->options_.maxTextBody) {
                    t->abort = Abort::bodyTooLarge;
                    return CURL_WRITEFUNC_ERROR;
                }
                t->response.body.append(buffer, qsizetype(length));
            }
            if (t->reportBody) {
                t->owner->reportBody(t->shared_from_this());
            }
            return length;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
}

int CurlMulti::Engine::onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *)
{
    auto *engine = static_cast<Engine *>(self);
    if (what != CURL_POLL_REMOVE) {
        if (const auto transfer = engine->transfers_.value(easy); transfer && transfer->socket == CURL_SOCKET_BAD) {
            transfer->socket = socket;
        }
    }
    engine->watchSocket(socket, what);
    return 0;
}

int CurlMulti::Engine::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto *multi = static_cast<Engine *>(self);
    if (timeoutMs < 0) {
        multi->curlTimer_.stop();
    } else {
        // Never act from inside libcurl: even a zero time-out goes through
        // the event loop.
        multi->curlTimer_.start(int(std::min<long>(timeoutMs, std::numeric_limits<int>::max())));
    }
    return 0;
}

void CurlMulti::Engine::watchSocket(int socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        auto it = sockets_.find(socket);
        if (it != sockets_.end()) {
            // At once, not later: libcurl may hand out the same descriptor
            // for a new connection before the event loop turns.
            delete it->second.read;
            delete it->second.write;
            sockets_.erase(it);
        }
        return;
    }
    SocketWatch &watch = sockets_[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    watch.wantRead = wantRead;
    watch.wantWrite = wantWrite;
    if (wantRead && watch.read == nullptr) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && watch.write == nullptr) {
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, socket] { socketAction(socket, CURL_CSELECT_OUT); });
    }
    if (watch.read != nullptr) {
        watch.read->setEnabled(wantRead);
    }
    if (watch.write != nullptr) {
        watch.write->setEnabled(wantWrite);
    }
}

void CurlMulti::Engine::socketAction(int socket, int events)
{
    if (acting_) {
        // libcurl refuses a call from inside its own callbacks: act on the
        // event once the call under way has returned. A notifier keeps
        // firing while its socket is ready, so it pauses until then.
        deferred_[socket] |= events;
        const auto it = sockets_.find(socket);
        if (it != sockets_.end()) {
            if (it->second.read != nullptr && (events & CURL_CSELECT_IN)) {
                it->second.read->setEnabled(false);
            }
            if (it->second.write != nullptr && (events & CURL_CSELECT_OUT)) {
                it->second.write->setEnabled(false);
            }
        }
        return;
    }
    acting_ = true;
    int running = 0;
    CURLMcode code = curl_multi_socket_action(multi_, socket, events, &running);
    while (!deferred_.empty()) {
        const auto [nextSocket, nextEvents] = *deferred_.begin();
        deferred_.erase(deferred_.begin());
        const auto it = sockets_.find(nextSocket);
        if (it != sockets_.end()) {
            if (it->second.read != nullptr) {
                it->second.read->setEnabled(it->second.wantRead);
            }
            if (it->second.write != nullptr) {
                it->second.write->setEnabled(it->second.wantWrite);
            }
        } else if (nextSocket != CURL_SOCKET_TIMEOUT) {
            continue; // closed meanwhile: nothing left to act on
        }
        if (code == CURLM_OK || code == CURLM_BAD_SOCKET) {
            code = curl_multi_socket_action(multi_, nextSocket, nextEvents, &running);
        }
    }
    acting_ = false;
    // A socket libcurl has just closed may still report one last event: not
    // a fault. Anything else leaves the multi handle unable to go on, so the
    // transfers in it fail with libcurl's reason instead of waiting for the
    // stall limit.
    if (code != CURLM_OK && code != CURLM_BAD_SOCKET) {
        const std::string reason = std::string("the transfer engine failed: ") + curl_multi_strerror(code);
        const auto active = transfers_.values();
        for (const auto &transfer : active) {
            finish(transfer, CURLE_ABORTED_BY_CALLBACK, reason);
        }
    }
    drain();
}

void CurlMulti::Engine::drain()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL *easy = message->easy_handle;
        const int code = message->data.result;
        const auto transfer = transfers_.value(easy);
        if (transfer) {
            finish(transfer, code);
        }
    }
}

void CurlMulti::Engine::finish(const std::shared_ptr<Transfer> &transfer, int curlCode, const std::string &message)
{
    if (transfer->ended) {
        return;
    }
    // The end of the body, as soon as libcurl has seen it.
    transfer->response.elapsedMicros = sampleClock_.monotonicMicros() - transfer->startedMicros;
    transfer->ended = true;
    transfer->curlCode = curlCode;
    transfer->curlMessage = !message.empty()                   ? message
                            : transfer->errorBuffer[0] != '\0' ? std::string(transfer->errorBuffer)
                                                               : std::string(curl_easy_strerror(CURLcode(curlCode)));
    if (transfer->response.status == 0 || transfer->abort == Abort::none) {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 0) {
            transfer->response.status = int(status);
        }
    }
    // An answer came after the whole body: the peer has it all, whether or
    // not its last acknowledgements were read.
    if (transfer->request.post && curlCode == CURLE_OK && transfer->abort == Abort::none) {
        reportUpload(transfer, true);
    }
    transfers_.remove(transfer->easy);
    curl_multi_remove_handle(multi_, transfer->easy);
    release(*transfer);
    // Its last reports go first, so the result comes after them.
    if (transfer->reportWaiting) {
        flushReports();
    }
    onRequestingThread([transfer] { conclude(transfer); });
}

void CurlMulti::Engine::release(Transfer &transfer)
{
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    curl_slist_free_all(transfer.headerList);
    transfer.headerList = nullptr;
    curl_slist_free_all(transfer.connectTo);
    transfer.connectTo = nullptr;
    // The payload belongs to the caller; drop our share of it now.
    transfer.request.body = QByteArray();
}

void CurlMulti::Engine::checkDeadlines()
{
    const std::int64_t now = clock_.elapsed();
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    const auto active = transfers_.values();
    for (const auto &transfer : active) {
        std::int64_t deadline = transfer->lastActivity + ms(options_.stallLimit);
        auto reason = Abort::stalled;
        if (transfer->headFrom >= 0 && !transfer->headDone) {
            const std::int64_t headDeadline = transfer->headFrom + headLimitOf(*transfer);
            if (headDeadline < deadline) {
                deadline = headDeadline;
                reason = Abort::headTimeout;
            }
        }
        if (deadline <= now) {
            transfer->abort = reason;
            finish(transfer, CURLE_OPERATION_TIMEDOUT);
        } else {
            next = std::min(next, deadline);
        }
    }
    if (next != std::numeric_limits<std::int64_t>::max()) {
        watchdog_.start(int(std::max<std::int64_t>(1, next - now)));
    }
}

void CurlMulti::Engine::armWatchdog(std::int64_t deadlineMs)
{
    const std::int64_t wait = std::max<std::int64_t>(1, deadlineMs - clock_.elapsed());
    if (!watchdog_.isActive() || watchdog_.remainingTime() > wait) {
        watchdog_.start(int(std::min<std::int64_t>(wait, std::numeric_limits<int>::max())));
    }
}
