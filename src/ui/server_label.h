#pragma once

#include "model/enums.h"

#include <QString>

// Display name of a test server, as the footer and the server chips show it.
QString serverLabel(SpeedServer server, AppLanguage language);
