#pragma once

#include <QFont>
#include <QString>

// Registers the embedded Tajawal faces and the Material Icons Round font with
// the application's font database. Returns false when a face failed to load.
// Needs a QGuiApplication.
bool registerAppFonts();

// The family every text of the app is set in.
inline const QString appFontFamily = QStringLiteral("Tajawal");
// The family of the rounded icon glyphs, drawn by ligature name ("speed", "tune").
inline const QString iconFontFamily = QStringLiteral("Material Icons Round");

// Tajawal at a pixel size and CSS weight (400, 700, 800, 900 ...).
QFont appFont(double pixelSize, int weight = 400);
// The icon font at a pixel size.
QFont iconFont(double pixelSize);
