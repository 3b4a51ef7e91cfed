/*
 * Supplies the generic choice row with the theme's default and label lookup.
 */
#include "ui/theme_setting.h"

#include "model/texts.h"

ThemeSetting::ThemeSetting(QWidget *parent)
    : ChoiceSetting(QStringLiteral("palette"), AppThemeStyle::neon, texts::themeRow, themeLabel, parent)
{
}

QString ThemeSetting::themeLabel(AppThemeStyle theme, AppLanguage language)
{
    // The table needs an entry for every style, in enumIndex order.
    return texts::themeLabels[std::size_t(enumIndex(theme))].in(language);
}
