#include "ui/theme_setting.h"

#include "ui/option_chip.h"

ThemeSetting::ThemeSetting(QWidget *parent) : InlineOptionSetting(parent)
{
    setIcon(QStringLiteral("palette"));
    QList<QWidget *> options;
    for (AppThemeStyle theme : enumValues<AppThemeStyle>()) {
        auto *chip = new OptionChip;
        chip->setOnTap([this, theme] {
            if (onChanged_) {
                onChanged_(theme);
            }
        });
        chips_.append(chip);
        options.append(chip);
    }
    setOptions(options);
    refresh();
}

QString ThemeSetting::themeLabel(AppThemeStyle theme, AppLanguage language)
{
    const bool ar = language == AppLanguage::ar;
    switch (theme) {
    case AppThemeStyle::neon:
        return ar ? QString::fromUtf8("كلاسيك") : QStringLiteral("Classic");
    case AppThemeStyle::ocean:
        return ar ? QString::fromUtf8("نيون") : QStringLiteral("Neon");
    case AppThemeStyle::graphite:
        return ar ? QString::fromUtf8("هادئ") : QStringLiteral("Calm");
    }
    return {};
}

void ThemeSetting::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

void ThemeSetting::setTheme(AppThemeStyle theme)
{
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    refresh();
}

void ThemeSetting::setOnChanged(std::function<void(AppThemeStyle)> onChanged)
{
    onChanged_ = std::move(onChanged);
}

OptionChip *ThemeSetting::chip(AppThemeStyle theme) const
{
    return chips_.at(enumIndex(theme));
}

void ThemeSetting::refresh()
{
    const bool ar = language_ == AppLanguage::ar;
    setTitle(ar ? QString::fromUtf8("الثيم") : QStringLiteral("Theme"));
    setSubtitle(ar ? QString::fromUtf8("بدّل أجواء الواجهة بدون تغيير وظيفة القياس.")
                   : QStringLiteral("Change the interface mood without changing test behavior."));
    for (AppThemeStyle theme : enumValues<AppThemeStyle>()) {
        OptionChip *option = chip(theme);
        option->setLabel(themeLabel(theme, language_));
        option->setSelected(theme == theme_);
    }
}
