#pragma once

// Registers the account pages under their class names (the login gate
// looks for "QSLoginaViewController"). Called once at start-up.
void registerAccountPages();
