// The identity request's answer headers come from a server we do not control:
// any names, values and repetitions must give either the record or nothing.

#include "fuzz_util.h"
#include "identity/identity_parsing.h"

#include <QStringDecoder>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The names the parser reads, plus one it ignores, so that duplicates are
// frequent; a name byte past these takes the rest of the line up to ':' as an
// arbitrary name.
const std::array<QByteArray, 6> knownNames{"cf-meta-ip", "cf-meta-city", "cf-meta-country",
                                           "cf-meta-asn", "asn", "server"};

HeaderList headersFrom(const QByteArray &input)
{
    HeaderList headers;
    for (const QByteArray &line : input.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const auto pick = static_cast<unsigned char>(line.at(0));
        const QByteArray rest = line.mid(1);
        if (pick < knownNames.size()) {
            headers.append({knownNames[pick], rest});
        } else {
            const auto colon = rest.indexOf(':');
            headers.append({rest.left(colon).toLower(), colon < 0 ? QByteArray() : rest.mid(colon + 1)});
        }
    }
    return headers;
}

int count(const HeaderList &headers, const QByteArray &name)
{
    int n = 0;
    for (const auto &header : headers) {
        n += header.first == name ? 1 : 0;
    }
    return n;
}

// The field's expected value: the single header's text without what must
// not reach the screen, or empty when absent or not UTF-8.
std::optional<QString> valueOf(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key == name) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(value);
            if (decoder.hasError()) {
                return std::nullopt;
            }
            return stripControlCharacters(text);
        }
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const HeaderList headers =
        headersFrom(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const auto identity = identityFromHeaders(headers);

    const bool cfAsn = count(headers, "cf-meta-asn") > 0;
    const bool twice = count(headers, "cf-meta-ip") > 1 || count(headers, "cf-meta-city") > 1 ||
                       count(headers, "cf-meta-country") > 1 || count(headers, "cf-meta-asn") > 1 ||
                       (!cfAsn && count(headers, "asn") > 1);
    FUZZ_CHECK(identity.has_value() == !twice);
    if (!identity) {
        return 0;
    }
    FUZZ_CHECK(identity->online());
    FUZZ_CHECK(identity->ip() == valueOf(headers, "cf-meta-ip"));
    FUZZ_CHECK(identity->city() == valueOf(headers, "cf-meta-city"));
    FUZZ_CHECK(identity->country() == countryCode(valueOf(headers, "cf-meta-country")));
    FUZZ_CHECK(identity->asn() == valueOf(headers, cfAsn ? "cf-meta-asn" : "asn"));
    FUZZ_CHECK(!identity->provider() && !identity->isProxy());
    return 0;
}
