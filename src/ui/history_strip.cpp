#include "ui/history_strip.h"

#include "ui/accessible_roles.h"

#include "model/number_text.h"
#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "ui/view_inputs.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double margin = 10.0;
constexpr double headerIconSize = 16.0;
constexpr double headerIconGap = 6.0;
constexpr double headerGap = 8.0;
constexpr double rowGap = 5.0;

QFont titleFont()
{
    return appFont(11, 900);
}

QFont scoreFont()
{
    return appFont(11, 900);
}

QFont rowFont()
{
    return appFont(10, 800);
}

// The description with each value of the summary ("597.9 ↓", "CS2", "13 ms")
// in an isolate of its own: inside an entry read right to left, the values
// would otherwise run together with the separators between them into one
// left-to-right run, and "13 ms" would come before "CS2". A value takes the
// direction of its first letter, and a figure, having none before its unit,
// reads left to right. The separators are the ones the history puts between
// values.
QString isolatedDescription(const TestHistoryEntry &entry)
{
    static const QRegularExpression separator(QStringLiteral(" [•/] "));
    const QString &summary = entry.summary();
    QString text = entry.title() + QStringLiteral(" • ");
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : separator.globalMatch(summary)) {
        text += isolatedName(summary.mid(from, match.capturedStart() - from)) + match.captured();
        from = match.capturedEnd();
    }
    return text + isolatedName(summary.mid(from));
}

} // namespace

HistoryStrip::HistoryStrip(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    changed();
}

void HistoryStrip::setEntries(const QList<TestHistoryEntry> &entries)
{
    if (sameEntries(entries, entries_)) {
        return;
    }
    const int before = stripHeight();
    entries_ = entries;
    if (stripHeight() != before) {
        updateGeometry();
    }
    changed();
}

void HistoryStrip::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    changed();
}

QString HistoryStrip::titleText() const
{
    return texts::recentTests.in(language_);
}

QList<TestHistoryEntry> HistoryStrip::shownRows() const
{
    return entries_.mid(0, shownEntries);
}

QString HistoryStrip::rowText(const TestHistoryEntry &entry)
{
    return entry.title() + QStringLiteral(" • ") + entry.summary();
}

QString HistoryStrip::drawnRowText(const TestHistoryEntry &entry)
{
    // A first-strong isolate: the entry takes the direction of its own title
    // and neither pulls the line's direction into its figures nor is
    // reordered by it.
    return isolatedName(isolatedDescription(entry));
}

double HistoryStrip::headerHeight() const
{
    return qMax(headerIconSize, lineHeight(titleFont()));
}

double HistoryStrip::rowHeight() const
{
    return qMax(lineHeight(scoreFont()), lineHeight(rowFont()));
}

int HistoryStrip::stripHeight() const
{
    const auto rows = double(shownRows().size());
    return int(std::ceil(2 * margin + headerHeight() + headerGap + rows * (rowHeight() + rowGap)));
}

QRectF HistoryStrip::headerRect() const
{
    return {margin, margin, qMax(0.0, width() - 2 * margin), headerHeight()};
}

QRectF HistoryStrip::scoreRect(int row) const
{
    const double top = margin + headerHeight() + headerGap + row * (rowHeight() + rowGap);
    return {margin, top, double(scoreWidth), rowHeight()};
}

QRectF HistoryStrip::rowTextRect(int row) const
{
    const QRectF score = scoreRect(row);
    return {score.right(), score.top(), qMax(0.0, width() - margin - score.right()), rowHeight()};
}

QSize HistoryStrip::sizeHint() const
{
    return {360, stripHeight()};
}

QSize HistoryStrip::minimumSizeHint() const
{
    return {int(2 * margin) + scoreWidth + 40, stripHeight()};
}

void HistoryStrip::changed()
{
    setAccessibleNameIfChanged(this, titleText());
    QStringList lines;
    for (const auto &entry : shownRows()) {
        lines.append(QString::number(entry.score()) + QLatin1Char(' ') + rowText(entry));
    }
    setAccessibleDescriptionIfChanged(this, lines.join(QLatin1Char('\n')));
    update();
}

void HistoryStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    drawCardSurface(painter, rect(), 0.82);

    // Header in the language's direction: in Arabic the icon is at the right
    // end with the title to its left.
    const bool arabic = language_ == AppLanguage::ar;
    const QRectF header = headerRect();
    const double iconLeft = arabic ? header.right() - headerIconSize : header.left();
    drawIcon(painter, QRectF(iconLeft, header.top() + (header.height() - headerIconSize) / 2.0, headerIconSize,
                             headerIconSize),
             QStringLiteral("history"), headerIconSize, colors::accentCyan);
    const double titleWidth = qMax(0.0, header.width() - headerIconSize - headerIconGap);
    const double titleLeft = arabic ? header.left() : header.left() + headerIconSize + headerIconGap;
    drawTextLine(painter, QRectF(titleLeft, header.top(), titleWidth, header.height()), titleText(), titleFont(),
                 Qt::white, languageDirection(language_), arabic ? TextEdge::right : TextEdge::left);

    // Rows run left to right in both languages: the score keeps its box at the
    // left; only the description follows the current language's direction,
    // by the edge it stands at. The entry's own texts stay in the language
    // they were made in, and in that language's order.
    const auto rows = shownRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        drawTextLine(painter, scoreRect(i), QString::number(rows[i].score()), scoreFont(), colors::accentCyan,
                     Qt::LeftToRight, TextEdge::left);
        // Cut inside the entry's own isolate, so that the ellipsis ends the
        // entry in its own direction, but outside a value's.
        const QRectF box = rowTextRect(i);
        const QString shown =
            ellipsisOutsideIsolates(elideLine(isolatedDescription(rows[i]), rowFont(), box.width()));
        drawTextLine(painter, box, isolatedName(shown), rowFont(), colors::mutedText, languageDirection(language_),
                     arabic ? TextEdge::right : TextEdge::left);
    }
}
