#include "paint/app_fonts.h"

#include <QFontDatabase>
#include <QtGlobal>

#include <utility>

bool registerAppFonts()
{
    return registerFontFiles({
        QStringLiteral(":/fonts/tajawal-200.ttf"),
        QStringLiteral(":/fonts/tajawal-300.ttf"),
        QStringLiteral(":/fonts/tajawal-400.ttf"),
        QStringLiteral(":/fonts/tajawal-500.ttf"),
        QStringLiteral(":/fonts/tajawal-700.ttf"),
        QStringLiteral(":/fonts/tajawal-800.ttf"),
        QStringLiteral(":/fonts/tajawal-900.ttf"),
        QStringLiteral(":/fonts/material-icons-round.woff2"),
    });
}

bool registerFontFiles(const QStringList &files)
{
    QStringList failed;
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(file) < 0) {
            failed.append(file);
        }
    }
    // The app still runs on the system's fonts, but looks wrong: whoever
    // starts it should learn why, without a line for every later attempt.
    static bool reported = false;
    if (!failed.isEmpty() && !std::exchange(reported, true)) {
        qWarning("vyn-speed-test: could not load the font files %s; using the system's fonts instead",
                 qPrintable(failed.join(QStringLiteral(", "))));
    }
    return failed.isEmpty();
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
