// The proxy check service's verdict: any bytes give yes, no or none, and yes
// or no only for a "Y" or "N" between white space, in either case.

#include "fuzz_util.h"
#include "identity/identity_parsing.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto verdict = parseProxyVerdict(body);
    if (verdict) {
        const QString word = QString::fromUtf8(body).trimmed();
        FUZZ_CHECK(word.size() == 1);
        FUZZ_CHECK(*verdict ? (word == QLatin1String("Y") || word == QLatin1String("y"))
                            : (word == QLatin1String("N") || word == QLatin1String("n")));
    }
    return 0;
}
