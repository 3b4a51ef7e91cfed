#pragma once

#include "engine/speed_test_client.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The running reference service (tools/refserver), as the CTest fixture left
// it: a port per profile, every public host name served on each.
class RefServer {
public:
    // Reads the file named by VYN_REFSERVER; `ok()` is false when absent.
    RefServer();

    bool ok() const { return !ports_.isEmpty(); }
    int port(const QString &profile) const { return ports_.value(profile); }
    const QString &caFile() const { return ca_; }
    const QStringList &hosts() const { return hosts_; }
    // The identity the service's headers carry.
    QString identityIp() const { return identityIp_; }

    // Client options that trust the service's CA and send every public host
    // to the "normal" profile, except the hosts named in `profiles`.
    ClientOptions options(const QMap<QString, QString> &profiles = {}, ClientOptions base = {}) const;

private:
    QMap<QString, int> ports_;
    QStringList hosts_;
    QString ca_;
    QString identityIp_;
    QString address_;
};
