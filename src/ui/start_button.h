#pragma once

#include "model/enums.h"
#include "paint/ring_painter.h"
#include "paint/text_line.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

// What the centre's live figure measures: a rate in Mbps, or a latency in
// whole milliseconds.
enum class GaugeUnit { mbps, ms };

// The round control that starts and stops runs and doubles as their gauge:
// the ring shows progress and a spinning sweep, the centre a word or the live
// figure. The ring's burst and ripple rings reach past the gauge square, so
// the widget is larger than the square by margin() on every side and keeps
// the square centred at squareRect(); only a tap inside the square counts.
// A button to assistive technology too: its name is what a press does (its
// idle text, or "Stop test" while a run runs), its value the live figure, and
// the press action taps it.
class StartButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int passMs = 1800;
    static constexpr int crossFadeMs = 180;

    explicit StartButton(QWidget *parent = nullptr);

    void setMode(TestMode mode);
    void setPhase(TestPhase phase);
    void setProgress(double progress);
    // The live figure and its unit; shown while a run is under way and the
    // figure is above zero.
    void setValue(double value, GaugeUnit unit = GaugeUnit::mbps);
    void setLanguage(AppLanguage language);
    // The side of the gauge square, in logical pixels.
    void setGaugeSize(double size);
    void setTapBurst(bool tapBurst);
    // A stop was asked for and waits for the step under way to end.
    void setStopPending(bool stopPending);
    void setOnTap(std::function<void()> onTap);

    TestMode mode() const { return mode_; }
    TestPhase phase() const { return phase_; }
    double progress() const { return progress_; }
    double value() const { return value_; }
    GaugeUnit unit() const { return unit_; }
    AppLanguage language() const { return language_; }
    double gaugeSize() const { return size_; }
    bool tapBurst() const { return tapBurst_; }
    bool stopPending() const { return stopPending_; }
    bool isRunning() const { return isRunningPhase(phase_); }

    // What the centre shows for the current inputs.
    QString centreText() const { return text_; }
    double centreFontSize() const { return fontSize_; }
    bool showsCaption() const;
    // The unit under the figure: "Mbps" or "ms".
    QString captionText() const;
    // The live figure with its unit while one shows ("38.0 Mbps"); empty
    // otherwise.
    QString accessibleValue() const;
    // The line under the centre while a stop is pending; empty otherwise.
    QString stoppingText() const;
    bool hasTextShadow() const { return isRunning(); }
    // Texts on screen now with their opacities; two while a change fades.
    struct ShownText {
        QString text;
        double opacity;
    };
    std::vector<ShownText> shownTexts() const;

    double animationValue() const { return animationValue_; }
    bool isAnimating() const;
    bool showsFocusRing() const;
    RingPainter ringPainter() const
    {
        return {progress_, isRunning(), animationValue_, tapBurst_, showsFocusRing()};
    }

    // How often a text of the centre was drawn with its shadow, for tests of
    // the images kept.
    int textRenders() const { return textRenders_; }

    // Room left around the square for the rings that reach past it.
    static int marginFor(double size);
    int margin() const { return marginFor(size_); }
    QRectF squareRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry {
        QString text;
        double fontSize;
        bool shadow;
        bool incoming;
        double fromOpacity;
        qint64 changedAtMs;
        QImage image;
        // Where its image was last placed (empty until it is): a fade changes
        // nothing else.
        QRect placed;
    };

    void rebuild();
    void followRunning();
    void changed();
    void fadeStepped();
    void setAnimationValue(double value);
    // The widest square around the centre that a step of the ring's
    // animation alone leaves as it is (empty where there is none).
    QRect stillSquare() const;
    QString idleLabel() const;
    QString phaseLabel() const;
    double opacityOf(const Entry &entry, qint64 nowMs) const;
    const QImage &imageOf(Entry &entry, double devicePixelRatio);
    void tap();

    TestMode mode_ = TestMode::speed;
    TestPhase phase_ = TestPhase::idle;
    double progress_ = 0;
    double value_ = 0;
    GaugeUnit unit_ = GaugeUnit::mbps;
    AppLanguage language_ = AppLanguage::ar;
    double size_ = 190;
    bool tapBurst_ = false;
    bool stopPending_ = false;
    std::function<void()> onTap_;

    QString text_;
    double fontSize_ = 0;
    std::vector<Entry> entries_;
    QElapsedTimer clock_;
    QVariantAnimation *fade_;
    QVariantAnimation *controller_;
    double animationValue_ = 0;
    // Something in the middle changed since the ring's last step.
    bool wholeNextStep_ = true;
    // All that the middle's picture depends on, as last rebuilt: a new
    // value that reads the same leaves it as it is.
    struct Middle {
        QString text;
        double fontSize = 0;
        bool running = false;
        QString caption;
        QString stopping;
        AppLanguage language = AppLanguage::ar;
        double size = 0;
        bool operator==(const Middle &) const = default;
    };
    std::optional<Middle> middle_;
    RingPainter::Cache ringCache_;
    // The unit under the figure, shaped once per unit rather than per frame.
    std::optional<TextLine> unitLine_;
    // The centre's latest texts as drawn, most recent first: on a steady link
    // the live figure comes back to the same few values, and each new image
    // costs a blur of its shadow.
    struct KeptImage {
        QString text;
        double fontSize;
        bool shadow;
        QImage image;
    };
    static constexpr std::size_t keptImageCount = 8;
    std::deque<KeptImage> keptImages_;
    int textRenders_ = 0;
};
