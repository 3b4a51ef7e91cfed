#include "profiles/quality_hints.h"
#include "support/profile_results.h"
#include "support/test_registry.h"

#include <QTest>

#include <optional>

namespace {

using Opt = std::optional<double>;

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QualityGrade)
Q_DECLARE_METATYPE(QualityRating)
Q_DECLARE_METATYPE(QualityAdvice)
Q_DECLARE_METATYPE(RouteVerdict)
Q_DECLARE_METATYPE(AppLanguage)

class TestQualityHints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grade_data()
    {
        QTest::addColumn<double>("increase");
        QTest::addColumn<QualityGrade>("grade");
        QTest::addColumn<QString>("text");
        QTest::newRow("lower than idle") << -3.0 << QualityGrade::aPlus << "A+";
        QTest::newRow("4.99") << 4.99 << QualityGrade::aPlus << "A+";
        QTest::newRow("5") << 5.0 << QualityGrade::a << "A";
        QTest::newRow("29.99") << 29.99 << QualityGrade::a << "A";
        QTest::newRow("30") << 30.0 << QualityGrade::b << "B";
        QTest::newRow("59.99") << 59.99 << QualityGrade::b << "B";
        QTest::newRow("60") << 60.0 << QualityGrade::c << "C";
        QTest::newRow("199.99") << 199.99 << QualityGrade::c << "C";
        QTest::newRow("200") << 200.0 << QualityGrade::d << "D";
        QTest::newRow("399.99") << 399.99 << QualityGrade::d << "D";
        QTest::newRow("400") << 400.0 << QualityGrade::f << "F";
    }

    void grade()
    {
        QFETCH(double, increase);
        QFETCH(QualityGrade, grade);
        QFETCH(QString, text);
        QCOMPARE(gradeForIncrease(increase), grade);
        QCOMPARE(gradeText(gradeForIncrease(increase)), text);
    }

    void increase_data()
    {
        QTest::addColumn<Opt>("down");
        QTest::addColumn<Opt>("up");
        QTest::addColumn<Opt>("increase");
        QTest::newRow("neither known") << Opt() << Opt() << Opt();
        QTest::newRow("download only") << Opt(50) << Opt() << Opt(30);
        QTest::newRow("upload only") << Opt() << Opt(70) << Opt(50);
        QTest::newRow("download larger") << Opt(90) << Opt(70) << Opt(70);
        QTest::newRow("upload larger") << Opt(40) << Opt(120) << Opt(100);
        QTest::newRow("below idle") << Opt(15) << Opt() << Opt(-5);
    }

    void increase()
    {
        QFETCH(Opt, down);
        QFETCH(Opt, up);
        QFETCH(Opt, increase);
        QCOMPARE(latencyIncrease(LoadedLatency{down, up}, 20.0), increase);
    }

    void points_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("points");
        // 0: idle ping and increase, 1: jitter, 2: download.
        const QList<std::tuple<int, double, int>> cases{
            {0, 0, 20},     {0, 9.99, 20},  {0, 10, 10},     {0, 19.99, 10},   {0, 20, 5},      {0, 49.99, 5},
            {0, 50, 0},     {0, 99.99, 0},  {0, 100, -10},   {0, 499.99, -10}, {0, 500, -20},   {0, -4, 20},
            {1, 9.99, 10},  {1, 10, 5},     {1, 19.99, 5},   {1, 20, 0},       {1, 99.99, 0},   {1, 100, -10},
            {1, 499.99, -10}, {1, 500, -20}, {2, 0, 0},      {2, 0.99, 0},     {2, 1, 5},       {2, 9.99, 5},
            {2, 10, 10},    {2, 49.99, 10}, {2, 50, 20},     {2, 99.99, 20},   {2, 100, 30},    {2, 900, 30},
        };
        const char *names[] = {"latency", "jitter", "download"};
        for (const auto &[table, value, points] : cases)
            QTest::addRow("%s %g", names[table], value) << table << value << points;
    }

    void points()
    {
        QFETCH(int, table);
        QFETCH(double, value);
        QFETCH(int, points);
        const int got = table == 0 ? latencyPoints(value) : table == 1 ? jitterPoints(value) : downloadPoints(value);
        QCOMPARE(got, points);
    }

    void bands_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<int>("points");
        QTest::addColumn<QualityRating>("rating");
        // 0 gaming 5/15/25/30, 1 streaming 15/20/40/60, 2 video calls 5/15/25/40.
        const std::array<std::array<int, 4>, 3> limits{{{5, 15, 25, 30}, {15, 20, 40, 60}, {5, 15, 25, 40}}};
        const char *names[] = {"gaming", "streaming", "video calls"};
        for (int use = 0; use < 3; ++use) {
            QTest::addRow("%s -40 clamps to 0", names[use]) << use << -40 << QualityRating::bad;
            for (int i = 0; i < 4; ++i) {
                const int limit = limits[std::size_t(use)][std::size_t(i)];
                QTest::addRow("%s %d", names[use], limit - 1) << use << limit - 1 << QualityRating(i);
                QTest::addRow("%s %d", names[use], limit) << use << limit << QualityRating(i + 1);
            }
        }
    }

    void bands()
    {
        QFETCH(int, use);
        QFETCH(int, points);
        QFETCH(QualityRating, rating);
        const std::array<std::array<int, 4>, 3> limits{{{5, 15, 25, 30}, {15, 20, 40, 60}, {5, 15, 25, 40}}};
        QCOMPARE(ratingForPoints(points, limits[std::size_t(use)]), rating);
    }

    // The sums of each use, with and without the increase, through their bands.
    void ratings_data()
    {
        QTest::addColumn<double>("ping");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("download");
        QTest::addColumn<Opt>("increase");
        QTest::addColumn<QualityRating>("gaming");
        QTest::addColumn<QualityRating>("streaming");
        QTest::addColumn<QualityRating>("videoCalls");
        // 20 + 20 = 40; 20 + 30 + 20 = 70; 20 + 10 + 20 = 50.
        QTest::newRow("all best") << 5.0 << 2.0 << 500.0 << Opt(1) << QualityRating::great << QualityRating::great
                                  << QualityRating::great;
        // 5 - 10 = -5 -> 0; 5 + 30 - 10 = 25; 5 + 10 - 10 = 5.
        QTest::newRow("busy line") << 20.0 << 4.0 << 100.0 << Opt(125) << QualityRating::bad
                                   << QualityRating::average << QualityRating::poor;
        // Unknown increase left out: 5; 35; 15.
        QTest::newRow("increase unknown") << 20.0 << 4.0 << 100.0 << Opt() << QualityRating::poor
                                          << QualityRating::average << QualityRating::average;
        // 10 + 10 = 20; 10 + 5 + 10 = 25; 10 + 5 + 10 = 25 (the bands differ).
        QTest::newRow("middle") << 15.0 << 15.0 << 5.0 << Opt(12) << QualityRating::average
                                << QualityRating::average << QualityRating::good;
        // -20 + -20; everything clamps to 0.
        QTest::newRow("worst") << 600.0 << 600.0 << 0.5 << Opt(600) << QualityRating::bad << QualityRating::bad
                               << QualityRating::bad;
    }

    void ratings()
    {
        QFETCH(double, ping);
        QFETCH(double, jitter);
        QFETCH(double, download);
        QFETCH(Opt, increase);
        QFETCH(QualityRating, gaming);
        QFETCH(QualityRating, streaming);
        QFETCH(QualityRating, videoCalls);
        QCOMPARE(rateUses(ping, jitter, download, increase), (QualityRatings{gaming, streaming, videoCalls}));
    }

    // Each rule on its edge, and each one winning over every later one.
    void advice_data()
    {
        QTest::addColumn<double>("ping");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("download");
        QTest::addColumn<Opt>("upload");
        QTest::addColumn<Opt>("increase");
        QTest::addColumn<QualityAdvice>("advice");
        QTest::newRow("grade C beats all") << 150.0 << 40.0 << 2.0 << Opt(1) << Opt(60) << QualityAdvice::bufferbloat;
        QTest::newRow("grade F") << 10.0 << 1.0 << 100.0 << Opt(50) << Opt(900) << QualityAdvice::bufferbloat;
        QTest::newRow("grade B is no bufferbloat")
            << 10.0 << 1.0 << 100.0 << Opt(50) << Opt(59.99) << QualityAdvice::goodShape;
        QTest::newRow("idle 100 beats jitter") << 100.0 << 40.0 << 2.0 << Opt(1) << Opt(10)
                                               << QualityAdvice::highIdleLatency;
        QTest::newRow("idle 99.99") << 99.99 << 1.0 << 100.0 << Opt(50) << Opt() << QualityAdvice::goodShape;
        QTest::newRow("jitter 30 beats download") << 20.0 << 30.0 << 2.0 << Opt(1) << Opt()
                                                  << QualityAdvice::unstableLatency;
        QTest::newRow("jitter 29.99") << 20.0 << 29.99 << 100.0 << Opt(50) << Opt() << QualityAdvice::goodShape;
        QTest::newRow("download 9.99 beats upload")
            << 20.0 << 5.0 << 9.99 << Opt(1) << Opt() << QualityAdvice::slowDownload;
        QTest::newRow("download 10") << 20.0 << 5.0 << 10.0 << Opt(50) << Opt() << QualityAdvice::goodShape;
        QTest::newRow("upload 2.99") << 20.0 << 5.0 << 10.0 << Opt(2.99) << Opt() << QualityAdvice::lowUpload;
        QTest::newRow("upload 3") << 20.0 << 5.0 << 10.0 << Opt(3) << Opt() << QualityAdvice::goodShape;
        QTest::newRow("upload unknown") << 20.0 << 5.0 << 10.0 << Opt() << Opt() << QualityAdvice::goodShape;
    }

    void advice()
    {
        QFETCH(double, ping);
        QFETCH(double, jitter);
        QFETCH(double, download);
        QFETCH(Opt, upload);
        QFETCH(Opt, increase);
        QFETCH(QualityAdvice, advice);
        QCOMPARE(adviceFor(ping, jitter, download, upload, increase), advice);
    }

    void verdict_data()
    {
        QTest::addColumn<double>("mean");
        QTest::addColumn<RouteVerdict>("verdict");
        QTest::newRow("29.99") << 29.99 << RouteVerdict::excellent;
        QTest::newRow("30") << 30.0 << RouteVerdict::good;
        QTest::newRow("59.99") << 59.99 << RouteVerdict::good;
        QTest::newRow("60") << 60.0 << RouteVerdict::fair;
        QTest::newRow("99.99") << 99.99 << RouteVerdict::fair;
        QTest::newRow("100") << 100.0 << RouteVerdict::slow;
    }

    void verdict()
    {
        QFETCH(double, mean);
        QFETCH(RouteVerdict, verdict);
        QCOMPARE(verdictForRoute(mean), verdict);
    }

    void speedLines_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<SpeedReading>("reading");
        QTest::addColumn<LoadedLatency>("loaded");
        QTest::addColumn<QStringList>("lines");
        // Score 67 (see the scoring tables); +125.4 ms is grade C.
        const SpeedReading busy(20, 100, 20, 4);
        const LoadedLatency busyLoad{145.4, 35};
        QTest::newRow("en, busy line")
            << AppLanguage::en << busy << busyLoad
            << QStringList{"Score 67 · Under load +125 ms ↓ / +15 ms ↑ · Grade C",
                           "Gaming: Bad · Streaming: Average · Video calls: Poor",
                           "Latency rises by 125 ms when the line is busy. Turn on SQM or smart queue in your router."};
        QTest::newRow("ar, busy line")
            << AppLanguage::ar << busy << busyLoad
            << QStringList{"التقييم 67 · تحت الضغط +125 ms ↓ / +15 ms ↑ · الدرجة C",
                           "الألعاب: سيئ · البث: متوسط · مكالمات الفيديو: ضعيف",
                           "يرتفع زمن الاستجابة 125 ms عند انشغال الخط. فعّل SQM أو الطابور الذكي في الراوتر."};
        QTest::newRow("en, not measured")
            << AppLanguage::en << busy << LoadedLatency{}
            << QStringList{"Score 67 · Under load: not measured",
                           "Gaming: Poor · Streaming: Average · Video calls: Average",
                           "Your connection is in good shape for gaming, streaming and calls."};
        QTest::newRow("ar, not measured")
            << AppLanguage::ar << busy << LoadedLatency{}
            << QStringList{"التقييم 67 · تحت الضغط: لم يُقَس", "الألعاب: ضعيف · البث: متوسط · مكالمات الفيديو: متوسط",
                           "اتصالك بحالة جيدة للألعاب والبث والمكالمات."};
        // One direction unknown; below idle shows 0, a half rounds up.
        QTest::newRow("en, upload unknown, half up")
            << AppLanguage::en << busy << LoadedLatency{32.5, std::nullopt}
            << QStringList{"Score 67 · Under load +13 ms ↓ / +-- ms ↑ · Grade A",
                           "Gaming: Average · Streaming: Good · Video calls: Good",
                           "Your connection is in good shape for gaming, streaming and calls."};
        QTest::newRow("en, below idle")
            << AppLanguage::en << busy << LoadedLatency{std::nullopt, 18.6}
            << QStringList{"Score 67 · Under load +-- ms ↓ / +0 ms ↑ · Grade A+",
                           "Gaming: Good · Streaming: Good · Video calls: Good",
                           "Your connection is in good shape for gaming, streaming and calls."};
        const SpeedReading far(120, 100, 20, 4);
        QTest::newRow("ar, idle high") << AppLanguage::ar << far << LoadedLatency{130, 125}
                                       << QStringList{"التقييم 42 · تحت الضغط +10 ms ↓ / +5 ms ↑ · الدرجة A",
                                                      "الألعاب: سيئ · البث: متوسط · مكالمات الفيديو: ضعيف",
                                                      "زمن الاستجابة مرتفع حتى دون ضغط. قد يساعد الكابل أو خادم أقرب."};
        const SpeedReading shaky(20, 100, 20, 30);
        QTest::newRow("en, jitter") << AppLanguage::en << shaky << LoadedLatency{}
                                    << QStringList{"Score 62 · Under load: not measured",
                                                   "Gaming: Poor · Streaming: Average · Video calls: Poor",
                                                   "Latency is unstable. Move closer to the Wi-Fi router or use a cable."};
        const SpeedReading slow(20, 5, 20, 4);
        QTest::newRow("ar, slow download") << AppLanguage::ar << slow << LoadedLatency{}
                                           << QStringList{"التقييم 45 · تحت الضغط: لم يُقَس",
                                                          "الألعاب: ضعيف · البث: سيئ · مكالمات الفيديو: متوسط",
                                                          "التحميل بطيء للفيديو عالي الدقة. تحقق من الأجهزة الأخرى على الخط."};
        const SpeedReading lowUp(20, 100, 2, 4);
        QTest::newRow("en, low upload") << AppLanguage::en << lowUp << LoadedLatency{}
                                        << QStringList{"Score 58 · Under load: not measured",
                                                       "Gaming: Poor · Streaming: Average · Video calls: Average",
                                                       "Upload is low for video calls."};
        QTest::newRow("ar, low upload") << AppLanguage::ar << lowUp << LoadedLatency{}
                                        << QStringList{"التقييم 58 · تحت الضغط: لم يُقَس",
                                                       "الألعاب: ضعيف · البث: متوسط · مكالمات الفيديو: متوسط",
                                                       "الرفع منخفض لمكالمات الفيديو."};
    }

    void speedLines()
    {
        QFETCH(AppLanguage, language);
        QFETCH(SpeedReading, reading);
        QFETCH(LoadedLatency, loaded);
        QFETCH(QStringList, lines);
        QCOMPARE(speedHintLines(language, reading, loaded), lines);
    }

    void profileLines_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QList<ProfileResult>>("results");
        QTest::addColumn<QStringList>("lines");
        const QList<ProfileResult> results{profileResult("Steam", 40, 6), profileResult("Riot", 72.5, 1)};
        QTest::newRow("en") << AppLanguage::en << results
                            << QStringList{"Score 78", "Fastest route: Steam, 40 ms — good"};
        QTest::newRow("ar") << AppLanguage::ar << results << QStringList{"التقييم 78", "أسرع مسار: Steam، 40 ms — جيد"};
        QTest::newRow("en excellent, half up") << AppLanguage::en << QList<ProfileResult>{profileResult("DNS", 12.5, 0)}
                                               << QStringList{"Score 94", "Fastest route: DNS, 13 ms — excellent"};
        QTest::newRow("ar fair") << AppLanguage::ar << QList<ProfileResult>{profileResult("Kick", 80, 0)}
                                 << QStringList{"التقييم 60", "أسرع مسار: Kick، 80 ms — مقبول"};
        QTest::newRow("en slow") << AppLanguage::en << QList<ProfileResult>{profileResult("Kick", 150, 0)}
                                 << QStringList{"Score 25", "Fastest route: Kick, 150 ms — slow"};
        QTest::newRow("ar slow") << AppLanguage::ar << QList<ProfileResult>{profileResult("Kick", 150, 0)}
                                 << QStringList{"التقييم 25", "أسرع مسار: Kick، 150 ms — بطيء"};
        QTest::newRow("ar excellent") << AppLanguage::ar << QList<ProfileResult>{profileResult("DNS", 12.5, 0)}
                                      << QStringList{"التقييم 94", "أسرع مسار: DNS، 13 ms — ممتاز"};
        QTest::newRow("en fair") << AppLanguage::en << QList<ProfileResult>{profileResult("Kick", 80, 0)}
                                 << QStringList{"Score 60", "Fastest route: Kick, 80 ms — fair"};
    }

    void profileLines()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QList<ProfileResult>, results);
        QFETCH(QStringList, lines);
        QCOMPARE(profileHintLines(language, results), lines);
    }
};

VYN_TEST_GUILESS_MAIN(TestQualityHints)

#include "test_quality_hints.moc"
