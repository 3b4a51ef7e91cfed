/*
 * Paints the speed glyph on a translucent widget fixed to the glyph's size, so a layout cannot
 * stretch it.
 */
#include "ui/product_glyph.h"

#include "paint/speed_glyph_painter.h"

#include <QPainter>

ProductGlyph::ProductGlyph(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(glyphWidth, glyphHeight);
}

void ProductGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SpeedGlyphPainter().paint(painter, QSizeF(glyphWidth, glyphHeight));
}
