#pragma once

// Registers the pages of sharing and the gallery with the page registry
// ("QSAlbumController"); called once at start-up.
void registerReadingSharePages();
