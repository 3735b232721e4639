#pragma once

// Registers the "我的" tab and the pages it opens with the page registry.
void registerUserCentrePages();
