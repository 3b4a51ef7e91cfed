// fixedText on any double and any count of decimals: it never crashes, and
// for a finite value the text is well formed and reads back within half a
// unit of its last decimal.

#include "fuzz_util.h"
#include "model/number_text.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < sizeof(double) + 1) {
        return 0;
    }
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const int decimals = static_cast<std::int8_t>(data[sizeof value]);
    const std::string text = fixedText(value, decimals).toStdString();
    if (!std::isfinite(value)) {
        return 0;
    }

    const int shown = qBound(0, decimals, 20);
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    FUZZ_CHECK(i > intStart);
    FUZZ_CHECK(text[intStart] != '0' || i == intStart + 1); // no leading zero
    if (shown > 0) {
        FUZZ_CHECK(i < text.size() && text[i] == '.');
        FUZZ_CHECK(text.size() - i - 1 == std::size_t(shown));
        FUZZ_CHECK(text.find_first_not_of("0123456789", i + 1) == std::string::npos);
    } else {
        FUZZ_CHECK(i == text.size());
    }
    // A minus only in front of a text that is not all zeros.
    FUZZ_CHECK(text[0] != '-' || text.find_first_of("123456789") != std::string::npos);

    // Reading the text back rounds once more, by at most half an ulp; allow
    // a little more than that on top of the half unit of the last decimal.
    const double back = std::strtod(text.c_str(), nullptr);
    const double halfUnit = 0.5 * std::pow(10.0, -shown);
    const double larger = std::max(std::fabs(back), std::fabs(value));
    const double ulp = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
    FUZZ_CHECK(std::fabs(back - value) <= halfUnit * (1 + 1e-12) + ulp);
    return 0;
}
