#pragma once

#include "engine/curl_multi.h"
#include "engine/speed_test_client.h"

// The client over HTTP(S): every request goes through one libcurl multi
// handle, which keeps idle connections for reuse and opens one connection
// per parallel request.
class IoSpeedTestClient : public SpeedTestClient {
public:
    explicit IoSpeedTestClient(const ClientOptions &options);

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {}) override;
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress) override;
    QCoro::Task<double> probeLatency(QUrl uri) override;
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri) override;

    // The address a probe requests: `uri`'s query parameters in their order
    // with "vynCache" set to `stamp`, replaced in its place when present.
    static QUrl withCacheStamp(const QUrl &uri, std::int64_t stamp);

private:
    CurlMulti http_;
};
