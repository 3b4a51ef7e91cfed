#pragma once

#include "model/enums.h"
#include "paint/background_painter.h"

#include <QWidget>

class QVariantAnimation;

// The themed background behind every region of the frame. It owns the one
// repeating animation that moves the sheen and the particles during a run.
class AppBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr int passMs = 5200;

    explicit AppBackground(QWidget *parent = nullptr);

    using QWidget::setStyle;
    void setStyle(AppThemeStyle style);
    void setRunning(bool running);

    AppThemeStyle themeStyle() const { return style_; }
    bool running() const { return running_; }
    double animationValue() const { return animationValue_; }
    bool isAnimating() const;
    // The painter of the frame shown now.
    BackgroundPainter painter() const { return {style_, running_, animationValue_}; }
    // How often the still layers were rendered, for tests of the cache.
    int layerRenders() const { return cache_.rebuildCount(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followRunning();
    void setAnimationValue(double value);
    // The parts' rectangles of the frame shown, kept from the step that
    // showed it.
    const BackgroundPainter::PartRects &shownPartRects() const;

    AppThemeStyle style_ = AppThemeStyle::neon;
    bool running_ = false;
    double animationValue_ = 0;
    QVariantAnimation *controller_;
    BackgroundPainter::Cache cache_;
    struct KeptRects {
        QSize size;
        bool running = false;
        double value = 0;
        BackgroundPainter::PartRects rects;
    };
    mutable KeptRects shownRects_;
};
