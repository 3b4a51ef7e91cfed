#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value)) {
        if (std::isnan(value)) {
            return QStringLiteral("NaN");
        }
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    decimals = qBound(0, decimals, 20);
    // glibc prints the exact decimal expansion of a double, which ends well
    // within 1100 fraction digits; an exact tie can only be decided on it.
    std::string exact(1500, '\0');
    const int length = std::snprintf(exact.data(), exact.size(), "%.1100f", std::fabs(value));
    exact.resize(std::size_t(length));
    const auto point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, std::size_t(decimals));
    // Half away from zero: a value exactly halfway takes the larger text.
    if (exact[point + 1 + std::size_t(decimals)] >= '5') {
        auto i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    const auto intDigits = digits.size() - std::size_t(decimals);
    std::string text = digits.substr(0, intDigits);
    if (decimals > 0) {
        text += '.' + digits.substr(intDigits);
    }
    if (std::signbit(value) && text.find_first_of("123456789") != std::string::npos) {
        text.insert(text.begin(), '-');
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString rateText(double mbps)
{
    return fixedText(mbps, mbps < 100.0 ? 1 : 0);
}

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);
constexpr QChar ellipsis(0x2026);

bool isIsolateControl(QChar c)
{
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2069;
}

} // namespace

QString isolatedFigure(const QString &figure)
{
    return leftToRightIsolate + figure + popDirectionalIsolate;
}

QString isolatedName(const QString &name)
{
    return firstStrongIsolate + name + popDirectionalIsolate;
}

QString ellipsisOutsideIsolates(const QString &elided)
{
    // Qt keeps the controls after the cut: the ellipsis is the last character
    // that is not one of them.
    qsizetype at = elided.size() - 1;
    while (at >= 0 && isIsolateControl(elided[at])) {
        --at;
    }
    if (at < 0 || elided[at] != ellipsis) {
        return elided;
    }
    int open = 0;
    for (qsizetype i = 0; i < at; ++i) {
        if (elided[i] == popDirectionalIsolate) {
            open = std::max(0, open - 1);
        } else if (isIsolateControl(elided[i])) {
            ++open;
        }
    }
    // What followed the ellipsis closes those isolates and opens and closes
    // the ones the cut emptied: nothing that draws.
    return elided.left(at) + QString(open, popDirectionalIsolate) + ellipsis;
}
