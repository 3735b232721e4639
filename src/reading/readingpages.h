#pragma once

// Registers the reading pages with the page registry by class name (the
// article page, the comment list, the advertisement web page, the share and
// gallery pages and the newspaper's pages). Called once at start-up: pages
// that are only ever made by name would otherwise be dropped by the linker.
void registerReadingPages();
