/*
 * Loads the reference service's ports, hosts and certificate path from a JSON file once, and turns
 * them into client options on request. When the file can't be opened everything stays empty.
 */
#include "support/refserver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

RefServer::RefServer()
{
    QFile file(qEnvironmentVariable("VYN_REFSERVER"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject ports = root.value("ports").toObject();
    for (auto it = ports.begin(); it != ports.end(); ++it) {
        ports_.insert(it.key(), it.value().toInt());
    }
    for (const auto &host : root.value("hosts").toArray()) {
        hosts_.append(host.toString());
    }
    ca_ = root.value("ca").toString();
    address_ = root.value("address").toString(QStringLiteral("127.0.0.1"));
    identityIp_ = root.value("identity").toObject().value("ip").toString();
}

ClientOptions RefServer::options(const QMap<QString, QString> &profiles, ClientOptions base) const
{
    base.caBundle = ca_;
    base.connectTo.clear();
    for (const QString &host : hosts_) {
        const int target = port(profiles.value(host, QStringLiteral("normal")));
        // For a host on port 8001 the entry redirects connections meant for its port 443 to 8001
        // at the service's address. A profile the file doesn't name yields port 0.
        base.connectTo.append(QString("%1:443:%2:%3").arg(host, address_).arg(target));
    }
    return base;
}
