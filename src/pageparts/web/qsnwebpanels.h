#pragma once

namespace qh {
class WebView;
}

// The page's alert and confirm panels as the app's own alerts. An alert has
// one button "确定"; a confirm has "确定" (yes) and "取消" (no). Either
// first button posts the app notification "CLICK_OK". Each confirm answers
// for itself: it starts as "no", and no alert before it changes that.
namespace QSNWebPanels {
void install(qh::WebView *webView);
}
