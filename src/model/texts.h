#pragma once

#include "model/enums.h"
#include "model/number_text.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

// Every text the app shows or reads out, Arabic beside English, so that one
// screen holds all of it for a translator or a reviewer. Names of services,
// units and numbers read the same in both languages: they stay with their data.
// Where an Arabic line takes in a figure or a name, the composer sets it in an
// isolate (number_text.h), so that it stays whole and in its place when the
// line is read right to left; an English line reads in the same direction as
// its figures and takes them as they are.

// One text in both languages, Arabic first. Written in the wrong order or
// with a side left empty, a pair stops the build instead of showing the wrong
// language.
struct TextPair {
    template <std::size_t ArabicSize, std::size_t EnglishSize>
    consteval TextPair(const char16_t (&arabicText)[ArabicSize], const char16_t (&englishText)[EnglishSize])
        : arabic(arabicText), english(englishText)
    {
        if (!hasArabicLetter(arabicText) || hasArabicLetter(englishText) || englishText[0] == u'\0')
            throw "the Arabic text comes first, the English one second, and neither is empty";
    }

    // The text of `language`.
    QString in(AppLanguage language) const
    {
        return (language == AppLanguage::ar ? arabic : english).toString();
    }

    QStringView arabic;
    QStringView english;

private:
    template <std::size_t Size>
    static consteval bool hasArabicLetter(const char16_t (&text)[Size])
    {
        for (char16_t c : text) {
            if (c >= 0x0600 && c <= 0x06FF)
                return true;
        }
        return false;
    }
};

// The title of a settings row and the line under it.
struct RowTexts {
    TextPair title;
    TextPair subtitle;
};

namespace texts {

// Status lines of a run, under the start button.
inline constexpr TextPair testStopped{u"تم إيقاف الاختبار", u"Test stopped"};
inline constexpr TextPair measuringDownload{u"قياس سرعة التحميل", u"Measuring download speed"};
inline constexpr TextPair measuringUpload{u"قياس سرعة الرفع", u"Measuring upload speed"};
// Told to a screen reader as the ping series begins; the status line stays empty.
inline constexpr TextPair measuringPing{u"قياس البنغ", u"Measuring ping"};
inline constexpr TextPair unableToMeasure{u"تعذر القياس. تحقق من الاتصال", u"Unable to measure. Check the connection"};
inline constexpr TextPair measured{u"تم القياس", u"Measured"};
inline constexpr TextPair measuredWithoutUpload{u"تم القياس، الرفع غير متاح في هذه المعاينة",
                                                u"Measured. Upload is unavailable in this preview"};
// A stop was asked for; shown for the moment until the run has ended.
inline constexpr TextPair stoppingAfterStep{u"سيتوقف الاختبار بعد هذه الخطوة…", u"Stopping after this step…"};
// A transfer that has carried no byte for some seconds.
inline constexpr TextPair waitingForNetwork{u"بانتظار الشبكة…", u"Waiting for the network…"};

// The end of a profile run: its fastest target, or the mode that failed.
inline QString bestRoute(AppLanguage language, const QString &name, const QString &ms)
{
    return language == AppLanguage::ar
               ? QStringLiteral("أفضل خيار: ") + isolatedName(name) + QStringLiteral(" (") +
                     isolatedFigure(ms + QStringLiteral(" ms")) + QStringLiteral(")")
               : QStringLiteral("Best route: ") + name + QStringLiteral(" (") + ms + QStringLiteral(" ms)");
}

inline QString unableToTest(AppLanguage language, const QString &label)
{
    return language == AppLanguage::ar ? QStringLiteral("تعذر فحص ") + label + QStringLiteral(" حالياً")
                                       : QStringLiteral("Unable to test ") + label + QStringLiteral(" now");
}

// The start button: its idle label by mode, then the phase of a run.
inline constexpr TextPair startSpeed{u"ابدأ", u"Start"};
inline constexpr TextPair startProfile{u"افحص", u"Test"};
inline constexpr TextPair pingPhase{u"بنغ", u"Ping"};
inline constexpr TextPair downloadPhase{u"تحميل", u"Down"};
inline constexpr TextPair uploadPhase{u"رفع", u"Up"};
// Its caption while a stop waits for the step under way.
inline constexpr TextPair stoppingCaption{u"جارٍ الإيقاف…", u"Stopping…"};
// The start button's name for a screen reader while a run runs: what a press does.
inline constexpr TextPair stopTest{u"إيقاف الاختبار", u"Stop test"};

// The metric strip: the two rate pills and the ping line under them.
inline constexpr TextPair downloadLabel{u"التحميل", u"Download"};
inline constexpr TextPair uploadLabel{u"الرفع", u"Upload"};

// "Ping 18 ms • Jitter 3 ms"; without a jitter figure the line ends after the ping.
inline QString pingSummary(AppLanguage language, const QString &pingMs, const std::optional<QString> &jitterMs)
{
    const bool arabic = language == AppLanguage::ar;
    const QString ms = QStringLiteral(" ms");
    // In Arabic the figure and its unit go in an isolate, or "ms" lands on
    // the number's left.
    const auto figure = [&](const QString &value) { return arabic ? isolatedFigure(value + ms) : value + ms; };
    QString jitter;
    if (jitterMs)
        jitter = (arabic ? QStringLiteral(" • تذبذب ") : QStringLiteral(" • Jitter ")) + figure(*jitterMs);
    return (arabic ? QStringLiteral("البنغ ") : QStringLiteral("Ping ")) + figure(pingMs) + jitter;
}

// The server bar and its footer lines: connection, address, country, proxy,
// provider, brand and the line of the current mode and server.
inline constexpr TextPair checking{u"جاري الفحص", u"Checking"};
inline constexpr TextPair online{u"متصل", u"Online"};
inline constexpr TextPair offline{u"غير متصل", u"Offline"};
inline constexpr TextPair fetchingIp{u"جلب عنوان IP...", u"Fetching IP..."};
inline constexpr TextPair ipUnavailable{u"عنوان IP غير متاح", u"IP unavailable"};
inline constexpr TextPair unknownCountry{u"غير معروف", u"Unknown"};
inline constexpr TextPair proxyUnknown{u"البروكسي: غير معروف", u"Proxy: Unknown"};
inline constexpr TextPair proxyYes{u"البروكسي: نعم", u"Proxy: Yes"};
inline constexpr TextPair proxyNo{u"البروكسي: لا", u"Proxy: No"};
inline constexpr TextPair providerUnknown{u"مزود الخدمة", u"ISP"};
inline constexpr TextPair netLab{u"مختبر VYN", u"VYN NetLab"};

inline QString countryLine(AppLanguage language, const QString &country)
{
    return (language == AppLanguage::ar ? QStringLiteral("البلد: ") : QStringLiteral("Country: ")) + country;
}

// The labels of the current mode and server, already in the current
// language, and a tail that reads the same in both. An Arabic mode label makes
// the line right to left: there the server and the tail are isolated one by
// one, or the Latin ones would run together and read left to right.
inline QString footerInfo(const QString &mode, const QString &server)
{
    const QString bullet = QStringLiteral(" • ");
    if (mode.isRightToLeft()) {
        return mode + bullet + isolatedName(server) + bullet + isolatedName(QStringLiteral("DNS/Jitter")) + bullet +
               isolatedFigure(QStringLiteral("v0.1"));
    }
    return mode + bullet + server + QStringLiteral(" • DNS/Jitter • v0.1");
}

// The settings sheet: its header (also the top bar's button), the choice
// rows and their chips, the switches in their order on the sheet, the note
// and the about card.
inline constexpr TextPair settingsTitle{u"الإعدادات", u"Settings"};
inline constexpr TextPair closeSheet{u"إغلاق", u"Close"};

inline constexpr RowTexts languageRow{
    {u"اللغة", u"Language"},
    {u"اختر لغة نصوص التطبيق.", u"Choose Arabic or English app text."},
};
inline constexpr TextPair arabicLanguage{u"العربية", u"Arabic"};
inline constexpr TextPair englishLanguage{u"الإنجليزية", u"English"};

inline constexpr RowTexts serverRow{
    {u"خادم الفحص", u"Test server"},
    {u"اختر المسار الذي تريد الاعتماد عليه في القياس.", u"Choose the route used for the measurement."},
};
inline constexpr TextPair automaticServer{u"تلقائي", u"Auto"};

inline constexpr RowTexts themeRow{
    {u"الثيم", u"Theme"},
    {u"بدّل أجواء الواجهة بدون تغيير وظيفة القياس.", u"Change the interface mood without changing test behavior."},
};
// By position, in AppThemeStyle's order: `neon` is offered as "Classic".
inline constexpr std::array<TextPair, 3> themeLabels{{
    {u"كلاسيك", u"Classic"},
    {u"نيون", u"Neon"},
    {u"هادئ", u"Calm"},
}};

inline constexpr RowTexts largeSpeedFileRow{
    {u"ملف قياس أكبر", u"Large speed file"},
    {u"استخدم 50 ميغابايت لنتيجة تحميل أكثر ثباتاً.", u"Use 50 MB for a steadier download result."},
};
inline constexpr RowTexts showProxyRow{
    {u"إظهار فحص البروكسي", u"Show proxy check"},
    {u"اعرض حالة VPN أو البروكسي تحت عنوان IP.", u"Display VPN/proxy status under the IP."},
};
inline constexpr RowTexts showProviderRow{
    {u"إظهار المزود", u"Show provider"},
    {u"اعرض اسم مزود الخدمة في الفوتر.", u"Display ISP/provider name in the footer."},
};
inline constexpr RowTexts qualityHintsRow{
    {u"تلميحات الجودة", u"Quality hints"},
    {u"اعرض التقييم ونصيحة قصيرة عن الشبكة.", u"Show score and a short network recommendation."},
};
inline constexpr RowTexts deepProbesRow{
    {u"فحص أهداف أعمق", u"Deep target probes"},
    {u"استخدم 5 محاولات لكل خدمة لنتائج أكثر ثباتاً.", u"Use 5 probes per service for steadier results."},
};

inline constexpr RowTexts realProbesNote{
    {u"فحوصات حقيقية", u"Real target probes"},
    {u"أوضاع الألعاب والبث والشبكة تقيس التأخير الحقيقي لكل خدمة.",
     u"Gaming, Streaming, and Network modes now measure real latency to each service domain."},
};

inline QString versionLine(AppLanguage language, const QString &makerAddress)
{
    return (language == AppLanguage::ar ? QStringLiteral("الإصدار 1.0.3 • ") : QStringLiteral("Version 1.0.3 • ")) +
           makerAddress;
}

// Modes and their targets: the tabs' labels in TestMode's order, the idle
// status line of each profile mode, and the targets' second lines.
inline constexpr std::array<TextPair, 4> modeLabels{{
    {u"السرعة", u"Speed"},
    {u"الألعاب", u"Gaming"},
    {u"البث", u"Streaming"},
    {u"الشبكة", u"Network"},
}};

// The Arabic status line names what a mode checks; the English one is built
// from the mode's label by testingRoutes.
inline constexpr QStringView gamingStatus = u"فحص أفضل مسار للألعاب";
inline constexpr QStringView streamingStatus = u"فحص جاهزية البث والمشاهدة";
inline constexpr QStringView networkStatus = u"فحص الاستقرار و DNS";

inline QString testingRoutes(const QString &label)
{
    return QStringLiteral("Testing ") + label + QStringLiteral(" routes");
}

// A target's region is kept in English with the target; these are its
// Arabic forms. Addresses such as "1.1.1.1" are shown as they are.
inline constexpr TextPair middleEast{u"الشرق الأوسط", u"Middle East"};
inline constexpr TextPair steamRoute{u"مسار Steam", u"Steam route"};
inline constexpr TextPair riotRoute{u"مسار Riot", u"Riot route"};
inline constexpr TextPair readiness4k{u"جاهزية 4K", u"4K readiness"};
inline constexpr TextPair liveStream{u"بث مباشر", u"Live stream"};
inline constexpr TextPair liveLatency{u"تأخير البث", u"Live latency"};
inline constexpr TextPair jitterCheck{u"فحص التذبذب", u"Jitter check"};
inline constexpr std::array targetRegions{middleEast, steamRoute,  riotRoute,  readiness4k,
                                          liveStream, liveLatency, jitterCheck};

// The quality hint card under the status line. A speed run's first line with
// the increase under load per direction ("--" when unknown), or without it;
// its second line rates three uses; a recommendation is the third line.
inline QString hintScoreUnderLoad(AppLanguage language, const QString &score, const QString &down,
                                  const QString &up, const QString &grade)
{
    return language == AppLanguage::ar
               ? QStringLiteral("التقييم ") + score + QStringLiteral(" · تحت الضغط ") +
                     isolatedFigure(QStringLiteral("+") + down + QStringLiteral(" ms ↓")) + QStringLiteral(" / ") +
                     isolatedFigure(QStringLiteral("+") + up + QStringLiteral(" ms ↑")) +
                     QStringLiteral(" · الدرجة ") + isolatedFigure(grade)
               : QStringLiteral("Score ") + score + QStringLiteral(" · Under load +") + down +
                     QStringLiteral(" ms ↓ / +") + up + QStringLiteral(" ms ↑ · Grade ") + grade;
}

inline QString hintScoreNotMeasured(AppLanguage language, const QString &score)
{
    return language == AppLanguage::ar ? QStringLiteral("التقييم ") + score + QStringLiteral(" · تحت الضغط: لم يُقَس")
                                       : QStringLiteral("Score ") + score + QStringLiteral(" · Under load: not measured");
}

inline QString hintScore(AppLanguage language, const QString &score)
{
    return (language == AppLanguage::ar ? QStringLiteral("التقييم ") : QStringLiteral("Score ")) + score;
}

// The three ratings, already in the current language.
inline QString hintRatings(AppLanguage language, const QString &gaming, const QString &streaming,
                           const QString &videoCalls)
{
    return language == AppLanguage::ar ? QStringLiteral("الألعاب: ") + gaming + QStringLiteral(" · البث: ") +
                                             streaming + QStringLiteral(" · مكالمات الفيديو: ") + videoCalls
                                       : QStringLiteral("Gaming: ") + gaming + QStringLiteral(" · Streaming: ") +
                                             streaming + QStringLiteral(" · Video calls: ") + videoCalls;
}

// By position, in QualityRating's order (worst first).
inline constexpr std::array<TextPair, 5> qualityRatings{{
    {u"سيئ", u"Bad"},
    {u"ضعيف", u"Poor"},
    {u"متوسط", u"Average"},
    {u"جيد", u"Good"},
    {u"ممتاز", u"Great"},
}};

// The recommendation that names the increase under load, then the others
// in the order they are tried.
inline QString bufferbloatAdvice(AppLanguage language, const QString &increaseMs)
{
    return language == AppLanguage::ar
               ? QStringLiteral("يرتفع زمن الاستجابة ") + isolatedFigure(increaseMs + QStringLiteral(" ms")) +
                     QStringLiteral(" عند انشغال الخط. فعّل SQM أو الطابور الذكي في الراوتر.")
               : QStringLiteral("Latency rises by ") + increaseMs +
                     QStringLiteral(" ms when the line is busy. Turn on SQM or smart queue in your router.");
}
inline constexpr TextPair highIdleLatencyAdvice{u"زمن الاستجابة مرتفع حتى دون ضغط. قد يساعد الكابل أو خادم أقرب.",
                                                u"High latency even when idle. A cable or a closer server may help."};
inline constexpr TextPair unstableLatencyAdvice{
    u"زمن الاستجابة غير مستقر. اقترب من راوتر الواي فاي أو استخدم كابلاً.",
    u"Latency is unstable. Move closer to the Wi-Fi router or use a cable."};
inline constexpr TextPair slowDownloadAdvice{u"التحميل بطيء للفيديو عالي الدقة. تحقق من الأجهزة الأخرى على الخط.",
                                             u"Download is slow for HD video. Check other devices on the line."};
inline constexpr TextPair lowUploadAdvice{u"الرفع منخفض لمكالمات الفيديو.", u"Upload is low for video calls."};
inline constexpr TextPair goodShapeAdvice{u"اتصالك بحالة جيدة للألعاب والبث والمكالمات.",
                                          u"Your connection is in good shape for gaming, streaming and calls."};
// With no figure past its limit: without a latency under load the ratings
// rest on the idle figures alone and the card says so; with one, a use still
// rated below Good gets this instead of the good shape.
inline constexpr TextPair idleFiguresOnlyAdvice{
    u"التقييمات مبنية على القياس دون ضغط فقط، فزمن الاستجابة تحت الضغط لم يُقَس.",
    u"The ratings rest on the idle figures only: latency under load was not measured."};
inline constexpr TextPair belowGoodAdvice{
    u"اتصالك يعمل، وفي الاستخدامات التي تقييمها دون جيد قد يساعد الكابل أو خادم أقرب.",
    u"Your connection works; for the uses rated below Good, a cable or a closer server may help."};

// A profile run's second line: its fastest target and a verdict on it.
inline QString fastestRoute(AppLanguage language, const QString &name, const QString &ms, const QString &verdict)
{
    return language == AppLanguage::ar ? QStringLiteral("أسرع مسار: ") + isolatedName(name) + QStringLiteral("، ") +
                                             isolatedFigure(ms + QStringLiteral(" ms")) + QStringLiteral(" — ") +
                                             verdict
                                       : QStringLiteral("Fastest route: ") + name + QStringLiteral(", ") + ms +
                                             QStringLiteral(" ms — ") + verdict;
}
// By position, in RouteVerdict's order (best first).
inline constexpr std::array<TextPair, 4> routeVerdicts{{
    {u"ممتاز", u"excellent"},
    {u"جيد", u"good"},
    {u"مقبول", u"fair"},
    {u"بطيء", u"slow"},
}};

// History and target cards: the history card's title, and the separator of
// the parts a target card reads out.
inline constexpr TextPair recentTests{u"آخر الفحوصات", u"Recent tests"};
inline constexpr TextPair listSeparator{u"، ", u", "};

// The brand: the name under the logo and the app's own name, which is the
// same in both languages.
inline constexpr TextPair productName{u"اختبار السرعة", u"SPEED TEST"};
inline constexpr QStringView appName = u"VYN Speed Test";

} // namespace texts
