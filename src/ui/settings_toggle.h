#pragma once

#include <QAbstractButton>

#include <functional>

// The on/off switch of a settings row. It shows the value it is given and
// reports the opposite position when pressed; it never flips itself.
class SettingsToggle : public QAbstractButton {
public:
    explicit SettingsToggle(QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const { return value_; }
    void setOnChanged(std::function<void(bool)> onChanged);

    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;

private:
    bool value_ = false;
    std::function<void(bool)> onChanged_;
};
