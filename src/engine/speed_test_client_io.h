#pragma once

#include "engine/clock.h"
#include "engine/curl_multi.h"
#include "engine/speed_test_client.h"

// The client over HTTP(S): every request goes through one libcurl multi
// handle, which keeps idle connections for reuse and opens one connection
// per parallel request.
class IoSpeedTestClient : public SpeedTestClient {
public:
    // `clock` times the latency samples (read on the network thread) and
    // stamps the probes' addresses: the product's is systemClock(), tests
    // hand in their own.
    explicit IoSpeedTestClient(const ClientOptions &options, const Clock &clock = systemClock());
    ~IoSpeedTestClient() override;

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override;
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override;
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override;
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override;
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override;

    // The address a probe requests: `uri`'s query parameters in their order
    // with "vynCache" set to `stamp`, replaced in its place when present.
    static QUrl withCacheStamp(const QUrl &uri, std::int64_t stamp);

private:
    // The steps of the identity lookup; each ends with the best identity
    // known so far and never fails.
    QCoro::Task<NetworkIdentity> withProvider(NetworkIdentity identity, CancelToken cancel);
    QCoro::Task<NetworkIdentity> providerFromIpLocation(NetworkIdentity identity, CancelToken cancel);
    QCoro::Task<std::optional<bool>> lookupProxy(QString ip, CancelToken cancel);
    // The body of a lookup service's 2xx answer; empty on any failure.
    QCoro::Task<std::optional<QByteArray>> lookup(QUrl url, CancelToken cancel);

    const Clock &clock_;
    CurlMulti http_;
    // Cleared when the client goes: a lookup chain resumed after that (its
    // request ended as "closed") must not reach for the client again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
