/*
 * Hosts the logo painter in a fixed-size transparent widget. The painter's bounds yield the
 * margins, the margins place the box, and painting starts at the box's corner so that what spills
 * over lands inside the widget.
 */
#include "ui/vyn_minimal_logo.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
QMargins marginsAround(QRectF inner, QRectF outer)
{
    // Rounded up per side so that no fraction of the outer rectangle is cut off, and 0 where it
    // stays inside: a left edge at -10.2 around 0 gives 11.
    return QMargins(int(std::ceil(std::max(0.0, inner.left() - outer.left()))),
                    int(std::ceil(std::max(0.0, inner.top() - outer.top()))),
                    int(std::ceil(std::max(0.0, outer.right() - inner.right()))),
                    int(std::ceil(std::max(0.0, outer.bottom() - inner.bottom()))));
}
} // namespace

VynMinimalLogo::VynMinimalLogo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QMargins VynMinimalLogo::paintMargins() const
{
    return marginsAround(QRectF(0, 0, boxWidth, boxHeight), VynMinimalLogoPainter::paintBounds());
}

QRect VynMinimalLogo::boxRect() const
{
    const QMargins m = paintMargins();
    return QRect(m.left(), m.top(), int(boxWidth), int(boxHeight));
}

QSize VynMinimalLogo::sizeHint() const
{
    const QMargins m = paintMargins();
    return QSize(int(boxWidth) + m.left() + m.right(), int(boxHeight) + m.top() + m.bottom());
}

void VynMinimalLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    VynMinimalLogoPainter::paint(painter, boxRect().topLeft());
}
