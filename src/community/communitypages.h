#pragma once

// Registers the community pages with the page registry (the circles page
// and the author space), so the other subsystems can open them by name.
void registerCommunityPages();
