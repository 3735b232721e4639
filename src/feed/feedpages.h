#pragma once

// Registers the feed's pages with the page registry: the two first tabs
// ("首页", "关注"), the topic list and the topic page.
void registerFeedPages();
