/*
 * Decides whether two model records carry the same values, comparing them through their getters.
 * The larger comparisons are built from the smaller ones: optionals are first matched on presence
 * and lists on length, and only then are the contents read. List order counts, so the same entries
 * in another order are different.
 */
#include "ui/view_inputs.h"

namespace {

// Bit-for-bit equality, so that a NaN that arrives twice counts as unchanged.
bool sameValue(double a, double b)
{
    // Only a NaN differs from itself, so the second half holds just when both are NaN; 0.0 and
    // -0.0 are equal by the first half.
    return a == b || (a != a && b != b);
}

} // namespace

bool sameNumber(const std::optional<double> &a, const std::optional<double> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // Presence matches by here, so testing a alone makes both dereferences valid; two empty values
    // are equal.
    return !a || sameValue(*a, *b);
}

bool sameReading(const SpeedReading &a, const SpeedReading &b)
{
    return sameNumber(a.pingMs(), b.pingMs()) && sameNumber(a.downloadMbps(), b.downloadMbps()) &&
           sameNumber(a.uploadMbps(), b.uploadMbps()) && sameNumber(a.jitterMs(), b.jitterMs());
}

bool sameTarget(const ProfileTarget &a, const ProfileTarget &b)
{
    return a.name() == b.name() && a.region() == b.region() && a.icon() == b.icon() && a.uri() == b.uri();
}

bool sameResult(const std::optional<ProfileResult> &a, const std::optional<ProfileResult> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (sameTarget(a->target(), b->target()) && sameValue(a->averageMs(), b->averageMs()) &&
                  sameValue(a->jitterMs(), b->jitterMs()));
}

bool sameResults(const QList<ProfileResult> &a, const QList<ProfileResult> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Equal sizes keep b[i] in range.
        if (!sameResult(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

bool sameEntries(const QList<TestHistoryEntry> &a, const QList<TestHistoryEntry> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].score() != b[i].score() || a[i].title() != b[i].title() || a[i].summary() != b[i].summary()) {
            return false;
        }
    }
    return true;
}
