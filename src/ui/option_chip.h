#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

// A small rounded tag with a left-to-right label. It shows the selection it
// is given and reports taps; it never selects itself, so a tap on the
// selected chip reports again.
class OptionChip : public QAbstractButton {
public:
    explicit OptionChip(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setOnTap(std::function<void()> onTap);

    // How far the look has moved towards selected, 0.0 to 1.0 (160 ms).
    double selectionLevel() const { return level_; }
    QColor fillColor() const;
    QColor borderColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;

private:
    bool selected_ = false;
    double level_ = 0.0;
    std::function<void()> onTap_;
    QVariantAnimation *animation_;
};
