#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QWidget>

class MetricPill;
class PingSummaryPill;

// The speed mode's figures: download and upload side by side, left to right
// in both languages, and the ping line below them once a ping is known.
class MetricStrip : public QWidget {
public:
    static constexpr int pillGap = 10;
    static constexpr int pingGap = 8;

    explicit MetricStrip(QWidget *parent = nullptr);

    void setReading(const SpeedReading &reading);
    void setLanguage(AppLanguage language);

    const SpeedReading &reading() const { return reading_; }
    AppLanguage language() const { return language_; }

    MetricPill *downloadPill() const { return download_; }
    MetricPill *uploadPill() const { return upload_; }
    // Hidden while the reading has no ping.
    PingSummaryPill *pingPill() const { return ping_; }

    // The strip's height for a reading: the pills alone, or with the ping line.
    static int stripHeight(const SpeedReading &reading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeChildren();

    SpeedReading reading_;
    AppLanguage language_ = AppLanguage::ar;
    MetricPill *download_;
    MetricPill *upload_;
    PingSummaryPill *ping_;
};
