#pragma once

// What the app wires together once its application object exists and its
// profile and settings are chosen: the keyboard and application-state
// events the pages follow, every page made by class name (pages find each
// other through the page registry, never by include), and the hand-offs
// between page families that cannot include one another. AppStart calls it
// in its place in the start; calling it again changes nothing.
void wireApp();
