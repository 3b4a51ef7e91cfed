#pragma once

#include "paint/vyn_minimal_logo_painter.h"

#include <QMargins>
#include <QWidget>

// The logo as a view. Its glows reach past the 128 x 48 box, so the widget is
// larger than the box by paintMargins() and keeps the box centred at
// boxRect(); a layout that wants the box alone subtracts the margins.
class VynMinimalLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr double boxWidth = VynMinimalLogoPainter::boxWidth;
    static constexpr double boxHeight = VynMinimalLogoPainter::boxHeight;

    explicit VynMinimalLogo(QWidget *parent = nullptr);

    QMargins paintMargins() const;
    QRect boxRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
