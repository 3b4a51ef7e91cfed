#pragma once

#include <QColor>
#include <QWidget>

// The rounded, faintly filled and bordered card behind a settings row. Rows
// lay themselves out right to left: the screen's direction in both languages.
class SettingsCard : public QWidget {
public:
    explicit SettingsCard(QWidget *parent = nullptr);

protected:
    void setCardColors(const QColor &fill, const QColor &border);
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor border_;
};
