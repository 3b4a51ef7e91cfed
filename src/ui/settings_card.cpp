/*
 * Paints a rounded card whose fill and border a subclass can replace through setCardColors.
 */
#include "ui/settings_card.h"

#include "paint/colors.h"

#include <QPainter>

SettingsCard::SettingsCard(QWidget *parent)
    : QWidget(parent), fill_(colors::withAlpha(Qt::white, 0.04)), border_(colors::withAlpha(Qt::white, 0.08))
{
    setLayoutDirection(Qt::RightToLeft);
}

void SettingsCard::setCardColors(const QColor &fill, const QColor &border)
{
    fill_ = fill;
    border_ = border;
    update();
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill_);
    painter.setPen(QPen(border_, 1.0));
    // The half-pixel inset centres the 1-pixel pen inside the widget; without it the border's
    // outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}
