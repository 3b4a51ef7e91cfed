/*
 * Breaks a string into lines that fit a width, cuts what does not fit, and paints the lines
 * centred vertically. Both heightForWidth() and paintEvent() get their lines from
 * displayedLines(), so the height asked for and the lines drawn follow the same breaks. That
 * method keeps one laid-out result with its inputs and calls layOut() only when an input differs.
 * Setters that can change the size go through relayout(); the others only ask for a repaint.
 */
#include "ui/plain_text_label.h"

#include "ui/accessible_roles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

PlainTextLabel::PlainTextLabel(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setSizePolicy(policy);
}

void PlainTextLabel::setText(const QString &text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    // Screen readers (and the end-to-end tests) read the line by its name.
    setAccessibleNameIfChanged(this, text_);
    relayout();
}

void PlainTextLabel::setColor(const QColor &color)
{
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

void PlainTextLabel::setTextDirection(Qt::LayoutDirection direction)
{
    if (direction == direction_) {
        return;
    }
    direction_ = direction;
    // The resolved direction is among the inputs displayedLines() compares, so the repaint lays
    // the lines out again if it changed.
    update();
}

void PlainTextLabel::setAlignment(Qt::Alignment alignment)
{
    alignment &= Qt::AlignHorizontal_Mask;
    // The horizontal mask includes the absolute flag, so it has to be removed separately.
    // Qt::AlignRight | Qt::AlignVCenter is stored as plain Qt::AlignRight, and the comparison
    // below sees only the side.
    alignment &= ~Qt::AlignAbsolute;
    if (alignment == alignment_) {
        return;
    }
    alignment_ = alignment;
    update();
}

void PlainTextLabel::setMaxLines(int maxLines)
{
    // A negative count becomes 0, which means no limit.
    maxLines = std::max(0, maxLines);
    if (maxLines == maxLines_) {
        return;
    }
    maxLines_ = maxLines;
    QSizePolicy policy = sizePolicy();
    // Keeps the policy in step with hasHeightForWidth(): only a single-line label has a height
    // that does not depend on its width. Calling setSizePolicy() from outside afterwards replaces
    // this flag.
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    relayout();
}

void PlainTextLabel::setWholeWords(bool wholeWords)
{
    if (wholeWords == wholeWords_) {
        return;
    }
    wholeWords_ = wholeWords;
    relayout();
}

Qt::LayoutDirection PlainTextLabel::paragraphDirection() const
{
    if (direction_ != Qt::LayoutDirectionAuto) {
        return direction_;
    }
    return text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

double PlainTextLabel::lineHeight() const
{
    return std::ceil(QFontMetricsF(font()).height());
}

QStringList PlainTextLabel::displayedLines(double width) const
{
    // Colour and alignment are left out of the comparison because they do not move line breaks. A
    // new input that affects layOut() must be added here and to Laidout, or old lines would still
    // be drawn.
    const Laidout &last = laidout_;
    const Qt::LayoutDirection direction = paragraphDirection();
    if (last.width == width && last.text == text_ && last.maxLines == maxLines_ && last.wholeWords == wholeWords_ &&
        last.direction == direction && last.font == font()) {
        return last.lines;
    }
    laidout_ = {text_, font(), width, maxLines_, wholeWords_, direction, layOut(width)};
    return laidout_.lines;
}

QStringList PlainTextLabel::layOut(double width) const
{
    const QFontMetricsF metrics(font());
    // Empty text also takes this path and gives one empty line, where the loop below could give
    // none.
    if (maxLines_ == 1 || text_.isEmpty()) {
        return {metrics.elidedText(text_, Qt::ElideRight, width)};
    }
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setTextDirection(paragraphDirection());
    option.setWrapMode(wholeWords_ ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With a limit of 2, this is reached when one line is already stored; the second then
        // receives everything from its start to the end of the text.
        if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
            // The last allowed line takes all the rest and is cut to fit.
            const QString rest = text_.mid(line.textStart());
            lines.append(metrics.elidedText(rest.trimmed(), Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space at the break, which would otherwise shift a right-aligned or
        // centred line.
        const QString shown = text_.mid(line.textStart(), line.textLength()).trimmed();
        // Only a word longer than the whole line overflows it.
        lines.append(line.naturalTextWidth() > width ? metrics.elidedText(shown, Qt::ElideRight, width) : shown);
    }
    layout.endLayout();
    return lines;
}

QSize PlainTextLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Asks for the whole text on one line, rounded up with a pixel to spare: 57.2 becomes 59.
    // Wrapping starts only when the layout gives less.
    const int natural = int(std::ceil(metrics.horizontalAdvance(text_))) + 1;
    return {natural, int(lineHeight())};
}

QSize PlainTextLabel::minimumSizeHint() const
{
    return {0, int(lineHeight())};
}

bool PlainTextLabel::hasHeightForWidth() const
{
    return maxLines_ != 1;
}

int PlainTextLabel::heightForWidth(int width) const
{
    // Three lines of height 16 need 48 pixels; the lower bound of 1 keeps room for at least one
    // line.
    const auto count = std::max<qsizetype>(1, displayedLines(width).size());
    return int(count * lineHeight());
}

void PlainTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    const QStringList lines = displayedLines(width());
    const double step = lineHeight();
    // Two lines of 16 in a height of 40 start at 4. When the lines are taller than the widget this
    // is negative, and the overflow is shared between top and bottom.
    double y = (height() - step * double(lines.size())) / 2.0;
    // Without the absolute flag Qt would swap left and right for right-to-left text.
    QTextOption option(alignment_ | Qt::AlignAbsolute);
    option.setTextDirection(paragraphDirection());
    // The lines are already broken, so a rounding difference in width must not wrap them again.
    option.setWrapMode(QTextOption::NoWrap);
    const QFontMetricsF metrics(font());
    for (const QString &line : lines) {
        // drawText with a QTextOption lays the string out as plain text.
        const QRectF box(0, y + (step - metrics.height()) / 2.0, width(), metrics.height());
        painter.drawText(box, line, option);
        y += step;
    }
}

void PlainTextLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        relayout();
    }
    QWidget::changeEvent(event);
}

// Does not clear the stored lines; displayedLines() notices by itself that its inputs changed.
void PlainTextLabel::relayout()
{
    updateGeometry();
    update();
}
