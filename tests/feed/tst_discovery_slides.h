#pragma once

// The headline strip and its page indicator, run by tst_discovery's main.
int runDiscoverySlideTests(int argc, char **argv);
