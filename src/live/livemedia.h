#pragma once

// Picks the multimedia backend before the first player, camera or device
// list is made: FFmpeg's, which plays the MP4 samples and needs no system
// plugins, unless QT_MEDIA_BACKEND already names one. (The GStreamer
// backend crashes when its playback elements are not installed.)
namespace LiveMedia {
void ensureBackend();
}
