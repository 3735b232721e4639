/*
 * Loads pictures by URL through a byte-bounded memory cache, a disk cache named by a SHA-1 of the
 * normalized URL, and HTTP(S) downloads, while resources and files under registered roots are read
 * directly. load() turns the URL into a key and answers a memory hit at once. Otherwise it queues
 * a Waiter under that key in m_waiting, and only the first waiter for a key starts the read or
 * fetch. deliver() later hands the one result to every waiter still wanted. Decoding and cache
 * writes run on pool threads and post their results back to the loader's thread with queued calls.
 * download() shares startGet() and replyError() but skips both caches and the waiters.
 */
#include "platform/widgets/imageloader.h"

#include "platform/base/logging.h"
#include "platform/base/profile.h"
#include "platform/base/profilewrites.h"
#include "platform/base/workerpools.h"
#include "platform/base/securefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>

namespace qh {

namespace {
// Pictures larger than this many megapixels are refused rather than
// decoded (a hostile or broken reply must not take the memory).
constexpr int MaxMegaPixels = 64;

// True for addresses read from disk or resources rather than the network: file:, qrc: in any case,
// or a scheme-less path starting ":/". load() and store() keep these out of the disk cache.
bool isLocal(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc")
        || (scheme.isEmpty() && url.path().startsWith(QLatin1String(":/")));
}

// Resources only. These skip the local-root check in allowedLocalPath(), since they come from the
// application's own data.
bool isResource(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0
        || (url.scheme().isEmpty() && url.path().startsWith(QLatin1String(":/")));
}

// Turns a resource URL into a QFile path. A scheme-less URL keeps its path as it is. A qrc: URL
// gets a ':' prefix, adding the '/' when its path lacks one, so qrc:icons/a.png and
// qrc:/icons/a.png both give ":/icons/a.png".
QString resourcePath(const QUrl &url)
{
    if (url.scheme().isEmpty())
        return url.path();
    return QLatin1Char(':') + (url.path().startsWith(QLatin1Char('/')) ? url.path() : QLatin1Char('/') + url.path());
}

// Reads a picture's bytes with the download cap: resources from the app's
// own data, files only when regular (never a FIFO, device or symlink).
bool readCapped(const QString &path, qint64 cap, QByteArray *bytes)
{
    // A path starting with ':' is a Qt resource. A failed open, or a size above the cap, counts as
    // unreadable before any byte is read.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > cap)
            return false;
        *bytes = f.readAll();
        return true;
    }
    return SecureFile::readRegular(path, cap, bytes);
}
} // namespace

// Roots are kept canonical (absolute, symlinks resolved) so allowedLocalPath() can compare
// prefixes against canonical file paths. A folder that does not exist canonicalizes to empty and
// is ignored, and a repeated folder is stored once.
void ImageLoader::addLocalRoot(const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!root.isEmpty() && !m_localRoots.contains(root))
        m_localRoots.append(root);
}

void ImageLoader::removeLocalRoot(const QString &folder)
{
    // Removal uses the same canonical form. A folder that no longer exists gives an empty string,
    // which the list never holds, so nothing is removed.
    m_localRoots.removeAll(QFileInfo(folder).canonicalFilePath());
}

// Returns the path to read, or empty when the URL may not be read. Resources always pass and other
// non-file URLs never do. A file passes only when its canonical path lies below a registered root.
QString ImageLoader::allowedLocalPath(const QUrl &url) const
{
    if (isResource(url))
        return resourcePath(url);
    if (!url.isLocalFile())
        return {};
    // Symlinks resolved first, so a link inside a root cannot lead out.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (path.isEmpty())
        return {};
    for (const QString &root : m_localRoots) {
        // The added '/' keeps a root /a/pics from admitting /a/pictures/x.png, and it means the
        // root folder itself never matches.
        if (path.startsWith(root + QLatin1Char('/')))
            return path;
    }
    return {};
}

void ImageLoader::readOffThread(const QUrl &url, const QString &key, const QString &path, ImageResult::Source source,
                                std::function<void()> onFailure)
{
    // Copied before the task starts, so the pool thread never reads the member that
    // setMaxDownloadBytes() changes.
    const qint64 cap = m_maxDownload;
    QThreadPool::globalInstance()->start([this, url, key, path, source, cap, onFailure] {
        ImageResult r;
        r.url = url;
        QByteArray bytes;
        if (!readCapped(path, cap, &bytes))
            r.error = QStringLiteral("图片不存在");
        else
            r.image = decode(bytes, &r.error);
        if (r.ok())
            r.source = source;
        // Queued back to the loader's thread, so putMemory(), deliver() and onFailure never run on
        // the pool thread.
        QMetaObject::invokeMethod(
            this,
            [this, key, r, onFailure] {
                // With onFailure set, a failure never reaches the waiters. They stay in m_waiting
                // for whatever onFailure starts; in load(), that is a fresh fetch for the same
                // key.
                if (!r.ok() && onFailure) {
                    onFailure();
                    return;
                }
                if (r.ok())
                    putMemory(key, r.image);
                deliver(key, r);
            },
            Qt::QueuedConnection);
    });
}

ImageLoader::ImageLoader() = default;

QNetworkAccessManager *ImageLoader::network()
{
    // A manager from setNetworkAccessManager() wins while it lives. Otherwise one is made on first
    // use and reused; m_ownNam is a QPointer, so after the application object deletes it, a later
    // call makes a new one.
    if (m_nam)
        return m_nam;
    // The loader lives for the whole process, its manager as long as the
    // application object: it goes with it and joins its network thread,
    // which otherwise ran on with open downloads while exit() tore down the
    // libraries it uses.
    if (!m_ownNam) {
        QCoreApplication *app = QCoreApplication::instance();
        m_ownNam = new QNetworkAccessManager(app);
        // Downloads still out are the loader's children: they end before
        // the manager they came from (the application's children go after
        // its destroyed()).
        if (app) {
            connect(app, &QObject::destroyed, this, [this] {
                // Only replies parented directly to the loader are deleted here, and startGet()
                // gives every GET that parent.
                qDeleteAll(findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly));
            });
        }
    }
    return m_ownNam;
}

ImageLoader *ImageLoader::shared()
{
    // Lives for the whole process; its decodes and cache writes end before
    // the application object does.
    static ImageLoader *loader = [] {
        // Made with new and never deleted, so the loader outlives every static object.
        auto *made = new ImageLoader;
        WorkerPools::adopt(&made->m_diskWork);
        return made;
    }();
    return loader;
}

void ImageLoader::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    m_nam = manager;
}

QString ImageLoader::keyFor(const QUrl &url)
{
    return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

QString ImageLoader::diskFolder() const
{
    return Profile::cachesDir() + QStringLiteral("/images");
}

QString ImageLoader::cacheFileFor(const QUrl &url) const
{
    // The name is the 40 hex digits of the key's SHA-1, a fixed length with no path separators,
    // whatever the URL holds.
    const QByteArray hash = QCryptographicHash::hash(keyFor(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return diskFolder() + QLatin1Char('/') + QString::fromLatin1(hash);
}

// Reads the header size first and refuses an oversized picture before its pixels are decoded. If
// the header gives no valid size, this check passes and decoding goes on. Auto-transform applies
// orientation metadata such as EXIF rotation.
QImage ImageLoader::decode(const QByteArray &bytes, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Multiplied in 64 bits, since 50000 x 50000 would overflow int. For example, 9000x8000 is 72
    // million pixels and is refused against the 64 million limit.
    if (size.isValid() && qint64(size.width()) * size.height() > qint64(MaxMegaPixels) * 1000 * 1000) {
        if (error)
            *error = QStringLiteral("图片过大");
        return {};
    }
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("图片格式无法识别");
    return image;
}

quint64 ImageLoader::load(const QUrl &url, QObject *context, Completion completion)
{
    // Tickets start at 1 and only rise, so 0 never names a load; ImageView relies on this for
    // "nothing pending".
    const quint64 ticket = m_nextTicket++;
    const QString key = keyFor(url);
    Waiter waiter{ticket, QPointer<QObject>(context), context != nullptr, std::move(completion)};

    // Fails without a Waiter in m_waiting, so cancel() cannot stop this completion; only a context
    // that is gone can.
    if (url.isEmpty() || !url.isValid()) {
        ImageResult r;
        r.url = url;
        r.error = QStringLiteral("图片地址无效");
        // Later, like a download would be: callers set up after load().
        QTimer::singleShot(0, this, [this, waiter, r] {
            if (waiter.hasContext && !waiter.context)
                return;
            if (waiter.completion)
                waiter.completion(r);
            Q_EMIT loaded(r);
        });
        return ticket;
    }

    // A memory hit completes synchronously, inside load() and before the ticket is returned. The
    // context is not checked, because the caller is still running.
    if (const QImage *hit = m_memory.object(key)) {
        ImageResult r{url, *hit, {}, ImageResult::Source::Memory};
        if (waiter.completion)
            waiter.completion(r);
        Q_EMIT loaded(r);
        return ticket;
    }

    // Checked before the append, since operator[] creates the entry. A second load of the same key
    // only adds its waiter, and the first load's result reaches both.
    const bool inFlight = m_waiting.contains(key);
    m_waiting[key].append(waiter);
    if (inFlight)
        return ticket;

    if (isLocal(url)) {
        const QString path = allowedLocalPath(url);
        // A refused path fails on a later event-loop turn, after load() has returned, so a caller
        // can finish its setup first.
        if (path.isEmpty()) {
            qCInfo(lcCache).noquote() << "picture address outside the app's own files; not read:" << url.scheme();
            QTimer::singleShot(0, this, [this, url, key] {
                deliver(key, ImageResult{url, {}, QStringLiteral("图片地址无效"), ImageResult::Source::None});
            });
            return ticket;
        }
        readOffThread(url, key, path, ImageResult::Source::Local, {});
        return ticket;
    }

    const QString file = cacheFileFor(url);
    // A symlink at the cache path counts as present even when its target is missing. It goes
    // through the read, whose failure removes it and downloads the picture again.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        // A damaged or odd cache entry is dropped and the picture fetched again.
        readOffThread(url, key, file, ImageResult::Source::Disk, [this, url, key, file] {
            QFile::remove(file);
            fetch(url, key);
        });
        return ticket;
    }
    fetch(url, key);
    return ticket;
}

void ImageLoader::fetch(const QUrl &url, const QString &key)
{
    const QString scheme = url.scheme().toLower();
    // Anything but http or https (for example ftp:) fails on a later turn with no request made, so
    // downloadsStarted() does not count it.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        QTimer::singleShot(0, this, [this, url, key] {
            deliver(key, ImageResult{url, {}, QStringLiteral("图片地址无效"), ImageResult::Source::None});
        });
        return;
    }
    QNetworkReply *reply = startGet(url, m_maxDownload, 0);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, key] { onReplyFinished(reply, url, key); });
}

QNetworkReply *ImageLoader::startGet(const QUrl &url, qint64 maxBytes, int deadlineMs)
{
    QNetworkRequest request(url);
    // Redirects are followed except those from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    ++m_downloads;
    QNetworkReply *reply = network()->get(request);
    reply->setParent(this);
    // Stored on the reply because onReplyFinished() receives only the reply, not the limit it was
    // started with.
    reply->setProperty("qhMaxBytes", maxBytes);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        // Aborts as soon as the bytes received, or the total the server announces, passes the
        // limit. The flag lets replyError() report the size, since abort() alone looks like a
        // cancel.
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty("qhTooLarge", true);
            reply->abort();
        }
    });
    // The transfer timeout starts again with every byte; a server that
    // drips is ended by the deadline.
    if (deadlineMs > 0) {
        QTimer::singleShot(deadlineMs, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
        });
    }
    return reply;
}

QString ImageLoader::replyError(QNetworkReply *reply, qint64 maxBytes)
{
    // A reply with no HTTP status gives 0, which the status test below lets through.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Size is tested before cancellation because an abort for size and an abort for the deadline
    // both end in OperationCanceledError. Any unflagged cancel therefore reads as a timeout.
    if (reply->property("qhTooLarge").toBool() || reply->bytesAvailable() > maxBytes)
        return QStringLiteral("图片过大");
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("请求超时");
    // Only 2xx statuses, or no status at all, pass; a 404 or 500 fails even without a network
    // error.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
        qCInfo(lcCache) << "image GET" << reply->request().url().toString(QUrl::RemoveQuery) << "status" << status
                        << reply->errorString();
        return QStringLiteral("图片加载失败");
    }
    return {};
}

void ImageLoader::download(const QUrl &url, QObject *context, qint64 maxBytes, int deadlineMs,
                           DownloadCompletion completion)
{
    const QPointer<QObject> guard(context);
    // Tells "no context given" from "context deleted", since a null QPointer looks the same in
    // both cases.
    const bool hasContext = context != nullptr;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        QTimer::singleShot(0, this, [guard, hasContext, url, completion] {
            if ((hasContext && !guard) || !completion)
                return;
            completion(Download{url, {}, QStringLiteral("图片地址无效")});
        });
        return;
    }
    QNetworkReply *reply = startGet(url, maxBytes, deadlineMs);
    connect(reply, &QNetworkReply::finished, this, [reply, maxBytes, guard, hasContext, completion] {
        // Scheduled before any early return, so the reply is freed even when the caller is gone.
        reply->deleteLater();
        if ((hasContext && !guard) || !completion)
            return;
        // reply->url() is the address after redirects, as the header promises.
        Download result{reply->url(), {}, replyError(reply, maxBytes)};
        if (result.ok())
            result.bytes = reply->readAll();
        completion(result);
    });
}

void ImageLoader::onReplyFinished(QNetworkReply *reply, const QUrl &url, const QString &key)
{
    reply->deleteLater();
    ImageResult r;
    r.url = url;
    r.source = ImageResult::Source::Network;
    r.error = replyError(reply, reply->property("qhMaxBytes").toLongLong());
    // On failure the result is delivered at once on this thread. On success the bytes go to
    // m_diskWork.
    if (r.error.isEmpty()) {
        // Decoding and the synced cache write run off the main thread, so
        // pictures arriving never hold up painting; the file is in place
        // before the waiters hear of the picture.
        const QByteArray bytes = reply->readAll();
        // When the cache folder cannot be made, the file name stays empty and the picture is only
        // decoded and kept in memory.
        const QString file = Profile::ensureDir(diskFolder()) ? cacheFileFor(url) : QString();
        m_diskWork.start([this, r, key, bytes, file]() mutable {
            r.image = decode(bytes, &r.error);
            int error = 0;
            // Only bytes that decoded are written, so an undecodable reply never lands in the disk
            // cache.
            if (r.ok() && !file.isEmpty() && !SecureFile::write(file, bytes, &error))
                ProfileWrites::report(file, error);
            if (!r.ok())
                r.source = ImageResult::Source::None;
            QMetaObject::invokeMethod(
                this,
                [this, key, r] {
                    if (r.ok())
                        putMemory(key, r.image);
                    deliver(key, r);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    r.source = ImageResult::Source::None;
    deliver(key, r);
}

void ImageLoader::deliver(const QString &key, const ImageResult &result)
{
    // take() removes the key before any callback runs. A completion that loads the same URL again
    // therefore starts a new load instead of joining the list being walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &w : waiters) {
        // Waiters whose context is gone, or whose completion cancel() cleared, are skipped, but
        // loaded() is emitted for every result.
        if (w.hasContext && !w.context)
            continue;
        if (w.completion)
            w.completion(result);
    }
    Q_EMIT loaded(result);
}

// Clears the completion of the waiter holding that ticket and leaves the waiter in the list. An
// unknown ticket, or one already delivered, is ignored.
void ImageLoader::cancel(quint64 ticket)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        for (int i = 0; i < it->size(); ++i) {
            if (it->at(i).ticket == ticket) {
                // The download itself goes on: other waiters or the cache
                // still want it.
                (*it)[i].completion = nullptr;
                return;
            }
        }
    }
}

QImage ImageLoader::cachedImage(const QUrl &url) const
{
    const QImage *hit = m_memory.object(keyFor(url));
    return hit ? *hit : QImage();
}

void ImageLoader::store(const QUrl &url, const QImage &image)
{
    // A null image is never cached. The disk copy is re-encoded as PNG rather than the original
    // bytes, and local URLs stay memory-only, as in load().
    if (image.isNull())
        return;
    const QString key = keyFor(url);
    putMemory(key, image);
    if (!isLocal(url) && Profile::ensureDir(diskFolder())) {
        QByteArray png;
        QBuffer buffer(&png);
        int error = 0;
        if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")
            && !SecureFile::write(cacheFileFor(url), png, &error))
            ProfileWrites::report(cacheFileFor(url), error);
    }
}

void ImageLoader::putMemory(const QString &key, const QImage &image)
{
    // For example, under the default 48 MiB limit (50,331,648 bytes), a 10000x2000 ARGB32 picture
    // costs 80,000,000 bytes and is not cached at all.
    const qint64 cost = image.sizeInBytes();
    // A picture larger than the whole tier leaves what is there alone.
    if (cost > m_memory.maxCost())
        return;
    // Out first, so that the picture it replaces does not count against the
    // room the new one needs.
    m_memory.remove(key);
    m_memory.insert(key, new QImage(image), cost);
}

void ImageLoader::setMemoryLimit(qint64 bytes)
{
    // Negative limits clamp to 0, under which no picture passes putMemory(). A lower limit lets
    // QCache drop its least recently used entries.
    m_memory.setMaxCost(qMax<qint64>(0, bytes));
}

void ImageLoader::clearMemory()
{
    m_memory.clear();
}

void ImageLoader::clearDisk()
{
    // Waits for pending decodes and writes first, so no write lands in the folder after it is
    // removed.
    m_diskWork.waitForDone();
    QDir dir(diskFolder());
    if (dir.exists())
        dir.removeRecursively();
}

qint64 ImageLoader::diskSize() const
{
    // Waits for pending writes first, so a download that has just finished is counted; hidden
    // files and subfolders count too.
    m_diskWork.waitForDone();
    qint64 total = 0;
    QDirIterator it(diskFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace qh
