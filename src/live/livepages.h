#pragma once

// Registers the live and video pages with the page registry by class name:
// the live list (opened by the discovery page), the watching page, the
// start-live page (presented by the "我的" tab), the player and the
// 360-degree page, and says how a broadcast an earlier run left on air is
// stopped. Called once at start-up.
void registerLivePages();
