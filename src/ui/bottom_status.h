#pragma once

#include "model/enums.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class Announcement;
class PlainTextLabel;
class RunAnnouncer;
class SmallSpinner;

// The status line under the start button. Idle with no status it keeps an
// empty 42-high area, so the screen does not jump when a status appears;
// during a run the spinner stands beside the status. To a screen reader it
// is the status bar, and it holds the announcer that tells the steps of a
// run: its own name follows every change of the line, which a screen reader
// does not speak unless asked.
class BottomStatus : public QWidget {
    Q_OBJECT
public:
    explicit BottomStatus(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    void setRunning(bool running);
    // The state's latest announcement and its count (see RunAnnouncer); it is
    // written out only when the count moved, not on every rebuild.
    void setAnnouncement(std::uint64_t count, const Announcement &announcement, AppLanguage language);

    const QString &status() const { return status_; }
    bool running() const { return running_; }
    SmallSpinner *spinner() const { return spinner_; }
    PlainTextLabel *statusLabel() const { return label_; }
    RunAnnouncer *announcer() const { return announcer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QString status_;
    bool running_ = false;
    SmallSpinner *spinner_;
    PlainTextLabel *label_;
    RunAnnouncer *announcer_;
};
