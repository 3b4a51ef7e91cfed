#pragma once

#include "ui/choice_setting.h"

// The theme row. The labels go by position: the default `neon` style is
// offered as "Classic" and `ocean` as "Neon".
class ThemeSetting : public ChoiceSetting<AppThemeStyle> {
public:
    explicit ThemeSetting(QWidget *parent = nullptr);

    void setTheme(AppThemeStyle theme) { setValue(theme); }
    static QString themeLabel(AppThemeStyle theme, AppLanguage language);
};
