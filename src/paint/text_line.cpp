/*
 * Lays a text out as one unwrapped line in the constructor, then answers measurements and draws
 * from that stored layout. Copies of a TextLine share the layout through its shared pointer. If no
 * line can be created, width, ascent and descent stay 0.
 */
#include "paint/text_line.h"

#include "paint/device_pixels.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextOption>

TextLine::TextLine(const QString &text, const QFont &font, Qt::LayoutDirection direction)
    : text_(text), pixelSize_(QFontInfo(font).pixelSize()), layout_(std::make_shared<QTextLayout>(text, font))
{
    // The size asked for wins over the resolved one. A font set in points reports no pixel size,
    // so points are converted at 96 per inch: 12 pt gives 16.
    if (font.pixelSize() > 0) {
        pixelSize_ = font.pixelSize();
    } else if (font.pointSizeF() > 0) {
        pixelSize_ = font.pointSizeF() / 0.75;
    }
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    if (line.isValid()) {
        // Wide enough that alignment and wrapping never matter; the real width is read from
        // naturalTextWidth().
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        width_ = line.naturalTextWidth();
        ascent_ = line.ascent();
        descent_ = line.descent();
    }
    layout_->endLayout();
}

double TextLine::lineHeight(double multiple) const
{
    return multiple * pixelSize_;
}

double TextLine::baselineIn(double multiple) const
{
    // With ascent 30, descent 10 and a line height of 36, the baseline sits at 27.
    const double natural = ascent_ + descent_;
    return natural > 0 ? lineHeight(multiple) * ascent_ / natural : 0;
}

void TextLine::draw(QPainter &painter, double left, double baseline) const
{
    // QTextLayout is placed by its top, hence the step up from the baseline.
    layout_->draw(&painter, QPointF(left, baseline - ascent_));
}

QImage TextLine::whiteImage(QSizeF canvas, double ratio, double left, double baseline) const
{
    QImage image = transparentImage(canvas, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    draw(p, left, baseline);
    return image;
}
