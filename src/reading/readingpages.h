#pragma once

// Registers the reading pages with the page registry by class name (the
// article page, the comment list and the advertisement web page). Called
// once at start-up: pages that are only ever made by name would otherwise
// be dropped by the linker.
void registerReadingPages();
