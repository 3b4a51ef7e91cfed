#pragma once

#include <QRgb>

// Qt's raster arithmetic on premultiplied 32-bit pixels, for the painters
// that compose pixels themselves and must match what QPainter would draw.

// x * a / 255 on all four channels at once, rounded as Qt rounds.
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// `source` over `destination`, both premultiplied.
inline QRgb sourceOver(QRgb source, QRgb destination)
{
    const uint alpha = qAlpha(source);
    if (alpha == 255) {
        return source;
    }
    return alpha == 0 ? destination : source + byteMul(destination, 255 - alpha);
}
