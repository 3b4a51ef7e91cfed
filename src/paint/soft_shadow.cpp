#include "paint/soft_shadow.h"

#include <algorithm>
#include <cmath>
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

// One pass of a separable blur over a row-major plane, along rows or columns.
void blurPass(const std::vector<float> &in, std::vector<float> &out, int width, int height, bool alongRows,
              const std::vector<float> &weights)
{
    const int half = int(weights.size() / 2);
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            const int from = std::max(0, i - half);
            const int to = std::min(length - 1, i + half);
            for (int j = from; j <= to; ++j) {
                const std::size_t index = alongRows ? std::size_t(line) * std::size_t(width) + std::size_t(j)
                                                    : std::size_t(j) * std::size_t(width) + std::size_t(line);
                sum += in[index] * weights[std::size_t(j - i + half)];
            }
            const std::size_t target = alongRows ? std::size_t(line) * std::size_t(width) + std::size_t(i)
                                                 : std::size_t(i) * std::size_t(width) + std::size_t(line);
            out[target] = sum;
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
        blurPass(plane, scratch, width, height, true, weights);
        blurPass(scratch, plane, width, height, false, weights);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(source.devicePixelRatio());
    const QRgb rgba = colour.rgba();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(plane[std::size_t(y) * std::size_t(width) + std::size_t(x)], 0.0f, 1.0f);
            const double a = qAlpha(rgba) / 255.0 * coverage;
            row[x] = qRgba(int(std::lround(qRed(rgba) * a)), int(std::lround(qGreen(rgba) * a)),
                           int(std::lround(qBlue(rgba) * a)), int(std::lround(255 * a)));
        }
    }
    return out;
}
