#pragma once

// Registers the newspaper's pages by class name: the "报纸" tab, the menu
// web page the "我的" tab opens, the news text page, the e-paper page and
// the light application page.
void registerReadingNewspaperPages();
