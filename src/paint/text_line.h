#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

// One line of text, shaped once with an explicit direction, so Arabic stays
// right to left even inside a left-to-right row.
class TextLine {
public:
    TextLine(const QString &text, const QFont &font, Qt::LayoutDirection direction);

    const QString &text() const { return text_; }
    double width() const { return width_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    // The height of a line box of `multiple` x the font size, and where its
    // baseline sits when ascent and descent are scaled to fill it.
    double lineHeight(double multiple) const;
    double baselineIn(double multiple) const;

    // Draws with the left end of the line at `left` and its baseline at `baseline`.
    void draw(QPainter &painter, double left, double baseline) const;
    // The line in white on a cleared `canvas` at pixel `ratio`, placed as by
    // draw(): the source of the glows and shadows made from a text.
    QImage whiteImage(QSizeF canvas, double ratio, double left, double baseline) const;

private:
    QString text_;
    double pixelSize_;
    std::shared_ptr<QTextLayout> layout_;
    double width_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
};
