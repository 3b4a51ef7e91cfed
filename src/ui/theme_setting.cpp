#include "ui/theme_setting.h"

ThemeSetting::ThemeSetting(QWidget *parent)
    : ChoiceSetting(QStringLiteral("palette"), AppThemeStyle::neon,
                    {QString::fromUtf8("الثيم"), QStringLiteral("Theme"),
                     QString::fromUtf8("بدّل أجواء الواجهة بدون تغيير وظيفة القياس."),
                     QStringLiteral("Change the interface mood without changing test behavior.")},
                    themeLabel, parent)
{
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
