/*
 * Measures, cuts and draws single lines of text, icon glyphs and card backgrounds. drawTextLine()
 * cuts the text first, then both draws and measures the cut form. Text and icons are drawn between
 * save() and restore(), with the direction set on both the painter and the text option so that
 * neither is inherited from the caller.
 */
#include "paint/text_paint.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

double lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

double textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString elideLine(const QString &text, const QFont &font, double width)
{
    // A box narrowed below zero by its caller counts as width 0.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, qMax(0.0, width));
}

double drawTextLine(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                    const QColor &color, Qt::LayoutDirection direction, TextEdge edge)
{
    const QString shown = elideLine(text, font, box.width());
    // Nothing to draw, so the painter is left untouched and the width is 0.
    if (shown.isEmpty()) {
        return 0.0;
    }
    // Without AlignAbsolute, Qt swaps left and right for right-to-left text, and TextEdge::left
    // would land on the right.
    Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignVCenter;
    switch (edge) {
    case TextEdge::left:
        align |= Qt::AlignLeft;
        break;
    case TextEdge::centre:
        align |= Qt::AlignHCenter;
        break;
    case TextEdge::right:
        align |= Qt::AlignRight;
        break;
    }
    QTextOption option(align);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.setLayoutDirection(direction);
    painter.drawText(box, shown, option);
    painter.restore();
    return textWidth(shown, font);
}

void drawIcon(QPainter &painter, const QRectF &box, const QString &ligature, double size, const QColor &color)
{
    // The icon is named by a ligature, a run of Latin letters the font joins into one glyph, so it
    // is laid out left to right in either language.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignCenter);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.save();
    painter.setFont(iconFont(size));
    painter.setPen(color);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(box, ligature, option);
    painter.restore();
}

Qt::LayoutDirection languageDirection(AppLanguage language)
{
    return language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

void drawCardSurface(QPainter &painter, const QRect &rect, double fillAlpha, double borderAlpha, double radius)
{
    // A pen of width 1 straddles its path, so the half-pixel inset keeps the border inside the
    // rectangle: for x from 0 to 100 the path runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors::withAlpha(Qt::white, borderAlpha), 1.0));
    painter.setBrush(colors::withAlpha(colors::cardSurface, fillAlpha));
    painter.drawRoundedRect(box, radius, radius);
}
