/*
 * Renders the word with its glows into an image, cached by pixel ratio, and paints it over the
 * speedometer mark. wordLine() shapes the text, wordRect() centres its line box in the logo box,
 * and wordImage() draws on a canvas wider by wordImageMargin() on every side. paint() moves the
 * image back by that same margin, which is what puts the letters on wordRect().
 */
#include "paint/vyn_minimal_logo_painter.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/device_pixels.h"
#include "paint/soft_shadow.h"
#include "paint/text_line.h"
#include "paint/vyn_speed_logo_painter.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {
const QString word = QStringLiteral("VYN");
constexpr double wordSize = 41;
constexpr double wordLineHeight = 0.9;
// Only the opacity of the two glow colours, 0xAA and 0x77, shows in the finished word: the
// gradient in wordImage() replaces their hue.
const QColor innerGlow = QColor::fromRgba(0xAA2BE2EC);
const QColor outerGlow = QColor::fromRgba(0x774C55FF);
constexpr double innerGlowRadius = 16;
constexpr double outerGlowRadius = 22;

TextLine wordLine()
{
    QFont font = appFont(wordSize, 800);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return TextLine(word, font, Qt::LeftToRight);
}
} // namespace


double VynMinimalLogoPainter::wordImageMargin()
{
    // The wider glow sets the margin for both. Radius 22 gives a sigma of about 13.2 and a margin
    // of 40; radius 16 would need 30.
    return shadowMargin(shadowSigma(outerGlowRadius));
}

QRectF VynMinimalLogoPainter::wordRect()
{
    const TextLine line = wordLine();
    const double height = line.lineHeight(wordLineHeight);
    return {(boxWidth - line.width()) / 2, (boxHeight - height) / 2, line.width(), height};
}

QRectF VynMinimalLogoPainter::paintBounds()
{
    const double m = wordImageMargin();
    return QRectF(0, 0, boxWidth, boxHeight)
        .united(VynSpeedLogoPainter::glowRect(QSizeF(boxWidth, boxHeight)))
        .united(wordRect().adjusted(-m, -m, m, m));
}

QImage VynMinimalLogoPainter::wordImage(double devicePixelRatio)
{
    // The ratio is the only argument, so it is the whole key; a ratio seen before skips the
    // shaping and both blurs.
    static QHash<double, QImage> cache;
    const auto found = cache.constFind(devicePixelRatio);
    if (found != cache.constEnd()) {
        return *found;
    }
    const TextLine line = wordLine();
    const QRectF box = wordRect();
    const double m = wordImageMargin();
    const QSizeF canvas = box.size() + QSizeF(2 * m, 2 * m);
    // The sigmas below are in logical pixels, since softShadow() multiplies them by this image's
    // own pixel ratio.
    const QImage text = line.whiteImage(canvas, devicePixelRatio, m, m + line.baselineIn(wordLineHeight));

    QImage result = transparentImage(canvas, devicePixelRatio);
    {
        // The inner scope ends this painter before the image is put in the cache and returned.
        QPainter p(&result);
        // Shadows first, in their order, then the letters over them.
        p.drawImage(QPointF(0, 0), softShadow(text, shadowSigma(innerGlowRadius), innerGlow));
        p.drawImage(QPointF(0, 0), softShadow(text, shadowSigma(outerGlowRadius), outerGlow));
        p.drawImage(QPointF(0, 0), text);
        // The gradient takes over the colour wherever the word or its glows
        // paint and keeps their opacity; it spans the word's own box and holds
        // its end colours beyond it.
        QLinearGradient mask(m, 0, m + box.width(), 0);
        mask.setColorAt(0, colors::accentCyan);
        mask.setColorAt(0.6, Qt::white);
        mask.setColorAt(1, QColor::fromRgba(0xFFD347FF));
        mask.setInterpolationMode(QGradient::ComponentInterpolation);
        // SourceIn multiplies the gradient by the opacity already there, so empty pixels stay
        // empty. It has to come after all three images are drawn.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, box.width() + 2 * m, box.height() + 2 * m), mask);
    }
    cache.insert(devicePixelRatio, result);
    return result;
}

void VynMinimalLogoPainter::paint(QPainter &painter, QPointF topLeft)
{
    painter.save();
    painter.translate(topLeft);
    // The mark goes first because the word lies over it.
    VynSpeedLogoPainter().paint(painter, QSizeF(boxWidth, boxHeight));
    const double m = wordImageMargin();
    painter.drawImage(wordRect().topLeft() - QPointF(m, m), wordImage(deviceRatio(painter)));
    painter.restore();
}
