/*
 * Stacks a header line over a flow of chips whose height depends on the width it gets. setOptions
 * hands the chips to the flow, which becomes their parent. One walk over the chips, place(),
 * serves both measuring and moving: heightForWidth runs it without moving anything, while new
 * items, a resize or a layout request run it to set the geometry.
 */
#include "ui/inline_option_setting.h"

#include "ui/settings_icon.h"
#include "ui/settings_text_block.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

// Lays its children out in lines, 6 apart both ways, starting a new line when
// the next chip does not fit.
class InlineOptionSetting::ChipFlow : public QWidget {
public:
    static constexpr int gap = 6;

    explicit ChipFlow(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setItems(const QList<QWidget *> &items)
    {
        items_ = items;
        for (QWidget *item : items_) {
            item->setParent(this);
            // Changing a widget's parent hides it, so each chip has to be shown again.
            item->show();
        }
        updateGeometry();
        // If the new chips leave the flow's size as it was, no resize event follows, so they are
        // placed here.
        place(width());
    }

    bool hasHeightForWidth() const override { return true; }
    // Layouts may try several widths, so measuring must leave the chips where they stand.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        // The preferred size puts all chips on one line: widths of 40 and 50 give 40 + 6 + 50 =
        // 96.
        for (QWidget *item : items_) {
            w += item->sizeHint().width() + (w > 0 ? gap : 0);
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }
    QSize minimumSizeHint() const override
    {
        // The height at a given width comes from heightForWidth; a minimum
        // height taken at the narrowest width would inflate every layout above.
        int w = 0;
        int h = 0;
        for (QWidget *item : items_) {
            w = std::max(w, item->sizeHint().width());
            h = std::max(h, item->sizeHint().height());
        }
        return {w, h};
    }

protected:
    bool event(QEvent *event) override
    {
        // A chip's label changed (a new language): its size hint moved.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place(width());
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        place(event->size().width());
        QWidget::resizeEvent(event);
    }

private:
    // Returns the height the lines take at `width`; moves the chips when asked.
    int place(int width, bool move = true) const
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        for (QWidget *item : items_) {
            const QSize size = item->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole line from leaving an empty line
            // before it. With width 100 and chips 40, 50 and 30 wide, all 32 high, the second ends
            // at 96 and the third would end at 132, so it wraps to y = 38 and the result is 70.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + gap;
                lineHeight = 0;
            }
            if (move) {
                // Mirrors the position only: at width 100 the first chip, 40 wide, starts at 60.
                const int left = rtl ? width - x - size.width() : x;
                item->setGeometry(left, y, size.width(), size.height());
            }
            x += size.width() + gap;
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }

    QList<QWidget *> items_;
};

InlineOptionSetting::InlineOptionSetting(QWidget *parent)
    : SettingsCard(parent), icon_(new SettingsIcon(this)), text_(new SettingsTextBlock(this)),
      flow_(new ChipFlow(this))
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(icon_, 0, Qt::AlignTop);
    header->addWidget(text_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    column->addLayout(header);
    column->addWidget(flow_);
}

void InlineOptionSetting::setIcon(const QString &ligature)
{
    icon_->setIcon(ligature);
}

void InlineOptionSetting::setTitle(const QString &title)
{
    text_->setTitle(title);
}

void InlineOptionSetting::setSubtitle(const QString &subtitle)
{
    text_->setSubtitle(subtitle);
}

void InlineOptionSetting::setOptions(const QList<QWidget *> &options)
{
    for (QWidget *old : std::as_const(options_)) {
        // A chip that is also in the new list survives and is only placed again; callers must drop
        // their pointers to the others.
        if (!options.contains(old)) {
            delete old;
        }
    }
    options_ = options;
    flow_->setItems(options_);
}
