#include "pictures.h"

#include "platform/base/logging.h"
#include "platform/views/screenmetrics.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>
#include <qdrawutil.h>

// The pictures are a resource of a static library: register it explicitly.
static void initPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace qh::Pictures {

namespace {

const QString kRoot = QStringLiteral(":/pictures/");
const QString kHiDpi = QStringLiteral("@2x");
const QString kPng = QStringLiteral(".png");

QString baseName(QString name)
{
    if (name.endsWith(kPng))
        name.chop(kPng.size());
    if (name.endsWith(kHiDpi))
        name.chop(kHiDpi.size());
    return name;
}

bool screenIsHiDpi()
{
    return qGuiApp && qGuiApp->devicePixelRatio() > 1;
}

// The file that draws `name` on this screen: a picture made for the
// screen's size (the welcome pages) before the shared one, and the "@2x"
// file on a high-density screen or where it is the only one.
QString pathFor(const QString &name)
{
    static const bool registered = (initPictureResources(), true);
    Q_UNUSED(registered);
    const QString base = baseName(name);
    if (base.isEmpty())
        return {};
    const QSize screen = ScreenMetrics::size().toSize();
    const QString screenDir = QString::number(screen.width()) + QLatin1Char('x') + QString::number(screen.height())
        + QLatin1Char('/');
    for (const QString &dir : {screenDir, QString()}) {
        const QString stem = kRoot + dir + base;
        const QString plain = stem + kPng;
        const QString dense = stem + kHiDpi + kPng;
        if (screenIsHiDpi() && QFile::exists(dense))
            return dense;
        if (QFile::exists(plain))
            return plain;
        if (QFile::exists(dense))
            return dense;
    }
    return {};
}

QString resolve(const QString &name)
{
    const QString path = pathFor(name);
    if (path.isEmpty()) {
        static QSet<QString> warned;
        if (!warned.contains(name)) {
            warned.insert(name);
            qCWarning(lcUi) << "no picture named" << name << "among the app's pictures";
        }
    }
    return path;
}

QImage decode(const QString &path)
{
    // Every picture is a PNG file. Named, and without guessing, the reader
    // takes Qt's own PNG decoder at once; guessing would first load every
    // image format plugin (and the libraries behind them) to ask each one.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    QImage img = reader.read();
    if (img.isNull()) {
        qCWarning(lcUi) << "picture" << path << "cannot be read:" << reader.errorString();
    } else {
        img.convertTo(QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(path.endsWith(kHiDpi + kPng) ? 2.0 : 1.0);
    }
    return img;
}

// The pictures decoded so far, and those handed to a worker: `Queued`
// until it begins (the first user may still take a queued one over, so
// nobody waits for pictures decoded before it), `Decoding` after.
struct Decoded
{
    enum class Ahead { Queued, Decoding };
    QMutex mutex;
    QWaitCondition done;
    QHash<QString, QImage> images;
    QHash<QString, Ahead> ahead;
};

Decoded &decoded()
{
    static Decoded d;
    return d;
}

QImage load(const QString &path)
{
    Decoded &d = decoded();
    QMutexLocker lock(&d.mutex);
    while (d.ahead.value(path, Decoded::Ahead::Queued) == Decoded::Ahead::Decoding)
        d.done.wait(&d.mutex);
    if (const auto it = d.images.constFind(path); it != d.images.cend())
        return *it;
    d.ahead.remove(path);
    lock.unlock();
    const QImage img = decode(path);
    lock.relock();
    d.images.insert(path, img);
    return img;
}

} // namespace

QImage image(const QString &name)
{
    const QString path = resolve(name);
    return path.isEmpty() ? QImage() : load(path);
}

QPixmap pixmap(const QString &name)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return {};
    QPixmap pm;
    if (QPixmapCache::find(path, &pm))
        return pm;
    pm = QPixmap::fromImage(load(path));
    QPixmapCache::insert(path, pm);
    return pm;
}

QPixmap pixmap(const QString &name, const QSize &size)
{
    if (size.isEmpty())
        return {};
    const QString path = resolve(name);
    if (path.isEmpty())
        return {};
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QString key = path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height()) + QLatin1Char('x') + QString::number(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    const QImage source = load(path);
    if (source.isNull())
        return {};
    pm = QPixmap::fromImage(source.scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

QSize naturalSize(const QString &name)
{
    const QImage img = image(name);
    return img.isNull() ? QSize() : img.deviceIndependentSize().toSize();
}

bool contains(const QString &name)
{
    return !pathFor(name).isEmpty();
}

QStringList names()
{
    pathFor(QStringLiteral("."));
    QSet<QString> found;
    QDirIterator it(kRoot, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found.insert(baseName(it.fileName()));
    }
    QStringList list(found.cbegin(), found.cend());
    list.sort();
    return list;
}

void decodeAhead(const QStringList &names)
{
    Decoded &d = decoded();
    for (const QString &name : names) {
        const QString path = pathFor(name);
        if (path.isEmpty())
            continue;
        {
            QMutexLocker lock(&d.mutex);
            if (d.images.contains(path) || d.ahead.contains(path))
                continue;
            d.ahead.insert(path, Decoded::Ahead::Queued);
        }
        // One task a picture: a first use never waits for another picture.
        QThreadPool::globalInstance()->start([path] {
            Decoded &d = decoded();
            {
                QMutexLocker lock(&d.mutex);
                if (!d.ahead.contains(path))
                    return; // taken over by its first use
                d.ahead.insert(path, Decoded::Ahead::Decoding);
            }
            const QImage img = decode(path);
            QMutexLocker lock(&d.mutex);
            d.images.insert(path, img);
            d.ahead.remove(path);
            d.done.wakeAll();
        });
    }
}

QMargins stretchMargins(const QString &name)
{
    // The tail side keeps the tail and the rounded corners; the tail sits
    // 15 points down, inside the kept top band.
    const QString base = baseName(name);
    if (base == QLatin1String("talk_qipao1-1"))
        return QMargins(15, 22, 9, 9);
    if (base == QLatin1String("talk_qipao2"))
        return QMargins(9, 22, 15, 9);
    return {};
}

void drawStretched(QPainter &painter, const QString &name, const QRectF &frame)
{
    QPixmap pm = pixmap(name);
    if (pm.isNull())
        return;
    // The source is given in the file's own pixels, so the picture's
    // density cannot be counted twice.
    const qreal density = pm.devicePixelRatio();
    pm.setDevicePixelRatio(1);
    const QMargins margins = stretchMargins(name);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, frame.toRect(), margins, pm, pm.rect(), margins * density, QTileRules());
    painter.restore();
}

} // namespace qh::Pictures
