/*
 * Builds the text a screen reader speaks for one step of a run. The two factories mark a fixed
 * step, while the other announcements carry a status line, figures and perhaps a function that
 * supplies more lines. Words are chosen only when in() is called, so one object can be read in
 * either language.
 */
#include "state/announcement.h"

#include "model/number_text.h"
#include "model/texts.h"

Announcement Announcement::measuringPing()
{
    Announcement announcement;
    announcement.step_ = Step::measuringPing;
    return announcement;
}

Announcement Announcement::stopAsked()
{
    Announcement announcement;
    announcement.step_ = Step::stopAsked;
    return announcement;
}

Announcement Announcement::followedBy(std::function<QStringList(AppLanguage)> lines) const
{
    Announcement announcement = *this;
    // Kept as a function and called on each reading, so whatever it captures must stay valid as
    // long as a copy of the announcement does. It replaces lines given earlier.
    announcement.after_ = std::move(lines);
    return announcement;
}

QString Announcement::in(AppLanguage language) const
{
    // The fixed steps return here, so figures and following lines are spoken only for a status
    // line.
    switch (step_) {
    case Step::measuringPing:
        return texts::measuringPing.in(language);
    case Step::stopAsked:
        return texts::stoppingCaption.in(language);
    case Step::line:
        break;
    }
    QString text = line_.in(language);
    const QString separator = texts::listSeparator.in(language);
    const QString mbps = QStringLiteral(" Mbps");
    // The same parts as the metric strip reads out, in its order.
    if (const auto download = figures_.downloadMbps())
        text += separator + texts::downloadLabel.in(language) + QLatin1Char(' ') + rateText(*download) + mbps;
    if (const auto upload = figures_.uploadMbps())
        text += separator + texts::uploadLabel.in(language) + QLatin1Char(' ') + rateText(*upload) + mbps;
    if (const auto ping = figures_.pingMs())
        text += separator + texts::pingSummary(language, fixedText(*ping, 0), std::nullopt);
    if (after_) {
        // Each line a sentence of its own.
        for (const QString &line : after_(language))
            text += QStringLiteral(". ") + line;
    }
    return text;
}
