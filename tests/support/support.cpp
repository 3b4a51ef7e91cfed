#include "support/support.h"

#include "core/app_fonts.h"

void ensureAppFonts()
{
    static const bool registered = registerAppFonts();
    Q_UNUSED(registered);
}
