// The cost of one running frame of the background and the gauge ring at
// 560 x 900, on the CPU raster engine, at pixel ratios 1 and 2.
#include "paint/background_painter.h"
#include "paint/ring_painter.h"

#include "frame_stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr double frameMs = 1000.0 / 60;
constexpr int frames = 600;

struct Figures {
    Series cpu;
    Series wall;
};

// One frame as the home screen draws it while a run is under way: the
// background over the whole frame, then the ring of a 261-pixel gauge.
template <class PaintBackground, class PaintRing>
Figures measure(double ratio, PaintBackground paintBackground, PaintRing paintRing)
{
    const QSizeF frame(560, 900);
    const double gauge = 261;
    QImage target(int(frame.width() * ratio), int(frame.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    std::vector<double> cpu;
    std::vector<double> wall;
    QElapsedTimer timer;
    for (int i = -30; i < frames; ++i) { // the first frames warm caches up
        const double a = double((i + 30) % 312) / 312; // 5.2 s at 60 Hz
        const double ringValue = double((i + 30) % 108) / 108; // 1.8 s at 60 Hz
        const double cpuStart = cpuMs();
        timer.start();
        {
            QPainter p(&target);
            paintBackground(p, frame, a);
            p.translate(std::round((frame.width() - gauge) / 2), 300);
            paintRing(p, RingPainter(0.42, true, ringValue, false), QSizeF(gauge, gauge));
        }
        const double wallMs = double(timer.nsecsElapsed()) / 1e6;
        const double cpuSpent = cpuMs() - cpuStart;
        if (i >= 0) {
            cpu.push_back(cpuSpent);
            wall.push_back(wallMs);
        }
    }
    return {summarise(cpu), summarise(wall)};
}

void report(const char *what, double ratio, Figures f)
{
    std::printf("%-30s DPR %.0f | CPU median %6.2f ms  p95 %6.2f ms  %5.1f %% of 16.7 ms | wall median %6.2f ms  p95 "
                "%6.2f ms\n",
                what, ratio, f.cpu.median, f.cpu.p95, 100 * f.cpu.median / frameMs, f.wall.median, f.wall.p95);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("Running frame, background + ring, 560 x 900, %d frames each\n", frames);
    for (double ratio : {1.0, 2.0}) {
        BackgroundPainter::Cache backgroundCache;
        RingPainter::Cache ringCache;
        report("cached (as the app draws)", ratio,
               measure(
                   ratio,
                   [&](QPainter &p, QSizeF size, double a) {
                       BackgroundPainter(AppThemeStyle::neon, true, a).paint(p, size, backgroundCache);
                   },
                   [&](QPainter &p, const RingPainter &ring, QSizeF size) { ring.paint(p, size, ringCache); }));
        report("everything drawn afresh", ratio,
               measure(
                   ratio,
                   [](QPainter &p, QSizeF size, double a) {
                       BackgroundPainter(AppThemeStyle::neon, true, a).paint(p, size);
                   },
                   [](QPainter &p, const RingPainter &ring, QSizeF size) { ring.paint(p, size); }));
    }
    return 0;
}
