#pragma once

#include "engine/clock.h"
#include "engine/loaded_latency.h"
#include "engine/speed_test_client.h"
#include "engine/transfer_phase.h"
#include "model/records.h"
#include "state/announcement.h"
#include "state/status_line.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// The one owner of everything that changes while the window is open: the
// network client, the run state, the settings and the history. Views read the
// getters and call the operations; they never write a field themselves.
//
// Every writer changes its fields as one state change: all fields at once,
// then one `changed()` is scheduled on the event loop. Several changes in one
// turn of the loop may share one `changed()`; a view never sees half a change.
class HomeState : public QObject {
    Q_OBJECT

public:
    // Uses `client` for every request and `clock` for every measurement: the
    // entry point hands in the real ones, tests their fakes.
    explicit HomeState(std::unique_ptr<SpeedTestClient> client, const Clock &clock = systemClock(),
                       QObject *parent = nullptr);
    ~HomeState() override;

    // Run when the window is first shown; later calls do nothing. The first
    // network identity lookup starts from here.
    void startUp();

    // Fields, for the views.
    TestMode mode() const { return mode_; }
    TestPhase phase() const { return phase_; }
    const SpeedReading &reading() const { return reading_; }
    // The status line in the current language. While a stop is on its way
    // it says so, and while a transfer has had no byte for a while it says
    // the run is waiting for the network; the run's own line comes back
    // after either.
    QString status() const;
    const StatusLine &statusLine() const { return statusLine_; }
    double progress() const { return progress_; }
    double liveMbps() const { return liveMbps_; }
    bool cancelRequested() const { return cancelRequested_; }
    // A stop was asked for and the run has not ended yet: the requests in
    // flight are cancelled at once, and the tap shows until they are.
    bool stopPending() const;
    // A download or upload has carried no byte for some seconds.
    bool networkWaiting() const { return networkWaiting_; }
    bool identityLoading() const { return identityLoading_; }
    bool settingsOpen() const { return settingsOpen_; }
    bool showProxy() const { return showProxy_; }
    bool showProvider() const { return showProvider_; }
    bool qualityHints() const { return qualityHints_; }
    bool largeSpeedFile() const { return largeSpeedFile_; }
    bool deepProbes() const { return deepProbes_; }
    bool tapBurst() const { return tapBurst_; }
    AppLanguage language() const { return language_; }
    AppThemeStyle theme() const { return theme_; }
    SpeedServer server() const { return server_; }
    const NetworkIdentity &identity() const { return identity_; }
    const QList<ProfileResult> &profileResults() const { return profileResults_; }
    const QList<TestHistoryEntry> &history() const { return history_; }
    // The latest step of a run a screen reader is told about, and how many
    // there have been since the start: a view tells each new one once, and a
    // step overtaken by the next before the screen rebuilt is not told at all.
    const Announcement &announcement() const { return announcement_; }
    std::uint64_t announcements() const { return announcements_; }
    // The latency under load of the current or last speed run; empty while
    // quality hints are off.
    const LoadedLatency &loadedLatency() const { return loadedLatency_; }
    // The quality hint card's lines: shown only with quality hints on after
    // a completed run, empty otherwise.
    QStringList qualityHintLines() const;

    // The text of the current language: `arabic` when it is Arabic.
    QString t(const QString &arabic, const QString &english) const;

    // Chosen by the server setting: the ping and identity address follows it,
    // the download address does not.
    QUrl activeDownloadUri() const;
    QUrl activePingUri() const;

    // The status line of an idle `mode` in the current language; empty for speed.
    QString modeStatus(TestMode mode) const;

    // Throws `cancelledTest` when a stop was asked for the current run.
    void throwIfCancelled() const;

    // Operations of the views.
    // Ignored while a run is under way, from the tap that starts it.
    void selectMode(TestMode mode);
    void openSettings();
    void closeSettings();
    void setServer(SpeedServer server);
    void setLanguage(AppLanguage language);
    void setTheme(AppThemeStyle theme);
    void setLargeSpeedFile(bool value);
    void setShowProxy(bool value);
    void setShowProvider(bool value);
    void setQualityHints(bool value);
    void setDeepProbes(bool value);

    // How long a download or upload phase may run. The product keeps the
    // default; tests shorten it.
    void setTransferLimit(std::chrono::milliseconds limit) { transferLimit_ = limit; }

    // Measurements of a speed run. They publish progress and the live gauge
    // into this state while they run and return their result; the caller
    // stores the result. Each stays safe to await if this state is destroyed
    // meanwhile: it then changes nothing more.
    //
    // Five timed one-byte requests to the active ping address. Fails with
    // `cancelledTest` at a stop check, or with the failure of a request.
    QCoro::Task<QList<double>> measurePing();
    // Download rate in Mbps; fails when any lane fails. With quality hints
    // on, the loaded latency series runs beside the lanes.
    QCoro::Task<double> measureDownload();
    // Upload rate in Mbps; fails when any lane fails. Loaded latency as above.
    QCoro::Task<double> measureUpload();
    // The upload rate, or nothing when the upload failed in any way.
    QCoro::Task<std::optional<double>> measureUploadSafely();

    // What a tap on the start button does: starts a run when none is under
    // way, else asks the running one to stop. Completes when the run it
    // started has ended (after a failure, once the identity has been looked
    // up again); never fails.
    QCoro::Task<> runTest();

    // Looks the network identity up again and stores it; never fails. A
    // refresh asked while a lookup of the same address is under way waits for
    // that one instead of asking the services again; after a server change
    // a new lookup starts and the older answer is dropped. Only the newest
    // lookup stores its answer and clears `identityLoading`. Cancelled by
    // `cancel`, it returns at once: its own requests end and store nothing,
    // and a lookup it joined goes on for whoever else waits.
    QCoro::Task<> refreshNetworkIdentity(CancelToken cancel = {});

    // A profile run over the current mode's targets; never fails.
    QCoro::Task<> runProfileTest();
    // The probe latencies of one target, 3 or 5 of them. Fails with
    // `cancelledTest` at a stop check, or with a probe's failure.
    QCoro::Task<QList<double>> measureTargetLatency(ProfileTarget target);

    // The history line of a run that just finished, in the current mode and
    // language; changes nothing.
    TestHistoryEntry historyEntry(const SpeedReading &reading, const QList<ProfileResult> &results) const;

Q_SIGNALS:
    // Fields changed; emitted from the event loop, once per turn at most.
    void changed();

private:
    friend struct HomeStateTestAccess;

    // Applies `apply` to the fields and schedules one rebuild.
    template <class Apply>
    void change(Apply &&apply)
    {
        apply();
        scheduleRebuild();
    }
    void scheduleRebuild();
    // Shows the start button's tap burst for a moment.
    void triggerTapBurst();
    // The endings of a run that did not complete.
    void endStopped();
    void endFailed(const StatusLine &status);
    // One publish of a transfer: the progress and, when a window closed, the
    // gauge smoothed towards that window's rate.
    void publishTransfer(double progress, std::optional<double> windowMbps);
    // What a transfer phase needs of the run: its stop, its limit and where
    // to say that it waits.
    TransferWatch transferWatch();
    // The end of a run that failed: a failure is often the line going down,
    // and the footer must not go on showing the connection as it was.
    QCoro::Task<> endFailedAndRefresh(StatusLine status);
    // Part of a state change: tells the screen reader about this step.
    void announce(const Announcement &announcement);
    // A run's result followed by the quality card's first two lines, while
    // the card is shown. Call once the fields of the end are set.
    Announcement withFirstHintLines(const Announcement &result) const;
    // Awaits `lanes` with a loaded latency series beside them while quality
    // hints are on; stores the series' result in `loadedLatency_` and passes
    // on the lanes' rate or failure.
    QCoro::Task<double> withLoadedSeries(QCoro::Task<double> lanes, LoadDirection direction);

    std::unique_ptr<SpeedTestClient> client_;
    TestMode mode_ = TestMode::speed;
    TestPhase phase_ = TestPhase::idle;
    SpeedReading reading_ = emptyReading;
    StatusLine statusLine_;
    double progress_ = 0.0;
    double liveMbps_ = 0.0;
    bool cancelRequested_ = false;
    // Ends every request of the run under way; a new one for every run.
    CancelToken runCancel_ = std::make_shared<RequestCancel>();
    bool networkWaiting_ = false;
    std::chrono::milliseconds transferLimit_{transferLimitMs};
    bool identityLoading_ = true;
    bool settingsOpen_ = false;
    bool showProxy_ = true;
    bool showProvider_ = true;
    bool qualityHints_ = true;
    bool largeSpeedFile_ = false;
    bool deepProbes_ = false;
    bool tapBurst_ = false;
    AppLanguage language_ = AppLanguage::ar;
    AppThemeStyle theme_ = AppThemeStyle::neon;
    SpeedServer server_ = SpeedServer::automatic;
    NetworkIdentity identity_ = offlineIdentity;
    QList<ProfileResult> profileResults_;
    QList<TestHistoryEntry> history_;
    Announcement announcement_;
    std::uint64_t announcements_ = 0;
    LoadedLatency loadedLatency_;
    // The series under way, if any; stopped when this state goes, so that it
    // never reaches for the client after the client is gone.
    LoadedLatencySeries *activeSeries_ = nullptr;

    // The identity lookup under way, if any: the address it asks and what
    // a refresh that joins it waits for.
    struct IdentityLookup {
        QUrl address;
        QFuture<void> done;
    };
    std::optional<IdentityLookup> identityLookup_;
    // Lookups started so far; an answer counts only from the latest one.
    std::uint64_t identityLookups_ = 0;

    const Clock &clock_;
    bool rebuildPending_ = false;
    bool startedUp_ = false;
    // A run is between its tap and its first phase (the identity refresh);
    // a tap then asks that run not to start.
    bool starting_ = false;
    bool startStopped_ = false;
};
