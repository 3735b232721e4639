#pragma once

// Registers the private-message pages (conversation list, chat, block
// list) with the page registry, so other pages open them by class name.
void registerCommunityMessagePages();
