#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// The one object a screen reader follows for the steps of a run. Qt 6.4 has
// no announcement event, and Orca speaks a name change only for the object
// that has the focus, which the status line never has; what it does speak
// on its own is a notification that appears. So each announcement is this
// notification, named with the text, hidden and shown again; it draws
// nothing and takes no input.
//
// A screen reader reads the name when it gets to the event, which can be
// after the next step has renamed the notification: two steps a few
// milliseconds apart (a stop and its end, a ping series on a fast line)
// would both be heard as the second. So each announcement keeps the stage
// for a moment, and the next waits its turn.
class RunAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit RunAnnouncer(QWidget *parent = nullptr);

    // The least time an announcement is shown before the next one.
    static constexpr int spacingMs = 250;

    // Announces `text` when `count` differs from the last one announced; the
    // state's count of announcements, so a rebuild that repeats it says
    // nothing again.
    void announce(std::uint64_t count, const QString &text);

    std::uint64_t count() const { return count_; }

private:
    void showNext();

    std::uint64_t count_ = 0;
    QStringList waiting_;
    QTimer spacing_;
};
