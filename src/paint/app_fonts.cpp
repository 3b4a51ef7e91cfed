#include "paint/app_fonts.h"

#include <QFontDatabase>

bool registerAppFonts()
{
    static const char *const files[] = {
        ":/fonts/tajawal-200.ttf", ":/fonts/tajawal-300.ttf", ":/fonts/tajawal-400.ttf",
        ":/fonts/tajawal-500.ttf", ":/fonts/tajawal-700.ttf", ":/fonts/tajawal-800.ttf",
        ":/fonts/tajawal-900.ttf", ":/fonts/material-icons-round.woff2",
    };
    bool ok = true;
    for (const char *file : files) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            ok = false;
        }
    }
    return ok;
}

QFont appFont(double pixelSize, int weight)
{
    QFont font(appFontFamily);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    if (pixelSize != double(font.pixelSize())) {
        // Fractional sizes matter for the gauge text (0.24 x size); QFont keeps
        // them only as point sizes, and 1 px = 0.75 pt at 96 dpi logical.
        font.setPointSizeF(pixelSize * 0.75);
    }
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont iconFont(double pixelSize)
{
    QFont font(iconFontFamily);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}
