/*
 * Remembers whether the latest input came from the keyboard or from a pointer, and lets controls
 * ask whether to show a focus ring. One event filter on the application object holds that shared
 * state: the controls read it through shows, and a change of it repaints the focused widget.
 * Moving the focus sideways is separate and works only from the widgets' places on screen.
 */
#include "ui/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace {

class InputWatcher : public QObject {
public:
    explicit InputWatcher(QObject *parent) : QObject(parent) {}

    bool keyboardLeads() const { return keyboardLeads_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        // Qt sends this before the key press itself, and a key taken by a shortcut may never
        // arrive as a KeyPress.
        case QEvent::ShortcutOverride:
            setKeyboardLeads(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            setKeyboardLeads(false);
            break;
        default:
            break;
        }
        // The base filter returns false, so the event still reaches its receiver; this class only
        // watches.
        return QObject::eventFilter(watched, event);
    }

private:
    void setKeyboardLeads(bool value)
    {
        if (value == keyboardLeads_) {
            return;
        }
        keyboardLeads_ = value;
        // The focused control is the only one whose look changes.
        if (QWidget *focused = QApplication::focusWidget()) {
            focused->update();
        }
    }

    bool keyboardLeads_ = false;
};

InputWatcher *watcher()
{
    // Owned by the application, so it goes with it.
    static QPointer<InputWatcher> made;
    QCoreApplication *app = QCoreApplication::instance();
    // The QPointer turns null when the application deletes the watcher, so a later application
    // gets a new one. With no application the result is null, which shows checks for.
    if (!made && app) {
        made = new InputWatcher(app);
        app->installEventFilter(made);
    }
    return made;
}

} // namespace

namespace focusRing {

void follow()
{
    // Input that arrives before the filter is installed goes unseen, and until a key is pressed no
    // ring shows.
    watcher();
}

bool shows(const QWidget *widget)
{
    const InputWatcher *input = watcher();
    return widget->hasFocus() && input && input->keyboardLeads();
}

void paint(QPainter &painter, const QPainterPath &centreLine)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.9f), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(centreLine);
    painter.restore();
}

bool moveSideways(QWidget *from, int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right) {
        return false;
    }
    QWidget *row = from->parentWidget();
    if (!row) {
        // The result tells about the key, not about a move, so it is true here and also when no
        // neighbour is found.
        return true;
    }
    // Screen coordinates: a mirrored parent mirrors its own children's
    // places, so only the global positions say which one is on the left.
    const auto screenBox = [](const QWidget *widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    const QRect own = screenBox(from);
    const bool leftwards = key == Qt::Key_Left;
    QWidget *nearest = nullptr;
    int nearestDistance = 0;
    for (QWidget *other : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other == from || !other->isVisibleTo(row) || !other->isEnabled() ||
            !(other->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        const QRect box = screenBox(other);
        // A chip on the next line of a wrapped group is below, not beside.
        if (box.bottom() < own.top() || box.top() > own.bottom()) {
            continue;
        }
        const int distance = leftwards ? own.center().x() - box.center().x() : box.center().x() - own.center().x();
        // With the centre of `from` at x 100 and Left pressed, centres at 60 and 20 give distances
        // 40 and 80, so 60 wins; one at 150 gives -50 and is dropped. On a tie the earlier child
        // stays.
        if (distance > 0 && (!nearest || distance < nearestDistance)) {
            nearest = other;
            nearestDistance = distance;
        }
    }
    if (nearest) {
        nearest->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

} // namespace focusRing
