#pragma once

// Makes the search page known to the page registry by its class name.
void registerSearchPages();
