#include "ui/focus_ring.h"

#include <QApplication>
#include <QEvent>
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
    watcher();
}

bool shows(const QWidget *widget)
{
    const InputWatcher *input = watcher();
    return widget->hasFocus() && input && input->keyboardLeads();
}

} // namespace focusRing
