/*
 * Paints a list of text lines from top to bottom on a card surface, with font and colour chosen by
 * position in the list. The setters store new input and call changed(), which updates the
 * accessible name and repaints. The same per-line fonts and gaps drive both sizeHint() and
 * paintEvent(), so the two must be changed together. Lines are cut rather than wrapped, which
 * makes the height independent of the width.
 */
#include "ui/quality_hint_card.h"

#include "ui/accessible_roles.h"

#include "model/number_text.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"

#include <QPainter>

namespace {

constexpr double margin = 9.0;
constexpr double lineGap = 3.0;
const QColor detailColor = QColor::fromRgba(0xFF858AAB);

// The score line stands out; the ratings and the advice follow it.
QFont lineFont(qsizetype index)
{
    return index == 0 ? appFont(11.5, 900) : appFont(10, 700);
}

QColor lineColor(qsizetype index)
{
    // Index 0 is white, index 1 cyan, and index 2 onwards shares the detail colour.
    return index == 0 ? Qt::white : index == 1 ? colors::accentCyan : detailColor;
}

// A line cut to `width`: an Arabic line's figures sit in isolates, and a cut
// inside one must still put the ellipsis at the line's end, not beside the
// cut figure.
QString shownLine(const QString &line, const QFont &font, double width)
{
    return ellipsisOutsideIsolates(elideLine(line, font, width));
}

} // namespace

QualityHintCard::QualityHintCard(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    changed();
}

void QualityHintCard::setLines(const QStringList &lines)
{
    if (lines == lines_)
        return;
    lines_ = lines;
    changed();
    // The height follows the number of lines, so only this setter needs a new layout; the language
    // changes just the side and direction.
    updateGeometry();
}

void QualityHintCard::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    changed();
}

double QualityHintCard::lineWidth() const
{
    // A card narrower than its two margins gives 0 instead of a negative width: 10 - 18 becomes 0.
    return std::max(0.0, double(width()) - 2 * margin);
}

QStringList QualityHintCard::displayedLines() const
{
    QStringList shown;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        shown.append(shownLine(lines_[i], lineFont(i), lineWidth()));
    return shown;
}

QSize QualityHintCard::sizeHint() const
{
    // Gaps stand only between lines. Line heights of 16, 14 and 14 give 18 + 44 + 2 * 3 = 68, and
    // an empty list gives just the margins, 18.
    double height = 2 * margin;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        height += lineHeight(lineFont(i)) + (i > 0 ? lineGap : 0.0);
    return {300, int(std::ceil(height))};
}

QSize QualityHintCard::minimumSizeHint() const
{
    return {int(2 * margin), sizeHint().height()};
}

void QualityHintCard::changed()
{
    // The name holds the uncut lines, so a narrow card does not shorten what a screen reader gets.
    setAccessibleNameIfChanged(this, lines_.join(QLatin1Char('\n')));
    update();
}

void QualityHintCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawCardSurface(painter, rect());

    const Qt::LayoutDirection direction = languageDirection(language_);
    // Each line starts where the language is read from.
    const TextEdge edge = direction == Qt::RightToLeft ? TextEdge::right : TextEdge::left;
    // Starts below the top margin and moves on by line height plus gap, the same steps sizeHint()
    // adds up.
    double top = margin;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QFont font = lineFont(i);
        const double height = lineHeight(font);
        drawTextLine(painter, QRectF(margin, top, lineWidth(), height), shownLine(lines_[i], font, lineWidth()), font,
                     lineColor(i), direction, edge);
        top += height + lineGap;
    }
}
