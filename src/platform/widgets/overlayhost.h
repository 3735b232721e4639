#pragma once

class QWidget;

namespace qh {

// Where alerts, sheets and the progress overlay go when a caller does not
// name a window: the active top-level window, else the front-most visible
// one. Null when the app shows no window (tests without pages); overlays
// then become small top-level windows of their own.
namespace OverlayHost {
[[nodiscard]] QWidget *window(QWidget *preferred = nullptr);
} // namespace OverlayHost

} // namespace qh
