/*
 * Describes each test mode: its status text, icon name and the targets it probes, and gives labels
 * and regions in the interface language. modeInfo() builds the profile modes afresh on each call
 * and hands back a copy of one shared description for speed. Regions are stored as English text,
 * and targetRegion() finds the Arabic by looking that text up again.
 */
#include "profiles/mode_catalogue.h"

#include "model/endpoints.h"
#include "model/texts.h"

namespace {

QString favicon(const QString &host)
{
    return QStringLiteral("https://") + host + QStringLiteral("/favicon.ico");
}

// Targets keep their region in English; targetRegion gives the Arabic form.
QString region(const TextPair &pair)
{
    return pair.english.toString();
}

const TestModeInfo &speedInfo()
{
    // Built on the first call and kept, so the returned reference stays valid. Speed mode has no
    // profile targets.
    static const TestModeInfo info(TestMode::speed, QString(), QStringLiteral("speed"), {});
    return info;
}

} // namespace

TestModeInfo modeInfo(TestMode mode)
{
    // The case numbers are enumIndex() values, so reordering TestMode means changing them too.
    switch (enumIndex(mode)) {
    case 1:
        return TestModeInfo(TestMode::gaming, texts::gamingStatus.toString(), QStringLiteral("sports_esports"),
                            {
                                ProfileTarget("PUBG", region(texts::middleEast), "adjust", favicon(hosts::pubg)),
                                ProfileTarget("CS2", region(texts::steamRoute), "gps_fixed", favicon(hosts::steam)),
                                ProfileTarget("Valorant", region(texts::riotRoute), "bolt", favicon(hosts::valorant)),
                            });
    case 2:
        return TestModeInfo(TestMode::streaming, texts::streamingStatus.toString(),
                            QStringLiteral("live_tv"),
                            {
                                ProfileTarget("YouTube", region(texts::readiness4k), "play_circle",
                                              favicon(hosts::youtube)),
                                ProfileTarget("Kick", region(texts::liveStream), "videocam", favicon(hosts::kick)),
                                ProfileTarget("Twitch", region(texts::liveLatency), "podcasts", favicon(hosts::twitch)),
                            });
    case 3:
        // The first two targets show an address as their region, which needs no translation pair.
        // The stability target fetches a one-byte download instead of a favicon.
        return TestModeInfo(
            TestMode::network, texts::networkStatus.toString(), QStringLiteral("hub"),
            {
                ProfileTarget("Cloudflare DNS", "1.1.1.1", "dns", favicon(hosts::cloudflareDns)),
                ProfileTarget("Google DNS", "8.8.8.8", "public", favicon(hosts::google)),
                ProfileTarget("Stability", region(texts::jitterCheck), "timeline",
                              QStringLiteral("https://") + hosts::speedTest + QStringLiteral("/__down?bytes=1")),
            });
    // Takes speed mode and also every index without a case of its own.
    default:
        return speedInfo();
    }
}

QString modeLabel(TestMode mode, AppLanguage language)
{
    // Labels are found by position, so texts::modeLabels must follow the order of enumIndex() and
    // hold an entry for each mode.
    return texts::modeLabels[std::size_t(enumIndex(mode))].in(language);
}

QString targetRegion(const ProfileTarget &target, AppLanguage language)
{
    if (language == AppLanguage::en) {
        return target.region();
    }
    // The stored region must equal a pair's English text exactly, and the first match wins. If a
    // region's wording changes in only one place, the lookup misses and the stored English is
    // shown in Arabic too.
    for (const TextPair &pair : texts::targetRegions) {
        if (target.region() == pair.english) {
            return pair.arabic.toString();
        }
    }
    // A region without a pair is returned as it stands.
    return target.region();
}
