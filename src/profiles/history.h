#pragma once

#include "model/records.h"

#include <QList>

// The history keeps this many entries, newest first.
inline constexpr qsizetype historyLimit = 5;

// The line a finished run leaves in the history. In speed mode it is made from
// the reading, in the profile modes from the results; the title is the mode's
// label in `language` and stays in that language.
TestHistoryEntry makeHistoryEntry(TestMode mode, AppLanguage language, const SpeedReading &reading,
                                  const QList<ProfileResult> &results);

// A new history with `entry` in front of `history`, cut to `historyLimit`.
QList<TestHistoryEntry> withNewestEntry(const TestHistoryEntry &entry, const QList<TestHistoryEntry> &history);
