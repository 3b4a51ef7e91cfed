#pragma once

class QPainter;
class QPainterPath;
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

// Strokes `centreLine` in the look every control's ring shares with the
// start button's: a solid light line 2 pixels wide, far brighter than any
// ground or fill on these dark screens and apart from the cyan of a
// selection, so it reads as focus and never as a hover or a selected look.
// Centre lines on whole pixel coordinates give straight stretches exactly
// two pixels of full ink; each control leaves its own ground, or the one
// around it, on both sides of the line so that it stands out against both.
void paint(QPainter &painter, const QPainterPath &centreLine);

// Left and Right move the focus to the nearest control on that side of the
// screen, among the focusable controls that share `from`'s parent and its
// line; with none there the focus stays. Decided by where the controls are
// drawn, never by the language or a layout direction, which the tab order
// follows but the screen need not. Returns whether `key` was Left or Right.
bool moveSideways(QWidget *from, int key);

} // namespace focusRing
