/*
 * Supplies Qt's accessibility layer with interfaces for widgets whose role it would not work out
 * itself. Once installAccessibleRoles() has registered roleFactory, Qt calls it with a class name
 * and an object, and gets back an interface or null. The start button's interface reads its text
 * and number from the widget at each query and keeps no copy.
 */
#include "ui/accessible_roles.h"

#include "ui/start_button.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLatin1StringView>

namespace {

// The start button: a push button named by its action, whose live figure is
// its value. The value is read when asked for; no event tells of each new
// figure, which would be spoken about every 220 ms of a run.
class StartButtonAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StartButtonAccessible(StartButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            // The cast must name the base: the result travels as void*, and with two base classes
            // the value interface's address can differ from that of this.
            return static_cast<QAccessibleValueInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return button()->accessibleValue();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // Reads 0 whenever the button shows no caption, whatever value() still holds.
    QVariant currentValue() const override { return button()->showsCaption() ? button()->value() : 0.0; }
    // The figure is read-only, so a request to set it is dropped.
    void setCurrentValue(const QVariant &) override {}
    // An invalid QVariant reports no upper bound, as a speed has no fixed top.
    QVariant maximumValue() const override { return QVariant(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    // The cast holds because the constructor takes nothing but a StartButton.
    StartButton *button() const { return static_cast<StartButton *>(widget()); }
};

QAccessibleInterface *roleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1StringView("BottomStatus")) {
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    }
    // Matched by object name, so the widget's class plays no part.
    if (object->objectName() == QLatin1StringView("runAnnouncement")) {
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    if (className == QLatin1StringView("StartButton")) {
        return new StartButtonAccessible(static_cast<StartButton *>(widget));
    }
    // Null leaves the object to Qt, which goes on to try the names of its base classes and then
    // its own defaults.
    return nullptr;
}

} // namespace

void setAccessibleNameIfChanged(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

void installAccessibleRoles()
{
    // The static's initialiser runs on the first call only, so later calls register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
