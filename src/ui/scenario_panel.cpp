/*
 * Switches between a metric strip and a row of target cards according to the mode, and sizes and
 * places them by hand without a layout object. The strip lives as long as the panel and is shown
 * or hidden, while the cards are deleted and made again on a mode change. Results and language
 * reach the cards through refreshCards(), positions through placeChildren(). Since no layout
 * watches the children, a change that affects the height must call both updateGeometry() and
 * placeChildren().
 */
#include "ui/scenario_panel.h"

#include "profiles/mode_catalogue.h"
#include "ui/metric_strip.h"
#include "ui/target_card.h"
#include "ui/view_inputs.h"

ScenarioPanel::ScenarioPanel(QWidget *parent)
    : QWidget(parent), reading_(emptyReading), strip_(new MetricStrip(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    strip_->setReading(reading_);
    strip_->setLanguage(language_);
    rebuildCards();
}

void ScenarioPanel::setMode(TestMode mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    rebuildCards();
}

void ScenarioPanel::setResults(const QList<ProfileResult> &results)
{
    if (sameResults(results, results_)) {
        return;
    }
    results_ = results;
    refreshCards();
}

void ScenarioPanel::setReading(const SpeedReading &reading)
{
    if (sameReading(reading, reading_)) {
        return;
    }
    // The strip's height depends on the reading, so the height is taken before and after the
    // change. With cards showing, the reading does not count in panelHeight() and the layout is
    // left alone.
    const int before = panelHeight();
    reading_ = reading;
    strip_->setReading(reading_);
    if (panelHeight() != before) {
        updateGeometry();
        placeChildren();
    }
}

void ScenarioPanel::setCompact(bool compact)
{
    if (compact == compact_) {
        return;
    }
    // In speed mode the height ignores the compact flag, so the flag is only stored until cards
    // are shown.
    const int before = panelHeight();
    compact_ = compact;
    if (panelHeight() != before) {
        updateGeometry();
        placeChildren();
    }
}

void ScenarioPanel::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    strip_->setLanguage(language_);
    refreshCards();
}

QList<TargetCard *> ScenarioPanel::targetCards() const
{
    return cards_;
}

QSize ScenarioPanel::sizeHint() const
{
    return {strip_->sizeHint().width(), panelHeight()};
}

QSize ScenarioPanel::minimumSizeHint() const
{
    int width = strip_->minimumSizeHint().width();
    if (!cards_.isEmpty()) {
        // Three cards with a minimum of 100 need 3 * 100 + 2 * 9 = 318.
        width = int(cards_.size()) * cards_.first()->minimumSizeHint().width() + int(cards_.size() - 1) * cardGap;
    }
    return {width, panelHeight()};
}

void ScenarioPanel::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

int ScenarioPanel::panelHeight() const
{
    if (mode_ == TestMode::speed) {
        return MetricStrip::stripHeight(reading_);
    }
    return compact_ ? compactRowHeight : rowHeight;
}

void ScenarioPanel::rebuildCards()
{
    // The cards belong to one profile; a new mode brings new targets.
    qDeleteAll(cards_);
    // The cards were deleted at once, so pointers taken earlier from targetCards() must not be
    // used after a mode change.
    cards_.clear();
    if (mode_ != TestMode::speed) {
        const TestModeInfo info = modeInfo(mode_);
        for (const auto &target : info.targets()) {
            auto *card = new TargetCard(target, this);
            // Qt keeps a child hidden when it is added to a parent that is already visible, so it
            // has to be shown explicitly.
            card->show();
            cards_.append(card);
        }
    }
    strip_->setVisible(mode_ == TestMode::speed);
    // A new card knows only its target; this hands it the stored language and results.
    refreshCards();
    updateGeometry();
    // Needed even after updateGeometry(): if the panel keeps its size, no resize event comes to
    // place the new cards.
    placeChildren();
}

void ScenarioPanel::refreshCards()
{
    // Results are matched to the cards by position only: the runner lists
    // them in target order, and a card past the end of the list has none yet.
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        cards_[i]->setLanguage(language_);
        cards_[i]->setResult(i < results_.size() ? std::optional<ProfileResult>(results_[i]) : std::nullopt);
    }
}

void ScenarioPanel::placeChildren()
{
    strip_->setGeometry(0, 0, width(), MetricStrip::stripHeight(reading_));
    const int count = int(cards_.size());
    // Speed mode has no cards, and the division below needs at least one.
    if (count == 0) {
        return;
    }
    // Equal widths; the pixels left over by integer division go to the first
    // cards so the row ends exactly at the right edge.
    const int height = compact_ ? compactRowHeight : rowHeight;
    // At width 320 with three cards, 302 pixels are free: base 100 and extra 2. The widths are
    // 101, 101 and 100 at x 0, 110 and 220, which ends at 320.
    const int free = qMax(0, width() - (count - 1) * cardGap);
    const int base = free / count;
    int extra = free % count;
    int x = 0;
    for (auto *card : cards_) {
        const int w = base + (extra > 0 ? 1 : 0);
        if (extra > 0) {
            --extra;
        }
        card->setGeometry(x, 0, w, height);
        x += w + cardGap;
    }
}
