#pragma once

#include "model/enums.h"

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;

// The row of four mode tabs: speed, gaming, streaming, network, left to right
// in both languages. A tap picks a mode; during a run the tabs do not react.
class ModeSelector : public QWidget {
public:
    static constexpr int tabHeight = 46;
    static constexpr int tabSideSpace = 3;
    // How long the selected fill and border take to move to another tab.
    static constexpr int selectionMs = 180;

    explicit ModeSelector(QWidget *parent = nullptr);

    void setMode(TestMode mode);
    void setRunning(bool running);
    void setLanguage(AppLanguage language);
    // Called with the tab's mode when an idle tab is tapped, the selected one too.
    void setOnSelected(std::function<void(TestMode)> onSelected);

    TestMode mode() const { return mode_; }
    bool running() const { return running_; }
    AppLanguage language() const { return language_; }

    // The tab of a mode: a focusable button named by the mode's label.
    QAbstractButton *tab(TestMode mode) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void tapped(TestMode mode);
    void placeTabs();

    TestMode mode_ = TestMode::speed;
    bool running_ = false;
    AppLanguage language_ = AppLanguage::ar;
    std::function<void(TestMode)> onSelected_;
    std::array<QAbstractButton *, 4> tabs_{};
};
