#include "ui/speed_test_home.h"

#include "paint/colors.h"
#include "state/home_state.h"
#include "ui/app_background.h"
#include "ui/bottom_status.h"
#include "ui/plain_text_label.h"
#include "ui/history_strip.h"
#include "ui/layer_cache_effect.h"
#include "ui/mode_selector.h"
#include "ui/scenario_panel.h"
#include "ui/quality_hint_card.h"
#include "ui/server_bar.h"
#include "ui/settings_overlay.h"
#include "ui/start_button.h"
#include "ui/top_bar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor frameFill = QColor::fromRgba(0xFF050915);

// A fixed vertical gap of the regions column.
QWidget *gap(QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    spacer->setFixedHeight(0);
    return spacer;
}

// The area has no frame and no scroll bar corner to draw, yet Qt hands its
// empty frame to the style on every animation frame the background repaints
// under it; its own paint events are skipped.
class BareScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame) {
            return true;
        }
        return QScrollArea::event(event);
    }
};

} // namespace

SpeedTestHome::SpeedTestHome(std::unique_ptr<SpeedTestClient> client, QWidget *parent)
    : QWidget(parent), state_(new HomeState(std::move(client), systemClock(), this))
{
    build();
}

SpeedTestHome::SpeedTestHome(HomeState *state, QWidget *parent) : QWidget(parent), state_(state)
{
    state_->setParent(this);
    build();
}

void SpeedTestHome::build()
{
    // The screen's own direction is right to left in both languages; every
    // view that needs another direction sets it itself.
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(false);

    frame_ = new QWidget(this);
    frame_->setLayoutDirection(Qt::RightToLeft);
    background_ = new AppBackground(frame_);

    scroll_ = new BareScrollArea(frame_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not a Tab stop of its own: it has nothing to show focus on. Keys its
    // children leave (arrows, Page Up and Down) still reach it and scroll.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->viewport()->setAutoFillBackground(false);
    // Only the scroll bar is styled: a style sheet on the area would reach
    // every view in it and slow each of their paints.
    scroll_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 50); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    column_->setAttribute(Qt::WA_TranslucentBackground);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);

    topBar_ = new TopBar(column_);
    modeSelector_ = new ModeSelector(column_);
    scenario_ = new ScenarioPanel(column_);
    startButton_ = new StartButton(column_);
    status_ = new BottomStatus(column_);
    hintCard_ = new QualityHintCard(column_);
    hintGap_ = gap(column_);
    serverBar_ = new ServerBar(column_);
    historyGap_ = gap(column_);
    history_ = new HistoryStrip(column_);

    // Centred when the regions fit, scrolling when they do not.
    columnLayout_->addStretch(1);
    columnLayout_->addWidget(topBar_);
    gaps_.append(gap(column_));
    columnLayout_->addWidget(gaps_.last());
    columnLayout_->addWidget(modeSelector_);
    gaps_.append(gap(column_));
    columnLayout_->addWidget(gaps_.last());
    columnLayout_->addWidget(scenario_);
    gaps_.append(gap(column_));
    columnLayout_->addWidget(gaps_.last());
    columnLayout_->addWidget(startButton_, 0, Qt::AlignHCenter);
    gaps_.append(gap(column_));
    columnLayout_->addWidget(gaps_.last());
    columnLayout_->addWidget(status_);
    gaps_.append(gap(column_));
    columnLayout_->addWidget(gaps_.last());
    // The hint card and its gap are there only while it shows.
    columnLayout_->addWidget(hintCard_);
    columnLayout_->addWidget(hintGap_);
    columnLayout_->addWidget(serverBar_);
    columnLayout_->addWidget(historyGap_);
    columnLayout_->addWidget(history_);
    columnLayout_->addStretch(1);
    scroll_->setWidget(column_);
    // setWidget gives the column an opaque background, so Qt would blit it
    // when it scrolls and leave the old pixels behind its transparent parts.
    column_->setAutoFillBackground(false);

    // The status line's spinner turns on every frame of a run: only its
    // text is kept as a picture, or each turn would render the whole line.
    for (QWidget *region : {static_cast<QWidget *>(topBar_), static_cast<QWidget *>(modeSelector_),
                            static_cast<QWidget *>(scenario_), static_cast<QWidget *>(status_->statusLabel()),
                            static_cast<QWidget *>(hintCard_),
                            static_cast<QWidget *>(serverBar_), static_cast<QWidget *>(history_)}) {
        region->setGraphicsEffect(new LayerCacheEffect(region));
    }

    overlay_ = new SettingsOverlay(frame_);
    overlay_->hide();

    topBar_->setOnOpenSettings([this] { state_->openSettings(); });
    modeSelector_->setOnSelected([this](TestMode mode) { state_->selectMode(mode); });
    // The run is detached: it ends by itself and reports through the state.
    startButton_->setOnTap([this] { state_->runTest(); });
    overlay_->setOnClose([this] { state_->closeSettings(); });
    overlay_->setOnLargeSpeedFileChanged([this](bool v) { state_->setLargeSpeedFile(v); });
    overlay_->setOnShowProxyChanged([this](bool v) { state_->setShowProxy(v); });
    overlay_->setOnShowProviderChanged([this](bool v) { state_->setShowProvider(v); });
    overlay_->setOnQualityHintsChanged([this](bool v) { state_->setQualityHints(v); });
    overlay_->setOnDeepProbesChanged([this](bool v) { state_->setDeepProbes(v); });
    overlay_->setOnLanguageChanged([this](AppLanguage l) { state_->setLanguage(l); });
    overlay_->setOnThemeChanged([this](AppThemeStyle t) { state_->setTheme(t); });
    overlay_->setOnServerChanged([this](SpeedServer s) { state_->setServer(s); });

    // Tab order: settings, the mode tabs, then the start button.
    startButton_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(startButton_);
    relayout();
    connect(state_, &HomeState::changed, this, &SpeedTestHome::rebuild);
    rebuild();
}

void SpeedTestHome::rebuild()
{
    const HomeState &s = *state_;
    const bool running = isRunningPhase(s.phase());

    background_->setStyle(s.theme());
    background_->setRunning(running);

    topBar_->setLanguage(s.language());

    modeSelector_->setMode(s.mode());
    modeSelector_->setRunning(running);
    modeSelector_->setLanguage(s.language());

    scenario_->setMode(s.mode());
    scenario_->setResults(s.profileResults());
    scenario_->setReading(s.reading());
    scenario_->setLanguage(s.language());

    startButton_->setMode(s.mode());
    startButton_->setPhase(s.phase());
    startButton_->setProgress(s.progress());
    // A profile run measures latencies, not rates: its centre shows the last
    // probed service's mean latency.
    if (running && s.mode() != TestMode::speed && !s.profileResults().isEmpty()) {
        startButton_->setValue(s.profileResults().last().averageMs(), GaugeUnit::ms);
    } else {
        startButton_->setValue(gaugeValue(s.phase(), s.reading(), s.liveMbps()));
    }
    startButton_->setLanguage(s.language());
    startButton_->setTapBurst(s.tapBurst());
    startButton_->setStopPending(s.stopPending());

    status_->setStatus(s.status());
    status_->setRunning(running);
    status_->setAnnouncement(s.announcements(), s.announcement(), s.language());

    const QStringList hints = s.qualityHintLines();
    hintCard_->setLines(hints);
    hintCard_->setLanguage(s.language());
    hintCard_->setVisible(!hints.isEmpty());
    hintGap_->setVisible(!hints.isEmpty());

    serverBar_->setIdentity(s.identity());
    serverBar_->setIdentityLoading(s.identityLoading());
    serverBar_->setShowProxy(s.showProxy());
    serverBar_->setShowProvider(s.showProvider());
    serverBar_->setMode(s.mode());
    serverBar_->setLanguage(s.language());
    serverBar_->setServer(s.server());

    const bool hasHistory = !s.history().isEmpty();
    historyGap_->setVisible(hasHistory);
    history_->setVisible(hasHistory);
    history_->setEntries(s.history());
    history_->setLanguage(s.language());

    overlay_->setLargeSpeedFile(s.largeSpeedFile());
    overlay_->setShowProxy(s.showProxy());
    overlay_->setShowProvider(s.showProvider());
    overlay_->setQualityHints(s.qualityHints());
    overlay_->setDeepProbes(s.deepProbes());
    overlay_->setLanguage(s.language());
    overlay_->setTheme(s.theme());
    overlay_->setServer(s.server());
    if (s.settingsOpen() != overlay_->isVisible()) {
        overlay_->setVisible(s.settingsOpen());
        if (!s.settingsOpen()) {
            topBar_->settingsButton()->setFocus();
        }
    }
}

void SpeedTestHome::relayout()
{
    layout_ = homeLayout(QSizeF(size()));
    const int frameWidth = int(std::round(layout_.frameWidth));
    frame_->setGeometry((width() - frameWidth) / 2, 0, frameWidth, height());
    background_->setGeometry(0, 0, frameWidth, height());
    const QMarginsF &in = layout_.insets;
    scroll_->setGeometry(QRectF(in.left(), in.top(), layout_.frameWidth - in.left() - in.right(),
                                layout_.areaHeight)
                             .toRect());
    overlay_->setGeometry(frame_->rect());

    // The start button's widget reaches past the gauge square to leave room
    // for its rings; the gaps around it give that room back.
    startButton_->setGaugeSize(layout_.gaugeSize);
    const int ringMargin = startButton_->margin();
    const double gaps[] = {layout_.gapAfterTopBar(), layout_.gapAfterModes(),
                           layout_.gapAfterScenario() - ringMargin, layout_.gapAfterGauge() - ringMargin,
                           layout_.gapAfterStatus()};
    for (int i = 0; i < gaps_.size(); ++i) {
        gaps_[i]->setFixedHeight(std::max(0, int(std::round(gaps[i]))));
    }
    hintGap_->setFixedHeight(std::max(0, int(std::round(layout_.gapAfterStatus()))));
    historyGap_->setFixedHeight(int(layout_.gapBeforeHistory()));
    scenario_->setCompact(layout_.compact);
}

void SpeedTestHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SpeedTestHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        state_->startUp();
        startButton_->setFocus();
    }
}

void SpeedTestHome::paintEvent(QPaintEvent *event)
{
    // The animated background covers the frame with opaque pixels: filling
    // under it as well would cost two whole-window fills on every frame.
    QPainter painter(this);
    const QRect frame = frame_->geometry();
    const QRegion page = event->region().subtracted(frame);
    for (const QRect &rect : page) {
        painter.fillRect(rect, colors::pageBackground);
    }
    const QRegion uncovered =
        event->region().intersected(frame).subtracted(background_->geometry().translated(frame.topLeft()));
    for (const QRect &rect : uncovered) {
        painter.fillRect(rect, frameFill);
    }
}
