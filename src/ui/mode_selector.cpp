#include "ui/mode_selector.h"

#include "ui/accessible_roles.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "profiles/mode_catalogue.h"
#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double radius = 8.0;
constexpr double tabIconSize = 18.0;
constexpr double iconGap = 2.0;
const QColor selectedFill = QColor::fromRgba(0xFF14213A);
const QColor idleIcon = QColor::fromRgba(0xFF7F86A6);

QColor fillFor(bool selected)
{
    return selected ? selectedFill : colors::withAlpha(Qt::white, 0.035);
}

QColor borderFor(bool selected)
{
    return selected ? colors::withAlpha(colors::accentCyan, 0.55) : colors::withAlpha(Qt::white, 0.07);
}

// Each channel, alpha included, moves in a straight line.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QFont labelFont()
{
    return appFont(9.5, 800);
}

class ModeTab : public QAbstractButton {
public:
    ModeTab(TestMode mode, QWidget *parent) : QAbstractButton(parent), mode_(mode), icon_(modeInfo(mode).icon())
    {
        // Keyboard users reach the tabs with Tab; a mouse tap leaves no focus
        // ring behind.
        setFocusPolicy(Qt::TabFocus);
        focusRing::follow();
        // Checkable only so that assistive technology can tell the selected
        // tab; the selector alone decides which tab that is.
        setCheckable(true);
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        animation_.setDuration(ModeSelector::selectionMs);
        animation_.setEasingCurve(QEasingCurve::Linear);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            progress_ = value.toDouble();
            update();
        });
    }

    void setSelected(bool selected, bool animate)
    {
        if (selected == isChecked()) {
            return;
        }
        // A change in the middle of a transition starts from the colours on
        // screen, so the look never jumps.
        fromFill_ = currentFill();
        fromBorder_ = currentBorder();
        setChecked(selected);
        animation_.stop();
        progress_ = animate ? 0.0 : 1.0;
        if (animate) {
            animation_.start();
        }
        update();
    }

    void setLanguage(AppLanguage language)
    {
        language_ = language;
        const QString label = modeLabel(mode_, language);
        setText(label);
        setToolTip(label);
        setAccessibleNameIfChanged(this, label);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);

        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(currentBorder(), 1.0));
        painter.setBrush(currentFill());
        painter.drawRoundedRect(box, radius - 0.5, radius - 0.5);
        if (focusRing::shows(this)) {
            // Pixels 2 and 3 from the edge, a pixel of fill on either side:
            // inside the border, clear of the icon and the label.
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), radius - 3, radius - 3);
            focusRing::paint(painter, ring);
        }

        const bool selected = isChecked();
        const QFont font = labelFont();
        const double labelHeight = lineHeight(font);
        const double top = (height() - tabIconSize - iconGap - labelHeight) / 2.0;
        drawIcon(painter, QRectF((width() - tabIconSize) / 2.0, top, tabIconSize, tabIconSize), icon_,
                 tabIconSize, selected ? colors::accentCyan : idleIcon);
        drawTextLine(painter, QRectF(0, top + tabIconSize + iconGap, width(), labelHeight), text(), font,
                     selected ? QColor(Qt::white) : colors::mutedText, languageDirection(language_),
                     TextEdge::centre);
    }

    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        // The tabs stand left to right in both languages inside a right to
        // left screen: QAbstractButton would walk the tab order, backwards
        // on screen. The row holds the tabs alone, so the end tabs keep the
        // focus.
        if (focusRing::moveSideways(this, event->key())) {
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // The check state shows the selector's mode; a tap asks for a mode but
    // does not select it by itself.
    void nextCheckState() override {}

private:
    QColor currentFill() const { return mix(fromFill_, fillFor(isChecked()), progress_); }
    QColor currentBorder() const { return mix(fromBorder_, borderFor(isChecked()), progress_); }

    TestMode mode_;
    QString icon_;
    // How far the fill and border have moved from the previous look, 0 to 1.
    double progress_ = 1.0;
    AppLanguage language_ = AppLanguage::ar;
    QVariantAnimation animation_;
    QColor fromFill_ = fillFor(false);
    QColor fromBorder_ = borderFor(false);
};

} // namespace

ModeSelector::ModeSelector(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (const TestMode mode : enumValues<TestMode>()) {
        auto *tab = new ModeTab(mode, this);
        tab->setLanguage(language_);
        tab->setSelected(mode == mode_, false);
        QObject::connect(tab, &QAbstractButton::clicked, this, [this, mode] { tapped(mode); });
        tabs_[std::size_t(enumIndex(mode))] = tab;
    }
}

void ModeSelector::setMode(TestMode mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    // Only a visible change is animated; a selector being built takes its
    // mode at once.
    const bool animate = isVisible();
    for (const TestMode each : enumValues<TestMode>()) {
        static_cast<ModeTab *>(tab(each))->setSelected(each == mode_, animate);
    }
}

void ModeSelector::setRunning(bool running)
{
    if (running == running_) {
        return;
    }
    running_ = running;
}

void ModeSelector::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    for (auto *tab : tabs_) {
        static_cast<ModeTab *>(tab)->setLanguage(language_);
    }
}

void ModeSelector::setOnSelected(std::function<void(TestMode)> onSelected)
{
    onSelected_ = std::move(onSelected);
}

QAbstractButton *ModeSelector::tab(TestMode mode) const
{
    return tabs_[std::size_t(enumIndex(mode))];
}

QSize ModeSelector::sizeHint() const
{
    return {4 * (64 + 2 * tabSideSpace), tabHeight};
}

QSize ModeSelector::minimumSizeHint() const
{
    return {4 * (40 + 2 * tabSideSpace), tabHeight};
}

void ModeSelector::resizeEvent(QResizeEvent *)
{
    placeTabs();
}

void ModeSelector::tapped(TestMode mode)
{
    // During a run the tabs have no action at all; the run keeps its mode.
    if (running_ || !onSelected_) {
        return;
    }
    onSelected_(mode);
}

void ModeSelector::placeTabs()
{
    // Four equal slots, left to right whatever the language; each tab keeps
    // 3 pixels of empty space on either side inside its slot.
    const double slot = width() / 4.0;
    for (int i = 0; i < 4; ++i) {
        const int left = qRound(i * slot) + tabSideSpace;
        const int right = qRound((i + 1) * slot) - tabSideSpace;
        tabs_[std::size_t(i)]->setGeometry(left, 0, qMax(0, right - left), tabHeight);
    }
}
