/*
 * Paints a filled circle whose colour is worked out from two flags at each paint; the setters
 * store a changed flag and ask for a repaint.
 */
#include "ui/footer_status_dot.h"

#include <QPainter>

FooterStatusDot::FooterStatusDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(10, 10);
}

void FooterStatusDot::setLoading(bool loading)
{
    if (loading == loading_) {
        return;
    }
    loading_ = loading;
    update();
}

void FooterStatusDot::setOnline(bool online)
{
    if (online == online_) {
        return;
    }
    online_ = online;
    update();
}

QColor FooterStatusDot::colorFor(bool loading, bool online)
{
    // Loading is tested first, so loading and online together give amber, and the online flag
    // counts only once loading is false.
    if (loading) {
        return QColor::fromRgba(0xFFFFC14A);
    }
    return online ? QColor::fromRgba(0xFF2BE2EC) : QColor::fromRgba(0xFFFF615A);
}

QColor FooterStatusDot::color() const
{
    return colorFor(loading_, online_);
}

void FooterStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(rect()));
}
