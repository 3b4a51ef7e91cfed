// The IP address placed into the three lookup addresses comes from a response
// header: whatever it holds, the address keeps its host, its fixed path or
// query prefix and no fragment, and the one segment or value it fills decodes
// back to the address itself.

#include "fuzz_util.h"
#include "identity/identity_parsing.h"
#include "model/endpoints.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

void checkCommon(const QUrl &url, const QString &host)
{
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.scheme() == QLatin1String("https"));
    FUZZ_CHECK(url.host() == host);
    FUZZ_CHECK(url.port() == -1);
    FUZZ_CHECK(url.userInfo().isEmpty());
    FUZZ_CHECK(!url.hasFragment());
    // What the client sends is the encoded form; it must read back the same.
    FUZZ_CHECK(QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode) == url);
}

// The rest of an encoded path after `prefix`, checked to be one segment that
// decodes to `raw`.
void checkSegment(const QUrl &url, const QByteArray &prefix, const QByteArray &raw)
{
    FUZZ_CHECK(!url.hasQuery());
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    FUZZ_CHECK(path.startsWith(prefix));
    const QByteArray segment = path.mid(prefix.size());
    FUZZ_CHECK(!segment.contains('/'));
    FUZZ_CHECK(QByteArray::fromPercentEncoding(segment) == raw);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Header values reach the lookup as UTF-8 decoded text.
    const QString ip = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray raw = ip.toUtf8();

    const QByteArray encoded = encodeIpComponent(ip);
    FUZZ_CHECK(QByteArray::fromPercentEncoding(encoded) == raw);
    for (const char c : encoded) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == ':' || c == '-' || c == '_' || c == '~' || c == '%';
        FUZZ_CHECK(plain);
    }

    const QUrl location = ipLocationUrl(ip);
    checkCommon(location, hosts::ipLocation);
    FUZZ_CHECK(location.path(QUrl::FullyEncoded) == QLatin1String("/"));
    const QByteArray query = location.query(QUrl::FullyEncoded).toLatin1();
    FUZZ_CHECK(query.startsWith("ip="));
    FUZZ_CHECK(!query.contains('&') && !query.contains('#'));
    FUZZ_CHECK(QByteArray::fromPercentEncoding(query.mid(3)) == raw);

    const QUrl proxy = proxyCheckUrl(ip);
    checkCommon(proxy, hosts::proxyCheck);
    checkSegment(proxy, "/lookup/", raw);

    const QUrl information = ipInformationUrl(ip);
    checkCommon(information, hosts::ipInformation);
    checkSegment(information, "/", raw);
    return 0;
}
