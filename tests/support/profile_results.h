#pragma once

#include "model/records.h"

#include <QString>

// A profile result for a target that only its name tells apart.
inline ProfileResult profileResult(const QString &name, double averageMs, double jitterMs)
{
    return ProfileResult(ProfileTarget(name, "Region", "adjust", "https://example.com/favicon.ico"), averageMs, jitterMs);
}
