#include "state/announcement.h"

#include "model/number_text.h"
#include "model/texts.h"

QString Announcement::in(AppLanguage language) const
{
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
    return text;
}
