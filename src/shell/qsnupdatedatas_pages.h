#pragma once

namespace qh {
class Page;
} // namespace qh

// The page side of the refresh coordinator (QSNUpdateDatas keeps the
// generation and the per-class record): finding the page in front and
// sending it the hooks by name.
namespace QSNUpdateDatasPages {

// The page in front of the key window: presented pages, the selected tab
// and the tops of stacks followed down; null without a window.
[[nodiscard]] qh::Page *currentViewController();

// The refresh rule on the page in front: its class's record is checked and
// moved up, and its __updateData runs when it lags behind and has it.
void updateData();
// The one-shot go-to-login request, delivered to the page in front when it
// has __goToLogin; otherwise it waits for a later page.
void goToLogin();

// Runs __updateData of the page in front, outside the record (a re-tap
// of the selected tab). Answers whether the page had the hook.
bool reloadCurrentViewController();

} // namespace QSNUpdateDatasPages
