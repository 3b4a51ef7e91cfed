/*
 * Turns a finished run into a history entry and puts entries in front of a bounded list.
 * makeHistoryEntry() picks the score and summary by mode: speed mode uses only the reading, other
 * modes only the profile results. The texts are fixed when the entry is made.
 */
#include "profiles/history.h"

#include "model/number_text.h"
#include "profiles/mode_catalogue.h"
#include "profiles/scoring.h"

namespace {

QString speedSummary(const SpeedReading &reading)
{
    // Each direction may be missing on its own, and a missing upload reads "Web" rather than
    // dashes.
    const QString download = reading.downloadMbps() ? fixedText(*reading.downloadMbps(), 1) : QStringLiteral("--");
    const QString upload = reading.uploadMbps() ? fixedText(*reading.uploadMbps(), 1) : QStringLiteral("Web");
    return download + QStringLiteral(" ↓ / ") + upload + QStringLiteral(" ↑ Mbps");
}

QString profileSummary(const QList<ProfileResult> &results)
{
    const auto best = bestResult(results);
    // Without a best result there is no target to name.
    if (!best)
        return QStringLiteral("--");
    return best->target().name() + QStringLiteral(" • ") + fixedText(best->averageMs(), 0) + QStringLiteral(" ms");
}

} // namespace

TestHistoryEntry makeHistoryEntry(TestMode mode, AppLanguage language, const SpeedReading &reading,
                                  const QList<ProfileResult> &results)
{
    const QString title = modeLabel(mode, language);
    if (mode == TestMode::speed)
        return TestHistoryEntry(scoreSpeedReading(reading), title, speedSummary(reading));
    return TestHistoryEntry(scoreProfileResults(results), title, profileSummary(results));
}

QList<TestHistoryEntry> withNewestEntry(const TestHistoryEntry &entry, const QList<TestHistoryEntry> &history)
{
    QList<TestHistoryEntry> updated;
    updated.reserve(historyLimit);
    updated.append(entry);
    for (const auto &older : history) {
        // The new entry counts towards the limit: a full history of five keeps its first four and
        // drops the oldest.
        if (updated.size() == historyLimit)
            break;
        updated.append(older);
    }
    return updated;
}
