// The cost of the whole home screen at 560 x 900: the window's running frames
// (the turns of the event loop that repaint it while a download animates,
// with the CPU of each widget's paint events), how often the window repaints
// while a run animates and while idle, and
// the turns of the event loop through a whole scripted run (each state change
// with the repaint that follows it, and every animation frame between).
// Prints one line of JSON. The pixel ratio is the screen's: run it with
// QT_SCALE_FACTOR=2 for a high-density screen, so every cache is made at the
// ratio it is drawn at.
#include "profiles/history.h"
#include "state/home_state.h"
#include "support/fake_client.h"
#include "support/home_state_access.h"
#include "ui/app_background.h"
#include "ui/bottom_status.h"
#include "ui/frame_pacer.h"
#include "ui/history_strip.h"
#include "ui/mode_selector.h"
#include "ui/scenario_panel.h"
#include "ui/server_bar.h"
#include "ui/speed_test_home.h"
#include "ui/start_button.h"
#include "ui/top_bar.h"

#include "frame_stats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int frames = 240;

// Paint events of every widget, and frames: paints of the background, which
// lies under everything and is redrawn once per animation frame.
class PaintCounter : public QObject {
public:
    int paints = 0;
    int frames = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++paints;
            if (qobject_cast<AppBackground *>(watched) != nullptr)
                ++frames;
        }
        return false;
    }
};

// CPU time of paint events, each widget's own: a paint nested in another's
// (a cached region renders its widget inside its parent's paint) counts for
// itself only.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;

    double backgroundMs = 0;
    double gaugeMs = 0;
    double otherMs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !receiver->isWidgetType()) {
            return QApplication::notify(receiver, event);
        }
        const double nestedBefore = nestedMs_;
        const double start = cpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double spent = cpuMs() - start;
        const double own = spent - (nestedMs_ - nestedBefore);
        nestedMs_ = nestedBefore + spent;
        if (qobject_cast<AppBackground *>(receiver) != nullptr) {
            backgroundMs += own;
        } else if (qobject_cast<StartButton *>(receiver) != nullptr) {
            gaugeMs += own;
        } else {
            otherMs += own;
        }
        return handled;
    }

private:
    double nestedMs_ = 0;
};

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Rates {
    double paints;
    double frames;
};

// Paint events and frames per second of the whole window over `ms`.
Rates repaintRate(PaintCounter &counter, int ms)
{
    const int paints = counter.paints;
    const int frames = counter.frames;
    spin(ms);
    return {double(counter.paints - paints) * 1000.0 / ms, double(counter.frames - frames) * 1000.0 / ms};
}

// The same while the live figure and the progress change as a download
// publishes them, every `everyMs`.
Rates repaintRateWithPublishes(HomeState &state, PaintCounter &counter, int ms, int everyMs)
{
    const int paints = counter.paints;
    const int frames = counter.frames;
    for (int at = 0, step = 0; at < ms; at += everyMs, ++step) {
        HomeStateTestAccess::setLiveMbps(state, 300.0 + 7.3 * (step % 9));
        HomeStateTestAccess::setProgress(state, 0.42 + 0.001 * step);
        state.setDeepProbes(false);
        spin(std::min(everyMs, ms - at));
    }
    return {double(counter.paints - paints) * 1000.0 / ms, double(counter.frames - frames) * 1000.0 / ms};
}

// One step of a scripted run: at `atMs` from its start, `apply` changes the
// state as the run controller would.
struct Step {
    int atMs;
    std::function<void(HomeState &)> apply;
};

// A speed run as the controller makes it: the identity lookup, the ping
// phase, publishes of the download and upload, the result with its history
// line, then a second of the frames that follow.
std::vector<Step> scriptedRun()
{
    std::vector<Step> steps;
    steps.push_back({0, [](HomeState &s) { HomeStateTestAccess::setIdentityLoading(s, true); }});
    steps.push_back({120, [](HomeState &s) { HomeStateTestAccess::setIdentityLoading(s, false); }});
    steps.push_back({150, [](HomeState &s) {
                         HomeStateTestAccess::setPhase(s, TestPhase::ping);
                         HomeStateTestAccess::setReading(s, SpeedReading());
                         HomeStateTestAccess::setStatus(s, StatusLine());
                         HomeStateTestAccess::setProgress(s, 0);
                         HomeStateTestAccess::setLiveMbps(s, 0);
                     }});
    for (int i = 1; i <= 5; ++i)
        steps.push_back({150 + 100 * i, [i](HomeState &s) { HomeStateTestAccess::setProgress(s, i / 5.0); }});
    const auto transfer = [&steps](int fromMs, TestPhase phase, StatusLine::Kind status, double mbps,
                                   SpeedReading reading) {
        steps.push_back({fromMs, [=](HomeState &s) {
                             HomeStateTestAccess::setReading(s, reading);
                             HomeStateTestAccess::setPhase(s, phase);
                             HomeStateTestAccess::setStatus(s, StatusLine(status));
                             HomeStateTestAccess::setProgress(s, 0);
                             HomeStateTestAccess::setLiveMbps(s, 0);
                         }});
        for (int i = 1; i <= 60; ++i)
            steps.push_back({fromMs + 50 * i, [=](HomeState &s) {
                                 HomeStateTestAccess::setProgress(s, i / 60.0);
                                 HomeStateTestAccess::setLiveMbps(s, mbps * (0.8 + 0.004 * i));
                             }});
    };
    transfer(700, TestPhase::download, StatusLine::Kind::measuringDownload, 312.4, SpeedReading(12.3, {}, {}, 1.2));
    transfer(3800, TestPhase::upload, StatusLine::Kind::measuringUpload, 98.7, SpeedReading(12.3, 312.4, {}, 1.2));
    steps.push_back({6900, [](HomeState &s) {
                         const SpeedReading final(12.3, 312.4, 98.7, 1.2);
                         HomeStateTestAccess::setReading(s, final);
                         HomeStateTestAccess::setPhase(s, TestPhase::complete);
                         HomeStateTestAccess::setStatus(s, StatusLine(StatusLine::Kind::measured));
                         HomeStateTestAccess::setProgress(s, 1);
                         HomeStateTestAccess::setLiveMbps(s, 312.4);
                         HomeStateTestAccess::setHistory(s, withNewestEntry(s.historyEntry(final, {}), s.history()));
                     }});
    steps.push_back({7900, {}});
    return steps;
}

struct RunFrames {
    Series cpu;
    double p99;
    double longest;
    int count;
    int longestAtMs;
};

// CPU time of every turn of the event loop that repainted or rebuilt, through
// the scripted run.
RunFrames scriptedRunFrames(HomeState &state, PaintCounter &counter)
{
    int rebuilds = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&state, &HomeState::changed, [&rebuilds] { ++rebuilds; });
    const std::vector<Step> steps = scriptedRun();
    std::vector<double> cpu;
    double longest = 0;
    int longestAtMs = 0;
    std::size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    while (next < steps.size()) {
        const double start = cpuMs();
        const int paints = counter.paints;
        const int rebuildsBefore = rebuilds;
        while (next < steps.size() && clock.elapsed() >= steps[next].atMs) {
            if (steps[next].apply) {
                steps[next].apply(state);
                // Any setter schedules the one rebuild of this turn.
                state.setDeepProbes(false);
            }
            ++next;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double spent = cpuMs() - start;
        if (counter.paints != paints || rebuilds != rebuildsBefore) {
            cpu.push_back(spent);
            if (spent > longest) {
                longest = spent;
                longestAtMs = int(clock.elapsed());
            }
        } else {
            QThread::usleep(200);
        }
    }
    QObject::disconnect(counting);
    std::vector<double> sorted = cpu;
    std::sort(sorted.begin(), sorted.end());
    return {summarise(cpu), sorted[std::size_t(double(sorted.size()) * 0.99)], longest, int(cpu.size()), longestAtMs};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApp app(argc, argv);
    // Paced as the app paces its animations.
    (new FramePacer(&app))->install();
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
    HomeStateTestAccess::setStatus(*state, StatusLine(StatusLine::Kind::measuringDownload));
    state->setDeepProbes(false);
    spin(400);
    const Rates running = repaintRate(counter, 2000);
    // A download publishes its live rate at most every 220 ms.
    const Rates publishing = repaintRateWithPublishes(*state, counter, 2000, 220);
    HomeStateTestAccess::setLiveMbps(*state, 312.4);
    HomeStateTestAccess::setProgress(*state, 0.42);
    state->setDeepProbes(false);
    spin(400);

    // The window's own frames: each turn of the event loop that repainted the
    // background, which every animation frame does.
    std::printf("{");
    {
        const double ratio = home.devicePixelRatioF();
        std::vector<double> cpu;
        std::vector<double> wall;
        QElapsedTimer timer;
        int warm = 20; // the first frames warm caches up
        double background = 0;
        double gauge = 0;
        double other = 0;
        while (int(cpu.size()) < frames) {
            const int framesBefore = counter.frames;
            const double backgroundBefore = app.backgroundMs;
            const double gaugeBefore = app.gaugeMs;
            const double otherBefore = app.otherMs;
            const double cpuStart = cpuMs();
            timer.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double wallMs = double(timer.nsecsElapsed()) / 1e6;
            const double cpuSpent = cpuMs() - cpuStart;
            if (counter.frames == framesBefore) {
                QThread::usleep(200);
                continue;
            }
            if (warm > 0) {
                --warm;
                continue;
            }
            cpu.push_back(cpuSpent);
            wall.push_back(wallMs);
            background += app.backgroundMs - backgroundBefore;
            gauge += app.gaugeMs - gaugeBefore;
            other += app.otherMs - otherBefore;
        }
        const Series c = summarise(cpu);
        const Series w = summarise(wall);
        const double n = double(cpu.size());
        std::printf("\"ratio\":%.1f,\"cpu_median_ms\":%.3f,\"cpu_p95_ms\":%.3f,\"wall_median_ms\":%.3f,"
                    "\"wall_p95_ms\":%.3f,\"background_cpu_ms\":%.3f,\"gauge_cpu_ms\":%.3f,"
                    "\"regions_cpu_ms\":{\"other_widgets\":%.3f},",
                    ratio, c.median, c.p95, w.median, w.p95, background / n, gauge / n, other / n);
    }

    // A whole run from idle, as the window goes through it.
    HomeStateTestAccess::setPhase(*state, TestPhase::idle);
    HomeStateTestAccess::setStatus(*state, StatusLine());
    state->setDeepProbes(false);
    spin(500);
    const RunFrames run = scriptedRunFrames(*state, counter);
    std::printf("\"run_frames\":%d,\"run_median_ms\":%.3f,\"run_p99_ms\":%.3f,\"run_longest_ms\":%.3f,"
                "\"run_longest_at_ms\":%d,",
                run.count, run.cpu.median, run.p99, run.longest, run.longestAtMs);

    // The end of the run: the animations stop and the window must fall quiet.
    HomeStateTestAccess::setPhase(*state, TestPhase::complete);
    HomeStateTestAccess::setReading(*state, SpeedReading(12.3, 312.4, 98.7, 1.2));
    state->setDeepProbes(false);
    spin(500);
    const Rates idle = repaintRate(counter, 3000);
    std::printf("\"running_frames_per_s\":%.1f,\"running_paints_per_s\":%.1f,\"publishing_frames_per_s\":%.1f,"
                "\"publishing_paints_per_s\":%.1f,\"idle_frames_per_s\":%.2f,\"idle_paints_per_s\":%.2f}\n",
                running.frames, running.paints, publishing.frames, publishing.paints, idle.frames, idle.paints);
    return 0;
}
