#pragma once

#include <QAccessible>

// Turns Qt's accessibility on, as an assistive technology on the bus would,
// and hands every accessibility event to `handler` instead of the platform.
// On the offscreen platform nothing else turns it on, and while it is off
// the widgets send no events at all. A null handler stops the listening.
void listenToAccessibility(QAccessible::UpdateHandler handler);
