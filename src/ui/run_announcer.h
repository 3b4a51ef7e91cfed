#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>

// What tells a screen reader the steps of a run. Qt 6.4 has no announcement
// event, and Orca speaks a name change only for the object that has the
// focus, which the status line never has; what it does speak on its own is
// a notification that appears. So each announcement is a notification of its
// own, named once with its text and shown over the status area; it draws
// nothing and takes no input.
//
// A screen reader reads the name when it gets to the event, which on a busy
// machine can be long after the next step: a notification renamed for each
// step would have two steps a few milliseconds apart (a stop and its end, a
// ping series on a fast line) both heard as the second. Each keeps its own
// name, the last few stay for a late reader, and a new one waits a moment
// after the one before so speech does not cut it off.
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
    // The notifications shown, oldest first; the widget itself stays hidden.
    QList<QWidget *> shown_;
};
