#pragma once

// Registers the scanning, pay and wallet pages under their class names and
// hands the app delegate the pay page's handler of incoming URLs.
void registerPayPages();
