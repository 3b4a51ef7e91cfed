#pragma once

class QPainter;

// The application icon on a `side` x `side` canvas: the speedometer mark of
// the logo, with its glow, on a dark rounded tile with a cyan rim. The dark
// tile carries the mark on light panels and the rim outlines it on dark ones.
// Everything scales with `side`, so every size shows the same mark.
void paintAppIcon(QPainter &painter, double side);
