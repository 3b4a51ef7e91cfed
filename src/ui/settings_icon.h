#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One rounded Material glyph, drawn by its ligature name ("speed", "tune").
class SettingsIcon : public QWidget {
public:
    explicit SettingsIcon(QWidget *parent = nullptr, int size = 22);

    void setIcon(const QString &ligature);
    const QString &icon() const { return icon_; }
    void setColor(const QColor &color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    QColor color_;
    int glyphSize_;
};
