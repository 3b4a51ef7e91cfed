#include "ui/settings_close_button.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/focus_ring.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

SettingsCloseButton::SettingsCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(40, 40);
    setFocusPolicy(Qt::StrongFocus);
    focusRing::follow();
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) {
            onPressed_();
        }
    });
}

void SettingsCloseButton::setOnPressed(std::function<void()> onPressed)
{
    onPressed_ = std::move(onPressed);
}

void SettingsCloseButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // Alone in the header: Left and Right keep the focus here rather than
    // walk the tab order as QAbstractButton would.
    if (focusRing::moveSideways(this, event->key())) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingsCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::withAlpha(Qt::white, isDown() ? 0.16 : 0.06));
    painter.drawEllipse(box);
    if (focusRing::shows(this)) {
        // Around the disc, in the two pixels it leaves free at the edge.
        QPainterPath ring;
        ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        focusRing::paint(painter, ring);
    }
    painter.setFont(iconFont(22));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("close"));
}
