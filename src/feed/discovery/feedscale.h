#pragma once

// s: lengths laid out for a 568-point-high screen grow with taller screens.
// Computed, as the phone did, in single precision.
namespace FeedScale {
[[nodiscard]] float s();
// v * s, multiplied in single precision and widened to a double.
[[nodiscard]] double scaled(double v);
} // namespace FeedScale
