/*
 * Paints the logo with a centred row of glyph and product name below it. The geometry starts from
 * the measured name: contentSize() feeds paintMargins(), both feed contentRect(), and the logo,
 * glyph and name rectangles are derived from that. None of it is cached, so the getters give the
 * new geometry right after a language change, while the layout and the screen follow through
 * relayout().
 */
#include "ui/vyn_product_lockup.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/speed_glyph_painter.h"
#include "paint/text_line.h"
#include "paint/vyn_minimal_logo_painter.h"
#include "ui/product_glyph.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double gap = 7;
constexpr double nameSize = 12.5;

TextLine nameLine(const QString &text, Qt::LayoutDirection direction)
{
    // Measuring and painting both build the line here, so the width reserved belongs to the font
    // and direction that are drawn.
    return TextLine(text, appFont(nameSize, 800), direction);
}
} // namespace

VynProductLockup::VynProductLockup(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VynProductLockup::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    relayout();
}

void VynProductLockup::setOpacity(double opacity)
{
    if (opacity == opacity_) {
        return;
    }
    opacity_ = opacity;
    // Opacity leaves the size alone, so a repaint is enough and the layout isn't involved.
    update();
}

QString VynProductLockup::productName() const
{
    return texts::productName.in(language_);
}

Qt::LayoutDirection VynProductLockup::productNameDirection() const
{
    return language_ == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

QSizeF VynProductLockup::contentSize() const
{
    const TextLine name = nameLine(productName(), productNameDirection());
    const double rowWidth = ProductGlyph::glyphWidth + gap + name.width();
    // The taller of glyph and text sets the row height, so centring either one in the row gives no
    // negative offset.
    const double rowHeight = std::max<double>(ProductGlyph::glyphHeight, name.ascent() + name.descent());
    return {std::max(VynMinimalLogoPainter::boxWidth, rowWidth), VynMinimalLogoPainter::boxHeight + gap + rowHeight};
}

QMargins VynProductLockup::paintMargins() const
{
    const QSizeF content = contentSize();
    // The logo is centred in the content, so a wide name takes up part of the side overhang:
    // content 40 wider than the logo box moves the logo 20 right and lowers the left margin by 20,
    // though not below 0.
    const QRectF logo = VynMinimalLogoPainter::paintBounds().translated((content.width() - VynMinimalLogoPainter::boxWidth) / 2, 0);
    return QMargins(int(std::ceil(std::max(0.0, -logo.left()))), int(std::ceil(std::max(0.0, -logo.top()))),
                    int(std::ceil(std::max(0.0, logo.right() - content.width()))),
                    int(std::ceil(std::max(0.0, logo.bottom() - content.height()))));
}

QRectF VynProductLockup::contentRect() const
{
    const QMargins m = paintMargins();
    return QRectF(QPointF(m.left(), m.top()), contentSize());
}

QRectF VynProductLockup::logoRect() const
{
    const QRectF content = contentRect();
    return {content.left() + (content.width() - VynMinimalLogoPainter::boxWidth) / 2, content.top(), VynMinimalLogoPainter::boxWidth,
            VynMinimalLogoPainter::boxHeight};
}

QRectF VynProductLockup::glyphRect() const
{
    const QRectF content = contentRect();
    const TextLine name = nameLine(productName(), productNameDirection());
    const double rowWidth = ProductGlyph::glyphWidth + gap + name.width();
    const double rowTop = content.top() + VynMinimalLogoPainter::boxHeight + gap;
    const double rowHeight = content.bottom() - rowTop;
    return {content.left() + (content.width() - rowWidth) / 2, rowTop + (rowHeight - ProductGlyph::glyphHeight) / 2,
            double(ProductGlyph::glyphWidth), double(ProductGlyph::glyphHeight)};
}

QRectF VynProductLockup::nameRect() const
{
    const QRectF content = contentRect();
    const TextLine name = nameLine(productName(), productNameDirection());
    const double rowTop = content.top() + VynMinimalLogoPainter::boxHeight + gap;
    const double rowHeight = content.bottom() - rowTop;
    const double height = name.ascent() + name.descent();
    // The name stands to the right of the glyph in both languages; its direction goes into the
    // text line, not into the order of the row.
    return {glyphRect().right() + gap, rowTop + (rowHeight - height) / 2, name.width(), height};
}

QSize VynProductLockup::sizeHint() const
{
    const QMargins m = paintMargins();
    const QSizeF content = contentSize();
    return QSize(int(std::ceil(content.width())) + m.left() + m.right(),
                 int(std::ceil(content.height())) + m.top() + m.bottom());
}

void VynProductLockup::relayout()
{
    // Another name can change the size hint; without this a parent layout would keep the old size.
    updateGeometry();
    update();
}

void VynProductLockup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    VynMinimalLogoPainter::paint(painter, logoRect().topLeft());

    const QRectF glyph = glyphRect();
    // The glyph is painted from its own origin, so the shift must be undone before the name is
    // drawn in widget coordinates.
    painter.save();
    painter.translate(glyph.topLeft());
    SpeedGlyphPainter().paint(painter, glyph.size());
    painter.restore();

    const TextLine name = nameLine(productName(), productNameDirection());
    const QRectF box = nameRect();
    painter.setPen(colors::lightText);
    // Text is drawn from its baseline, which lies one ascent below the top of the box.
    name.draw(painter, box.left(), box.top() + name.ascent());
}
