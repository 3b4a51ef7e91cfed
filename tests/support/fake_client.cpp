#include "support/fake_client.h"

#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <string>

FakeClient::FakeClient(FakeClock &clock) : clock_(clock) {}

// Coroutines still waiting on the timeline stay suspended for good.
FakeClient::~FakeClient() = default;

QList<QUrl> FakeClient::uris() const
{
    QList<QUrl> result;
    for (const auto &request : requests_)
        result.append(request.uri);
    return result;
}

QList<FakeClient::Request> FakeClient::requestsOf(Kind kind) const
{
    QList<Request> result;
    for (const auto &request : requests_) {
        if (request.kind == kind)
            result.append(request);
    }
    return result;
}

void FakeClient::record(Kind kind, const QUrl &uri, QByteArray payload, bool hasProgress)
{
    Request request;
    request.kind = kind;
    request.uri = uri;
    request.payload = std::move(payload);
    request.hasProgress = hasProgress;
    request.startedMicros = clock_.monotonicMicros();
    requests_.append(std::move(request));
}

void FakeClient::enqueue(std::int64_t at, std::coroutine_handle<> handle)
{
    queue_.push_back(Wake{at, nextOrder_++, handle});
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, &context_, [this] { runNext(); });
    }
}

void FakeClient::runNext()
{
    scheduled_ = false;
    if (queue_.empty())
        return;
    const auto next = std::min_element(queue_.begin(), queue_.end(), [](const Wake &a, const Wake &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    const Wake wake = *next;
    queue_.erase(next);
    clock_.setMicros(std::max(clock_.monotonicMicros(), wake.at));
    if (!queue_.empty() && !scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, &context_, [this] { runNext(); });
    }
    wake.handle.resume();
    if (afterEvent)
        afterEvent();
}

FakeReply FakeClient::replyFor(const Request &request) const
{
    if (responder)
        return responder(request);
    return FakeReply{};
}

QCoro::Task<std::int64_t> FakeClient::transfer(qsizetype index, ProgressCallback onProgress,
                                               std::int64_t defaultBytes, const char *failurePrefix)
{
    const std::int64_t start = clock_.monotonicMicros();
    const FakeReply reply = replyFor(requests_[index]);
    for (const auto &[at, total] : reply.progress) {
        co_await wakeAt(start + at);
        if (onProgress)
            onProgress(total);
    }
    co_await wakeAt(start + reply.endMicros);
    requests_[index].endedMicros = clock_.monotonicMicros();
    if (reply.failStatus) {
        requests_[index].failed = true;
        const QUrl uri = requests_[index].uri;
        throw HttpError(std::string(failurePrefix) + std::to_string(*reply.failStatus), *reply.failStatus, uri);
    }
    co_return reply.bytes.value_or(defaultBytes);
}

QCoro::Task<std::int64_t> FakeClient::downloadBytes(QUrl uri, ProgressCallback onProgress)
{
    record(Kind::download, uri, {}, bool(onProgress));
    const std::int64_t asked = QUrlQuery(uri).queryItemValue(QStringLiteral("bytes")).toLongLong();
    return transfer(requests_.size() - 1, std::move(onProgress), asked, "Download failed: ");
}

QCoro::Task<double> FakeClient::timeDownload(QUrl uri)
{
    const std::int64_t start = clock_.monotonicMicros();
    co_await downloadBytes(std::move(uri));
    co_return double(clock_.monotonicMicros() - start) / 1000.0;
}

QCoro::Task<std::int64_t> FakeClient::uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress)
{
    const std::int64_t size = payload.size();
    record(Kind::upload, uri, std::move(payload), bool(onProgress));
    return transfer(requests_.size() - 1, std::move(onProgress), size, "Upload failed: ");
}

QCoro::Task<double> FakeClient::probeLatency(QUrl uri)
{
    record(Kind::probe, uri, {}, false);
    const qsizetype index = requests_.size() - 1;
    const std::int64_t start = clock_.monotonicMicros();
    const FakeReply reply = replyFor(requests_[index]);
    co_await wakeAt(start + reply.endMicros);
    requests_[index].endedMicros = clock_.monotonicMicros();
    if (reply.failStatus) {
        requests_[index].failed = true;
        throw HttpError("Probe failed: " + std::to_string(*reply.failStatus), *reply.failStatus, uri);
    }
    co_return reply.latencyMs;
}

QCoro::Task<NetworkIdentity> FakeClient::fetchNetworkIdentity(QUrl uri)
{
    record(Kind::identity, uri, {}, false);
    const qsizetype index = requests_.size() - 1;
    const FakeReply reply = replyFor(requests_[index]);
    co_await wakeAt(clock_.monotonicMicros() + reply.endMicros);
    requests_[index].endedMicros = clock_.monotonicMicros();
    co_return reply.identity.value_or(identityAnswer);
}
