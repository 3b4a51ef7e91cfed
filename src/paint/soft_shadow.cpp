#include "paint/soft_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

double shadowSigma(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

int shadowMargin(double sigma)
{
    return int(std::ceil(3 * sigma));
}

namespace {
std::vector<float> kernel(double sigma)
{
    const int half = std::max(1, shadowMargin(sigma));
    std::vector<float> weights(std::size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double w = std::exp(-0.5 * i * i / (sigma * sigma));
        weights[std::size_t(i + half)] = float(w);
        sum += w;
    }
    for (float &w : weights) {
        w = float(w / sum);
    }
    return weights;
}

// to[i] += from[i] * weight over n floats, four at a time (vector lanes): each
// lane is its own sum, so the result is the same as the plain loop's.
void addScaled(float *__restrict to, const float *__restrict from, int n, float weight)
{
    using Lanes = float __attribute__((vector_size(16)));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Lanes sum;
        Lanes term;
        std::memcpy(&sum, to + i, sizeof sum);
        std::memcpy(&term, from + i, sizeof term);
        sum += term * weight;
        std::memcpy(to + i, &sum, sizeof sum);
    }
    for (; i < n; ++i) {
        to[i] += from[i] * weight;
    }
}

// The two passes of the separable blur. Each output sums its taps from the
// first input pixel to the last, as a plain convolution loop would, but the
// loops run along rows with the tap outermost so the compiler can work on
// several outputs at once; the sums, and so the pixels, stay the same. Rows
// of nothing (most of the room left around a text) are skipped: adding
// zeros does not change a sum.
void blurRows(const std::vector<float> &in, std::vector<float> &out, int width, int height,
              const std::vector<float> &weights, std::vector<char> &rowHasInk)
{
    const int half = int(weights.size() / 2);
    for (int y = 0; y < height; ++y) {
        const float *from = in.data() + std::size_t(y) * std::size_t(width);
        float *to = out.data() + std::size_t(y) * std::size_t(width);
        std::fill(to, to + width, 0.0f);
        rowHasInk[std::size_t(y)] = std::any_of(from, from + width, [](float v) { return v != 0.0f; });
        if (!rowHasInk[std::size_t(y)]) {
            continue;
        }
        for (int k = -half; k <= half; ++k) {
            const float w = weights[std::size_t(k + half)];
            const int first = std::max(0, -k);
            const int last = std::min(width - 1, width - 1 - k);
            addScaled(to + first, from + first + k, last - first + 1, w);
        }
    }
}

void blurColumns(const std::vector<float> &in, std::vector<float> &out, int width, int height,
                 const std::vector<float> &weights, const std::vector<char> &rowHasInk)
{
    const int half = int(weights.size() / 2);
    for (int i = 0; i < height; ++i) {
        float *to = out.data() + std::size_t(i) * std::size_t(width);
        std::fill(to, to + width, 0.0f);
        const int first = std::max(0, i - half);
        const int last = std::min(height - 1, i + half);
        for (int j = first; j <= last; ++j) {
            if (!rowHasInk[std::size_t(j)]) {
                continue;
            }
            const float *from = in.data() + std::size_t(j) * std::size_t(width);
            const float w = weights[std::size_t(j - i + half)];
            addScaled(to, from, width, w);
        }
    }
}
} // namespace

QImage softShadow(const QImage &source, double sigma, const QColor &colour)
{
    const QImage alpha = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = alpha.width();
    const int height = alpha.height();
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            plane[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(qAlpha(row[x])) / 255.0f;
        }
    }
    const double pixelSigma = sigma * source.devicePixelRatio();
    if (pixelSigma > 0) {
        const std::vector<float> weights = kernel(pixelSigma);
        std::vector<float> scratch(plane.size());
        std::vector<char> rowHasInk(static_cast<std::size_t>(height));
        blurRows(plane, scratch, width, height, weights, rowHasInk);
        blurColumns(scratch, plane, width, height, weights, rowHasInk);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(source.devicePixelRatio());
    const QRgb rgba = colour.rgba();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(plane[std::size_t(y) * std::size_t(width) + std::size_t(x)], 0.0f, 1.0f);
            if (coverage == 0.0f) {
                row[x] = 0;
                continue;
            }
            const double a = qAlpha(rgba) / 255.0 * coverage;
            row[x] = qRgba(int(std::lround(qRed(rgba) * a)), int(std::lround(qGreen(rgba) * a)),
                           int(std::lround(qBlue(rgba) * a)), int(std::lround(255 * a)));
        }
    }
    return out;
}
