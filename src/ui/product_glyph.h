#pragma once

#include <QWidget>

// The 22 x 16 gauge glyph of the product name line.
class ProductGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int glyphWidth = 22;
    static constexpr int glyphHeight = 16;

    explicit ProductGlyph(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {glyphWidth, glyphHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
