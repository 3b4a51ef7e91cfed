#include "profiles/mode_catalogue.h"

#include "model/endpoints.h"

namespace {

QString favicon(const QString &host)
{
    return QStringLiteral("https://") + host + QStringLiteral("/favicon.ico");
}

const TestModeInfo &speedInfo()
{
    static const TestModeInfo info(TestMode::speed, QString(), QStringLiteral("speed"), {});
    return info;
}

} // namespace

TestModeInfo modeInfo(TestMode mode)
{
    switch (enumIndex(mode)) {
    case 1:
        return TestModeInfo(TestMode::gaming, QStringLiteral("فحص أفضل مسار للألعاب"), QStringLiteral("sports_esports"),
                            {
                                ProfileTarget("PUBG", "Middle East", "adjust", favicon(hosts::pubg)),
                                ProfileTarget("CS2", "Steam route", "gps_fixed", favicon(hosts::steam)),
                                ProfileTarget("Valorant", "Riot route", "bolt", favicon(hosts::valorant)),
                            });
    case 2:
        return TestModeInfo(TestMode::streaming, QStringLiteral("فحص جاهزية البث والمشاهدة"),
                            QStringLiteral("live_tv"),
                            {
                                ProfileTarget("YouTube", "4K readiness", "play_circle", favicon(hosts::youtube)),
                                ProfileTarget("Kick", "Live stream", "videocam", favicon(hosts::kick)),
                                ProfileTarget("Twitch", "Live latency", "podcasts", favicon(hosts::twitch)),
                            });
    case 3:
        return TestModeInfo(
            TestMode::network, QStringLiteral("فحص الاستقرار و DNS"), QStringLiteral("hub"),
            {
                ProfileTarget("Cloudflare DNS", "1.1.1.1", "dns", favicon(hosts::cloudflareDns)),
                ProfileTarget("Google DNS", "8.8.8.8", "public", favicon(hosts::google)),
                ProfileTarget("Stability", "Jitter check", "timeline",
                              QStringLiteral("https://") + hosts::speedTest + QStringLiteral("/__down?bytes=1")),
            });
    default:
        return speedInfo();
    }
}

QString modeLabel(TestMode mode, AppLanguage language)
{
    static const char16_t *const english[] = {u"Speed", u"Gaming", u"Streaming", u"Network"};
    static const char16_t *const arabic[] = {u"السرعة", u"الألعاب", u"البث", u"الشبكة"};
    const int index = enumIndex(mode);
    return QString::fromUtf16(language == AppLanguage::ar ? arabic[index] : english[index]);
}

QString targetRegion(const ProfileTarget &target, AppLanguage language)
{
    if (language == AppLanguage::en) {
        return target.region();
    }
    static const std::pair<const char16_t *, const char16_t *> table[] = {
        {u"Middle East", u"الشرق الأوسط"}, {u"Steam route", u"مسار Steam"},   {u"Riot route", u"مسار Riot"},
        {u"4K readiness", u"جاهزية 4K"},   {u"Live stream", u"بث مباشر"},     {u"Live latency", u"تأخير البث"},
        {u"Jitter check", u"فحص التذبذب"},
    };
    for (const auto &[english, arabic] : table) {
        if (target.region() == QString::fromUtf16(english)) {
            return QString::fromUtf16(arabic);
        }
    }
    return target.region();
}
