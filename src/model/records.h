#pragma once

#include "model/enums.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <optional>

// Immutable values passed between the units. A change of state builds a new
// record; nothing edits one in place.

class SpeedReading {
public:
    explicit SpeedReading(std::optional<double> pingMs = {}, std::optional<double> downloadMbps = {},
                          std::optional<double> uploadMbps = {}, std::optional<double> jitterMs = {})
        : pingMs_(pingMs), downloadMbps_(downloadMbps), uploadMbps_(uploadMbps), jitterMs_(jitterMs)
    {
    }

    std::optional<double> pingMs() const { return pingMs_; }
    std::optional<double> downloadMbps() const { return downloadMbps_; }
    std::optional<double> uploadMbps() const { return uploadMbps_; }
    std::optional<double> jitterMs() const { return jitterMs_; }

private:
    std::optional<double> pingMs_;
    std::optional<double> downloadMbps_;
    std::optional<double> uploadMbps_;
    std::optional<double> jitterMs_;
};

// All four values absent: the reading before any result is known.
extern const SpeedReading emptyReading;

// The median latency in ms while each direction's lanes ran; absent when that
// phase counted fewer than two samples (or the series did not run).
struct LoadedLatency {
    std::optional<double> downloadMs;
    std::optional<double> uploadMs;

    bool operator==(const LoadedLatency &) const = default;
};

class ProfileTarget {
public:
    ProfileTarget(QString name, QString region, QString icon, const QString &uri)
        : name_(std::move(name)), region_(std::move(region)), icon_(std::move(icon)), uri_(uri)
    {
    }

    const QString &name() const { return name_; }
    const QString &region() const { return region_; }
    // Ligature name of a Material Icons Round glyph.
    const QString &icon() const { return icon_; }
    const QUrl &uri() const { return uri_; }

private:
    QString name_;
    QString region_;
    QString icon_;
    QUrl uri_;
};

class TestModeInfo {
public:
    TestModeInfo(TestMode mode, QString arabicStatus, QString icon, QList<ProfileTarget> targets)
        : mode_(mode), arabicStatus_(std::move(arabicStatus)), icon_(std::move(icon)), targets_(std::move(targets))
    {
    }

    TestMode mode() const { return mode_; }
    const QString &arabicStatus() const { return arabicStatus_; }
    const QString &icon() const { return icon_; }
    const QList<ProfileTarget> &targets() const { return targets_; }

private:
    TestMode mode_;
    QString arabicStatus_;
    QString icon_;
    QList<ProfileTarget> targets_;
};

class ProfileResult {
public:
    ProfileResult(ProfileTarget target, double averageMs, double jitterMs)
        : target_(std::move(target)), averageMs_(averageMs), jitterMs_(jitterMs)
    {
    }

    const ProfileTarget &target() const { return target_; }
    double averageMs() const { return averageMs_; }
    double jitterMs() const { return jitterMs_; }

private:
    ProfileTarget target_;
    double averageMs_;
    double jitterMs_;
};

class TestHistoryEntry {
public:
    TestHistoryEntry(std::int64_t score, QString title, QString summary)
        : score_(score), title_(std::move(title)), summary_(std::move(summary))
    {
    }

    std::int64_t score() const { return score_; }
    const QString &title() const { return title_; }
    const QString &summary() const { return summary_; }

private:
    std::int64_t score_;
    QString title_;
    QString summary_;
};

class NetworkIdentity {
public:
    explicit NetworkIdentity(bool online, std::optional<QString> ip = {}, std::optional<QString> city = {},
                             std::optional<QString> country = {}, std::optional<QString> asn = {},
                             std::optional<QString> provider = {}, std::optional<bool> isProxy = {})
        : online_(online), ip_(std::move(ip)), city_(std::move(city)), country_(std::move(country)),
          asn_(std::move(asn)), provider_(std::move(provider)), isProxy_(isProxy)
    {
    }

    bool online() const { return online_; }
    const std::optional<QString> &ip() const { return ip_; }
    const std::optional<QString> &city() const { return city_; }
    const std::optional<QString> &country() const { return country_; }
    const std::optional<QString> &asn() const { return asn_; }
    const std::optional<QString> &provider() const { return provider_; }
    std::optional<bool> isProxy() const { return isProxy_; }

private:
    bool online_;
    std::optional<QString> ip_;
    std::optional<QString> city_;
    std::optional<QString> country_;
    std::optional<QString> asn_;
    std::optional<QString> provider_;
    std::optional<bool> isProxy_;
};

// Not online and nothing known: the identity before a lookup, and after a failed one.
extern const NetworkIdentity offlineIdentity;

// Thrown when a run notices that the user asked it to stop. The run
// controllers tell it apart from real failures by its type alone.
class CancelledTest : public std::exception {
public:
    const char *what() const noexcept override { return "test cancelled"; }
};

// The one instance that is thrown.
extern const CancelledTest cancelledTest;
