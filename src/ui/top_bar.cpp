#include "ui/top_bar.h"

#include "ui/accessible_roles.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "ui/focus_ring.h"
#include "ui/vyn_product_lockup.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The button's tap target; the empty box at the other end has the same width
// so the lockup sits in the middle of the row.
constexpr int buttonTarget = 48;

// The settings button rings its circle while it has keyboard focus; the
// faint disc is its hover look, so focus must not fill. Not a style sheet
// rule: `:focus` holds for focus from any source, so a button given focus
// back after the sheet was closed with the mouse kept it.
class SettingsButton : public QToolButton {
public:
    explicit SettingsButton(QWidget *parent) : QToolButton(parent) { focusRing::follow(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QToolButton::paintEvent(event);
        if (focusRing::shows(this)) {
            // Along the edge of the tap circle, around the hover disc and
            // the glyph alike.
            QPainter painter(this);
            QPainterPath ring;
            ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            focusRing::paint(painter, ring);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Alone in its row: Left and Right have nowhere to go, where
        // QAbstractButton would walk the tab order.
        if (focusRing::moveSideways(this, event->key())) {
            event->accept();
            return;
        }
        QToolButton::keyPressEvent(event);
    }
};

} // namespace

TopBar::TopBar(QWidget *parent) : QWidget(parent)
{
    settingsButton_ = new SettingsButton(this);
    settingsButton_->setText(QStringLiteral("tune"));
    settingsButton_->setFont(iconFont(28));
    settingsButton_->setAutoRaise(true);
    settingsButton_->setFixedSize(buttonTarget, buttonTarget);
    settingsButton_->setFocusPolicy(Qt::StrongFocus);
    settingsButton_->setCursor(Qt::PointingHandCursor);
    settingsButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; border-radius: 24px; background: transparent; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 20); }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 36); }"));
    connect(settingsButton_, &QToolButton::clicked, this, [this] {
        if (onOpenSettings_) {
            onOpenSettings_();
        }
    });

    lockup_ = new VynProductLockup(this);
    lockup_->setOpacity(0.88);

    auto *spacer = new QWidget(this);
    spacer->setFixedWidth(buttonTarget);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(settingsButton_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(lockup_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(spacer);
    setLanguage(AppLanguage::ar);
    language_ = AppLanguage::ar;
}

void TopBar::setLanguage(AppLanguage language)
{
    language_ = language;
    // The row runs in the language's direction: the button stands at the
    // right end in Arabic and at the left end in English.
    setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
    lockup_->setLanguage(language);
    setAccessibleNameIfChanged(settingsButton_, texts::settingsTitle.in(language));
    // In the current language, as every other text.
    if (settingsButton_->toolTip() != texts::settingsTitle.in(language)) {
        settingsButton_->setToolTip(texts::settingsTitle.in(language));
    }
}

void TopBar::setOnOpenSettings(std::function<void()> onOpenSettings)
{
    onOpenSettings_ = std::move(onOpenSettings);
}
