#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace qh {

// Result of one image load. A failed load has a null image and an error
// text; `fromCache` tells a memory or disk hit from a download.
struct ImageResult
{
    enum class Source { None, Memory, Disk, Network, Local };

    QUrl url;
    QImage image;
    QString error;
    Source source = Source::None;
    [[nodiscard]] bool ok() const { return !image.isNull(); }
    [[nodiscard]] bool fromCache() const { return source == Source::Memory || source == Source::Disk; }
};

// Loads pictures by URL with a memory cache (least recently used, bounded
// by bytes) and a disk cache (one file per URL under
// qh::Profile::cachesDir()/images). "http(s):" is downloaded; the app's own
// pictures ("qrc:", ":/..." and "file:" inside a folder given to
// addLocalRoot()) are read directly, off the main thread, and kept in
// memory only. Any other address (a "file:" URL from a reply, say) fails.
// Loads of the same URL in flight share one download. Completions run on
// the main thread, never inside load() itself for a network fetch; a memory
// hit completes at once.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const ImageResult &)>;

    static ImageLoader *shared();

    // Starts a load; `completion` runs once unless `context` is gone or the
    // ticket is cancelled. Returns a ticket (> 0).
    quint64 load(const QUrl &url, QObject *context, Completion completion);
    void cancel(quint64 ticket);

    // The bytes of a picture as the web serves them, for a caller that
    // keeps them itself: neither cache tier is read or written and nothing
    // is decoded. Only "http(s):" addresses load. More than `maxBytes` ends
    // the download as too large, and so does `deadlineMs` after the start,
    // however slowly the server still sends. `url` of the result is the
    // address the bytes finally came from (after redirects).
    struct Download
    {
        QUrl url;
        QByteArray bytes;
        QString error;
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };
    using DownloadCompletion = std::function<void(const Download &)>;
    // `completion` runs once, later, unless `context` (when given) is gone.
    void download(const QUrl &url, QObject *context, qint64 maxBytes, int deadlineMs, DownloadCompletion completion);

    // The picture if it is in the memory cache (no disk read, no download);
    // a hit counts as a use.
    [[nodiscard]] QImage cachedImage(const QUrl &url) const;
    // Stores a picture under `url` in both tiers (e.g. after an upload).
    void store(const QUrl &url, const QImage &image);

    void clearMemory();
    void clearDisk();
    void clearAll() { clearMemory(); clearDisk(); }
    // Bytes of the files in the disk cache.
    [[nodiscard]] qint64 diskSize() const;
    [[nodiscard]] QString diskFolder() const;
    [[nodiscard]] qint64 memoryCost() const { return m_memory.totalCost(); }
    [[nodiscard]] int memoryCount() const { return int(m_memory.size()); }

    void setMemoryLimit(qint64 bytes);
    [[nodiscard]] qint64 memoryLimit() const { return m_memory.maxCost(); }
    // Replies larger than this are refused (pictures only, never documents).
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownload = bytes; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // A folder whose pictures count as the app's own: "file:" URLs inside
    // it load. Nothing else on disk does.
    void addLocalRoot(const QString &folder);
    void removeLocalRoot(const QString &folder);

    // Lets tests swap the network access manager (not owned).
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    [[nodiscard]] int downloadsStarted() const { return m_downloads; }

    // The disk file a URL is cached under.
    [[nodiscard]] QString cacheFileFor(const QUrl &url) const;

Q_SIGNALS:
    void loaded(const qh::ImageResult &result);

private:
    ImageLoader();
    struct Waiter
    {
        quint64 ticket;
        QPointer<QObject> context;
        bool hasContext;
        Completion completion;
    };

    void deliver(const QString &key, const ImageResult &result);
    void putMemory(const QString &key, const QImage &image);
    void fetch(const QUrl &url, const QString &key);
    // Starts a GET with the loader's timeout and redirect rules, ended at
    // `maxBytes` and (when above 0) at `deadlineMs` after the start.
    QNetworkReply *startGet(const QUrl &url, qint64 maxBytes, int deadlineMs);
    // What went wrong with a finished GET, as the user reads it; empty when
    // nothing did.
    [[nodiscard]] static QString replyError(QNetworkReply *reply, qint64 maxBytes);
    // Reads and decodes a file on a pool thread, then delivers on the main
    // thread; `onFailure` (main thread) replaces the failure result if set.
    void readOffThread(const QUrl &url, const QString &key, const QString &path, ImageResult::Source source,
                       std::function<void()> onFailure);
    [[nodiscard]] QString allowedLocalPath(const QUrl &url) const;
    void onReplyFinished(QNetworkReply *reply, const QUrl &url, const QString &key);
    [[nodiscard]] static QImage decode(const QByteArray &bytes, QString *error);
    [[nodiscard]] static QString keyFor(const QUrl &url);

    // The manager downloads go through: one a test set, else the loader's own.
    [[nodiscard]] QNetworkAccessManager *network();
    QPointer<QNetworkAccessManager> m_nam;
    QPointer<QNetworkAccessManager> m_ownNam;
    // Bounded by the pictures' bytes, least recently used first out.
    QCache<QString, QImage> m_memory{48ll * 1024 * 1024};
    QHash<QString, QList<Waiter>> m_waiting;
    QStringList m_localRoots;
    qint64 m_maxDownload = 20ll * 1024 * 1024;
    int m_timeoutMs = 30000;
    quint64 m_nextTicket = 1;
    int m_downloads = 0;
    // Decodes downloads and writes them to the disk cache.
    mutable QThreadPool m_diskWork;
};

} // namespace qh
