#include "model/texts.h"
#include "paint/app_fonts.h"
#include "profiles/history.h"
#include "profiles/mode_catalogue.h"
#include "profiles/quality_hints.h"
#include "state/status_line.h"
#include "support/profile_results.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/footer_network_text.h"
#include "ui/history_strip.h"
#include "ui/plain_text_label.h"
#include "ui/server_bar.h"
#include "ui/target_card.h"

#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <vector>

// Lines that mix Arabic with figures, units and service names, laid out in
// the direction their view gives them. The bidi algorithm left to itself
// splits "+16 ms ↓" inside a right-to-left line into runs that land apart
// ("16+", an arrow beside the other figure); these cases read where each
// character's glyph lands and prove that every figure stays whole, reads left
// to right, and that the pieces of a line follow one another in the order the
// line is read.

namespace {

bool isArabic(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

// The x of the first glyph of each character of `text`, laid out on one line
// as the views do; none for a character that draws nothing (the bidi controls).
std::vector<std::optional<double>> glyphLefts(const QString &text, Qt::LayoutDirection direction)
{
    QTextLayout layout(text, appFont(12, 700));
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();

    std::vector<std::optional<double>> lefts(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        if ((c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F)
            continue;
        for (const QGlyphRun &run : layout.glyphRuns(int(i), 1)) {
            for (const QPointF &position : run.positions()) {
                auto &left = lefts[std::size_t(i)];
                left = left ? std::min(*left, position.x()) : position.x();
            }
        }
    }
    return lefts;
}

// Empty when `pieces` appear in `text` in that order and, laid out in
// `paragraph`, each stays whole (no other glyph lands among its glyphs), a
// piece without Arabic reads left to right, and each piece stands after the
// one before it in `reading` (to its left when read right to left).
QString misplaced(const QString &text, Qt::LayoutDirection paragraph, Qt::LayoutDirection reading,
                  const QStringList &pieces)
{
    const auto lefts = glyphLefts(text, paragraph);
    struct Span {
        qsizetype from, to;
        double left, right;
    };
    std::vector<Span> spans;
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0)
            return QString("\"%1\" is not in the line after position %2").arg(piece).arg(from);
        Span span{at, at + piece.size(), 1e9, -1e9};
        std::optional<double> previous;
        for (qsizetype i = span.from; i < span.to; ++i) {
            const auto x = lefts[std::size_t(i)];
            if (!x)
                continue;
            span.left = std::min(span.left, *x);
            span.right = std::max(span.right, *x);
            if (!isArabic(piece) && previous && *x < *previous - 0.01)
                return QString("\"%1\" does not read left to right").arg(piece);
            previous = x;
        }
        if (span.right < span.left)
            return QString("\"%1\" draws nothing").arg(piece);
        spans.push_back(span);
        from = span.to;
    }
    for (const Span &span : spans) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto x = lefts[std::size_t(i)];
            if ((i < span.from || i >= span.to) && x && *x > span.left + 0.01 && *x < span.right - 0.01)
                return QString("'%1' lands inside \"%2\"").arg(text[i]).arg(text.mid(span.from, span.to - span.from));
        }
    }
    for (std::size_t k = 1; k < spans.size(); ++k) {
        const Span &before = spans[k - 1];
        const Span &after = spans[k];
        const bool inOrder = reading == Qt::RightToLeft ? after.right < before.left : after.left > before.right;
        if (!inOrder)
            return QString("\"%1\" does not follow \"%2\"")
                .arg(text.mid(after.from, after.to - after.from), text.mid(before.from, before.to - before.from));
    }
    return QString();
}

Qt::LayoutDirection directionOf(AppLanguage language)
{
    return language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

// The direction a label lays its text out in, as PlainTextLabel resolves it.
Qt::LayoutDirection directionOf(const PlainTextLabel &label)
{
    if (label.textDirection() != Qt::LayoutDirectionAuto)
        return label.textDirection();
    return label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

const char *nameOf(AppLanguage language)
{
    return language == AppLanguage::ar ? "ar" : "en";
}

} // namespace

Q_DECLARE_METATYPE(Qt::LayoutDirection)

class TestMixedLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }

    void piecesInOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("paragraph");
        QTest::addColumn<Qt::LayoutDirection>("reading");
        QTest::addColumn<QStringList>("pieces");

        for (AppLanguage language : {AppLanguage::ar, AppLanguage::en}) {
            const bool ar = language == AppLanguage::ar;
            const Qt::LayoutDirection direction = directionOf(language);
            const auto row = [&](const char *what, const QString &text, const QStringList &pieces,
                                 std::optional<Qt::LayoutDirection> paragraph = std::nullopt) {
                QTest::addRow("%s, %s", nameOf(language), what)
                    << text << paragraph.value_or(direction) << paragraph.value_or(direction) << pieces;
            };

            // The quality card: the increase per direction with its sign,
            // unit and arrow; a grade with a sign; the increase in a sentence.
            const SpeedReading reading(20, 100, 20, 4);
            const QStringList underLoad =
                speedHintLines(language, reading, LoadedLatency{36, 59}); // +16 / +39 ms, grade B
            row("card, under load", underLoad[0],
                {ar ? "التقييم" : "Score", "67", "·", ar ? "تحت الضغط" : "Under load", "+16 ms ↓", "/", "+39 ms ↑",
                 "·", ar ? "الدرجة" : "Grade", "B"});
            const QStringList oneWay = speedHintLines(language, reading, LoadedLatency{22, std::nullopt});
            row("card, one direction, grade A+", oneWay[0],
                {ar ? "تحت الضغط" : "Under load", "+2 ms ↓", "/", "+-- ms ↑", ar ? "الدرجة" : "Grade", "A+"});
            const QStringList busy = speedHintLines(language, reading, LoadedLatency{145.4, 35});
            row("card, bufferbloat advice", busy[2],
                ar ? QStringList{"يرتفع زمن الاستجابة", "125 ms", "عند انشغال الخط.", "SQM", "الراوتر."}
                   : QStringList{"Latency rises by", "125 ms", "when the line is busy.", "SQM", "router."});
            const QStringList profile =
                profileHintLines(language, {profileResult("Steam", 40, 6), profileResult("Riot", 72.5, 1)});
            row("card, fastest route", profile[1],
                {ar ? "أسرع مسار:" : "Fastest route:", "Steam", ar ? "،" : ",", "40 ms", "—", ar ? "جيد" : "good"});

            // The ping line under the pills, and the same words in a result's
            // announcement.
            row("ping line", texts::pingSummary(language, "23", QString("4")),
                {ar ? "البنغ" : "Ping", "23 ms", "•", ar ? "تذبذب" : "Jitter", "4 ms"});

            // The status line names the best route; its label lays it out in
            // the direction of its first letter.
            PlainTextLabel status;
            status.setTextDirection(Qt::LayoutDirectionAuto);
            status.setText(StatusLine::bestRoute("Valorant", "7").in(language));
            row("status, best route", status.text(),
                {ar ? "أفضل خيار:" : "Best route:", "Valorant", "(", "7 ms", ")"}, directionOf(status));

            // Target cards: the region line in the language's direction, the
            // value left to right.
            const ProfileTarget cs2 = modeInfo(TestMode::gaming).targets()[1];
            TargetCard card(cs2);
            card.setLanguage(language);
            card.setResult(ProfileResult(cs2, 43.4, 2));
            row("target card, region", card.regionText(),
                ar ? QStringList{"مسار", "Steam"} : QStringList{"Steam", "route"});
            row("target card, address", TargetCard(modeInfo(TestMode::network).targets()[0]).regionText(),
                {"1.1.1.1"});
            row("target card, value", card.valueText(), {"43 ms"}, Qt::LeftToRight);

            // The footer: the country line and the line of mode, server and version.
            ServerBar bar;
            bar.setLanguage(language);
            bar.setMode(TestMode::gaming);
            bar.setServer(SpeedServer::vyn);
            bar.setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("SA"), {}, {}));
            const PlainTextLabel *country = bar.networkText()->countryLine();
            row("footer, country", country->text(), {ar ? "البلد:" : "Country:", "SA"}, directionOf(*country));
            const PlainTextLabel *info = bar.infoLabel();
            row("footer, mode and server", info->text(),
                {ar ? "الألعاب" : "Gaming", "•", "VYN Edge", "•", "DNS/Jitter", "•", "v0.1"}, directionOf(*info));

            // History entries keep the order of the language they were made
            // in, under either language.
            const SpeedReading both(18.0, 597.9, 1851.6, 2.0);
            const QList<ProfileResult> gaming{ProfileResult(modeInfo(TestMode::gaming).targets()[0], 23.0, 2.0),
                                              ProfileResult(cs2, 13.0, 1.0)};
            for (AppLanguage screen : {AppLanguage::ar, AppLanguage::en}) {
                const auto historyRow = [&](const char *what, const TestHistoryEntry &entry,
                                            const QStringList &pieces) {
                    QTest::addRow("%s, history %s, %s screen", nameOf(language), what, nameOf(screen))
                        << HistoryStrip::drawnRowText(entry) << directionOf(screen) << direction << pieces;
                };
                historyRow("speed", makeHistoryEntry(TestMode::speed, language, both, {}),
                           {ar ? "السرعة" : "Speed", "•", "597.9 ↓", "/", "1851.6 ↑ Mbps"});
                historyRow("speed without upload",
                           makeHistoryEntry(TestMode::speed, language, SpeedReading(18.0, 64.2, std::nullopt, 2.0), {}),
                           {ar ? "السرعة" : "Speed", "•", "64.2 ↓", "/", "Web ↑ Mbps"});
                historyRow("gaming", makeHistoryEntry(TestMode::gaming, language, emptyReading, gaming),
                           {ar ? "الألعاب" : "Gaming", "•", "CS2", "•", "13 ms"});
            }
        }
    }

    void piecesInOrder()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, paragraph);
        QFETCH(Qt::LayoutDirection, reading);
        QFETCH(QStringList, pieces);
        const QString fault = misplaced(text, paragraph, reading, pieces);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + " in: " + text));
    }
};

VYN_TEST_MAIN(TestMixedLines)

#include "test_mixed_lines.moc"
