#pragma once

// Gives the views whose role Qt cannot tell from their class the role a
// screen reader needs: the status area is a status bar, and its run
// announcer a notification. Safe to call more than once.
void installAccessibleRoles();
