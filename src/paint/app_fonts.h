#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Registers the embedded Tajawal faces and the Material Icons Round font with
// the application's font database. Returns false when a face failed to load.
// Needs a QGuiApplication.
bool registerAppFonts();

// Registers font `files` (paths or resources). A face that fails to load is
// named on stderr, once per process for all such failures; the texts then
// fall back to the system's fonts. Returns false when any failed.
bool registerFontFiles(const QStringList &files);

// The family every text of the app is set in.
inline const QString appFontFamily = QStringLiteral("Tajawal");
// The family of the rounded icon glyphs, drawn by ligature name ("speed", "tune").
inline const QString iconFontFamily = QStringLiteral("Material Icons Round");

// Tajawal at a pixel size and CSS weight (400, 700, 800, 900 ...).
QFont appFont(double pixelSize, int weight = 400);
// The icon font at a pixel size.
QFont iconFont(double pixelSize);
