#pragma once

#include "model/enums.h"

#include <QString>

// What the status line under the start button says, kept as its meaning
// rather than as text: the line is written out in whichever language the
// screen shows when it is read, so a language switch after a run turns it too.
class StatusLine {
public:
    enum class Kind {
        none,
        // The idle line of a mode; empty for speed.
        modeIdle,
        testStopped,
        measuringDownload,
        measuringUpload,
        unableToMeasure,
        measured,
        measuredWithoutUpload,
        // The fastest target of a profile run, by name and rounded latency.
        bestRoute,
        // A profile run of a mode that failed.
        unableToTest,
    };

    StatusLine() = default;
    // A line that needs nothing but its kind.
    explicit StatusLine(Kind kind) : kind_(kind) {}

    static StatusLine modeIdle(TestMode mode);
    static StatusLine bestRoute(const QString &name, const QString &ms);
    static StatusLine unableToTest(TestMode mode);

    Kind kind() const { return kind_; }

    // The line in `language`.
    QString in(AppLanguage language) const;

    bool operator==(const StatusLine &) const = default;

private:
    Kind kind_ = Kind::none;
    TestMode mode_ = TestMode::speed;
    QString name_;
    QString ms_;
};
