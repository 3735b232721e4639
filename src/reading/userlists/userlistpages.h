#pragma once

// Makes the reader's list page known to the page registry by its class
// name, and ties the lists' cached replies to the logged-in user.
void registerReadingUserListPages();

namespace QSNUserListCaches {
// From now on, when the stored user goes (logout) or another user takes
// its place, the cached replies of the three lists are removed from both
// cache tiers. Installing twice is harmless.
void installSessionWatch();
// Removes the three cached replies now.
void clear();
} // namespace QSNUserListCaches
