/*
 * Draws a centred icon and one line of ping text on a card surface. Each setter drops a repeated
 * value, stores a new one and calls changed(), which refreshes the accessible name, the size hint
 * and the pixels together. Nothing is cached: text() rebuilds the line from the stored language,
 * ping and jitter whenever it is asked for, so the name, the hint and the painting agree.
 */
#include "ui/ping_summary_pill.h"

#include "ui/accessible_roles.h"

#include "model/number_text.h"
#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "ui/view_inputs.h"

#include <QPainter>

namespace {

constexpr double sidePadding = 12.0;
constexpr double iconSize = 15.0;
constexpr double iconGap = 6.0;

QFont summaryFont()
{
    return appFont(11, 900);
}

} // namespace

PingSummaryPill::PingSummaryPill(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the widget an accessible name from the default values, before a setter has run.
    changed();
}

void PingSummaryPill::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    changed();
}

void PingSummaryPill::setPingMs(double pingMs)
{
    if (sameNumber(pingMs, pingMs_)) {
        return;
    }
    pingMs_ = pingMs;
    changed();
}

void PingSummaryPill::setJitterMs(std::optional<double> jitterMs)
{
    if (sameNumber(jitterMs, jitterMs_)) {
        return;
    }
    jitterMs_ = jitterMs;
    changed();
}

QString PingSummaryPill::text() const
{
    return summaryText(language_, pingMs_, jitterMs_);
}

QString PingSummaryPill::summaryText(AppLanguage language, double pingMs, std::optional<double> jitterMs)
{
    std::optional<QString> jitter;
    // A missing jitter is passed on as an empty optional, so it stays distinct from a measured
    // jitter of 0.
    if (jitterMs) {
        jitter = fixedText(*jitterMs, 0);
    }
    return texts::pingSummary(language, fixedText(pingMs, 0), jitter);
}

QSize PingSummaryPill::sizeHint() const
{
    // The extra pixel makes up for int() cutting off the fraction: a text 100.4 wide gives 45 +
    // 100.4 = 145.4, which becomes 146.
    return {int(2 * sidePadding + iconSize + iconGap + textWidth(text(), summaryFont())) + 1, pillHeight};
}

QSize PingSummaryPill::minimumSizeHint() const
{
    // Leaves 24 pixels for text, 69 in all; below its hint the pill shortens the line in
    // paintEvent().
    return {int(2 * sidePadding + iconSize + iconGap + 24), pillHeight};
}

void PingSummaryPill::changed()
{
    setAccessibleNameIfChanged(this, text());
    updateGeometry();
    update();
}

void PingSummaryPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    drawCardSurface(painter, rect(), 0.74, 0.07);

    // The icon and the line form one group centred in the pill, read in the
    // language's direction: in Arabic the icon stands to the right of the text.
    const QFont font = summaryFont();
    const QString line = text();
    const double available = qMax(0.0, width() - 2 * sidePadding - iconSize - iconGap);
    // Measures the line after cutting, so the group is centred by what is visible. In a pill 200
    // wide, 155 is available; a line of 100 makes a group of 121 starting at 39.5. The icon then
    // stands at 39.5 and the text at 60.5, or in Arabic the text at 39.5 and the icon at 145.5.
    const double lineWidth = qMin(available, textWidth(elideLine(line, font, available), font));
    const double groupWidth = iconSize + iconGap + lineWidth;
    const double left = (width() - groupWidth) / 2.0;
    const double h = height();
    const bool arabic = language_ == AppLanguage::ar;
    const double iconLeft = arabic ? left + lineWidth + iconGap : left;
    const double textLeft = arabic ? left : left + iconSize + iconGap;
    drawIcon(painter, QRectF(iconLeft, (h - iconSize) / 2.0, iconSize, iconSize), QStringLiteral("network_ping"),
             iconSize, colors::accentCyan);
    // The box is the width the elided line measured, so the text fills it
    // exactly; the edge chosen only matters for rounding.
    drawTextLine(painter, QRectF(textLeft, 0, lineWidth + 0.5, h), line, font, colors::lightText,
                 languageDirection(language_), arabic ? TextEdge::right : TextEdge::left);
}
