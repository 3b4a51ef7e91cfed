/*
 * The static local makes registration run once, however often tests call.
 */
#include "support/support.h"

#include "paint/app_fonts.h"

void ensureAppFonts()
{
    static const bool registered = registerAppFonts();
    Q_UNUSED(registered);
}
