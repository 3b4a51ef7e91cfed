#include "ui/frame_pacer.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

FramePacer::FramePacer(QObject *parent) : QAnimationDriver(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FramePacer::tick);
}

double FramePacer::framesPerSecond(double refreshRate)
{
    // A screen that names no rate, or one that cannot be true, gets Qt's.
    if (!(refreshRate >= 20)) {
        return maxFramesPerSecond;
    }
    return std::min(refreshRate, maxFramesPerSecond);
}

double FramePacer::nextTickNs(double nowNs, double periodNs)
{
    // The next place on the grid after now: a late tick (a long frame) skips
    // the places it missed rather than hurrying through them, and one that
    // comes a hair early does not tick again at once.
    constexpr double minGapNs = 2e6;
    double next = (std::floor(nowNs / periodNs) + 1) * periodNs;
    if (next - nowNs < minGapNs) {
        next += periodNs;
    }
    return next;
}

void FramePacer::start()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    periodNs_ = 1e9 / framesPerSecond(screen != nullptr ? screen->refreshRate() : 0);
    clock_.start();
    QAnimationDriver::start();
    scheduleNext();
}

void FramePacer::stop()
{
    timer_.stop();
    QAnimationDriver::stop();
}

void FramePacer::tick()
{
    advance();
    // advance() can stop the driver (the last animation ended).
    if (isRunning()) {
        scheduleNext();
    }
}

void FramePacer::scheduleNext()
{
    const double now = double(clock_.nsecsElapsed());
    timer_.start(int(std::ceil((nextTickNs(now, periodNs_) - now) / 1e6)));
}
