#include "live/livemedia.h"

#include <QtGlobal>

namespace LiveMedia {

// The function-local static runs the lambda once per process, so later calls do nothing and a
// QT_MEDIA_BACKEND value set beforehand is kept.
void ensureBackend()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    Q_UNUSED(chosen)
}

} // namespace LiveMedia
