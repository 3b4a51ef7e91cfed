#pragma once

#include "ui/home_layout.h"

#include <QWidget>

#include <memory>

class AppBackground;
class BottomStatus;
class HistoryStrip;
class HomeState;
class ModeSelector;
class QScrollArea;
class QualityHintCard;
class QVBoxLayout;
class QSpacerItem;
class ScenarioPanel;
class ServerBar;
class SettingsOverlay;
class SpeedTestClient;
class StartButton;
class TopBar;

// The one screen: the frame at most 560 wide with its animated background,
// the regions column and, while open, the settings sheet. It owns the home
// state (and through it the network client it was given) and rebuilds its
// views from it after every change.
class SpeedTestHome : public QWidget {
    Q_OBJECT
public:
    // Makes the home state around `client`, with the system clock.
    explicit SpeedTestHome(std::unique_ptr<SpeedTestClient> client, QWidget *parent = nullptr);
    // Uses `state`, which it takes over (tests inject one).
    SpeedTestHome(HomeState *state, QWidget *parent);

    HomeState *state() const { return state_; }
    const HomeLayout &layout() const { return layout_; }

    TopBar *topBar() const { return topBar_; }
    ModeSelector *modeSelector() const { return modeSelector_; }
    ScenarioPanel *scenarioPanel() const { return scenario_; }
    StartButton *startButton() const { return startButton_; }
    BottomStatus *bottomStatus() const { return status_; }
    ServerBar *serverBar() const { return serverBar_; }
    QualityHintCard *qualityHintCard() const { return hintCard_; }
    HistoryStrip *historyStrip() const { return history_; }
    SettingsOverlay *settingsOverlay() const { return overlay_; }
    QScrollArea *scrollArea() const { return scroll_; }
    QWidget *frame() const { return frame_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    // Pushes the state's fields into the views.
    void rebuild();
    // Places the frame's layers and applies the size-derived layout.
    void relayout();

    HomeState *state_ = nullptr;
    HomeLayout layout_;
    bool shown_ = false;

    QWidget *frame_ = nullptr;
    AppBackground *background_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *column_ = nullptr;
    QVBoxLayout *columnLayout_ = nullptr;
    TopBar *topBar_ = nullptr;
    ModeSelector *modeSelector_ = nullptr;
    ScenarioPanel *scenario_ = nullptr;
    StartButton *startButton_ = nullptr;
    BottomStatus *status_ = nullptr;
    ServerBar *serverBar_ = nullptr;
    QualityHintCard *hintCard_ = nullptr;
    QWidget *hintGap_ = nullptr;
    QWidget *historyGap_ = nullptr;
    HistoryStrip *history_ = nullptr;
    SettingsOverlay *overlay_ = nullptr;
    QList<QWidget *> gaps_;
};
