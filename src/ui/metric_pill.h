#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// One figure of the metric strip: an icon, the metric's name and its value
// with a unit, or a placeholder while the value is not known.
class MetricPill : public QWidget {
public:
    static constexpr int pillHeight = 66;

    explicit MetricPill(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(std::optional<double> value);
    void setUnit(const QString &unit);
    // Ligature name of the rounded icon glyph.
    void setIcon(const QString &icon);

    const QString &label() const { return label_; }
    std::optional<double> value() const { return value_; }
    const QString &unit() const { return unit_; }
    const QString &icon() const { return icon_; }
    // The figure as shown: "--" while absent, else "57.3 Mbps" / "413 Mbps".
    QString figureText() const;

    static QString figureText(std::optional<double> value, const QString &unit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    QString label_;
    std::optional<double> value_;
    QString unit_;
    QString icon_;
};
