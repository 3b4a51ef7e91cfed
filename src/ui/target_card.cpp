#include "ui/target_card.h"

#include "ui/accessible_roles.h"

#include "model/number_text.h"
#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "profiles/mode_catalogue.h"
#include "ui/view_inputs.h"

#include <QPainter>

namespace {

constexpr double margin = 9.0;
constexpr double iconSize = 18.0;
constexpr double iconGap = 6.0;
constexpr double regionGap = 4.0;
const QColor regionColor = QColor::fromRgba(0xFF858AAB);
const QColor amber = QColor::fromRgba(0xFFFFC14A);
const QColor red = QColor::fromRgba(0xFFFF615A);

QFont nameFont()
{
    return appFont(11.5, 900);
}

QFont regionFont()
{
    return appFont(9.5, 700);
}

QFont valueFont()
{
    return appFont(13, 900);
}

} // namespace

TargetCard::TargetCard(const ProfileTarget &target, QWidget *parent) : QWidget(parent), target_(target)
{
    changed();
}

void TargetCard::setTarget(const ProfileTarget &target)
{
    if (sameTarget(target, target_)) {
        return;
    }
    target_ = target;
    changed();
}

void TargetCard::setResult(const std::optional<ProfileResult> &result)
{
    if (sameResult(result, result_)) {
        return;
    }
    result_ = result;
    changed();
}

void TargetCard::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    changed();
}

QString TargetCard::regionText() const
{
    return targetRegion(target_, language_);
}

QString TargetCard::valueText() const
{
    return valueText(result_);
}

QColor TargetCard::latencyColor() const
{
    return latencyColor(result_);
}

QColor TargetCard::latencyColor(const std::optional<ProfileResult> &result)
{
    if (!result) {
        return colors::mutedText;
    }
    const double ms = result->averageMs();
    if (ms < 55.0) {
        return colors::accentCyan;
    }
    if (ms < 90.0) {
        return amber;
    }
    return red;
}

QString TargetCard::valueText(const std::optional<ProfileResult> &result)
{
    if (!result) {
        return QStringLiteral("-- ms");
    }
    return fixedText(result->averageMs(), 0) + QStringLiteral(" ms");
}

QSize TargetCard::sizeHint() const
{
    return {150, 78};
}

QSize TargetCard::minimumSizeHint() const
{
    return {int(2 * margin + iconSize + iconGap + 16), 70};
}

void TargetCard::changed()
{
    const QString comma = texts::listSeparator.in(language_);
    setAccessibleNameIfChanged(this, target_.name() + comma + regionText() + comma + valueText());
    update();
}

void TargetCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    drawCardSurface(painter, rect());

    const QRectF content = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const QColor latency = latencyColor();

    // Top row, left to right: icon, then the name in the rest of the row.
    const QFont name = nameFont();
    const double rowHeight = qMax(iconSize, lineHeight(name));
    drawIcon(painter, QRectF(content.left(), content.top() + (rowHeight - iconSize) / 2.0, iconSize, iconSize),
             target_.icon(), iconSize, latency);
    const double nameLeft = content.left() + iconSize + iconGap;
    drawTextLine(painter, QRectF(nameLeft, content.top(), qMax(0.0, content.right() - nameLeft), rowHeight),
                 target_.name(), name, Qt::white, Qt::LeftToRight, TextEdge::left);

    // The region line under it and the value at the bottom both sit at the
    // card's right edge, the start of the screen's right-to-left direction.
    const QFont region = regionFont();
    const double regionTop = content.top() + rowHeight + regionGap;
    drawTextLine(painter, QRectF(content.left(), regionTop, content.width(), lineHeight(region)), regionText(),
                 region, regionColor, languageDirection(language_), TextEdge::right);

    // In the compact row the line boxes are taller than the space between the
    // region line and the bottom; the value keeps to the bottom and its box
    // may reach into the region line's descender space, which holds no ink
    // of a number.
    const QFont value = valueFont();
    const double valueHeight = lineHeight(value);
    drawTextLine(painter, QRectF(content.left(), content.bottom() - valueHeight, content.width(), valueHeight),
                 valueText(), value, latency, Qt::LeftToRight, TextEdge::right);
}
