/*
 * Holds the window's state and runs the measurements of a speed run against it. Setters and
 * measurement callbacks alter fields through change(), which queues one changed() signal for the
 * views. The ping, download and upload tasks report progress through callbacks that hold a guarded
 * pointer, because the state may be destroyed while a task is suspended. Both transfers pass
 * through withLoadedSeries, which measures latency beside them while quality hints are on. The
 * run's stop reaches them through the shared token runCancel_ and, for the ping, also through
 * throwIfCancelled.
 */
#include "state/home_state.h"

#include "engine/download_measurement.h"
#include "engine/live_rate.h"
#include "engine/ping.h"
#include "engine/upload_measurement.h"
#include "model/endpoints.h"
#include "model/texts.h"
#include "profiles/history.h"
#include "profiles/mode_catalogue.h"
#include "profiles/quality_hints.h"

#include <QPointer>

namespace {

// The speed-test service's addresses, parsed once. Every caller replaces the
// whole query with its own parameters.
const QUrl &downloadUri()
{
    static const QUrl uri(QStringLiteral("https://") + hosts::speedTest + QStringLiteral("/__down?bytes=25000000"));
    return uri;
}

const QUrl &uploadUri()
{
    static const QUrl uri(QStringLiteral("https://") + hosts::speedTest + QStringLiteral("/__up"));
    return uri;
}

const QUrl &pingUri()
{
    static const QUrl uri(QStringLiteral("https://") + hosts::speedTest + QStringLiteral("/__down?bytes=1"));
    return uri;
}

QUrl googlePingUri()
{
    return QUrl(QStringLiteral("https://") + hosts::google + QStringLiteral("/favicon.ico"));
}

} // namespace

// Takes ownership of the client but keeps only a reference to the clock, so the clock must outlive
// this object.
HomeState::HomeState(std::unique_ptr<SpeedTestClient> client, const Clock &clock, QObject *parent)
    : QObject(parent), client_(std::move(client)), clock_(clock)
{
}

HomeState::~HomeState()
{
    // Has to happen in the destructor body: the members, the client among them, are destroyed only
    // after it, and the series works on that client.
    if (activeSeries_)
        activeSeries_->stop();
}

void HomeState::startUp()
{
    if (startedUp_)
        return;
    startedUp_ = true;
    // Not awaited: the first frame shows `identityLoading` and the offline
    // identity until the lookup answers.
    refreshNetworkIdentity();
}

QString HomeState::status() const
{
    // The order is a priority: a pending stop hides the network notice, and both hide the run's
    // own line. statusLine_ is not overwritten by either, so it shows again once they pass.
    if (stopPending())
        return texts::stoppingAfterStep.in(language_);
    if (networkWaiting_ && isRunningPhase(phase_))
        return texts::waitingForNetwork.in(language_);
    return statusLine_.in(language_);
}

bool HomeState::stopPending() const
{
    // Two flags cover the two parts of a run: startStopped_ before the first phase and
    // cancelRequested_ during the phases. Each is tied to its part, so a flag left set after the
    // run has ended does not show as a pending stop.
    return (starting_ && startStopped_) || (cancelRequested_ && isRunningPhase(phase_));
}

QString HomeState::t(const QString &arabic, const QString &english) const
{
    return language_ == AppLanguage::ar ? arabic : english;
}

QUrl HomeState::activeDownloadUri() const
{
    return downloadUri();
}

QUrl HomeState::activePingUri() const
{
    return server_ == SpeedServer::google ? googlePingUri() : pingUri();
}

QString HomeState::modeStatus(TestMode mode) const
{
    return StatusLine::modeIdle(mode).in(language_);
}

void HomeState::throwIfCancelled() const
{
    if (cancelRequested_)
        throw cancelledTest;
}

void HomeState::scheduleRebuild()
{
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // Queued rather than emitted at once, so that setLanguage and setTheme called in one turn give
    // a single signal carrying both changes. With this object as the context, Qt drops the call if
    // the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a change made by a slot queues a further rebuild
            // instead of being lost.
            rebuildPending_ = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void HomeState::selectMode(TestMode mode)
{
    // A run keeps the mode it was tapped in until it ends, also while its
    // identity refresh runs before the first phase.
    if (starting_ || isRunningPhase(phase_))
        return;
    // Results of the earlier mode are cleared together with the phase, also when the same mode is
    // picked again. Being idle empties the hint card too, since qualityHintLines needs a completed
    // run.
    change([&] {
        mode_ = mode;
        phase_ = TestPhase::idle;
        reading_ = emptyReading;
        profileResults_ = {};
        progress_ = 0.0;
        liveMbps_ = 0.0;
        statusLine_ = StatusLine::modeIdle(mode);
    });
}

void HomeState::openSettings()
{
    change([&] { settingsOpen_ = true; });
}

void HomeState::closeSettings()
{
    change([&] { settingsOpen_ = false; });
}

void HomeState::setServer(SpeedServer server)
{
    change([&] {
        server_ = server;
        // Outside idle the line belongs to a run or its result and is left alone.
        if (phase_ == TestPhase::idle)
            statusLine_ = StatusLine::modeIdle(mode_);
    });
}

void HomeState::setLanguage(AppLanguage language)
{
    change([&] {
        language_ = language;
        // A line set during or after a run keeps what it says and follows
        // the new language; an idle one becomes the mode's idle line.
        if (phase_ == TestPhase::idle)
            statusLine_ = StatusLine::modeIdle(mode_);
    });
}

void HomeState::setTheme(AppThemeStyle theme)
{
    change([&] { theme_ = theme; });
}

void HomeState::setLargeSpeedFile(bool value)
{
    change([&] { largeSpeedFile_ = value; });
}

void HomeState::setShowProxy(bool value)
{
    change([&] { showProxy_ = value; });
}

void HomeState::setShowProvider(bool value)
{
    change([&] { showProvider_ = value; });
}

void HomeState::setQualityHints(bool value)
{
    // The card follows this at once, but a transfer reads it only when it starts: switching it off
    // midway does not end a latency series already running.
    change([&] { qualityHints_ = value; });
}

void HomeState::setDeepProbes(bool value)
{
    change([&] { deepProbes_ = value; });
}

TransferWatch HomeState::transferWatch()
{
    QPointer<HomeState> self(this);
    TransferWatch watch;
    // The watch shares this run's token, so it stays tied to this run even after runCancel_ is
    // given a new one.
    watch.stop = runCancel_;
    watch.limitMs = transferLimit_.count();
    watch.waiting = [self](bool waiting) {
        // Repeated reports of the same value are ignored, which spares the views a rebuild for
        // each.
        if (self && self->networkWaiting_ != waiting)
            self->change([&] { self->networkWaiting_ = waiting; });
    };
    return watch;
}

void HomeState::publishTransfer(double progress, std::optional<double> windowMbps)
{
    change([&] {
        progress_ = progress;
        // Without a closed window the gauge keeps its last value and only the progress moves.
        // Smoothing needs the previous gauge value, so it has to be read before it is replaced.
        if (windowMbps)
            liveMbps_ = smoothLiveMbps(*windowMbps, liveMbps_);
    });
}

QCoro::Task<QList<double>> HomeState::measurePing()
{
    QPointer<HomeState> self(this);
    PingHooks hooks{
        // Once the state is gone nobody waits for the series: end it like a stop.
        [self] {
            if (!self)
                throw cancelledTest;
            self->throwIfCancelled();
        },
        [self] { return self ? self->activePingUri() : QUrl(); },
        [self](double progress) {
            if (self)
                self->change([&] { self->progress_ = progress; });
        },
        runCancel_,
    };
    co_return co_await measurePingSeries(*client_, std::move(hooks));
}

QCoro::Task<double> HomeState::measureDownload()
{
    QPointer<HomeState> self(this);
    auto publish = [self](double progress, std::optional<double> windowMbps) {
        if (self)
            self->publishTransfer(progress, windowMbps);
    };
    // The lanes' task is created as an argument, so the transfer is already under way when
    // withLoadedSeries begins. The file size setting is read here once; a later change applies to
    // the next transfer.
    co_return co_await withLoadedSeries(measureDownloadLanes(*client_, clock_, activeDownloadUri(),
                                                             downloadPlan(largeSpeedFile_), std::move(publish),
                                                             transferWatch()),
                                        LoadDirection::download);
}

QCoro::Task<double> HomeState::measureUpload()
{
    QPointer<HomeState> self(this);
    auto publish = [self](double progress, std::optional<double> windowMbps) {
        if (self)
            self->publishTransfer(progress, windowMbps);
    };
    co_return co_await withLoadedSeries(measureUploadLanes(*client_, clock_, uploadUri(), uploadPlan(largeSpeedFile_),
                                                           std::move(publish), transferWatch()),
                                        LoadDirection::upload);
}

QCoro::Task<double> HomeState::withLoadedSeries(QCoro::Task<double> lanes, LoadDirection direction)
{
    if (!qualityHints_)
        co_return co_await lanes;
    QPointer<HomeState> self(this);
    // The lanes are on their way (a task runs from its call): the series
    // starts beside them and ends as soon as the last one has ended.
    LoadedLatencySeries series(*client_, clock_, activePingUri(), direction);
    series.start();
    // Points at a local of this coroutine, so it must be cleared before the coroutine ends.
    activeSeries_ = &series;
    std::optional<double> rate;
    std::exception_ptr failure;
    try {
        rate = co_await lanes;
    } catch (...) {
        // The failure is kept and rethrown later because C++ does not allow co_await inside a
        // catch handler, and the series has to be finished on this path too.
        failure = std::current_exception();
    }
    // The state may have gone during the await, so its fields are touched only after this check;
    // the one after finish() is needed for the same reason.
    if (self)
        activeSeries_ = nullptr;
    const std::optional<double> loadedMs = co_await series.finish();
    // A failed transfer leaves before the store below, so its latency under load is not recorded.
    if (failure)
        std::rethrow_exception(failure);
    if (self) {
        change([&] {
            (direction == LoadDirection::download ? loadedLatency_.downloadMs : loadedLatency_.uploadMs) = loadedMs;
        });
    }
    // Always set here, since the only way to miss it is the failure rethrown above.
    co_return *rate;
}

QCoro::Task<std::optional<double>> HomeState::measureUploadSafely()
{
    try {
        co_return co_await measureUpload();
    } catch (...) {
        // Catches a stop as well as a real failure, and both come back as nothing. A caller that
        // must tell them apart has to check for the stop itself, for example with
        // throwIfCancelled.
        co_return std::nullopt;
    }
}

QStringList HomeState::qualityHintLines() const
{
    if (!qualityHints_ || phase_ != TestPhase::complete)
        return {};
    // Worked out anew on each call, so the card follows a change of language without being stored.
    return hintLines(mode_, language_, reading_, loadedLatency_, profileResults_);
}

TestHistoryEntry HomeState::historyEntry(const SpeedReading &reading, const QList<ProfileResult> &results) const
{
    // Takes the mode as it is now, so call it before selectMode can change it; once a run has
    // ended that call is accepted again.
    return makeHistoryEntry(mode_, language_, reading, results);
}
