#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

// The one object a screen reader follows for the steps of a run. Qt 6.4 has
// no announcement event, and Orca speaks a name change only for the object
// that has the focus, which the status line never has; what it does speak
// on its own is a notification that appears. So each announcement is this
// notification, named with the text, hidden and shown again; it draws
// nothing and takes no input.
class RunAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit RunAnnouncer(QWidget *parent = nullptr);

    // Announces `text` when `count` differs from the last one announced; the
    // state's count of announcements, so a rebuild that repeats it says
    // nothing again.
    void announce(std::uint64_t count, const QString &text);

    std::uint64_t count() const { return count_; }

private:
    std::uint64_t count_ = 0;
};
