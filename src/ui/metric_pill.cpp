/*
 * Paints a card with an icon and two lines of text, and keeps its accessible name in step with
 * them. Each setter ignores an unchanged input and otherwise stores it and calls changed(), which
 * renews the name and asks for a repaint. The name and the painting both take the figure from
 * figureText(), so they agree.
 */
#include "ui/metric_pill.h"

#include "ui/accessible_roles.h"

#include "model/number_text.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "ui/view_inputs.h"

#include <QPainter>

namespace {

constexpr double sidePadding = 10.0;
constexpr double iconSize = 17.0;
constexpr double iconGap = 6.0;
const QColor iconColor = QColor::fromRgba(0xFF28D8E2);
const QColor labelColor = QColor::fromRgba(0xFF858AAB);

QFont labelFont()
{
    return appFont(9.5, 700);
}

QFont figureFont()
{
    return appFont(15.5, 900);
}

} // namespace

MetricPill::MetricPill(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the pill an accessible name before any setter runs: with no label or value yet, it is
    // a space followed by the placeholder.
    changed();
}

void MetricPill::setLabel(const QString &label)
{
    if (label == label_) {
        return;
    }
    label_ = label;
    changed();
}

void MetricPill::setValue(std::optional<double> value)
{
    if (sameNumber(value, value_)) {
        return;
    }
    value_ = value;
    changed();
}

void MetricPill::setUnit(const QString &unit)
{
    if (unit == unit_) {
        return;
    }
    unit_ = unit;
    changed();
}

void MetricPill::setIcon(const QString &icon)
{
    if (icon == icon_) {
        return;
    }
    icon_ = icon;
    changed();
}

QString MetricPill::figureText() const
{
    return figureText(value_, unit_);
}

QString MetricPill::figureText(std::optional<double> value, const QString &unit)
{
    // An absent value drops the unit too, while a value of 0 counts as known and is formatted.
    if (!value) {
        return QStringLiteral("--");
    }
    return rateText(*value) + QLatin1Char(' ') + unit;
}

QSize MetricPill::sizeHint() const
{
    return {160, pillHeight};
}

QSize MetricPill::minimumSizeHint() const
{
    // Leaves 24 pixels for the text: 2 * 10 + 17 + 6 + 24 = 67 wide.
    return {int(2 * sidePadding + iconSize + iconGap + 24), pillHeight};
}

void MetricPill::changed()
{
    setAccessibleNameIfChanged(this, label_ + QLatin1Char(' ') + figureText());
    update();
}

void MetricPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    drawCardSurface(painter, rect());

    const double h = height();
    // Centres the icon vertically: at the height of 66 it starts at 24.5.
    drawIcon(painter, QRectF(sidePadding, (h - iconSize) / 2.0, iconSize, iconSize), icon_, iconSize, iconColor);

    // Both lines sit at the column's right edge: its start under the screen's
    // right-to-left direction, although the texts themselves run left to right.
    const double columnLeft = sidePadding + iconSize + iconGap;
    // At a width of 160 the column starts at 33 and is 117 wide; below 43 it is held at 0 instead
    // of turning negative.
    const double columnWidth = qMax(0.0, width() - sidePadding - columnLeft);
    const QFont label = labelFont();
    const QFont figure = figureFont();
    const double labelHeight = lineHeight(label);
    const double figureHeight = lineHeight(figure);
    // Centres the two lines as one block, with the figure directly below the label.
    const double top = (h - labelHeight - figureHeight) / 2.0;
    drawTextLine(painter, QRectF(columnLeft, top, columnWidth, labelHeight), label_, label, labelColor,
                 Qt::LeftToRight, TextEdge::right);
    drawTextLine(painter, QRectF(columnLeft, top + labelHeight, columnWidth, figureHeight), figureText(), figure,
                 Qt::white, Qt::LeftToRight, TextEdge::right);
}
