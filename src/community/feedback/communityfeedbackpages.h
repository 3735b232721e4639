#pragma once

// Registers the feedback form, and the feedback service kit's page (the form
// itself here), with the page registry; starts the message bar.
void registerCommunityFeedbackPages();
