#include "model/records.h"

const SpeedReading emptyReading{};
// GCC 12 with AddressSanitizer at -O0 reads the move of an empty std::optional<QString>
// as a use of its uninitialised payload; the optionals here are all empty.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
const NetworkIdentity offlineIdentity{false};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
const CancelledTest cancelledTest{};
