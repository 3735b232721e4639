#pragma once

// What the app wires together once its application object exists: the
// keyboard and application-state events the pages follow, every page made
// by class name (pages find each other through the page registry, never by
// include), and the hand-offs between page families that cannot include one
// another. The entry point and the road tests both call it, so a road test
// walks exactly the app a user starts. Calling it again changes nothing.
void wireApp();
