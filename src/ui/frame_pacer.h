#pragma once

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QTimer>

// Drives every Qt animation of the app at the display's pace. Qt's own
// driver ticks every 16 ms, 62.5 frames a second, whatever the screen: on a
// 60 Hz display one frame in twenty-five is drawn for nothing and the motion
// skips where it falls out. The pacer ticks at the primary screen's refresh
// rate, at most 60 a second (Qt's own pace, and as smooth as these slow
// animations need), each tick at its place on a fixed grid from the first,
// so the whole-millisecond timer does not drift.
class FramePacer : public QAnimationDriver {
    Q_OBJECT
public:
    static constexpr double maxFramesPerSecond = 60;

    explicit FramePacer(QObject *parent = nullptr);

    // The frames a second for a screen refreshing `refreshRate` times a
    // second (0 or less where it names none).
    static double framesPerSecond(double refreshRate);
    // When the tick after `nowNs` is due, on the grid of `periodNs` from 0.
    static double nextTickNs(double nowNs, double periodNs);

protected:
    void start() override;
    void stop() override;

private:
    void tick();
    void scheduleNext();

    QTimer timer_;
    QElapsedTimer clock_;
    double periodNs_ = 1e9 / maxFramesPerSecond;
};
