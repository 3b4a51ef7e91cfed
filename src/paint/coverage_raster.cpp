#include "paint/coverage_raster.h"

#include <algorithm>
#include <cmath>

void CoverageRaster::reset(int width, int top, int rows)
{
    // Rows taken are already clear: only what was left is cleared here, so
    // a raster reused frame after frame does not sweep its whole buffer.
    for (int r = 0; r < rows_; ++r) {
        float *cells = row(top_ + r);
        for (const auto &[first, last] : touched_[std::size_t(r)]) {
            std::fill(cells + first, cells + last + 1, 0.0f);
        }
        touched_[std::size_t(r)].clear();
    }
    width_ = std::max(0, width);
    top_ = top;
    rows_ = std::max(0, rows);
    const std::size_t cells = std::size_t(width_ + 2) * std::size_t(rows_);
    if (cells_.size() < cells) {
        cells_.assign(cells, 0.0f);
    }
    if (touched_.size() < std::size_t(rows_)) {
        touched_.resize(std::size_t(rows_));
    }
}

void CoverageRaster::addPolygon(const QPolygonF &polygon)
{
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        addEdge(polygon[i], polygon[(i + 1) % n]);
    }
}

namespace {
struct Cubic {
    QPointF p1, p2, p3, p4;

    // De Casteljau at the middle.
    void split(Cubic &first, Cubic &second) const
    {
        const QPointF a = (p1 + p2) / 2;
        const QPointF b = (p2 + p3) / 2;
        const QPointF c = (p3 + p4) / 2;
        const QPointF ab = (a + b) / 2;
        const QPointF bc = (b + c) / 2;
        const QPointF middle = (ab + bc) / 2;
        first = {p1, a, ab, middle};
        second = {middle, bc, c, p4};
    }
};

// Appends the curve's points after its start: halves it until its control
// points lie within `tolerance` of the chord (at most 9 times), as QPainter
// does before it fills.
void flatten(const Cubic &curve, double tolerance, QPolygonF &polygon)
{
    Cubic stack[10];
    int levels[10];
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic &b = stack[top];
        const double dy = b.p4.y() - b.p1.y();
        const double dx = b.p4.x() - b.p1.x();
        double length = std::fabs(dx) + std::fabs(dy);
        double distance;
        if (length > 1) {
            distance = std::fabs(dx * (b.p1.y() - b.p2.y()) - dy * (b.p1.x() - b.p2.x())) +
                       std::fabs(dx * (b.p1.y() - b.p3.y()) - dy * (b.p1.x() - b.p3.x()));
        } else {
            distance = std::fabs(b.p1.x() - b.p2.x()) + std::fabs(b.p1.y() - b.p2.y()) +
                       std::fabs(b.p1.x() - b.p3.x()) + std::fabs(b.p1.y() - b.p3.y());
            length = 1;
        }
        if (distance < tolerance * length || levels[top] == 0) {
            polygon.append(b.p4);
            --top;
        } else {
            Cubic first;
            Cubic second;
            b.split(first, second);
            stack[top] = second;
            stack[top + 1] = first;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
}
} // namespace

void CoverageRaster::addPath(const QPainterPath &path, double scale, QPointF offset)
{
    // QPainter flattens in the path's own units to a quarter of a device
    // pixel.
    const double tolerance = scale > 0 ? 0.25 / scale : 0.25;
    // Kept from call to call: a raster reused frame after frame flattens
    // into the room the last frame left.
    QPolygonF &figure = figure_;
    figure.clear();
    const auto close = [&] {
        if (figure.size() > 2) {
            for (QPointF &point : figure) {
                point = point * scale + offset;
            }
            addPolygon(figure);
        }
        figure.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            close();
            figure.append(QPointF(e));
            break;
        case QPainterPath::LineToElement:
            figure.append(QPointF(e));
            break;
        case QPainterPath::CurveToElement: {
            const QPointF start = figure.isEmpty() ? QPointF() : figure.last();
            const Cubic curve{start, QPointF(e), QPointF(path.elementAt(i + 1)), QPointF(path.elementAt(i + 2))};
            // A curve lies within its control points, and so does the chord
            // that stands in for it: where they all lie above or below the
            // rows kept, it covers nothing there either way, and a raster
            // that keeps a few rows need not flatten the rest.
            const double low = std::min({curve.p1.y(), curve.p2.y(), curve.p3.y(), curve.p4.y()}) * scale + offset.y();
            const double high = std::max({curve.p1.y(), curve.p2.y(), curve.p3.y(), curve.p4.y()}) * scale + offset.y();
            if (high <= double(top_) || low >= double(top_ + rows_)) {
                figure.append(curve.p4);
            } else {
                flatten(curve, tolerance, figure);
            }
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    close();
}

void CoverageRaster::addEdge(QPointF from, QPointF to)
{
    // An edge without a place on the canvas covers nothing.
    if (from.y() == to.y() || rows_ == 0 || !std::isfinite(from.x()) || !std::isfinite(from.y()) ||
        !std::isfinite(to.x()) || !std::isfinite(to.y())) {
        return;
    }
    // Downwards, with the winding kept in the sign.
    float direction = 1.0f;
    if (from.y() > to.y()) {
        std::swap(from, to);
        direction = -1.0f;
    }
    const double limit = double(width_);
    const double y0 = from.y();
    const double y1 = to.y();
    const double slope = (to.x() - from.x()) / (y1 - y0);
    const int firstRow = std::max(top_, int(std::floor(y0)));
    const int endRow = std::min(top_ + rows_, int(std::ceil(y1)));
    for (int y = firstRow; y < endRow; ++y) {
        const double enter = std::max(double(y), y0);
        const double leave = std::min(double(y + 1), y1);
        const float d = float(leave - enter) * direction;
        const float xa = float(std::clamp(from.x() + (enter - y0) * slope, 0.0, limit));
        const float xb = float(std::clamp(from.x() + (leave - y0) * slope, 0.0, limit));
        const float x0 = std::min(xa, xb);
        const float x1 = std::max(xa, xb);
        const float x0floor = std::floor(x0);
        const int x0i = int(x0floor);
        const float x1ceil = std::ceil(x1);
        const int x1i = int(x1ceil);
        float *cells = row(y);
        if (x1i <= x0i + 1) {
            // Within one cell: its area splits between it and the next.
            const float share = 0.5f * (xa + xb) - x0floor;
            cells[x0i] += d - d * share;
            cells[x0i + 1] += d * share;
        } else {
            const float s = 1.0f / (x1 - x0);
            const float x0f = x0 - x0floor;
            const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const float x1f = x1 - x1ceil + 1.0f;
            const float am = 0.5f * s * x1f * x1f;
            cells[x0i] += d * a0;
            if (x1i == x0i + 2) {
                cells[x0i + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - x0f);
                cells[x0i + 1] += d * (a1 - a0);
                for (int x = x0i + 2; x < x1i - 1; ++x) {
                    cells[x] += d * s;
                }
                const float a2 = a1 + float(x1i - x0i - 3) * s;
                cells[x1i - 1] += d * (1.0f - a2 - am);
            }
            cells[x1i] += d * am;
        }
        touched_[std::size_t(y - top_)].emplace_back(x0i, x1i);
    }
}

namespace {
// As the raster engine turns an area into coverage: a 256th at a time,
// rounded down, full at 255.
inline int coverageOf(float sum)
{
    return std::min(255, int(std::min(1.0f, std::fabs(sum)) * 256.0f));
}
} // namespace

void CoverageRaster::takeRow(int y, std::uint8_t *out, std::vector<Run> &runs)
{
    runs.clear();
    if (y < top_ || y >= top_ + rows_) {
        return;
    }
    auto &touched = touched_[std::size_t(y - top_)];
    std::sort(touched.begin(), touched.end());
    float *cells = row(y);
    float sum = 0;
    int x = 0;
    std::size_t i = 0;
    while (i < touched.size()) {
        // Overlapping and adjacent cells make one stretch.
        const int first = touched[i].first;
        int last = touched[i].second;
        for (++i; i < touched.size() && touched[i].first <= last + 1; ++i) {
            last = std::max(last, touched[i].second);
        }
        const int between = coverageOf(sum);
        if (between != 0 && first > x) {
            runs.push_back({x, std::min(first, width_), between});
        }
        for (int cx = first; cx <= last; ++cx) {
            sum += cells[cx];
            cells[cx] = 0;
            if (cx < width_) {
                out[cx] = std::uint8_t(coverageOf(sum));
            }
        }
        if (first < width_) {
            runs.push_back({first, std::min(last + 1, width_), -1});
        }
        x = last + 1;
    }
    const int after = coverageOf(sum);
    if (after != 0 && x < width_) {
        runs.push_back({x, width_, after});
    }
    touched.clear();
}
