#pragma once

// Rendering and pixel reading shared by the view tests: a view is drawn
// offscreen onto a known backdrop and its pixels are read back.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>

namespace probe {

inline const QColor backdrop = QColor(0, 0, 0);

// Gives a top-level view its size and shows it offscreen, so that it lays
// out its children the way it does on screen.
inline void place(QWidget &widget, int width, int height)
{
    widget.resize(width, height);
    widget.show();
}

// The widget and its children, drawn over an opaque black backdrop.
inline QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(backdrop);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `color` at its alpha composited over `under`.
inline QColor over(const QColor &color, const QColor &under)
{
    const double a = color.alphaF();
    const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1.0 - a))); };
    return QColor(mix(color.red(), under.red()), mix(color.green(), under.green()), mix(color.blue(), under.blue()));
}

inline int distance(const QColor &a, const QColor &b)
{
    return qMax(qMax(std::abs(a.red() - b.red()), std::abs(a.green() - b.green())), std::abs(a.blue() - b.blue()));
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return distance(a, b) <= tolerance;
}

inline QColor pixel(const QImage &image, int x, int y)
{
    return QColor::fromRgb(image.pixel(x, y));
}

// The pixel in `area` that stands out most from `ground`: the fully covered
// part of a glyph drawn on that ground.
inline QColor ink(const QImage &image, const QRect &area, const QColor &ground)
{
    QColor best = ground;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = pixel(image, x, y);
            if (distance(c, ground) > distance(best, ground)) {
                best = c;
            }
        }
    }
    return best;
}

// Bounding box of the pixels in `area` that match `test`; empty when none do.
inline QRect extent(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (test(pixel(image, x, y))) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

// Pixels that differ clearly from `ground`: any ink at all.
inline QRect inkExtent(const QImage &image, const QRect &area, const QColor &ground, int threshold = 40)
{
    return extent(image, area, [&](const QColor &c) { return distance(c, ground) > threshold; });
}

// Pixels close to the hue of `color`, at any coverage above about half: the
// channels of a partly covered pixel lie between the ground's and the ink's.
inline QRect colorExtent(const QImage &image, const QRect &area, const QColor &color, const QColor &ground)
{
    return extent(image, area, [&](const QColor &c) {
        const double span = distance(color, ground);
        const double dr = color.red() - ground.red(), dg = color.green() - ground.green(),
                     db = color.blue() - ground.blue();
        // Coverage estimated from the channel that moves most.
        double t = 0;
        if (std::abs(dr) >= std::abs(dg) && std::abs(dr) >= std::abs(db)) {
            t = (c.red() - ground.red()) / dr;
        } else if (std::abs(dg) >= std::abs(db)) {
            t = (c.green() - ground.green()) / dg;
        } else {
            t = (c.blue() - ground.blue()) / db;
        }
        if (t < 0.5 || span == 0) {
            return false;
        }
        const QColor expected(int(std::lround(ground.red() + dr * t)), int(std::lround(ground.green() + dg * t)),
                              int(std::lround(ground.blue() + db * t)));
        return distance(c, expected) <= 12;
    });
}

// Whether the line of text drawn in `area` ends in an ellipsis at `end`: its
// last few columns of ink are only dots, a short band at the baseline, where a
// hard cut would leave part of a full-height letter.
inline bool endsInEllipsis(const QImage &image, const QRect &area, const QColor &ground, Qt::Edge end)
{
    const QRect text = inkExtent(image, area, ground);
    if (text.isEmpty()) {
        return false;
    }
    constexpr int columns = 6;
    const QRect tail = end == Qt::RightEdge ? QRect(text.right() - columns + 1, text.top(), columns, text.height())
                                            : QRect(text.left(), text.top(), columns, text.height());
    const QRect dots = inkExtent(image, tail, ground);
    return !dots.isEmpty() && dots.height() <= text.height() / 3 && dots.bottom() >= text.bottom() - text.height() / 2;
}

// How many pixels of a shown window differ from the same window painted
// whole: the screen keeps what earlier frames drew outside each repaint, so
// anything a partial repaint left behind shows here. -1 when the sizes
// differ.
inline int shownApartFromWhole(QWidget &window)
{
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != whole.size()) {
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            differing += shown.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

} // namespace probe
