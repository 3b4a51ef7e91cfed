/*
 * Builds the settings sheet once and afterwards only updates it. The value setters push state down
 * into the rows, and a user's choice comes back through callbacks, held here for the switches and
 * handed on to the language, server and theme rows. The language is the one setting kept here: a
 * change rewrites the texts and fits the panel again. The panel is also fitted when the sheet is
 * resized or shown, or when its content asks for a new layout. Tab moves through focusOrder_,
 * which the constructor fills.
 */
#include "ui/settings_overlay.h"

#include "ui/accessible_roles.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/about_app_card.h"
#include "ui/language_chip.h"
#include "ui/language_setting.h"
#include "ui/option_chip.h"
#include "ui/plain_text_label.h"
#include "ui/server_setting.h"
#include "ui/settings_close_button.h"
#include "ui/settings_icon.h"
#include "ui/settings_info_row.h"
#include "ui/settings_switch.h"
#include "ui/settings_toggle.h"
#include "ui/theme_setting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int backdropMargin = 24;
constexpr int panelMaxWidth = 420;
constexpr int panelMaxHeight = 760;
constexpr int contentPadding = 18;
constexpr double panelRadius = 26.0;

// The switches in their order on the sheet, which is Toggle's order.
struct SwitchRow {
    const char *icon;
    RowTexts texts;
};

// Shares its index with switches_ and onToggle_, so reordering the rows without reordering Toggle
// would put a title and icon on the wrong switch.
constexpr std::array<SwitchRow, 5> switchRows{{
    {"speed", texts::largeSpeedFileRow},
    {"shield", texts::showProxyRow},
    {"business", texts::showProviderRow},
    {"insights", texts::qualityHintsRow},
    {"radar", texts::deepProbesRow},
}};
} // namespace

class SettingsOverlay::Panel : public QWidget {
public:
    explicit Panel(QWidget *parent) : QWidget(parent) {}
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Alpha 0xF2 of 0xFF leaves the fill about 95% opaque.
        painter.setBrush(QColor::fromRgba(0xF20B1022));
        painter.setPen(QPen(colors::withAlpha(colors::accentCyan, 0.35), 1.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
    }
};

SettingsOverlay::SettingsOverlay(QWidget *parent) : QWidget(parent)
{
    // A click on the backdrop can then put the focus on the sheet itself, where keyPressEvent
    // still sees Escape.
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new Panel(this);
    scroll_ = new QScrollArea(panel_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll area takes the focus by default; this keeps it out of the way, as it is not part of
    // focusOrder_.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 20px 2px 20px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 50); border-radius: 2px; min-height: 28px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    // Has no parent yet: setWidget below hands it to the scroll area, which then owns it.
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    column->setSpacing(0);

    header_ = new QWidget(content_);
    auto *tune = new SettingsIcon(header_, 24);
    tune->setIcon(QStringLiteral("tune"));
    title_ = new PlainTextLabel(header_);
    title_->setFont(appFont(20, 900));
    title_->setColor(Qt::white);
    // Ignoring the width hint lets a long title shrink instead of forcing the header wider than
    // the panel.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    close_ = new SettingsCloseButton(header_);
    // Reads onClose_ at the moment of the press, so the callback can be set or replaced after
    // construction.
    close_->setOnPressed([this] {
        if (onClose_) {
            onClose_();
        }
    });
    auto *headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(tune, 0, Qt::AlignVCenter);
    headerRow->addWidget(title_, 1, Qt::AlignVCenter);
    headerRow->addWidget(close_, 0, Qt::AlignVCenter);
    column->addWidget(header_);
    column->addSpacing(10);

    languageRow_ = new LanguageSetting(content_);
    serverRow_ = new ServerSetting(content_);
    themeRow_ = new ThemeSetting(content_);
    column->addWidget(languageRow_);
    column->addSpacing(10);
    column->addWidget(serverRow_);
    column->addSpacing(10);
    column->addWidget(themeRow_);

    for (std::size_t i = 0; i < switches_.size(); ++i) {
        auto *row = new SettingsSwitch(content_);
        row->setIcon(QString::fromLatin1(switchRows[i].icon));
        // Captures the index by value and looks the callback up on each change, so one set later
        // still takes effect and an empty one is skipped.
        row->setOnChanged([this, i](bool value) {
            if (onToggle_[i]) {
                onToggle_[i](value);
            }
        });
        switches_[i] = row;
        column->addSpacing(10);
        column->addWidget(row);
    }
    column->addSpacing(12);
    note_ = new SettingsInfoRow(content_);
    note_->setIcon(QStringLiteral("fact_check"));
    column->addWidget(note_);
    column->addSpacing(10);
    about_ = new AboutAppCard(content_);
    column->addWidget(about_);
    // Takes up any spare height at the bottom, so the rows above are not spread apart.
    column->addStretch(1);

    scroll_->setWidget(content_);
    // setWidget gives the content an opaque background; the panel shows through.
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);

    // focusNextPrevChild picks its targets from this list, so a control left out of it is not
    // reached by Tab.
    focusOrder_.append(close_);
    focusOrder_.append(languageRow_->chip(AppLanguage::ar));
    focusOrder_.append(languageRow_->chip(AppLanguage::en));
    for (SpeedServer server : enumValues<SpeedServer>()) {
        focusOrder_.append(serverRow_->chip(server));
    }
    for (AppThemeStyle theme : enumValues<AppThemeStyle>()) {
        focusOrder_.append(themeRow_->chip(theme));
    }
    for (SettingsSwitch *row : switches_) {
        focusOrder_.append(row->toggle());
    }
    // Starts at 1 because each step links a control to the one before it: first the close button
    // to the Arabic chip, then that chip to the English one.
    for (qsizetype i = 1; i < focusOrder_.size(); ++i) {
        QWidget::setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
    }

    if (parent) {
        // Only the parent given here is watched. Moving the sheet to another parent later would
        // not move the filter, and the sheet would stop following the size.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
    // The first texts must be written directly: setLanguage returns early when given the default
    // language. This comes last because it touches the rows built above.
    refreshTexts();
}

void SettingsOverlay::setLargeSpeedFile(bool value)
{
    // Toggle's numeric value is the array index: largeSpeedFile is 0 and selects switches_[0].
    settingsSwitch(Toggle::largeSpeedFile)->setValue(value);
}

void SettingsOverlay::setShowProxy(bool value)
{
    settingsSwitch(Toggle::showProxy)->setValue(value);
}

void SettingsOverlay::setShowProvider(bool value)
{
    settingsSwitch(Toggle::showProvider)->setValue(value);
}

void SettingsOverlay::setQualityHints(bool value)
{
    settingsSwitch(Toggle::qualityHints)->setValue(value);
}

void SettingsOverlay::setDeepProbes(bool value)
{
    settingsSwitch(Toggle::deepProbes)->setValue(value);
}

void SettingsOverlay::setLanguage(AppLanguage language)
{
    // An unchanged language skips both the rewriting of the texts and the new layout.
    if (language == language_) {
        return;
    }
    language_ = language;
    refreshTexts();
}

void SettingsOverlay::setTheme(AppThemeStyle theme)
{
    // Goes straight to the row; the sheet keeps no copy of the theme, nor of the server below.
    themeRow_->setTheme(theme);
}

void SettingsOverlay::setServer(SpeedServer server)
{
    serverRow_->setServer(server);
}

void SettingsOverlay::setOnClose(std::function<void()> callback)
{
    // An empty function is allowed, since both the close button and Escape test it before calling.
    onClose_ = std::move(callback);
}

void SettingsOverlay::setOnLargeSpeedFileChanged(std::function<void(bool)> callback)
{
    // Replaces any earlier callback; the switch's handler from the constructor finds the new one
    // at the next change.
    onToggle_[std::size_t(Toggle::largeSpeedFile)] = std::move(callback);
}

void SettingsOverlay::setOnShowProxyChanged(std::function<void(bool)> callback)
{
    onToggle_[std::size_t(Toggle::showProxy)] = std::move(callback);
}

void SettingsOverlay::setOnShowProviderChanged(std::function<void(bool)> callback)
{
    onToggle_[std::size_t(Toggle::showProvider)] = std::move(callback);
}

void SettingsOverlay::setOnQualityHintsChanged(std::function<void(bool)> callback)
{
    onToggle_[std::size_t(Toggle::qualityHints)] = std::move(callback);
}

void SettingsOverlay::setOnDeepProbesChanged(std::function<void(bool)> callback)
{
    onToggle_[std::size_t(Toggle::deepProbes)] = std::move(callback);
}

void SettingsOverlay::setOnLanguageChanged(std::function<void(AppLanguage)> callback)
{
    // Unlike the switch callbacks, this one is moved into the row and not stored here.
    languageRow_->setOnChanged(std::move(callback));
}

void SettingsOverlay::setOnThemeChanged(std::function<void(AppThemeStyle)> callback)
{
    themeRow_->setOnChanged(std::move(callback));
}

void SettingsOverlay::setOnServerChanged(std::function<void(SpeedServer)> callback)
{
    serverRow_->setOnChanged(std::move(callback));
}

void SettingsOverlay::refreshTexts()
{
    const bool ar = language_ == AppLanguage::ar;
    const Qt::LayoutDirection direction = ar ? Qt::RightToLeft : Qt::LeftToRight;
    // The header follows the language; every other row keeps the screen's
    // right-to-left direction.
    header_->setLayoutDirection(direction);
    title_->setText(texts::settingsTitle.in(language_));
    title_->setTextDirection(direction);
    title_->setAlignment(ar ? Qt::AlignRight : Qt::AlignLeft);
    const QString closeText = texts::closeSheet.in(language_);
    close_->setToolTip(closeText);
    setAccessibleNameIfChanged(close_, closeText);
    // Reads the title back from the label, so it must come after title_->setText above.
    setAccessibleNameIfChanged(this, title_->text());

    languageRow_->setLanguage(language_);
    serverRow_->setLanguage(language_);
    themeRow_->setLanguage(language_);
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        const RowTexts &row = switchRows[i].texts;
        switches_[i]->setTitle(row.title.in(language_));
        switches_[i]->setSubtitle(row.subtitle.in(language_));
    }
    note_->setTitle(texts::realProbesNote.title.in(language_));
    note_->setBody(texts::realProbesNote.subtitle.in(language_));
    about_->setLanguage(language_);
    // Translated texts can need a different height, so the panel is fitted again.
    layoutPanel();
}

// Centres the panel inside the margins. In an 800 x 600 window the area is 752 x 552; content 900
// high gives a panel 420 wide and min(902, 760) = 760 high, cut to 552, placed at x = 24 + (752 -
// 420) / 2 = 190 and y = 24.
void SettingsOverlay::layoutPanel()
{
    const QRect area = rect().adjusted(backdropMargin, backdropMargin, -backdropMargin, -backdropMargin);
    // A window narrower than its two margins gives a negative area width, which the clamp raises
    // to 0.
    const int width = std::clamp(area.width(), 0, panelMaxWidth);
    // The panel is as tall as its content, within the margins and 760.
    QLayout *column = content_->layout();
    // Where the height depends on the width, it is measured at the width left inside the 1-pixel
    // border on each side, 418 for a 420 panel. The same two pixels are added back to the height
    // below.
    const int contentHeight = column->hasHeightForWidth() ? column->totalHeightForWidth(width - 2)
                                                          : column->totalSizeHint().height();
    // The inner std::max keeps the upper bound from falling below 0, because std::clamp requires
    // its bounds to be in order.
    const int height = std::clamp(std::min(contentHeight + 2, panelMaxHeight), 0, std::max(0, area.height()));
    const QRect box(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
                    height);
    panel_->setGeometry(box);
    // Inset by the border so the content never paints over it.
    scroll_->setGeometry(panel_->rect().adjusted(1, 1, -1, -1));
}

void SettingsOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Child widgets paint after their parent, so the dimming stays behind the panel.
    painter.fillRect(rect(), colors::withAlpha(Qt::black, 0.55));
}

void SettingsOverlay::resizeEvent(QResizeEvent *event)
{
    // Also runs for the size changes that eventFilter makes when the parent is resized.
    layoutPanel();
    QWidget::resizeEvent(event);
}

void SettingsOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Views added to the home screen after the sheet must not cover it.
    raise();
    layoutPanel();
    // Every opening starts at the top with the focus on the close button,
    // where keyboard users find Escape and Tab at work, whatever the last
    // visit scrolled to or focused: a sheet left scrolled would open with
    // its title out of view and the focus on a hidden button. A window
    // restored by the system shows its sheet again as it was left.
    if (!event->spontaneous()) {
        scroll_->verticalScrollBar()->setValue(0);
        close_->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape asks to close just as the button does, and is consumed even when no callback is
        // set.
        if (onClose_) {
            onClose_();
        }
        event->accept();
        return;
    }
    // Keys never reach the screen beneath the sheet.
    event->accept();
}

// The backdrop takes every tap and wheel turn outside the panel, and does
// nothing with them: only the close button closes the sheet.
void SettingsOverlay::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores mouse events by default, which would pass them on to the parent; accepting
    // ends that here.
    event->accept();
}

void SettingsOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsOverlay::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsOverlay::wheelEvent(QWheelEvent *event)
{
    // Wheel turns that the panel's children ignore climb up to this widget too, and stop here.
    event->accept();
}

bool SettingsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        // Changing the geometry leads to resizeEvent, which fits the panel, so no separate call is
        // needed.
        setGeometry(parentWidget()->rect());
    } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        // A row whose size hint changes makes the content's layout send this request, and the
        // panel's height then follows it.
        layoutPanel();
    }
    // The base implementation returns false, so the watched widgets still handle their own events.
    return QWidget::eventFilter(watched, event);
}

// QWidget passes a child's Tab request up through its parents, so requests from the controls
// inside the panel arrive here.
bool SettingsOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles through the sheet's controls and never leaves it for the
    // screen underneath.
    QList<QWidget *> reachable;
    for (QWidget *widget : std::as_const(focusOrder_)) {
        // Asks for visibility relative to the sheet, so controls merely scrolled out of view still
        // count.
        if (widget->isVisibleTo(this) && widget->isEnabled()) {
            reachable.append(widget);
        }
    }
    if (reachable.isEmpty()) {
        return false;
    }
    const qsizetype current = reachable.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    // With the focus outside the list, for example on the sheet itself, Tab enters at the first
    // control and Shift+Tab at the last.
    if (current < 0) {
        target = next ? 0 : reachable.size() - 1;
    } else {
        // Adding the size before the modulo keeps the index from going negative: with 10 controls,
        // Shift+Tab from 0 gives (0 - 1 + 10) % 10 = 9, and Tab from 9 gives 20 % 10 = 0.
        target = (current + (next ? 1 : -1) + reachable.size()) % reachable.size();
    }
    QWidget *widget = reachable.at(target);
    widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolls the newly focused control into view, keeping 10 pixels free at its sides and 24
    // above and below.
    scroll_->ensureWidgetVisible(widget, 10, 24);
    return true;
}
