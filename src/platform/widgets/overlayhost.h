#pragma once

class QWidget;

namespace qh {

// Where alerts, sheets and the progress overlay go when a caller does not
// name a window: the active top-level window, else the front-most visible
// one. Null when the app shows no window (tests without pages); overlays
// then become small top-level windows of their own.
namespace OverlayHost {
[[nodiscard]] QWidget *window(QWidget *preferred = nullptr);

// `layer`, a child laid over its whole window, stays above every sibling
// added or raised after it (a new root page, a presented page, the comment
// sheet), for as long as it lives. Layers keep their order among
// themselves: the one shown last lies on top.
void keepOnTop(QWidget *layer);

// While a modal layer shows, it is the only part of its window that input
// reaches: it takes the keyboard focus (and gives it back when it hides,
// to what had it or to what asked for it meanwhile), keys sent to anything
// behind it go to it instead, and the wheel and presses behind it are
// dropped. The front-most modal layer of a window is the one that acts.
// Implies keepOnTop().
void setModal(QWidget *layer, bool modal);

// Starts watching the keyboard focus before any layer shows, so that the
// first modal layer of a run knows where the keys were (a window calls it
// as it is made).
void install();
} // namespace OverlayHost

} // namespace qh
