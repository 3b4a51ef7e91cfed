#pragma once

#include <QAbstractButton>

#include <functional>

// The round close button of the settings header: the close glyph, a tooltip
// and an accessible name in the current language.
class SettingsCloseButton : public QAbstractButton {
public:
    explicit SettingsCloseButton(QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> onPressed_;
};
