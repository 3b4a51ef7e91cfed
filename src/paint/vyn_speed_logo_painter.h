#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

// The small speedometer behind the "VYN" word: dial arc, needle, hub and a
// soft glow. Depends on its size only.
class VynSpeedLogoPainter {
public:
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const VynSpeedLogoPainter &) const { return false; }

    // The glow oval, which reaches past the canvas on every side but the top.
    static QRectF glowRect(QSizeF size);
};
