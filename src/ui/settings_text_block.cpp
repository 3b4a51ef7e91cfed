#include "ui/settings_text_block.h"

#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/plain_text_label.h"

#include <QVBoxLayout>

SettingsTextBlock::SettingsTextBlock(QWidget *parent, double titleSize)
    : QWidget(parent), title_(new PlainTextLabel(this)), subtitle_(new PlainTextLabel(this))
{
    title_->setFont(appFont(titleSize, 800));
    title_->setColor(Qt::white);
    subtitle_->setFont(appFont(11.5, 400));
    subtitle_->setColor(colors::mutedText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    for (PlainTextLabel *text : {title_, subtitle_}) {
        // Aligned to the screen's edge, but each text in its own language's
        // order: an English sentence must not show its full stop first.
        text->setTextDirection(Qt::LayoutDirectionAuto);
        text->setAlignment(Qt::AlignRight);
        text->setMaxLines(0);
        text->setSizePolicy(policy);
    }
    // A title breaks between words or is cut short, never inside a word.
    title_->setWholeWords(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    setSizePolicy(policy);
}

void SettingsTextBlock::setTitle(const QString &title)
{
    title_->setText(title);
}

void SettingsTextBlock::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
}

QString SettingsTextBlock::title() const
{
    return title_->text();
}

QString SettingsTextBlock::subtitle() const
{
    return subtitle_->text();
}
