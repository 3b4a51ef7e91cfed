/*
 * Turns each client operation into an HttpRequest, awaits it on the one http_ and maps the
 * response to a value or an HttpError. Transfers and timings let failures of the request through,
 * while the identity lookup swallows them and falls back to what it knows. That lookup is a chain:
 * response headers first, then a location service with a proxy check, then a second service if no
 * provider was found. Steps that need the client again after a wait first check their own copy of
 * alive_.
 */
#include "engine/speed_test_client_io.h"

#include "identity/identity_parsing.h"

#include <QUrlQuery>

#include <string>

namespace {

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

std::string failure(const char *what, int status)
{
    return std::string(what) + " failed: " + std::to_string(status);
}

const QByteArray noStore = QByteArrayLiteral("cache-control: no-store");

} // namespace

IoSpeedTestClient::IoSpeedTestClient(const ClientOptions &options, const Clock &clock)
    : clock_(clock), http_(options, clock)
{
}

// Waiting coroutines hold copies of the shared flag, so they can read it after this object is
// gone. It is cleared in the body because members are destroyed afterwards: a chain resumed while
// http_ goes down already sees false.
IoSpeedTestClient::~IoSpeedTestClient()
{
    *alive_ = false;
}

QCoro::Task<std::int64_t> IoSpeedTestClient::downloadBytes(QUrl uri, ProgressCallback onProgress, CancelToken cancel)
{
    HttpRequest request;
    // Copied rather than moved, because the error below still names the address.
    request.url = uri;
    request.headers = {noStore};
    request.onBodyProgress = std::move(onProgress);
    request.wantsBody = isSuccess;
    request.cancel = std::move(cancel);
    const HttpResponse response = co_await http_.perform(std::move(request));
    if (!isSuccess(response.status)) {
        throw HttpError(failure("Download", response.status), response.status, uri);
    }
    co_return response.bodyBytes;
}

QCoro::Task<double> IoSpeedTestClient::timeDownload(QUrl uri, CancelToken cancel)
{
    HttpRequest request;
    request.url = uri;
    request.headers = {noStore};
    request.wantsBody = isSuccess;
    request.totalLimit = http_.options().requestLimit;
    request.cancel = std::move(cancel);
    const HttpResponse response = co_await http_.perform(std::move(request));
    if (!isSuccess(response.status)) {
        throw HttpError(failure("Download", response.status), response.status, uri);
    }
    // Divided as a double so fractions of a millisecond survive: 1250 microseconds give 1.25.
    co_return double(response.elapsedMicros) / 1000.0;
}

QCoro::Task<std::int64_t> IoSpeedTestClient::uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                                         CancelToken cancel)
{
    // Read before the payload is moved into the request, after which its size can't be relied on.
    // This length is also the result: a 2xx answer counts as the whole payload delivered.
    const std::int64_t length = payload.size();
    HttpRequest request;
    request.url = uri;
    request.post = true;
    request.body = std::move(payload);
    request.onUploadProgress = std::move(onProgress);
    request.wantsBody = isSuccess;
    request.cancel = std::move(cancel);
    const HttpResponse response = co_await http_.perform(std::move(request));
    if (!isSuccess(response.status)) {
        throw HttpError(failure("Upload", response.status), response.status, uri);
    }
    co_return length;
}

// Only the first "vynCache" is replaced. With stamp 9, a=1&vynCache=5&b=2 becomes
// a=1&vynCache=9&b=2, and a=1 becomes a=1&vynCache=9.
QUrl IoSpeedTestClient::withCacheStamp(const QUrl &uri, std::int64_t stamp)
{
    const QString key = QStringLiteral("vynCache");
    const QString value = QString::number(stamp);
    QUrlQuery query(uri);
    // Items are read and written back in encoded form, so an escape such as %26 inside a value
    // stays an escape and does not split the parameter.
    auto items = query.queryItems(QUrl::FullyEncoded);
    bool replaced = false;
    for (auto &item : items) {
        if (item.first == key) {
            item.second = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        items.append({key, value});
    }
    QUrlQuery rebuilt;
    rebuilt.setQueryItems(items);
    QUrl address(uri);
    address.setQuery(rebuilt.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address;
}

QCoro::Task<double> IoSpeedTestClient::probeLatency(QUrl uri, CancelToken cancel)
{
    HttpRequest request;
    // The wall clock in microseconds makes the address differ from one probe to the next. The
    // error below names the caller's address, without the stamp.
    request.url = withCacheStamp(uri, clock_.wallMicros());
    request.headers = {noStore};
    request.headLimit = http_.options().probeHeadLimit;
    request.totalLimit = http_.options().requestLimit;
    request.cancel = std::move(cancel);
    const HttpResponse response = co_await http_.perform(std::move(request));
    // A 404 is still an answer and gives a latency; a 500 fails the probe.
    if (response.status < 200 || response.status > 499) {
        throw HttpError(failure("Probe", response.status), response.status, uri);
    }
    // Timed like the ping series' samples, so both kinds of latency are
    // measured alike and a test can drive them.
    co_return double(response.elapsedMicros) / 1000.0;
}

QCoro::Task<NetworkIdentity> IoSpeedTestClient::fetchNetworkIdentity(QUrl uri, CancelToken cancel)
{
    HttpRequest request;
    request.url = uri;
    request.headers = {noStore};
    // The body is discarded, but a server that never ends it, or sends it a
    // byte at a time, must not hold the start of a run: it is read only up
    // to the text limit and within the request's time.
    request.keepBody = true;
    request.totalLimit = http_.options().requestLimit;
    // Copied, since the provider lookup at the end needs the same token.
    request.cancel = cancel;
    // Taken before the wait: the client may be gone when this resumes, and then only locals and
    // parameters may be touched.
    const auto alive = alive_;
    std::optional<NetworkIdentity> identity;
    try {
        const HttpResponse response = co_await http_.perform(std::move(request));
        if (isSuccess(response.status)) {
            identity = identityFromHeaders(response.headers);
        }
    } catch (const std::exception &) {
    }
    // Reached on a failed or cancelled request, on a status outside 2xx, and when the headers gave
    // no identity.
    if (!identity) {
        co_return offlineIdentity;
    }
    // Without the client no further request can be made, so the identity from the headers is the
    // final answer.
    if (!*alive) {
        co_return *identity;
    }
    co_return co_await withProvider(*identity, std::move(cancel));
}

// Touches no member once the request has been awaited, so it needs no check of alive_ itself. Its
// callers do, before they start another request.
QCoro::Task<std::optional<QByteArray>> IoSpeedTestClient::lookup(QUrl url, CancelToken cancel)
{
    HttpRequest request;
    request.url = std::move(url);
    request.keepBody = true;
    request.totalLimit = http_.options().lookupLimit;
    request.cancel = std::move(cancel);
    try {
        const HttpResponse response = co_await http_.perform(std::move(request));
        if (isSuccess(response.status)) {
            co_return response.body;
        }
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<NetworkIdentity> IoSpeedTestClient::withProvider(NetworkIdentity identity, CancelToken cancel)
{
    // Both services are asked by address. This test also covers the unchecked reads of ip() here
    // and in providerFromIpLocation().
    if (!identity.ip() || identity.ip()->isEmpty()) {
        co_return identity;
    }
    const auto alive = alive_;
    const NetworkIdentity located = co_await providerFromIpLocation(identity, cancel);
    // The second service is asked only when the first named no provider.
    if (located.provider() || !*alive) {
        co_return located;
    }
    const auto body = co_await lookup(ipInformationUrl(*identity.ip()), std::move(cancel));
    if (!body) {
        co_return identity;
    }
    // An answer that yields no identity leaves the one passed in unchanged.
    co_return applyIpInformation(*body, identity).value_or(identity);
}

QCoro::Task<NetworkIdentity> IoSpeedTestClient::providerFromIpLocation(NetworkIdentity identity, CancelToken cancel)
{
    const auto alive = alive_;
    const auto body = co_await lookup(ipLocationUrl(*identity.ip()), cancel);
    if (!body) {
        co_return identity;
    }
    const auto answer = parseIpLocation(*body);
    // An unreadable answer ends this step before the proxy check, so that request is made only
    // when there is a location to go with it.
    if (!answer || !*alive) {
        co_return identity;
    }
    const std::optional<bool> verdict = co_await lookupProxy(*identity.ip(), std::move(cancel));
    // The service's country wins over the one from the headers; address, city and the rest are
    // carried over. The provider may still be empty, which is what withProvider() tests. An empty
    // verdict means the proxy check gave no answer.
    co_return NetworkIdentity(identity.online(), identity.ip(), identity.city(),
                              answer->countryCode ? answer->countryCode : identity.country(), identity.asn(),
                              answer->provider, verdict);
}

QCoro::Task<std::optional<bool>> IoSpeedTestClient::lookupProxy(QString ip, CancelToken cancel)
{
    const auto body = co_await lookup(proxyCheckUrl(ip), std::move(cancel));
    if (!body) {
        co_return std::nullopt;
    }
    co_return parseProxyVerdict(*body);
}

std::unique_ptr<SpeedTestClient> createSpeedTestClient()
{
    return createSpeedTestClient(ClientOptions{});
}

std::unique_ptr<SpeedTestClient> createSpeedTestClient(const ClientOptions &options)
{
    return std::make_unique<IoSpeedTestClient>(options);
}
