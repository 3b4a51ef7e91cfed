// The IP information service's answer applied to a known identity: any bytes
// give a record or nothing, and never change what the identity request decided
// (online, the address, the proxy verdict).

#include "fuzz_util.h"
#include "identity/identity_parsing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const NetworkIdentity given(true, QStringLiteral("203.0.113.7"), QStringLiteral("Riyadh"),
                                       QStringLiteral("SA"), QStringLiteral("64512"), std::nullopt, true);
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto identity = applyIpInformation(body, given);
    if (identity) {
        FUZZ_CHECK(identity->online() == given.online());
        FUZZ_CHECK(identity->ip() == given.ip());
        FUZZ_CHECK(identity->isProxy() == given.isProxy());
        FUZZ_CHECK(identity->city().has_value() && identity->country().has_value());
    }
    return 0;
}
