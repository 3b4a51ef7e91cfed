#pragma once

#include "model/enums.h"

#include <QString>
#include <QWidget>

#include <optional>

// The line under the rate pills with the measured ping and, once known, the
// jitter: "Ping 23 ms • Jitter 4 ms".
class PingSummaryPill : public QWidget {
public:
    static constexpr int pillHeight = 30;

    explicit PingSummaryPill(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    void setPingMs(double pingMs);
    void setJitterMs(std::optional<double> jitterMs);

    AppLanguage language() const { return language_; }
    // The line as shown (before any cut for width).
    QString text() const;

    static QString summaryText(AppLanguage language, double pingMs, std::optional<double> jitterMs);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    AppLanguage language_ = AppLanguage::ar;
    double pingMs_ = 0.0;
    std::optional<double> jitterMs_;
};
