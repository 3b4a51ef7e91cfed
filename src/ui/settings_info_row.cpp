/*
 * Places an icon beside a text block and passes the icon, title and body on to those two children.
 */
#include "ui/settings_info_row.h"

#include "ui/settings_icon.h"
#include "ui/settings_text_block.h"

#include <QHBoxLayout>

SettingsInfoRow::SettingsInfoRow(QWidget *parent)
    : QWidget(parent), icon_(new SettingsIcon(this, 20)), text_(new SettingsTextBlock(this, 13.0))
{
    setLayoutDirection(Qt::RightToLeft);
    icon_->setColor(QColor::fromRgba(0xFFFFC14A));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    // Under the right-to-left direction the first widget added lands at the right end; the text's
    // stretch of 1 takes the width left over.
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1, Qt::AlignTop);
}

void SettingsInfoRow::setIcon(const QString &ligature)
{
    icon_->setIcon(ligature);
}

void SettingsInfoRow::setTitle(const QString &title)
{
    text_->setTitle(title);
}

void SettingsInfoRow::setBody(const QString &body)
{
    text_->setSubtitle(body);
}
