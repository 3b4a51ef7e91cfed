#include "ui/settings_toggle.h"

#include "paint/colors.h"
#include "ui/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

SettingsToggle::SettingsToggle(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    focusRing::follow();
    setCursor(Qt::PointingHandCursor);
    setFixedSize(52, 32);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onChanged_) {
            onChanged_(!value_);
        }
    });
}

void SettingsToggle::setValue(bool value)
{
    if (value == value_) {
        return;
    }
    value_ = value;
    setChecked(value);
    update();
}

void SettingsToggle::setOnChanged(std::function<void(bool)> onChanged)
{
    onChanged_ = std::move(onChanged);
}

void SettingsToggle::nextCheckState()
{
    // The position comes only from setValue.
}

void SettingsToggle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // The only control of its row: Left and Right keep the focus here
    // rather than walk the tab order as QAbstractButton would.
    if (focusRing::moveSideways(this, event->key())) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track leaves 4 pixels all round: 2 for the focus ring and 2 of
    // the row's ground inside it, which part the ring from the cyan track
    // and from the grey border alike.
    const QRectF track = QRectF(rect()).adjusted(4, 4, -4, -4);
    const double radius = track.height() / 2.0;
    if (value_) {
        painter.setBrush(colors::accentCyan);
        painter.setPen(Qt::NoPen);
    } else {
        painter.setBrush(QColor::fromRgba(0xFF20253F));
        painter.setPen(QPen(colors::mutedText, 1.5));
    }
    painter.drawRoundedRect(track, radius, radius);
    if (focusRing::shows(this)) {
        QPainterPath ring;
        // A little less round than the track, so its sides run straight
        // for a few pixels instead of fading off a curve.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
        focusRing::paint(painter, ring);
    }
    // The thumb moves towards the end of the row's direction when on: to the
    // left in the settings sheet, whose rows run right to left.
    const double thumb = value_ ? track.height() - 6 : track.height() - 10;
    const bool atRight = value_ != (layoutDirection() == Qt::RightToLeft);
    const double cx = atRight ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(value_ ? QColor::fromRgba(0xFF05323A) : colors::mutedText);
    painter.drawEllipse(QPointF(cx, track.center().y()), thumb / 2.0, thumb / 2.0);
    if (isDown()) {
        painter.setBrush(colors::withAlpha(Qt::white, 0.12));
        painter.drawRoundedRect(track, radius, radius);
    }
}
