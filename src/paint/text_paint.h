#pragma once

#include "model/enums.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QRect;

// Text and icon drawing shared by the home screen's views. The screen's
// ambient direction is right to left in both languages, so every text here is
// drawn with an explicit direction and an absolute alignment: nothing is
// mirrored behind the caller's back.

enum class TextEdge { left, centre, right };

// Height of one line of `font`: the box a single line of text occupies.
double lineHeight(const QFont &font);

// Natural width of `text` in `font`.
double textWidth(const QString &text, const QFont &font);

// `text` cut with an ellipsis so that it fits `width` on one line.
QString elideLine(const QString &text, const QFont &font, double width);

// Draws `text` on one line inside `box`: cut with an ellipsis when wider than
// the box, centred vertically, placed at `edge`, laid out in `direction`.
// Returns the width the drawn text takes.
double drawTextLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                    const QColor &color, Qt::LayoutDirection direction, TextEdge edge);

// Draws the rounded icon glyph `ligature` at `size`, centred in `box`.
void drawIcon(QPainter &painter, const QRectF &box, const QString &ligature, double size, const QColor &color);

// The direction an interface language is read in.
Qt::LayoutDirection languageDirection(AppLanguage language);

// The rounded card the home screen's panels stand on, filling `rect` (a
// view's whole rectangle): the card surface at `fillAlpha` inside a hairline
// white border at `borderAlpha`.
void drawCardSurface(QPainter &painter, const QRect &rect, double fillAlpha = 1.0, double borderAlpha = 0.08,
                     double radius = 7.5);
