// The IP location service's answer: any bytes give an answer or nothing, and
// an answer only comes from a JSON object whose response_code is "200".

#include "fuzz_util.h"
#include "identity/identity_parsing.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto answer = parseIpLocation(body);
    if (answer) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        FUZZ_CHECK(document.isObject());
        FUZZ_CHECK(document.object().value(QLatin1String("response_code")).toString() == QLatin1String("200"));
    }
    return 0;
}
