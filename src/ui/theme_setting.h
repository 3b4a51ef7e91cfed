#pragma once

#include "core/enums.h"
#include "ui/inline_option_setting.h"

#include <functional>

class OptionChip;

// The theme row. The labels go by position: the default `neon` style is
// offered as "Classic" and `ocean` as "Neon".
class ThemeSetting : public InlineOptionSetting {
public:
    explicit ThemeSetting(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    void setTheme(AppThemeStyle theme);
    void setOnChanged(std::function<void(AppThemeStyle)> onChanged);

    OptionChip *chip(AppThemeStyle theme) const;
    static QString themeLabel(AppThemeStyle theme, AppLanguage language);

private:
    void refresh();

    AppLanguage language_ = AppLanguage::ar;
    AppThemeStyle theme_ = AppThemeStyle::neon;
    std::function<void(AppThemeStyle)> onChanged_;
    QList<OptionChip *> chips_;
};
