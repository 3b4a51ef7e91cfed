/*
 * Feeds two pills and a ping line from one stored reading and positions them by hand, without a
 * layout. setReading and setLanguage store their input and call refresh, which passes texts and
 * numbers down to the children. The strip's height depends on whether the reading has a ping, so
 * setReading also renews the geometry when that changes.
 */
#include "ui/metric_strip.h"

#include "model/texts.h"
#include "ui/metric_pill.h"
#include "ui/ping_summary_pill.h"
#include "ui/view_inputs.h"

MetricStrip::MetricStrip(QWidget *parent)
    : QWidget(parent), reading_(emptyReading), download_(new MetricPill(this)), upload_(new MetricPill(this)),
      ping_(new PingSummaryPill(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString unit = QStringLiteral("Mbps");
    download_->setUnit(unit);
    download_->setIcon(QStringLiteral("arrow_downward"));
    upload_->setUnit(unit);
    upload_->setIcon(QStringLiteral("arrow_upward"));
    // Fills the pills at once, since both setters return early when given the starting values.
    refresh();
}

void MetricStrip::setReading(const SpeedReading &reading)
{
    if (sameReading(reading, reading_)) {
        return;
    }
    // Has to be worked out before reading_ is overwritten, as it compares the old height with the
    // new one.
    const bool heightChanges = stripHeight(reading) != stripHeight(reading_);
    reading_ = reading;
    refresh();
    if (heightChanges) {
        // Tells the parent layout to ask for the size hint again; the vertical policy is fixed, so
        // the hint alone sets the height.
        updateGeometry();
        placeChildren();
    }
}

void MetricStrip::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

int MetricStrip::stripHeight(const SpeedReading &reading)
{
    return MetricPill::pillHeight + (reading.pingMs() ? pingGap + PingSummaryPill::pillHeight : 0);
}

QSize MetricStrip::sizeHint() const
{
    return {2 * download_->sizeHint().width() + pillGap, stripHeight(reading_)};
}

QSize MetricStrip::minimumSizeHint() const
{
    return {2 * download_->minimumSizeHint().width() + pillGap, stripHeight(reading_)};
}

void MetricStrip::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void MetricStrip::refresh()
{
    download_->setLabel(texts::downloadLabel.in(language_));
    download_->setValue(reading_.downloadMbps());
    upload_->setLabel(texts::uploadLabel.in(language_));
    upload_->setValue(reading_.uploadMbps());
    ping_->setLanguage(language_);
    // Without a ping the line keeps its earlier numbers, which do not show because it is hidden
    // below.
    if (const auto ping = reading_.pingMs()) {
        ping_->setPingMs(*ping);
        ping_->setJitterMs(reading_.jitterMs());
    }
    ping_->setVisible(reading_.pingMs().has_value());
}

void MetricStrip::placeChildren()
{
    // Download on the left and upload on the right in both languages; an odd
    // pixel goes to the upload pill so the two never overlap.
    const int w = width();
    // At a width of 321 this gives 155 for download and leaves 156 for upload.
    const int pillWidth = qMax(0, (w - pillGap) / 2);
    download_->setGeometry(0, 0, pillWidth, MetricPill::pillHeight);
    upload_->setGeometry(pillWidth + pillGap, 0, qMax(0, w - pillWidth - pillGap), MetricPill::pillHeight);
    // Placed even while hidden, so it is already in position when a ping arrives.
    ping_->setGeometry(0, MetricPill::pillHeight + pingGap, w, PingSummaryPill::pillHeight);
}
