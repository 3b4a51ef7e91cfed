#pragma once

#include "model/enums.h"
#include "ui/settings_card.h"

#include <functional>

class LanguageChip;
class SettingsIcon;
class SettingsTextBlock;

// The language row: "AR" and "EN" chips; a tap reports that language, also
// when it is already the current one.
class LanguageSetting : public SettingsCard {
public:
    explicit LanguageSetting(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    AppLanguage language() const { return language_; }
    void setOnChanged(std::function<void(AppLanguage)> onChanged);

    LanguageChip *chip(AppLanguage language) const;
    SettingsTextBlock *textBlock() const { return text_; }

private:
    void refresh();

    AppLanguage language_ = AppLanguage::ar;
    std::function<void(AppLanguage)> onChanged_;
    SettingsIcon *icon_;
    SettingsTextBlock *text_;
    LanguageChip *arabic_;
    LanguageChip *english_;
};
