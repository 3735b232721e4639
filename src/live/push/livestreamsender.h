#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

// The encoder and connection behind a live push. It lives in a module of
// its own (qh_livepush, FFmpeg), loaded with the first push: FFmpeg's
// libraries would otherwise be most of what the dynamic loader maps before
// the first screen. The pusher reaches it only through this abstract class.
class LiveStreamSender
{
public:
    struct Settings
    {
        int width = 640;
        int height = 360;
        int fps = 15;
        int bitRate = 800000;
        int connectTimeoutMs = 6000;
    };

    // Runs on the sender's own thread: once when connecting ended (`ok`),
    // or when connecting or sending failed (`reason`). Not run once the
    // sender was asked to stop.
    using Report = std::function<void(bool ok, const QString &reason)>;

    // Ends the stream (trailer written, bounded by a short deadline) and
    // waits for the sender's thread.
    virtual ~LiveStreamSender() = default;

    // Keeps only the newest picture: a slow connection drops frames rather
    // than falling behind.
    virtual void offer(const QImage &image) = 0;
    // Whatever blocks on the network gets two more seconds, then gives up.
    virtual void requestStop() = 0;
    [[nodiscard]] virtual bool running() const = 0;
    [[nodiscard]] virtual qint64 framesSent() const = 0;
};

// The module's one export: starts connecting to `url` on a new thread.
using QhLiveStreamSenderEntry = LiveStreamSender *(*)(const LiveStreamSender::Settings &settings,
                                                       const QByteArray &url, LiveStreamSender::Report report);
#define QH_LIVE_STREAM_SENDER_ENTRY "qh_live_stream_sender"
