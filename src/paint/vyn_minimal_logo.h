#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

class QPainter;

// The word "VYN" in gradient letters with two glows, over the speedometer
// mark. Its glows and the mark's glow reach past the 128 x 48 box, so the
// widget is larger than the box by paintMargins() and keeps the box centred
// at boxRect(); a layout that wants the box alone subtracts the margins.
class VynMinimalLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr double boxWidth = 128;
    static constexpr double boxHeight = 48;

    explicit VynMinimalLogo(QWidget *parent = nullptr);

    // Draws the logo with its box's top-left corner at `topLeft`.
    static void paintLogo(QPainter &painter, QPointF topLeft);
    // Where the logo paints, relative to its box.
    static QRectF paintBounds();
    // The word's own box, relative to the logo box.
    static QRectF wordRect();
    // The word with its glows and gradient, at a pixel ratio; placed at
    // wordRect().topLeft() - wordImageMargin() in logical pixels.
    static QImage wordImage(double devicePixelRatio);
    static double wordImageMargin();

    QMargins paintMargins() const;
    QRect boxRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
