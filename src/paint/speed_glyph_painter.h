#pragma once

#include <QSizeF>

class QPainter;

// The small gauge glyph in front of the product name.
class SpeedGlyphPainter {
public:
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const SpeedGlyphPainter &) const { return false; }
};
