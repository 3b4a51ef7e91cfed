/*
 * Defines three constant values, two of them holding nothing but defaults.
 */
#include "core/records.h"

const SpeedReading emptyReading{};
const NetworkIdentity offlineIdentity{false};
const CancelledTest cancelledTest{};
