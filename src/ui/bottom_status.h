#pragma once

#include <QString>
#include <QWidget>

class PlainTextLabel;
class SmallSpinner;

// The status line under the start button. Idle with no status it keeps an
// empty 42-high area, so the screen does not jump when a status appears;
// during a run the spinner stands beside the status.
class BottomStatus : public QWidget {
public:
    explicit BottomStatus(QWidget *parent = nullptr);

    void setStatus(const QString &status);
    void setRunning(bool running);

    const QString &status() const { return status_; }
    bool running() const { return running_; }
    SmallSpinner *spinner() const { return spinner_; }
    PlainTextLabel *statusLabel() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refresh();

    QString status_;
    bool running_ = false;
    SmallSpinner *spinner_;
    PlainTextLabel *label_;
};
