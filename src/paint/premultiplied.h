#pragma once

#include <QRgb>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// sourceOver(above, sourceOver(middle, sourceOver(source, below))), the
// channels of a pixel side by side where SSE2 is there. For premultiplied
// pixels no channel sum passes 255, and a fully opaque or fully clear
// source gives what the branches above give, so the pixel is the same.
inline QRgb sourceOverThree(QRgb above, QRgb middle, QRgb source, QRgb below)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    const auto wide = [&](QRgb pixel) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero); };
    // src + dst * (255 - alpha of src) / 255, rounded as byteMul() rounds.
    const auto over = [&](__m128i src, __m128i dst) {
        const __m128i keep = _mm_sub_epi16(full, _mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i t = _mm_mullo_epi16(dst, keep);
        return _mm_add_epi16(src, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8));
    };
    const __m128i pixel = over(wide(above), over(wide(middle), over(wide(source), wide(below))));
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
#else
    return sourceOver(above, sourceOver(middle, sourceOver(source, below)));
#endif
}
