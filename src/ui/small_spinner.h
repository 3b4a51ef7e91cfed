#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// The small busy indicator beside the status line: an indeterminate circular
// arc on a track. Its animation runs only while the widget is visible, so an
// idle screen never repaints for it.
class SmallSpinner : public QWidget {
public:
    explicit SmallSpinner(QWidget *parent = nullptr);

    bool isAnimating() const;
    // Position in the current animation cycle, 0.0 to 1.0.
    double phase() const;

    QSize sizeHint() const override { return {42, 42}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *animation_;
    // The track, drawn once per size and pixel ratio: stroking a circle
    // anew cost more than the rest of a frame of the spinner.
    QImage track_;
    // The track with this frame's arc over it.
    QImage frame_;
};
