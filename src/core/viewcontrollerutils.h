#pragma once

namespace qh {
class Page;
}

// Finding the page the user is looking at.
namespace Utils {
// The top-most page below the key window's root page; nullptr when there
// is no key window or it has no root page.
[[nodiscard]] qh::Page *currentViewController();
// Follows presented pages, the top of navigation stacks and the selected
// tab from `page` down to the page in front.
[[nodiscard]] qh::Page *findBestViewController(qh::Page *page);
} // namespace Utils
