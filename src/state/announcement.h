#pragma once

#include "model/enums.h"
#include "model/records.h"
#include "state/status_line.h"

#include <QString>
#include <QStringList>

#include <functional>

// What a screen reader is told when a run reaches a step that a listener
// cannot see: a phase that starts, or the way the run ended. It is the
// status line of that moment, and after a measured speed run also the
// figures the pills show, since "Measured" alone tells a listener nothing.
// Kept as meaning, like the status line, and written out in the language
// of the moment it is read.
class Announcement {
public:
    Announcement() = default;
    // `figures` are read out after the line; absent figures are left out.
    explicit Announcement(const StatusLine &line, const SpeedReading &figures = SpeedReading())
        : line_(line), figures_(figures)
    {
    }

    // Steps that change no status line: the ping series begins (its line is
    // empty), and a stop was asked for.
    static Announcement measuringPing();
    static Announcement stopAsked();

    // The same announcement with lines read out after it, in the language of
    // the moment: the quality card's first lines after a result.
    Announcement followedBy(std::function<QStringList(AppLanguage)> lines) const;

    const StatusLine &line() const { return line_; }

    // The announcement in `language`.
    QString in(AppLanguage language) const;

private:
    enum class Step { line, measuringPing, stopAsked };

    Step step_ = Step::line;
    StatusLine line_;
    SpeedReading figures_;
    std::function<QStringList(AppLanguage)> after_;
};
