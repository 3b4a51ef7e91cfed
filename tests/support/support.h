#pragma once

#include <QString>

// Registers the embedded fonts once, so renders in tests use the app's faces.
void ensureAppFonts();
