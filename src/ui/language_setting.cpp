/*
 * Builds a row with two language chips and words it in the current language. A tap only passes the
 * chip's language to onChanged_; the selection and the texts move when setLanguage is called,
 * which stores the language and runs refresh.
 */
#include "ui/language_setting.h"

#include "ui/accessible_roles.h"

#include "model/texts.h"
#include "ui/language_chip.h"
#include "ui/settings_icon.h"
#include "ui/settings_text_block.h"

#include <QHBoxLayout>

LanguageSetting::LanguageSetting(QWidget *parent)
    : SettingsCard(parent), icon_(new SettingsIcon(this)), text_(new SettingsTextBlock(this)),
      arabic_(new LanguageChip(this)), english_(new LanguageChip(this))
{
    icon_->setIcon(QStringLiteral("language"));
    arabic_->setLabel(QStringLiteral("AR"));
    english_->setLabel(QStringLiteral("EN"));
    arabic_->setOnTap([this] {
        // Checked on each tap, so the callback may be set after construction, and without one a
        // tap does nothing.
        if (onChanged_) {
            onChanged_(AppLanguage::ar);
        }
    });
    english_->setOnTap([this] {
        if (onChanged_) {
            onChanged_(AppLanguage::en);
        }
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(arabic_);
    chips->addWidget(english_);
    row->addLayout(chips);
    // Needed here because setLanguage returns early for the starting language and would leave the
    // texts empty.
    refresh();
}

void LanguageSetting::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

void LanguageSetting::setOnChanged(std::function<void(AppLanguage)> onChanged)
{
    onChanged_ = std::move(onChanged);
}

LanguageChip *LanguageSetting::chip(AppLanguage language) const
{
    return language == AppLanguage::ar ? arabic_ : english_;
}

void LanguageSetting::refresh()
{
    const bool ar = language_ == AppLanguage::ar;
    text_->setTitle(texts::languageRow.title.in(language_));
    text_->setSubtitle(texts::languageRow.subtitle.in(language_));
    // One flag drives both chips, so exactly one is selected.
    arabic_->setSelected(ar);
    english_->setSelected(!ar);
    // The visible labels stay "AR" and "EN"; the accessible names follow the current language.
    setAccessibleNameIfChanged(arabic_, texts::arabicLanguage.in(language_));
    setAccessibleNameIfChanged(english_, texts::englishLanguage.in(language_));
}
