#pragma once

#include "model/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// The pure half of the identity lookup: reading the speed-test service's
// headers and the three lookup services' answers, and placing an IP address
// taken from a response header into a lookup address. All of it handles
// outside input; none of it throws.

using HeaderList = QList<std::pair<QByteArray, QByteArray>>; // names lower-cased

// Removes what must never reach the screen from a text that came from the
// network: C0/C1 control characters and the bidi embedding, override and
// isolate marks (which could reorder the rest of a line). Every text the
// parsers below return has been through it.
QString stripControlCharacters(const QString &text);

// The identity request's record from its answer headers: online, with the
// place and number headers. Empty when a header it reads occurs twice; a
// header that is not UTF-8 counts as absent.
std::optional<NetworkIdentity> identityFromHeaders(const HeaderList &headers);

// `text` when it is a country code as the services write one, two ASCII
// letters; empty for anything else, which the screen shows as unknown.
std::optional<QString> countryCode(const std::optional<QString> &text);

// `ip` as one path segment or query value: everything but letters, digits,
// dots, colons, '-', '_' and '~' is percent-encoded, so a hostile value cannot
// change the path or query it is put into.
QByteArray encodeIpComponent(const QString &ip);

// The lookup addresses for `ip` on the three services.
QUrl ipLocationUrl(const QString &ip);
QUrl proxyCheckUrl(const QString &ip);
QUrl ipInformationUrl(const QString &ip);

// What the IP location service says: empty when its answer does not count.
struct IpLocationAnswer {
    std::optional<QString> countryCode;
    std::optional<QString> provider;
};
std::optional<IpLocationAnswer> parseIpLocation(const QByteArray &body);

// The proxy check service's verdict: "Y" yes, "N" no, anything else none.
std::optional<bool> parseProxyVerdict(const QByteArray &body);

// The IP information service's answer applied to `identity`; empty when the
// answer does not count.
std::optional<NetworkIdentity> applyIpInformation(const QByteArray &body, const NetworkIdentity &identity);
