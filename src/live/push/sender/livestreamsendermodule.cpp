// The live stream sender module: encodes pictures with FFmpeg (H.264 when
// the build has it, else FLV1) and sends them as FLV over RTMP, on a thread
// of its own. Loaded by the live pusher with the first push.
#include "live/push/livestreamsender.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// The app's category for outside kits, so the module's lines read as before.
Q_LOGGING_CATEGORY(lcPush, "qinghe.kit")

// FFmpeg and the encoders below it (x264's dozen lines at every start)
// write to the terminal themselves; their lines go to the kit's debug log
// instead, shown only when asked for (QT_LOGGING_RULES="qinghe.*.debug=true").
thread_local int t_printPrefix = 1;

// Installed as FFmpeg's log callback, so it may run on any thread FFmpeg logs from, hence the
// thread_local prefix state; lines above FFmpeg's level or with the category's debug output off
// are dropped before formatting.
void ffmpegLine(void *context, int level, const char *format, va_list arguments)
{
    if (level > av_log_get_level() || !lcPush().isDebugEnabled())
        return;
    char line[1024];
    // Formats into the fixed buffer, truncating long lines, and updates the prefix flag so a
    // message split over calls is prefixed only at line starts.
    av_log_format_line2(context, level, format, arguments, line, int(sizeof line), &t_printPrefix);
    const QByteArray text = QByteArray(line).trimmed();
    // trimmed drops FFmpeg's trailing newline; lines left blank are skipped.
    if (!text.isEmpty())
        qCDebug(lcPush).noquote() << "ffmpeg:" << QString::fromUtf8(text);
}

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

class FfmpegSender final : public LiveStreamSender
{
public:
    // The thread starts in the body, after every member is initialised, because run() reads them
    // at once; m_clock starts first since all deadlines are measured on it.
    FfmpegSender(const Settings &config, const QByteArray &url, Report report)
        : m_report(std::move(report)), m_config(config), m_url(url)
    {
        m_clock.start();
        m_thread = std::thread([this] { run(); });
    }

    // m_stop is set under the mutex so the send loop cannot miss it between its check and its
    // wait; join then waits for run() to finish, including close().
    ~FfmpegSender() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Keeps only the newest picture: a slow connection drops frames rather
    // than falling behind.
    void offer(const QImage &image) override
    {
        {
            // A newer picture replaces one not yet taken; the flag, not the image, tells run()
            // something is waiting.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = image;
            m_hasPending = true;
        }
        m_wake.notify_one();
    }

    [[nodiscard]] bool running() const override { return m_running.load(); }
    [[nodiscard]] qint64 framesSent() const override { return m_sent.load(); }

    void requestStop() override
    {
        // m_stopFlag silences report() and, during open(), makes interrupt() abort the connect at
        // once.
        m_stopFlag = true;
        // Whatever blocks on the network gets two more seconds, then gives up.
        m_deadline = m_clock.elapsed() + 2000;
    }

private:
    // FFmpeg polls this during blocking I/O, and 1 aborts the call. While connecting a stop
    // request aborts at once; otherwise only a passed deadline does, and a deadline of 0 means
    // none. During connect the deadline is connectTimeoutMs on m_clock, so with 6000 the connect
    // must end 6 s after the sender was made.
    static int interrupt(void *opaque)
    {
        auto *self = static_cast<FfmpegSender *>(opaque);
        if (self->m_connecting.load() && self->m_stopFlag.load())
            return 1;
        return self->m_deadline.load() > 0 && self->m_clock.elapsed() > self->m_deadline.load() ? 1 : 0;
    }

    // Calls the pusher's callback directly, on this sender thread.
    void report(bool ok, const QString &reason = {})
    {
        // Whoever stopped the push is not told about its end.
        if (m_stopFlag.load())
            return;
        m_report(ok, reason);
    }

    // Runs on the sender thread: connect, report, then send the newest picture until m_stop. Every
    // exit calls close(); failures report false with the reason, while a normal stop drains the
    // encoder and reports nothing.
    void run()
    {
        QString failure;
        // m_connecting limits the immediate abort in interrupt() to open(); once sending, a stop
        // waits for its deadline.
        m_connecting = true;
        const bool opened = open(&failure);
        m_connecting = false;
        if (!opened) {
            // Frees whatever open() got to before failing, without draining.
            close(false);
            qCWarning(lcPush).noquote() << "live push: cannot publish:" << failure;
            report(false, failure);
            return;
        }
        m_running = true;
        report(true);
        qCInfo(lcPush) << "live push: publishing" << m_codec->name << m_config.width << "x" << m_config.height;

        QElapsedTimer since;
        since.start();
        qint64 lastPts = -1;
        for (;;) {
            QImage image;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The 200 ms timeout only bounds each wait; a wake with nothing pending loops
                // back.
                m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop || m_hasPending; });
                if (m_stop)
                    break;
                if (!m_hasPending)
                    continue;
                image = m_pending;
                m_hasPending = false;
            }
            // Timestamps follow the wall clock, so dropped frames leave gaps
            // rather than speeding the stream up.
            qint64 pts = since.elapsed() * m_config.fps / 1000;
            // Keeps pts strictly increasing: at 15 fps frames at 100 ms and 120 ms both compute 1,
            // so the second gets 2.
            if (pts <= lastPts)
                pts = lastPts + 1;
            lastPts = pts;
            QString error;
            if (!encode(image, pts, &error)) {
                qCWarning(lcPush).noquote() << "live push: sending stopped:" << error;
                // running goes false before cleanup, so isPushing() stops reporting a broken
                // connection.
                m_running = false;
                close(false);
                report(false, error);
                return;
            }
        }
        // close(true) drains the encoder and writes the trailer when a header went out.
        close(true);
        m_running = false;
        qCInfo(lcPush) << "live push: stopped after" << m_sent.load() << "frames";
    }

    bool open(QString *failure)
    {
        avformat_network_init();
        // The flv muxer is chosen by name, since an rtmp URL says nothing of the container.
        if (avformat_alloc_output_context2(&m_format, nullptr, "flv", m_url.constData()) < 0 || !m_format) {
            *failure = QStringLiteral("no FLV muxer");
            return false;
        }
        // libx264 first, the FLV1 encoder otherwise; h264 records which, so the x264 options are
        // set only for it.
        m_codec = avcodec_find_encoder_by_name("libx264");
        const bool h264 = m_codec != nullptr;
        if (!m_codec)
            m_codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
        if (!m_codec) {
            *failure = QStringLiteral("no video encoder");
            return false;
        }
        m_stream = avformat_new_stream(m_format, nullptr);
        m_context = avcodec_alloc_context3(m_codec);
        if (!m_stream || !m_context) {
            *failure = QStringLiteral("out of memory");
            return false;
        }
        m_context->width = m_config.width;
        m_context->height = m_config.height;
        // One tick per frame, so pts counts frames; a gop of fps * 2 puts a keyframe every two
        // seconds (30 frames at 15 fps), and no B-frames keeps packets in display order.
        m_context->time_base = AVRational{1, m_config.fps};
        m_context->framerate = AVRational{m_config.fps, 1};
        m_context->pix_fmt = AV_PIX_FMT_YUV420P;
        m_context->gop_size = m_config.fps * 2;
        m_context->max_b_frames = 0;
        m_context->bit_rate = m_config.bitRate;
        // When the muxer asks for global headers, the codec puts its parameter sets in extradata
        // for the stream header.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *codecOptions = nullptr;
        if (h264) {
            // ultrafast and zerolatency give up compression for low encoding delay.
            av_dict_set(&codecOptions, "preset", "ultrafast", 0);
            av_dict_set(&codecOptions, "tune", "zerolatency", 0);
        }
        int rc = avcodec_open2(m_context, m_codec, &codecOptions);
        av_dict_free(&codecOptions);
        if (rc < 0) {
            *failure = avError(rc);
            return false;
        }
        // Copied after the codec is opened, so the stream's parameters include the extradata
        // opening produced.
        avcodec_parameters_from_context(m_stream->codecpar, m_context);
        m_stream->time_base = m_context->time_base;

        // Connecting may block: bounded by the deadline and by stopPush().
        m_format->interrupt_callback.callback = &FfmpegSender::interrupt;
        m_format->interrupt_callback.opaque = this;
        // An absolute time on m_clock covering both the connect and the header write below.
        m_deadline = m_config.connectTimeoutMs;
        AVDictionary *ioOptions = nullptr;
        // Only network protocols: the address comes from a server reply.
        av_dict_set(&ioOptions, "protocol_whitelist", "rtmp,rtmps,tcp,tls", 0);
        // The same interrupt callback goes to avio_open2, so the connect itself can be aborted.
        rc = avio_open2(&m_format->pb, m_url.constData(), AVIO_FLAG_WRITE, &m_format->interrupt_callback, &ioOptions);
        av_dict_free(&ioOptions);
        if (rc < 0) {
            *failure = avError(rc);
            return false;
        }
        rc = avformat_write_header(m_format, nullptr);
        if (rc < 0) {
            *failure = avError(rc);
            return false;
        }
        // The flag lets close() write a trailer only after a header; deadline 0 then lifts the
        // time limit while sending.
        m_headerWritten = true;
        m_deadline = 0;

        // One reusable YUV420P frame and one packet serve every picture.
        m_frame = av_frame_alloc();
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = m_config.width;
        m_frame->height = m_config.height;
        if (av_frame_get_buffer(m_frame, 0) < 0) {
            *failure = QStringLiteral("out of memory");
            return false;
        }
        m_packet = av_packet_alloc();
        // Converts the 32-bit pixels encode() makes into YUV420P at the same size, with no
        // resizing.
        m_scaler = sws_getContext(m_config.width, m_config.height, AV_PIX_FMT_BGRA, m_config.width, m_config.height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        return m_scaler != nullptr && m_packet != nullptr;
    }

    bool encode(const QImage &source, qint64 pts, QString *error)
    {
        // Stretched to exactly the configured size, ignoring aspect, because the scaler was made
        // for that size only.
        QImage image = source.size() == QSize(m_config.width, m_config.height)
                           ? source
                           : source.scaled(m_config.width, m_config.height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Brings every input to the one 32-bit layout the scaler reads; an ARGB32 image passes
        // unchanged.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The encoder may still hold the frame's buffers; make_writable gives the frame buffers of
        // its own if so.
        if (av_frame_make_writable(m_frame) < 0) {
            *error = QStringLiteral("frame busy");
            return false;
        }
        const uint8_t *src[1] = {image.constBits()};
        const int srcStride[1] = {int(image.bytesPerLine())};
        // One packed plane in, three YUV planes out, over all configured rows.
        sws_scale(m_scaler, src, srcStride, 0, m_config.height, m_frame->data, m_frame->linesize);
        m_frame->pts = pts;
        return send(m_frame, error);
    }

    // A null frame starts draining, as close() does; the loop writes every packet ready, and
    // EAGAIN (needs more input) or EOF (drained) both end it as success.
    bool send(AVFrame *frame, QString *error)
    {
        int rc = avcodec_send_frame(m_context, frame);
        if (rc < 0) {
            *error = avError(rc);
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(m_context, m_packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                *error = avError(rc);
                return false;
            }
            // Packets come in codec ticks of 1/fps; writing the header may have set a different
            // stream time base (FLV uses milliseconds), so they are rescaled.
            av_packet_rescale_ts(m_packet, m_context->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            rc = av_interleaved_write_frame(m_format, m_packet);
            av_packet_unref(m_packet);
            if (rc < 0) {
                *error = avError(rc);
                return false;
            }
            // Counts packets written to the muxer, which framesSent() reports.
            ++m_sent;
        }
    }

    // Frees each FFmpeg object in turn; each free call accepts null, so this also works after an
    // open() that stopped part way.
    void close(bool flush)
    {
        if (flush && m_context && m_headerWritten) {
            QString ignored;
            // Stop waiting on a dead connection while draining.
            m_deadline = m_clock.elapsed() + 2000;
            // The null frame flushes delayed packets before the trailer; errors are ignored, as
            // the stream ends either way.
            send(nullptr, &ignored);
            av_write_trailer(m_format);
        }
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
        if (m_format) {
            // Closed separately because freeing the format context does not close I/O opened with
            // avio_open2.
            if (m_format->pb)
                avio_closep(&m_format->pb);
            avformat_free_context(m_format);
            m_format = nullptr;
        }
    }

    Report m_report;
    Settings m_config;
    QByteArray m_url;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QImage m_pending;
    bool m_hasPending = false;
    // Guarded by m_mutex and ends the send loop; m_stopFlag is the atomic twin that interrupt()
    // and report() read without the lock.
    bool m_stop = false;
    std::atomic<bool> m_stopFlag{false};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_sent{0};
    // Milliseconds on m_clock after which interrupt() aborts blocking I/O; 0 means no limit.
    std::atomic<qint64> m_deadline{0};
    QElapsedTimer m_clock;

    AVFormatContext *m_format = nullptr;
    const AVCodec *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_scaler = nullptr;
    bool m_headerWritten = false;

};

} // namespace

// The exported entry the pusher resolves by name; extern "C" keeps the name unmangled so the
// lookup string matches.
extern "C" Q_DECL_EXPORT LiveStreamSender *qh_live_stream_sender(const LiveStreamSender::Settings &settings,
                                                                 const QByteArray &url,
                                                                 LiveStreamSender::Report report)
{
    static std::once_flag logged;
    // The log callback is installed once per process, on first use, and left in place.
    std::call_once(logged, [] { av_log_set_callback(ffmpegLine); });
    return new FfmpegSender(settings, url, std::move(report));
}
