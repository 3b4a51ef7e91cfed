#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// The word "VYN" in gradient letters with two glows, over the speedometer
// mark, in a 128 x 48 box. Its glows and the mark's glow reach past the box:
// paintBounds() says how far.
class VynMinimalLogoPainter {
public:
    static constexpr double boxWidth = 128;
    static constexpr double boxHeight = 48;

    // Draws the logo with its box's top-left corner at `topLeft`.
    static void paint(QPainter &painter, QPointF topLeft);
    // Where the logo paints, relative to its box.
    static QRectF paintBounds();
    // The word's own box, relative to the logo box.
    static QRectF wordRect();
    // The word with its glows and gradient, at a pixel ratio; placed at
    // wordRect().topLeft() - wordImageMargin() in logical pixels.
    static QImage wordImage(double devicePixelRatio);
    static double wordImageMargin();
};
