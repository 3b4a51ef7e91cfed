/*
 * Answers requests from scripted replies on simulated time, with no network. A request is
 * recorded, gets its reply from the responder, and suspends its coroutine on events of the clock's
 * time line; running an event moves the clock and resumes the coroutine. A cancel marks the
 * request and pulls its pending event forward to the present, so the coroutine ends itself at that
 * wake-up. This needs a running Qt event loop, and the clock must outlive the client.
 */
#include "support/fake_client.h"

#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <string>

std::uint64_t FakeTimeline::schedule(std::int64_t atMicros, std::function<void()> run)
{
    const std::uint64_t order = nextOrder_++;
    // Ids start at 1, one above the order number, so the 0 that a new flight holds as its wake
    // matches no event.
    queue_.push_back(Event{atMicros, order, order + 1, std::move(run)});
    wake();
    return order + 1;
}

void FakeTimeline::unschedule(std::uint64_t id)
{
    std::erase_if(queue_, [id](const Event &event) { return event.id == id; });
}

// The event keeps its order number, so among events of the same time it still runs by when it was
// first scheduled. An id that has already run changes nothing.
void FakeTimeline::reschedule(std::uint64_t id, std::int64_t atMicros)
{
    for (Event &event : queue_) {
        if (event.id == id)
            event.at = atMicros;
    }
}

bool FakeTimeline::pending(std::uint64_t id) const
{
    return std::any_of(queue_.begin(), queue_.end(), [id](const Event &event) { return event.id == id; });
}

void FakeTimeline::wake()
{
    if (!scheduled_ && !queue_.empty()) {
        scheduled_ = true;
        QTimer::singleShot(0, &context_, [this] { runNext(); });
    }
}

void FakeTimeline::runNext()
{
    scheduled_ = false;
    if (queue_.empty())
        return;
    const auto next = std::min_element(queue_.begin(), queue_.end(), [](const Event &a, const Event &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    // Taken out of the queue before it runs, since run() may schedule or drop events and so shift
    // the vector.
    Event event = std::move(*next);
    queue_.erase(next);
    // A time already past does not turn the clock back: an event for 300 that runs when the clock
    // stands at 500 leaves it at 500.
    nowMicros_ = std::max(nowMicros_, event.at);
    // Asked for before run(), so the remaining events still come if run() enters a nested event
    // loop.
    wake();
    event.run();
    if (afterEvent)
        afterEvent();
}

namespace {

class TimelineAlarm final : public Alarm {
public:
    TimelineAlarm(FakeTimeline &timeline, std::int64_t atMicros, std::function<void()> ring)
        : timeline_(timeline), id_(timeline.schedule(atMicros, std::move(ring)))
    {
    }
    ~TimelineAlarm() override { timeline_.unschedule(id_); }

private:
    FakeTimeline &timeline_;
    std::uint64_t id_;
};

} // namespace

std::unique_ptr<Alarm> FakeClock::alarmAt(std::int64_t atMicros, std::function<void()> ring) const
{
    return std::make_unique<TimelineAlarm>(*timeline_, atMicros, std::move(ring));
}

FakeClient::FakeClient(FakeClock &clock) : clock_(clock)
{
    // The member is looked up at each call, so a test may set it later. The time line has a single
    // slot, which a second client on the same clock would take over.
    clock_.timeline().afterEvent = [this] {
        if (afterEvent)
            afterEvent();
    };
}

// Coroutines still waiting on the time line stay suspended for good.
FakeClient::~FakeClient()
{
    clock_.timeline().afterEvent = nullptr;
    for (const std::uint64_t wake : wakes_)
        clock_.timeline().unschedule(wake);
    for (const auto &weak : flights_) {
        if (const auto flight = weak.lock(); flight && flight->token)
            flight->token->removeHook(flight->hook);
    }
}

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

std::shared_ptr<FakeClient::Flight> FakeClient::fly(qsizetype index, CancelToken cancel)
{
    auto flight = std::make_shared<Flight>();
    flight->client = this;
    // An index and not a pointer, because requests_ may reallocate while the coroutine is
    // suspended. Entries are only appended, so the index stays valid.
    flight->index = index;
    flight->token = cancel;
    if (!cancel)
        return flight;
    const auto endEarly = [this, weak = std::weak_ptr<Flight>(flight)] {
        const auto f = weak.lock();
        if (!f || f->cancelled)
            return;
        f->cancelled = true;
        requests_[f->index].cancelled = true;
        // The coroutine is resumed by its event in a later turn, so the code that cancels does not
        // run the request's ending inside its own call.
        clock_.timeline().reschedule(f->wake, clock_.monotonicMicros());
    };
    if (cancel->cancelled()) {
        // There is no event to move yet; enqueue sees the flag and picks the present time.
        flight->cancelled = requests_[index].cancelled = true;
    } else {
        flight->hook = cancel->addHook(endEarly);
        std::erase_if(flights_, [](const auto &weak) { return weak.expired(); });
        flights_.push_back(flight);
    }
    return flight;
}

// Request coroutines call this after their last wake-up and before they act on a scripted timeout
// or status, so a cancel wins over both.
void FakeClient::land(Flight &flight)
{
    if (flight.token)
        flight.token->removeHook(flight.hook);
    requests_[flight.index].endedMicros = clock_.monotonicMicros();
    if (flight.cancelled)
        throw CancelledRequest("the request was cancelled", requests_[flight.index].uri);
}

void FakeClient::enqueue(Flight &flight, std::int64_t at, std::coroutine_handle<> handle)
{
    // A cancelled request wakes at once, to end.
    if (flight.cancelled)
        at = clock_.monotonicMicros();
    std::erase_if(wakes_, [this](std::uint64_t wake) { return !clock_.timeline().pending(wake); });
    flight.wake = clock_.timeline().schedule(at, [handle] { handle.resume(); });
    wakes_.push_back(flight.wake);
}

FakeReply FakeClient::replyFor(const Request &request) const
{
    if (responder)
        return responder(request);
    return FakeReply{};
}

// Reply times count from the start: with a start of 5000, progress (1000, 64) and an end of 2000,
// the callback gets 64 at 6000 and the task ends at 7000. An end of 0 still takes one turn of the
// event loop.
QCoro::Task<std::int64_t> FakeClient::transfer(qsizetype index, ProgressCallback onProgress,
                                               std::int64_t defaultBytes, const char *failurePrefix,
                                               CancelToken cancel)
{
    const auto flight = fly(index, std::move(cancel));
    const std::int64_t start = clock_.monotonicMicros();
    const FakeReply reply = replyFor(requests_[index]);
    for (const auto &[at, total] : reply.progress) {
        co_await wakeAt(flight, start + at);
        // The cancel itself caused this wake-up, so the report is skipped, and so is the wait for
        // the end below.
        if (flight->cancelled)
            break;
        if (onProgress)
            onProgress(total);
    }
    if (!flight->cancelled)
        co_await wakeAt(flight, start + reply.endMicros);
    land(*flight);
    const QUrl uri = requests_[index].uri;
    if (reply.timesOut) {
        requests_[index].failed = true;
        throw TimeoutError("no response head in time", uri);
    }
    if (reply.failStatus) {
        requests_[index].failed = true;
        throw HttpError(std::string(failurePrefix) + std::to_string(*reply.failStatus), *reply.failStatus, uri);
    }
    co_return reply.bytes.value_or(defaultBytes);
}

QCoro::Task<std::int64_t> FakeClient::downloadBytes(QUrl uri, ProgressCallback onProgress, CancelToken cancel)
{
    record(Kind::download, uri, {}, bool(onProgress));
    // A query with bytes=1000 gives 1000; a missing or non-numeric value gives 0.
    const std::int64_t asked = QUrlQuery(uri).queryItemValue(QStringLiteral("bytes")).toLongLong();
    return transfer(requests_.size() - 1, std::move(onProgress), asked, "Download failed: ", std::move(cancel));
}

QCoro::Task<double> FakeClient::timeDownload(QUrl uri, CancelToken cancel)
{
    const std::int64_t start = clock_.monotonicMicros();
    co_await downloadBytes(std::move(uri), {}, std::move(cancel));
    co_return double(clock_.monotonicMicros() - start) / 1000.0;
}

QCoro::Task<std::int64_t> FakeClient::uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                                  CancelToken cancel)
{
    // Read before the payload is moved into the record.
    const std::int64_t size = payload.size();
    record(Kind::upload, uri, std::move(payload), bool(onProgress));
    return transfer(requests_.size() - 1, std::move(onProgress), size, "Upload failed: ", std::move(cancel));
}

QCoro::Task<double> FakeClient::probeLatency(QUrl uri, CancelToken cancel)
{
    record(Kind::probe, uri, {}, false);
    const qsizetype index = requests_.size() - 1;
    const auto flight = fly(index, std::move(cancel));
    const std::int64_t start = clock_.monotonicMicros();
    const FakeReply reply = replyFor(requests_[index]);
    co_await wakeAt(flight, start + reply.endMicros);
    land(*flight);
    if (reply.timesOut) {
        requests_[index].failed = true;
        throw TimeoutError("no response head in time", uri);
    }
    if (reply.failStatus) {
        requests_[index].failed = true;
        throw HttpError("Probe failed: " + std::to_string(*reply.failStatus), *reply.failStatus, uri);
    }
    // The scripted latency is returned as it is; endMicros only decides when the task finishes, so
    // the two may differ.
    co_return reply.latencyMs;
}

QCoro::Task<NetworkIdentity> FakeClient::fetchNetworkIdentity(QUrl uri, CancelToken cancel)
{
    record(Kind::identity, uri, {}, false);
    const qsizetype index = requests_.size() - 1;
    const auto flight = fly(index, std::move(cancel));
    const FakeReply reply = replyFor(requests_[index]);
    co_await wakeAt(flight, clock_.monotonicMicros() + reply.endMicros);
    try {
        land(*flight);
    } catch (const CancelledRequest &) {
        co_return offlineIdentity;
    }
    co_return reply.identity.value_or(identityAnswer);
}
