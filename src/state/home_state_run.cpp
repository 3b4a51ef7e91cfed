// The run controller, the profile runner and the identity refresh: the
// operations of the home state that a tap on the start button sets going.
#include "state/home_state.h"

#include "engine/ping.h"
#include "model/endpoints.h"
#include "model/number_text.h"
#include "profiles/history.h"
#include "profiles/mode_catalogue.h"
#include "profiles/quality_hints.h"
#include "profiles/scoring.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr int tapBurstMs = 650;

double mean(const QList<double> &samples)
{
    return std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
}

} // namespace

void HomeState::triggerTapBurst()
{
    change([&] { tapBurst_ = true; });
    // Each tap ends its own burst; a later tap does not extend an earlier one.
    QTimer::singleShot(tapBurstMs, this, [this] { change([&] { tapBurst_ = false; }); });
}

void HomeState::announce(const Announcement &announcement)
{
    announcement_ = announcement;
    ++announcements_;
}

Announcement HomeState::withFirstHintLines(const Announcement &result) const
{
    if (!qualityHints_)
        return result;
    // The card as it stands once the run has ended, read in the language of
    // the moment the announcement is told.
    const TestMode mode = mode_;
    const SpeedReading reading = reading_;
    const LoadedLatency loaded = loadedLatency_;
    const QList<ProfileResult> results = profileResults_;
    return result.followedBy([=](AppLanguage language) {
        return hintLines(mode, language, reading, loaded, results).mid(0, 2);
    });
}

void HomeState::endStopped()
{
    change([&] {
        networkWaiting_ = false;
        phase_ = TestPhase::idle;
        statusLine_ = StatusLine(StatusLine::Kind::testStopped);
        progress_ = 0.0;
        liveMbps_ = 0.0;
        announce(Announcement(statusLine_));
    });
}

void HomeState::endFailed(const StatusLine &status)
{
    change([&] {
        networkWaiting_ = false;
        phase_ = TestPhase::failed;
        statusLine_ = status;
        progress_ = 0.0;
        liveMbps_ = 0.0;
        announce(Announcement(statusLine_));
    });
}

QCoro::Task<> HomeState::endFailedAndRefresh(StatusLine status)
{
    endFailed(status);
    // The run has ended for the screen; its task ends once the footer
    // shows what the line is now.
    co_await refreshNetworkIdentity();
}

QCoro::Task<> HomeState::refreshNetworkIdentity(CancelToken cancel)
{
    const QUrl address = activePingUri();
    if (identityLookup_ && identityLookup_->address == address) {
        // The same questions are already on their way: wait for their
        // answer, or for the cancel, whichever comes first; the lookup goes
        // on for the others who wait for it.
        QFuture<void> done = identityLookup_->done;
        if (!cancel) {
            co_await done;
            co_return;
        }
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        const QFuture<void> opened = gate->future();
        const auto open = [gate] {
            if (!gate->future().isFinished())
                gate->finish();
        };
        const std::uint64_t hook = cancel->addHook(open);
        if (cancel->cancelled())
            open();
        done.then(this, [open] { open(); });
        co_await opened;
        cancel->removeHook(hook);
        co_return;
    }

    QPointer<HomeState> self(this);
    // Finished when this lookup has stored (or dropped) its answer, also when
    // this coroutine ends early: a joined refresh must never wait for good.
    QPromise<void> finished;
    finished.start();
    const std::uint64_t lookup = ++identityLookups_;
    identityLookup_ = IdentityLookup{address, finished.future()};
    change([&] { identityLoading_ = true; });
    const QUrl uri = withQuery(address, {{QStringLiteral("bytes"), QStringLiteral("1")},
                                         {QStringLiteral("cacheBust"), QString::number(clock_.wallMicros())}});
    const NetworkIdentity identity = co_await client_->fetchNetworkIdentity(uri, cancel);
    // A lookup started after this one (the server changed meanwhile) asks
    // the address now chosen; its answer is the one to show. A cancelled
    // lookup's answer is only what its cut requests left: the identity
    // shown stays as it was.
    if (self && lookup == identityLookups_) {
        identityLookup_.reset();
        change([&] {
            if (!cancel || !cancel->cancelled())
                identity_ = identity;
            identityLoading_ = false;
        });
    }
    finished.finish();
}

QCoro::Task<> HomeState::runTest()
{
    triggerTapBurst();
    if (isRunningPhase(phase_)) {
        change([&] {
            cancelRequested_ = true;
            announce(Announcement::stopAsked());
        });
        // Every request of the run ends now; the run then ends as stopped
        // wherever it was waiting.
        runCancel_->cancel();
        co_return;
    }
    if (starting_) {
        // The run this tap would stop has not begun yet: it will not.
        change([&] {
            startStopped_ = true;
            announce(Announcement::stopAsked());
        });
        runCancel_->cancel();
        co_return;
    }

    QPointer<HomeState> self(this);
    starting_ = true;
    startStopped_ = false;
    runCancel_ = std::make_shared<RequestCancel>();
    co_await refreshNetworkIdentity(runCancel_);
    if (!self) {
        co_return;
    }
    starting_ = false;
    if (startStopped_) {
        startStopped_ = false;
        endStopped();
        co_return;
    }

    if (mode_ != TestMode::speed) {
        co_await runProfileTest();
        co_return;
    }

    change([&] {
        phase_ = TestPhase::ping;
        reading_ = emptyReading;
        statusLine_ = StatusLine();
        progress_ = 0.0;
        liveMbps_ = 0.0;
        profileResults_ = {};
        loadedLatency_ = {};
        cancelRequested_ = false;
        networkWaiting_ = false;
        announce(Announcement::measuringPing());
    });

    double pingMs = 0.0;
    double jitterMs = 0.0;
    double downloadMbps = 0.0;
    std::optional<double> uploadMbps;
    bool interrupted = false;
    bool failed = false;
    try {
        const QList<double> samples = co_await measurePing();
        if (!self) {
            co_return;
        }
        throwIfCancelled();
        pingMs = mean(samples);
        jitterMs = calculateJitter(samples);
        change([&] {
            reading_ = SpeedReading(pingMs, std::nullopt, std::nullopt, jitterMs);
            phase_ = TestPhase::download;
            networkWaiting_ = false;
            statusLine_ = StatusLine(StatusLine::Kind::measuringDownload);
            progress_ = 0.0;
            liveMbps_ = 0.0;
            announce(Announcement(statusLine_));
        });

        downloadMbps = co_await measureDownload();
        if (!self) {
            co_return;
        }
        throwIfCancelled();
        change([&] {
            reading_ = SpeedReading(pingMs, downloadMbps, std::nullopt, jitterMs);
            phase_ = TestPhase::upload;
            networkWaiting_ = false;
            statusLine_ = StatusLine(StatusLine::Kind::measuringUpload);
            progress_ = 0.0;
            liveMbps_ = 0.0;
            announce(Announcement(statusLine_));
        });

        uploadMbps = co_await measureUploadSafely();
        if (!self) {
            co_return;
        }
        throwIfCancelled();
    } catch (...) {
        interrupted = true;
        // A stop ends the requests it finds in flight, which then fail: a
        // stop all the same.
        if (self && cancelRequested_) {
            endStopped();
        } else if (self) {
            failed = true;
        }
    }
    if (failed) {
        co_await endFailedAndRefresh(StatusLine(StatusLine::Kind::unableToMeasure));
    }
    if (interrupted) {
        co_return;
    }

    const SpeedReading final(pingMs, downloadMbps, uploadMbps, jitterMs);
    change([&] {
        reading_ = final;
        phase_ = TestPhase::complete;
        networkWaiting_ = false;
        statusLine_ = StatusLine(uploadMbps ? StatusLine::Kind::measured : StatusLine::Kind::measuredWithoutUpload);
        progress_ = 1.0;
        liveMbps_ = std::max(downloadMbps, uploadMbps.value_or(0.0));
        history_ = withNewestEntry(historyEntry(final, {}), history_);
        announce(withFirstHintLines(Announcement(statusLine_, final)));
    });
}

QCoro::Task<> HomeState::runProfileTest()
{
    QPointer<HomeState> self(this);
    const TestModeInfo info = modeInfo(mode_);
    const QList<ProfileTarget> targets = info.targets();
    change([&] {
        phase_ = TestPhase::ping;
        reading_ = emptyReading;
        profileResults_ = {};
        statusLine_ = StatusLine::modeIdle(mode_);
        progress_ = 0.0;
        liveMbps_ = 0.0;
        cancelRequested_ = false;
        announce(Announcement(statusLine_));
    });
    // Entered without a tap of its own (runTest makes a fresh one), it must
    // not inherit the cancel of a run stopped before.
    if (runCancel_->cancelled())
        runCancel_ = std::make_shared<RequestCancel>();

    QList<ProfileResult> results;
    bool failed = false;
    try {
        for (qsizetype i = 0; i < targets.size(); ++i) {
            throwIfCancelled();
            const QList<double> samples = co_await measureTargetLatency(targets[i]);
            if (!self) {
                co_return;
            }
            const ProfileResult result(targets[i], mean(samples), calculateJitter(samples));
            results.append(result);
            change([&] {
                profileResults_ = results;
                progress_ = double(i + 1) / double(targets.size());
                liveMbps_ = std::max(0.0, 120.0 - result.averageMs());
            });
        }
        const std::optional<ProfileResult> best = bestResult(results);
        const QString name = best ? best->target().name() : QStringLiteral("--");
        const QString ms = best ? fixedText(best->averageMs(), 0) : QStringLiteral("--");
        change([&] {
            phase_ = TestPhase::complete;
            statusLine_ = StatusLine::bestRoute(name, ms);
            progress_ = 1.0;
            liveMbps_ = 0.0;
            history_ = withNewestEntry(historyEntry(emptyReading, results), history_);
            announce(withFirstHintLines(Announcement(statusLine_)));
        });
    } catch (...) {
        if (self && cancelRequested_) {
            endStopped();
        } else if (self) {
            failed = true;
        }
    }
    if (failed) {
        co_await endFailedAndRefresh(StatusLine::unableToTest(mode_));
    }
}

QCoro::Task<QList<double>> HomeState::measureTargetLatency(ProfileTarget target)
{
    QPointer<HomeState> self(this);
    const int probes = deepProbes_ ? 5 : 3;
    QList<double> samples;
    for (int i = 0; i < probes; ++i) {
        // Once the state is gone nobody waits for the run: end it like a stop.
        if (!self) {
            throw cancelledTest;
        }
        throwIfCancelled();
        samples.append(co_await client_->probeLatency(target.uri(), runCancel_));
    }
    co_return samples;
}
