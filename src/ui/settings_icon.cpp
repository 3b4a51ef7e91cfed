/*
 * Draws one icon-font ligature centred in a fixed square, asking for a repaint only when the glyph
 * or colour really changes.
 */
#include "ui/settings_icon.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"

#include <QPainter>

SettingsIcon::SettingsIcon(QWidget *parent, int size) : QWidget(parent), color_(colors::accentCyan), glyphSize_(size)
{
    // Leaves two pixels around the glyph on each side: the default size of 22 gives a 26-pixel
    // square.
    setFixedSize(size + 4, size + 4);
}

void SettingsIcon::setIcon(const QString &ligature)
{
    if (ligature == icon_) {
        return;
    }
    icon_ = ligature;
    update();
}

void SettingsIcon::setColor(const QColor &color)
{
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

void SettingsIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(iconFont(glyphSize_));
    painter.setPen(color_);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, icon_);
}
