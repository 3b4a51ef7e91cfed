#include "ui/bottom_status.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "state/announcement.h"
#include "ui/accessible_roles.h"
#include "ui/plain_text_label.h"
#include "ui/run_announcer.h"
#include "ui/small_spinner.h"

#include <QHBoxLayout>

BottomStatus::BottomStatus(QWidget *parent)
    : QWidget(parent), spinner_(new SmallSpinner(this)), label_(new PlainTextLabel(this)),
      announcer_(new RunAnnouncer(this))
{
    installAccessibleRoles();
    // The row follows the screen's right-to-left direction in both languages,
    // so the spinner stands at the right of the text.
    setLayoutDirection(Qt::RightToLeft);
    setMinimumHeight(42);
    label_->setObjectName(QStringLiteral("bottomStatusText"));
    label_->setFont(appFont(14, 700));
    label_->setColor(colors::lightText);
    label_->setMaxLines(2);
    label_->setAlignment(Qt::AlignHCenter);
    // Status lines come in either language; each reads in its own direction.
    label_->setTextDirection(Qt::LayoutDirectionAuto);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    refresh();
}

void BottomStatus::setStatus(const QString &status)
{
    if (status == status_) {
        return;
    }
    status_ = status;
    refresh();
}

void BottomStatus::setRunning(bool running)
{
    if (running == running_) {
        return;
    }
    running_ = running;
    refresh();
}

void BottomStatus::setAnnouncement(std::uint64_t count, const Announcement &announcement, AppLanguage language)
{
    if (count != announcer_->count()) {
        announcer_->announce(count, announcement.in(language));
    }
}

void BottomStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Outside the layout: the announcer covers the status area, so a screen
    // reader that shows where it is points at the line.
    announcer_->setGeometry(rect());
}

QSize BottomStatus::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {hint.width(), std::max(hint.height(), 42)};
}

QSize BottomStatus::minimumSizeHint() const
{
    const QSize hint = QWidget::minimumSizeHint();
    return {std::max(hint.width(), 0), std::max(hint.height(), 42)};
}

void BottomStatus::refresh()
{
    spinner_->setVisible(running_);
    label_->setText(status_);
    label_->setVisible(!status_.isEmpty());
    setAccessibleNameIfChanged(this, status_);
    updateGeometry();
}
