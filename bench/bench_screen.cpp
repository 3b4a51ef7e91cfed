// The cost of the whole home screen at 560 x 900: one running frame
// (background, ring, texts and every region) rendered as the window would draw
// it, and how often the window repaints while a run animates and while idle.
// Prints one line of JSON.
#include "core/home_state.h"
#include "support/fake_client.h"
#include "support/home_state_access.h"
#include "ui/speed_test_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int frames = 240;

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }
};

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Series {
    double median;
    double p95;
};

Series summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::size_t(double(samples.size()) * 0.95)]};
}

// Paint events per second of the whole window over `ms`.
double repaintRate(PaintCounter &counter, int ms)
{
    const int before = counter.paints;
    spin(ms);
    return double(counter.paints - before) * 1000.0 / ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No request of this screen ever needs an answer.
    FakeClock fakeClock;
    auto *state = new HomeState(std::make_unique<FakeClient>(fakeClock));
    SpeedTestHome home(state, nullptr);
    home.resize(560, 900);
    home.show();
    PaintCounter counter;
    app.installEventFilter(&counter);
    spin(300);

    // Mid-download, as the gauge shows it: ring, live figure, caption.
    HomeStateTestAccess::setPhase(*state, TestPhase::download);
    HomeStateTestAccess::setProgress(*state, 0.42);
    HomeStateTestAccess::setLiveMbps(*state, 312.4);
    HomeStateTestAccess::setStatus(*state, QStringLiteral("Measuring download speed"));
    state->setDeepProbes(false);
    spin(400);
    const double runningRate = repaintRate(counter, 2000);

    std::printf("{");
    for (double ratio : {1.0, 2.0}) {
        QImage image(int(560 * ratio), int(900 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        std::vector<double> cpu;
        std::vector<double> wall;
        QElapsedTimer timer;
        for (int i = -20; i < frames; ++i) { // the first frames warm caches up
            // Lets the animations move on to their next value between frames.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double cpuStart = cpuMs();
            timer.start();
            {
                QPainter p(&image);
                home.render(&p);
            }
            const double wallMs = double(timer.nsecsElapsed()) / 1e6;
            const double cpuSpent = cpuMs() - cpuStart;
            if (i >= 0) {
                cpu.push_back(cpuSpent);
                wall.push_back(wallMs);
            }
        }
        const Series c = summarise(cpu);
        const Series w = summarise(wall);
        std::printf("\"dpr%.0f\":{\"cpu_median_ms\":%.3f,\"cpu_p95_ms\":%.3f,\"wall_median_ms\":%.3f,"
                    "\"wall_p95_ms\":%.3f},",
                    ratio, c.median, c.p95, w.median, w.p95);
    }

    // The end of the run: the animations stop and the window must fall quiet.
    HomeStateTestAccess::setPhase(*state, TestPhase::complete);
    HomeStateTestAccess::setReading(*state, SpeedReading(12.3, 312.4, 98.7, 1.2));
    state->setDeepProbes(false);
    spin(500);
    const double idleRate = repaintRate(counter, 3000);
    std::printf("\"running_repaints_per_s\":%.1f,\"idle_repaints_per_s\":%.2f}\n", runningRate, idleRate);
    return 0;
}
