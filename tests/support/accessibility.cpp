/*
 * Installs the handler before it switches the platform's accessibility on or off, so the handler
 * is in place when events start; without a platform integration only the handler changes.
 */
#include "support/accessibility.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

void listenToAccessibility(QAccessible::UpdateHandler handler)
{
    QAccessible::installUpdateHandler(handler);
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(handler != nullptr);
    }
}
