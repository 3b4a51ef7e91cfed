#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QList>
#include <QWidget>

class MetricStrip;
class TargetCard;

// The region under the mode tabs: the metric strip in speed mode, otherwise a
// row of the profile's three target cards, left to right in both languages.
class ScenarioPanel : public QWidget {
public:
    static constexpr int cardGap = 9;
    static constexpr int compactRowHeight = 70;
    static constexpr int rowHeight = 78;

    explicit ScenarioPanel(QWidget *parent = nullptr);

    void setMode(TestMode mode);
    void setResults(const QList<ProfileResult> &results);
    void setReading(const SpeedReading &reading);
    void setCompact(bool compact);
    void setLanguage(AppLanguage language);

    TestMode mode() const { return mode_; }
    const QList<ProfileResult> &results() const { return results_; }
    const SpeedReading &reading() const { return reading_; }
    bool compact() const { return compact_; }
    AppLanguage language() const { return language_; }

    // Shown only in speed mode.
    MetricStrip *metricStrip() const { return strip_; }
    // The cards of the current profile, left to right; empty in speed mode.
    QList<TargetCard *> targetCards() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildCards();
    void refreshCards();
    void placeChildren();
    int panelHeight() const;

    TestMode mode_ = TestMode::speed;
    QList<ProfileResult> results_;
    SpeedReading reading_;
    bool compact_ = false;
    AppLanguage language_ = AppLanguage::ar;
    MetricStrip *strip_;
    QList<TargetCard *> cards_;
};
