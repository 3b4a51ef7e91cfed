#pragma once

#include "model/enums.h"

#include <QRectF>
#include <QWidget>

// The logo above the gauge glyph and the product name. The logo's glows
// reach past the lockup's own box, so the widget is larger than that box by
// paintMargins() and draws the box at contentRect(); a layout that wants to
// place the box alone subtracts the margins.
class VynProductLockup : public QWidget {
    Q_OBJECT
public:
    explicit VynProductLockup(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    AppLanguage language() const { return language_; }
    // The top bar shows the lockup dimmed; painting it with an opacity is
    // cheaper than an opacity effect.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QString productName() const;
    Qt::LayoutDirection productNameDirection() const;

    QSizeF contentSize() const;
    QMargins paintMargins() const;
    QRectF contentRect() const;
    // Parts of the box, in widget coordinates.
    QRectF logoRect() const;
    QRectF glyphRect() const;
    QRectF nameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    AppLanguage language_ = AppLanguage::ar;
    double opacity_ = 1.0;
};
