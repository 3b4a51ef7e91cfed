#include "ui/run_announcer.h"

#include "ui/accessible_roles.h"

RunAnnouncer::RunAnnouncer(QWidget *parent) : QWidget(parent)
{
    installAccessibleRoles();
    setObjectName(QStringLiteral("runAnnouncer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Nothing to tell before the first step of a run.
    setVisible(false);
    spacing_.setSingleShot(true);
    spacing_.setInterval(spacingMs);
    connect(&spacing_, &QTimer::timeout, this, &RunAnnouncer::showNext);
}

void RunAnnouncer::announce(std::uint64_t count, const QString &text)
{
    if (count == count_) {
        return;
    }
    count_ = count;
    waiting_.append(text);
    if (!spacing_.isActive()) {
        showNext();
    }
}

void RunAnnouncer::showNext()
{
    if (waiting_.isEmpty() || parentWidget() == nullptr) {
        return;
    }
    // A sibling over the same area: the appearance is what the screen reader
    // speaks, also when the text is the same as the last one's.
    auto *note = new QWidget(parentWidget());
    note->setObjectName(QStringLiteral("runAnnouncement"));
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setFocusPolicy(Qt::NoFocus);
    note->setGeometry(geometry());
    note->setAccessibleName(waiting_.takeFirst());
    note->show();
    shown_.append(note);
    // Enough for a reader that is seconds behind; older ones go.
    constexpr qsizetype kept = 8;
    while (shown_.size() > kept) {
        delete shown_.takeFirst();
    }
    spacing_.start();
}
