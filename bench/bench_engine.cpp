// One measurement of the engine against the running reference service, as a
// line of JSON for bench/run to put beside curl's figure of the same run.
//
//   bench_engine download LANES BYTES   the download lanes
//   bench_engine upload LANES BYTES     the upload lanes
//   bench_engine animated [large]       the download through the home state
//                                       while the whole window animates
//   bench_engine ping PROFILE           identity lookup, then the ping series
//   bench_engine window SERIES          the ping series and route probes, SERIES
//                                       of each, while the whole window is
//                                       shown and animates
//   bench_engine run [large] [nohints]  a whole speed run through the home state,
//                                       with its latency under load unless nohints
//   bench_engine speedrun LIMIT_S       a whole speed run as a tap starts it,
//                                       with the live figure through every
//                                       phase; after LIMIT_S it prints what it
//                                       read so far
//
// The service is the one named by VYN_REFSERVER (its ports.json).
#include "engine/download_measurement.h"
#include "engine/ping.h"
#include "engine/speed_test_client_io.h"
#include "engine/upload_measurement.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/home_state_access.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "ui/app_background.h"
#include "ui/speed_test_home.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QUrl downloadBase(QStringLiteral("https://speed.cloudflare.com/__down"));
const QUrl uploadBase(QStringLiteral("https://speed.cloudflare.com/__up"));

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Counts the paint events of every widget, so a run can tell how often the
// window was redrawn.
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

// Mbps, wall and CPU seconds of one transfer of `bytes` bytes; `overheadCpuS`
// is CPU time spent inside `measure` that is not the transfer's.
template <class Measure>
int transfer(const char *what, std::int64_t bytes, Measure measure, double overheadCpuS = 0)
{
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const double mbps = measure();
    const double wallS = double(wall.nsecsElapsed()) / 1e9;
    const double cpuS = cpuSeconds() - cpuStart - overheadCpuS;
    std::printf("{\"what\":\"%s\",\"mbps\":%.3f,\"bytes\":%lld,\"wall_s\":%.4f,\"cpu_s\":%.4f,\"peak_rss_mib\":%.1f}\n",
                what, mbps, static_cast<long long>(bytes), wallS, cpuS, peakRssMiB());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_engine download|upload LANES BYTES | animated [large] | ping PROFILE | "
                         "window SERIES | run [large] [nohints] | speedrun LIMIT_S\n");
    return 2;
}

// Ends `loop` when `task` has ended, however it ended.
QCoro::Task<> quitWhenDone(QCoro::Task<> task, bool &done, QEventLoop &loop)
{
    try {
        co_await task;
    } catch (...) {
        // runTest() never fails; a failure would show as the phase it left.
    }
    done = true;
    loop.quit();
}

const char *phaseName(TestPhase phase)
{
    switch (phase) {
    case TestPhase::idle:
        return "idle";
    case TestPhase::ping:
        return "ping";
    case TestPhase::download:
        return "download";
    case TestPhase::upload:
        return "upload";
    case TestPhase::complete:
        return "complete";
    case TestPhase::failed:
        return "failed";
    }
    return "?";
}

std::string optionalNumber(std::optional<double> value)
{
    if (!value)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *value);
    return text;
}

// A whole speed run from the tap, with every published state kept: the
// live figure's highest value once a phase has run a second is what the
// gauge shows at its worst, the spans what the run spent on each step.
int speedRun(const RefServer &server, int limitS)
{
    HomeState state(std::make_unique<IoSpeedTestClient>(server.options()));
    struct Sample {
        std::int64_t ms;
        TestPhase phase;
        double liveMbps;
    };
    std::vector<Sample> samples;
    QElapsedTimer sinceTap;
    QObject::connect(&state, &HomeState::changed, [&] {
        samples.push_back({sinceTap.elapsed(), state.phase(), state.liveMbps()});
    });

    bool done = false;
    QEventLoop loop;
    QTimer::singleShot(std::int64_t(limitS) * 1000, &loop, &QEventLoop::quit);
    const std::int64_t tapEpochMs = QDateTime::currentMSecsSinceEpoch();
    sinceTap.start();
    QCoro::Task<> waiter = quitWhenDone(state.runTest(), done, loop);
    if (!done)
        loop.exec();
    const std::int64_t runMs = sinceTap.elapsed();
    // A change scheduled in the turn that ended the run is still queued.
    if (done)
        QCoreApplication::processEvents();

    // Each step's first and last sight, in ms since the tap; a step still
    // under way at the limit ends there.
    constexpr TestPhase steps[] = {TestPhase::ping, TestPhase::download, TestPhase::upload};
    std::string spans;
    std::string maxima;
    for (TestPhase step : steps) {
        std::int64_t begin = -1;
        std::int64_t end = -1;
        double highest = -1;
        double last = -1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i].phase != step)
                continue;
            if (begin < 0)
                begin = samples[i].ms;
            end = i + 1 < samples.size() ? samples[i + 1].ms : runMs;
            // A figure published before the first second stays on the gauge
            // until the next one: it counts if it is still shown after it.
            if (end > begin + 1000)
                highest = std::max(highest, samples[i].liveMbps);
            last = samples[i].liveMbps;
        }
        char text[160];
        std::snprintf(text, sizeof text, "%s\"%s\":[%lld,%lld]", spans.empty() ? "" : ",", phaseName(step),
                      (long long)begin, (long long)end);
        spans += text;
        if (step != TestPhase::ping) {
            std::snprintf(text, sizeof text, "%s\"%s\":{\"max_after_1s\":%.3f,\"last\":%.3f}",
                          maxima.empty() ? "" : ",", phaseName(step), highest, last);
            maxima += text;
        }
    }
    std::string trace;
    for (const Sample &sample : samples) {
        char text[80];
        std::snprintf(text, sizeof text, "%s[%lld,\"%s\",%.2f]", trace.empty() ? "" : ",", (long long)sample.ms,
                      phaseName(sample.phase), sample.liveMbps);
        trace += text;
    }
    const SpeedReading &reading = state.reading();
    const DownloadPlan down = downloadPlan(false);
    const UploadPlan up = uploadPlan(false);
    std::printf("{\"what\":\"speedrun\",\"finished\":%s,\"phase\":\"%s\",\"run_ms\":%lld,\"tap_epoch_ms\":%lld,"
                "\"spans_ms\":{%s},\"ping_ms\":%s,\"download_mbps\":%s,\"upload_mbps\":%s,\"live\":{%s},"
                "\"plan\":{\"down_lanes\":%d,\"down_bytes\":%lld,\"up_lanes\":%d,\"up_bytes\":%lld},"
                "\"trace\":[%s]}\n",
                done ? "true" : "false", phaseName(state.phase()), (long long)runMs, (long long)tapEpochMs,
                spans.c_str(), optionalNumber(reading.pingMs()).c_str(),
                optionalNumber(reading.downloadMbps()).c_str(), optionalNumber(reading.uploadMbps()).c_str(),
                maxima.c_str(), down.lanes, (long long)down.bytesPerLane, up.lanes, (long long)up.bytesPerLane,
                trace.c_str());
    std::fflush(stdout);
    if (!done) {
        // The run is still under way inside the client: leave without
        // unwinding it, the figures are out.
        std::_Exit(3);
    }
    return state.phase() == TestPhase::complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const RefServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "bench_engine: VYN_REFSERVER does not name a running reference service\n");
        return 2;
    }
    const QString command = args[0];
    const bool large = args.size() > 1 && args[1] == QLatin1String("large");
    const bool hints = !args.contains(QLatin1String("nohints"));

    try {
        if ((command == QLatin1String("download") || command == QLatin1String("upload")) && args.size() == 3) {
            const int lanes = args[1].toInt();
            const std::int64_t bytes = args[2].toLongLong();
            IoSpeedTestClient client(server.options());
            if (command == QLatin1String("download")) {
                // Every publish on stderr, for a look at the windows.
                QElapsedTimer since;
                since.start();
                return transfer("download", lanes * bytes, [&] {
                    return await(measureDownloadLanes(client, systemClock(), downloadBase, DownloadPlan{lanes, bytes},
                                                      [&](double progress, std::optional<double> window) {
                                                          std::fprintf(stderr, "publish %lld ms: %.4f %.2f\n",
                                                                       static_cast<long long>(since.elapsed()),
                                                                       progress, window.value_or(-1));
                                                      }));
                });
            }
            // The measurement builds its payloads before its clock starts;
            // their cost (filling fresh pages) is taken out of the CPU time.
            const double buildStart = cpuSeconds();
            for (int lane = 0; lane < lanes; ++lane) {
                QByteArray payload = makePayload(bytes);
                payload.detach();
            }
            const double buildCpuS = cpuSeconds() - buildStart;
            return transfer(
                "upload", lanes * bytes,
                [&] {
                    return await(measureUploadLanes(client, systemClock(), uploadBase, UploadPlan{lanes, bytes},
                                                    [](double, std::optional<double>) {}));
                },
                buildCpuS);
        }

        if (command == QLatin1String("animated")) {
            auto *state = new HomeState(std::make_unique<IoSpeedTestClient>(server.options()));
            state->setLargeSpeedFile(large);
            SpeedTestHome home(state, nullptr);
            home.resize(560, 900);
            home.show();
            // The download phase as the run controller enters it; the setter
            // only makes the views rebuild from it.
            HomeStateTestAccess::setPhase(*state, TestPhase::download);
            state->setDeepProbes(false);
            PaintCounter counter;
            app.installEventFilter(&counter);
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const int before = counter.paints;
            const auto *background = home.findChild<AppBackground *>();
            if (background == nullptr || !background->isAnimating()) {
                std::fprintf(stderr, "bench_engine: the background is not animating\n");
                return 1;
            }
            const DownloadPlan plan = downloadPlan(large);
            QElapsedTimer wall;
            wall.start();
            const int status = transfer("animated", plan.expectedTotal(), [&] { return await(state->measureDownload()); });
            const double seconds = double(wall.nsecsElapsed()) / 1e9;
            std::fprintf(stderr, "animated: %d paint events in %.2f s\n", counter.paints - before, seconds);
            return status;
        }

        if (command == QLatin1String("ping") && args.size() == 2) {
            const QString profile = args[1];
            QMap<QString, QString> profiles;
            for (const QString &host : server.hosts())
                profiles.insert(host, profile);
            HomeState state(std::make_unique<IoSpeedTestClient>(server.options(profiles)));
            // As a run does: the identity lookup first (it opens the
            // connection the series then reuses), then the series.
            await(state.refreshNetworkIdentity());
            const QList<double> samples = await(state.measurePing());
            double sum = 0;
            std::string list;
            for (double sample : samples) {
                sum += sample;
                list += (list.empty() ? "" : ",") + std::to_string(sample);
            }
            std::printf("{\"what\":\"ping\",\"mean_ms\":%.3f,\"samples_ms\":[%s]}\n", sum / double(samples.size()),
                        list.c_str());
            return 0;
        }

        if (command == QLatin1String("window") && args.size() == 2) {
            const int series = args[1].toInt();
            auto owned = std::make_unique<IoSpeedTestClient>(server.options());
            IoSpeedTestClient &client = *owned;
            auto *state = new HomeState(std::move(owned));
            SpeedTestHome home(state, nullptr);
            home.resize(560, 900);
            home.show();
            // The ping phase as a run enters it: the gauge spins and every
            // sample's progress rebuilds the views, as in a real run.
            HomeStateTestAccess::setPhase(*state, TestPhase::ping);
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const auto *background = home.findChild<AppBackground *>();
            if (background == nullptr || !background->isAnimating()) {
                std::fprintf(stderr, "bench_engine: the background is not animating\n");
                return 1;
            }
            await(state->refreshNetworkIdentity());
            const auto list = [](const QList<double> &samples) {
                std::string text;
                for (double sample : samples)
                    text += (text.empty() ? "" : ",") + std::to_string(sample);
                return "[" + text + "]";
            };
            std::string pings;
            std::string probes;
            const QUrl target(QStringLiteral("https://") + hosts::steam + QStringLiteral("/favicon.ico"));
            // A first probe opens the target's connection, as the first of a
            // route's probes does; the rows compare reused connections.
            await(client.probeLatency(target));
            for (int i = 0; i < series; ++i) {
                pings += (pings.empty() ? "" : ",") + list(await(state->measurePing()));
                QList<double> samples;
                for (int j = 0; j < pingSampleCount; ++j)
                    samples.append(await(client.probeLatency(target)));
                probes += (probes.empty() ? "" : ",") + list(samples);
            }
            if (!background->isAnimating()) {
                std::fprintf(stderr, "bench_engine: the background stopped animating\n");
                return 1;
            }
            std::printf("{\"what\":\"window\",\"pings\":[%s],\"probes\":[%s]}\n", pings.c_str(), probes.c_str());
            return 0;
        }

        if (command == QLatin1String("speedrun") && args.size() == 2)
            return speedRun(server, args[1].toInt());

        if (command == QLatin1String("run")) {
            HomeState state(std::make_unique<IoSpeedTestClient>(server.options()));
            state.setLargeSpeedFile(large);
            state.setQualityHints(hints);
            // When each transfer phase began and ended, in ms since the epoch,
            // so that a reference series running beside the app can be cut
            // to the same spans of load.
            std::int64_t spans[2][2] = {{-1, -1}, {-1, -1}};
            TestPhase seen = state.phase();
            QObject::connect(&state, &HomeState::changed, [&] {
                const TestPhase now = state.phase();
                if (now == seen)
                    return;
                const std::int64_t at = QDateTime::currentMSecsSinceEpoch();
                for (const auto &[index, phase] : {std::pair{0, TestPhase::download}, std::pair{1, TestPhase::upload}}) {
                    if (now == phase)
                        spans[index][0] = at;
                    else if (seen == phase)
                        spans[index][1] = at;
                }
                seen = now;
            });
            await(state.runTest());
            // The last change may still be on its way to the screen.
            for (auto &span : spans) {
                if (span[0] >= 0 && span[1] < 0)
                    span[1] = QDateTime::currentMSecsSinceEpoch();
            }
            const SpeedReading &reading = state.reading();
            const LoadedLatency &loaded = state.loadedLatency();
            std::printf("{\"what\":\"run\",\"phase\":%d,\"ping_ms\":%.3f,\"download_mbps\":%.1f,\"upload_mbps\":%.1f,"
                        "\"loaded_down_ms\":%.3f,\"loaded_up_ms\":%.3f,\"peak_rss_mib\":%.1f,"
                        "\"download_span\":[%lld,%lld],\"upload_span\":[%lld,%lld]}\n",
                        int(state.phase()), reading.pingMs().value_or(-1), reading.downloadMbps().value_or(-1),
                        reading.uploadMbps().value_or(-1), loaded.downloadMs.value_or(-1),
                        loaded.uploadMs.value_or(-1), peakRssMiB(), (long long)spans[0][0], (long long)spans[0][1],
                        (long long)spans[1][0], (long long)spans[1][1]);
            return state.phase() == TestPhase::complete ? 0 : 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_engine: %s\n", error.what());
        return 1;
    }
    return usage();
}
