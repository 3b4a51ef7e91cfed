#pragma once

#include <QPainterPath>
#include <QPolygonF>

#include <cstdint>
#include <vector>

// Anti-aliased coverage of closed polygons by exact area, a row at a time.
// Each edge adds its signed share of area to the cells it crosses; a row's
// running sum is then the share of each pixel that the polygons cover
// (non-zero winding, capped at full). Painters that compose their own
// pixels use it where QPainter's fill would be the bulk of a frame.
class CoverageRaster {
public:
    // Pixels [first, last) of a row whose coverage is `coverage` (0 to
    // 255), or, where it is negative, differs from pixel to pixel.
    struct Run {
        int first = 0;
        int last = 0;
        int coverage = 0;
    };

    // Rows top .. top + rows - 1 of a canvas `width` pixels wide, cleared.
    void reset(int width, int top, int rows);
    // The closed figures of `path` (logical), scaled by `scale` to pixels
    // and moved by `offset` pixels. Curves are flattened as QPainter's
    // raster engine flattens them, so the edges fall where a QPainter fill
    // of the path puts them.
    void addPath(const QPainterPath &path, double scale, QPointF offset = QPointF());
    // A polygon in pixels; the last point joins the first. Whatever lies
    // left of the canvas counts at its left edge, whatever lies right of it
    // is dropped; rows outside the range are skipped.
    void addPolygon(const QPolygonF &polygon);
    // Row y as ordered runs (pixels outside them are not covered), with the
    // coverage of each pixel of the varying runs written to `out` (the
    // canvas' width); clears the row for the next figures. Only the pixels
    // an edge crosses are visited, one by one.
    void takeRow(int y, std::uint8_t *out, std::vector<Run> &runs);

    int top() const { return top_; }
    int rows() const { return rows_; }

private:
    void addEdge(QPointF from, QPointF to);
    float *row(int y) { return cells_.data() + std::size_t(y - top_) * std::size_t(width_ + 2); }

    int width_ = 0;
    int top_ = 0;
    int rows_ = 0;
    std::vector<float> cells_;
    // Per row, the cells each edge touched: the sum is the same all along
    // the row between them.
    std::vector<std::vector<std::pair<int, int>>> touched_;
    // The figure being flattened.
    QPolygonF figure_;
};
