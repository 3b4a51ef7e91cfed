#pragma once

class QWidget;

// When a control draws its focus ring: it has focus and the keyboard leads.
// A key press hands the lead to the keyboard; a mouse press or a touch takes
// it back. So a control clicked with the mouse, or given focus back after a
// sheet was closed with it, shows no ring, while the same control reached by
// Tab, or after the sheet was closed with Escape, does. The reason a focus
// event carries cannot tell: Qt moves focus away from a widget being hidden
// with the Tab reason, whatever closed it.
namespace focusRing {

// Starts following the user's input, once per application; the controls that
// draw a ring call it when they are made.
void follow();

bool shows(const QWidget *widget);

} // namespace focusRing
