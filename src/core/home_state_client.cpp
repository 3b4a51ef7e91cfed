#include "core/home_state.h"

// Kept apart so that tests, which always inject a client, link without the
// network implementation.
HomeState::HomeState(QObject *parent) : HomeState(createSpeedTestClient(), systemClock(), parent) {}
