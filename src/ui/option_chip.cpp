/*
 * Paints a selectable chip that fades between its idle and selected looks. One number, level_,
 * runs from 0 to 1 and drives the fill, border and label colours; setSelected moves it, by
 * animation when the chip is visible, and each step asks for a repaint. A click only calls onTap_,
 * so the chip looks selected only once its owner calls setSelected.
 */
#include "ui/option_chip.h"

#include "ui/accessible_roles.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int chipHeight = 32;
constexpr double chipRadius = 10.0;

// Blends each channel in a straight line, alpha included: t = 0 gives `from` and t = 1 gives `to`.
// At 0.5 the chip's fill alpha, going from 0.04 to 0.18, is 0.11.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}
} // namespace

OptionChip::OptionChip(QWidget *parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this))
{
    // setChecked has no effect on a button that is not checkable, so setSelected relies on this.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    focusRing::follow();
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(12, 800));
    animation_->setDuration(160);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        level_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) {
            onTap_();
        }
    });
}

void OptionChip::setLabel(const QString &label)
{
    if (label == text()) {
        return;
    }
    setText(label);
    setAccessibleNameIfChanged(this, label);
    // The label's width feeds sizeHint, so the parent has to lay the chip out again.
    updateGeometry();
}

void OptionChip::setSelected(bool selected)
{
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    setChecked(selected);
    animation_->stop();
    const double target = selected ? 1.0 : 0.0;
    // A hidden chip takes its final look at once, so no fade is left to play when it appears.
    if (!isVisible()) {
        level_ = target;
        update();
        return;
    }
    // Starts from the level on screen: a chip deselected at 0.4 fades from 0.4 to 0 and does not
    // jump to 1 first.
    animation_->setStartValue(level_);
    animation_->setEndValue(target);
    animation_->start();
}

void OptionChip::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

// Left empty because a checkable button would otherwise toggle itself on each click and drift away
// from selected_.
void OptionChip::nextCheckState()
{
    // The selection comes only from setSelected.
}

QColor OptionChip::fillColor() const
{
    return mix(colors::withAlpha(Qt::white, 0.04), colors::withAlpha(colors::accentCyan, 0.18), level_);
}

QColor OptionChip::borderColor() const
{
    return mix(colors::withAlpha(Qt::white, 0.08), colors::accentCyan, level_);
}

QColor OptionChip::labelColor() const
{
    return mix(colors::mutedText, Qt::white, level_);
}

QSize OptionChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounds up so the text is not cut, then adds 10 pixels on either side: an advance of 41.3
    // gives 42 + 20 = 62.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 20, chipHeight};
}

void OptionChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits clicked, so Enter reaches onTap_ the same way as a tap.
        click();
        return;
    }
    // A group's chips run right to left in the sheet and wrap: only their
    // places tell which one is on the left.
    if (focusRing::moveSideways(this, event->key())) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OptionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The half pixel inset puts the 1 pixel border on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, chipRadius, chipRadius);
    painter.fillPath(shape, fillColor());
    if (isDown()) {
        // The tap highlight stays inside the rounded corners.
        painter.fillPath(shape, colors::withAlpha(Qt::white, 0.10));
    }
    painter.setPen(QPen(borderColor(), 1.0));
    painter.drawPath(shape);
    if (focusRing::shows(this)) {
        // Pixels 2 and 3 from the edge, a pixel of fill on either side, so
        // it stays apart from the cyan border of a selected chip.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), chipRadius - 3, chipRadius - 3);
        focusRing::paint(painter, ring);
    }
    painter.setPen(labelColor());
    QTextOption option(Qt::AlignCenter);
    // Chip labels read left to right in both languages.
    option.setTextDirection(Qt::LeftToRight);
    painter.drawText(QRectF(rect()), text(), option);
}
