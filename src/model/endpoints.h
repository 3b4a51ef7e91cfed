#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>
#include <utility>

// Every public host the app talks to, in one place. Tests reach the reference
// service under these same names through the client's test-only options.
namespace hosts {
inline const QString speedTest = QStringLiteral("speed.cloudflare.com");
inline const QString google = QStringLiteral("www.google.com");
inline const QString pubg = QStringLiteral("www.pubg.com");
inline const QString steam = QStringLiteral("store.steampowered.com");
inline const QString valorant = QStringLiteral("playvalorant.com");
inline const QString youtube = QStringLiteral("www.youtube.com");
inline const QString kick = QStringLiteral("kick.com");
inline const QString twitch = QStringLiteral("www.twitch.tv");
inline const QString cloudflareDns = QStringLiteral("one.one.one.one");
inline const QString ipLocation = QStringLiteral("api.iplocation.net");
inline const QString proxyCheck = QStringLiteral("blackbox.ipinfo.app");
inline const QString ipInformation = QStringLiteral("ipwho.is");
} // namespace hosts

// `base` with its whole query replaced by `items`, in their order: every
// caller sends its own parameters, whatever query the address came with.
inline QUrl withQuery(const QUrl &base, std::initializer_list<std::pair<QString, QString>> items)
{
    QUrlQuery query;
    for (const auto &[key, value] : items) {
        query.addQueryItem(key, value);
    }
    QUrl uri = base;
    uri.setQuery(query);
    return uri;
}
