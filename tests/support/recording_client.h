#pragma once

#include "engine/speed_test_client.h"

#include <QList>
#include <QUrl>

#include <memory>

// Passes every call on to a real client and notes the addresses asked for,
// so a test against a real server can tell which requests were made.
class RecordingClient : public SpeedTestClient {
public:
    explicit RecordingClient(std::unique_ptr<SpeedTestClient> inner) : inner_(std::move(inner)) {}

    QCoro::Task<std::int64_t> downloadBytes(QUrl uri, ProgressCallback onProgress = {},
                                            CancelToken cancel = {}) override
    {
        log_->append(uri);
        return inner_->downloadBytes(uri, std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<std::int64_t> uploadBytes(QUrl uri, QByteArray payload, ProgressCallback onProgress,
                                          CancelToken cancel = {}) override
    {
        log_->append(uri);
        return inner_->uploadBytes(uri, std::move(payload), std::move(onProgress), std::move(cancel));
    }
    QCoro::Task<double> timeDownload(QUrl uri, CancelToken cancel = {}) override
    {
        log_->append(uri);
        return inner_->timeDownload(uri, std::move(cancel));
    }
    QCoro::Task<double> probeLatency(QUrl uri, CancelToken cancel = {}) override
    {
        log_->append(uri);
        return inner_->probeLatency(uri, std::move(cancel));
    }
    QCoro::Task<NetworkIdentity> fetchNetworkIdentity(QUrl uri, CancelToken cancel = {}) override
    {
        log_->append(uri);
        return inner_->fetchNetworkIdentity(uri, std::move(cancel));
    }

    // Outlives the client, so a test can read it after the state is gone.
    std::shared_ptr<QList<QUrl>> log() const { return log_; }

private:
    std::unique_ptr<SpeedTestClient> inner_;
    std::shared_ptr<QList<QUrl>> log_ = std::make_shared<QList<QUrl>>();
};
