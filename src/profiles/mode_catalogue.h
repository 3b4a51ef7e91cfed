#pragma once

#include "model/records.h"

// The fixed catalogue behind the four modes: descriptors with their probed
// targets, short labels and the target cards' second lines.

TestModeInfo modeInfo(TestMode mode);
QString modeLabel(TestMode mode, AppLanguage language);
QString targetRegion(const ProfileTarget &target, AppLanguage language);
