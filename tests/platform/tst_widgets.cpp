/*
 * Exercises the shared ImageLoader and ImageView against a loopback TinyHttpServer. The tests
 * cover the memory, disk and network tiers, shared downloads, failure reports, timeouts,
 * superseded loads, local-file rules, odd cache entries, memory eviction and content-mode
 * placement. Every test that loads starts by building a Fresh fixture: a temporary profile, a new
 * server and a loader reset to known limits. The loader is a single shared instance, so anything
 * Fresh does not reset, such as local roots, each test must undo itself. The server's request
 * count per path is how tests tell a cache hit from a download, and the QTRY_ macros spin the
 * event loop so replies and callbacks can arrive.
 */
#include "support/testsupport.h"
#include "tst_widgets_httpserver.h"

#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace qh;
using qh::test::TempProfile;
using qh::test::TinyHttpServer;

namespace {

// Encodes a solid-colour image as PNG in memory, so routes serve real decodable bytes without
// fixture files on disk.
QByteArray pngBytes(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TinyHttpServer::Reply png(const QSize &size, const QColor &color)
{
    // Fields in Reply order: status 200, content type, body, no extra headers, and hang false so
    // the server answers at once.
    return {200, "image/png", pngBytes(size, color), {}, false};
}

// Each test starts from empty caches in a fresh profile.
struct Fresh
{
    TempProfile profile;
    TinyHttpServer server;
    Fresh()
    {
        // The loader instance outlives each test, so its memory entries and limits would carry
        // over; these values undo the lowered caps some tests set (1024 and 4096 bytes, 300 ms).
        ImageLoader::shared()->clearMemory();
        ImageLoader::shared()->setMemoryLimit(48ll * 1024 * 1024);
        ImageLoader::shared()->setMaxDownloadBytes(20ll * 1024 * 1024);
        ImageLoader::shared()->setTimeoutMs(30000);
    }
};

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void imageViewShowsPlaceholderThenPictureThenCacheHits()
    {
        Fresh f;
        f.server.route("/static/avatar.png", png({120, 80}, QColor(238, 85, 88)));
        const QUrl url(f.server.url("/static/avatar.png"));
        QImage placeholder(40, 40, QImage::Format_ARGB32);
        placeholder.fill(Qt::lightGray);

        QWidget window;
        window.resize(375, 200);
        auto *view = new ImageView(&window);
        view->setGeometry(20, 20, 160, 160);
        view->setContentMode(ImageView::ContentMode::AspectFill);
        view->setCornerRadius(80);
        window.show();

        QList<ImageResult> results;
        // The placeholder must show synchronously inside setImageUrl, before any reply; the
        // callback only arrives later from the event loop, which QTRY below spins.
        view->setImageUrl(url, placeholder, [&](const ImageResult &r) { results << r; });
        QVERIFY(view->showsPlaceholder());
        QCOMPARE(view->image(), placeholder);
        QTRY_COMPARE(results.size(), 1);
        QVERIFY(results.first().ok());
        QCOMPARE(results.first().source, ImageResult::Source::Network);
        QVERIFY(!results.first().fromCache());
        QVERIFY(!view->showsPlaceholder());
        QCOMPARE(view->image().size(), QSize(120, 80));
        // A network success writes a disk cache file, and the file sits under the temporary
        // profile, so the test never touches a real cache folder.
        QVERIFY(QFile::exists(ImageLoader::shared()->cacheFileFor(url)));
        QVERIFY(ImageLoader::shared()->cacheFileFor(url).startsWith(f.profile.path()));
        test::saveScreen(&window, QStringLiteral("widgets_imageview_round"));

        // Memory hit: completes at once, no new request.
        ImageView second;
        bool memoryHit = false;
        // There is no QTRY after this, so a memory hit must call back inside setImageUrl itself,
        // or memoryHit would still be false on the next line.
        second.setImageUrl(url, {}, [&](const ImageResult &r) { memoryHit = r.source == ImageResult::Source::Memory; });
        QVERIFY(memoryHit);
        QCOMPARE(second.image().size(), QSize(120, 80));

        // Disk hit after the memory tier is cleared.
        ImageLoader::shared()->clearMemory();
        ImageResult fromDisk;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &r) { fromDisk = r; });
        QTRY_VERIFY(fromDisk.ok());
        QCOMPARE(fromDisk.source, ImageResult::Source::Disk);
        QVERIFY(fromDisk.fromCache());
        // A count of 1 shows that neither the memory hit nor the disk hit sent a request.
        QCOMPARE(f.server.count("/static/avatar.png"), 1);

        // Clearing both: the size report drops to 0 and the next load downloads.
        QVERIFY(ImageLoader::shared()->diskSize() > 0);
        // Empties both tiers, so the following load can only come from the network and the count
        // must rise to 2.
        ImageLoader::shared()->clearAll();
        QCOMPARE(ImageLoader::shared()->diskSize(), 0);
        QCOMPARE(ImageLoader::shared()->memoryCount(), 0);
        ImageResult again;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &r) { again = r; });
        QTRY_VERIFY(again.ok());
        QCOMPARE(again.source, ImageResult::Source::Network);
        QCOMPARE(f.server.count("/static/avatar.png"), 2);
    }

    void loadsOfOneUrlShareOneDownload()
    {
        Fresh f;
        f.server.route("/static/a.png", png({10, 10}, Qt::green));
        int done = 0;
        // All three loads start before any reply arrives; done adds 1 per successful callback,
        // converting the bool to int.
        for (int i = 0; i < 3; ++i)
            ImageLoader::shared()->load(QUrl(f.server.url("/static/a.png")), nullptr,
                                        [&](const ImageResult &r) { done += r.ok(); });
        QTRY_COMPARE(done, 3);
        // Only one request reached the server, yet all three callers got their callback, so loads
        // of one URL already under way are joined.
        QCOMPARE(f.server.count("/static/a.png"), 1);
    }

    void failedLoadsKeepPlaceholderAndReport_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << "/static/missing.png" << 404 << QByteArray("no") << "图片加载失败";
        QTest::newRow("500") << "/static/broken.png" << 500 << QByteArray("oops") << "图片加载失败";
        QTest::newRow("not a picture") << "/static/text.png" << 200 << QByteArray("{\"errcode\":0}") << "图片格式无法识别";
        QTest::newRow("empty body") << "/static/empty.png" << 200 << QByteArray() << "图片格式无法识别";
        // 4096 bytes are over the 1024-byte cap the test sets, so this row must fail on size even
        // though the server answers 200.
        QTest::newRow("too large") << "/static/huge.png" << 200 << QByteArray(4096, 'x') << "图片过大";
        // Rows with status 0 get no route; their path is used as the whole URL, empty or with an
        // unsupported scheme.
        QTest::newRow("empty url") << "" << 0 << QByteArray() << "图片地址无效";
        QTest::newRow("unknown scheme") << "ftp://127.0.0.1/a.png" << 0 << QByteArray() << "图片地址无效";
    }
    void failedLoadsKeepPlaceholderAndReport()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Fresh f;
        // Lowered so the 4096-byte row trips the cap; Fresh restores 20 MB for the next test.
        ImageLoader::shared()->setMaxDownloadBytes(1024);
        QUrl url;
        if (status > 0) {
            f.server.route(path, {status, "image/png", body, {}, false});
            url = QUrl(f.server.url(path));
        } else {
            url = QUrl(path);
        }
        QImage placeholder(8, 8, QImage::Format_ARGB32);
        placeholder.fill(Qt::gray);
        ImageView view;
        int calls = 0;
        ImageResult got;
        view.setImageUrl(url, placeholder, [&](const ImageResult &r) {
            ++calls;
            got = r;
        });
        // Waits for the single failure callback; a second call would make calls 2 by the check at
        // the end.
        QTRY_COMPARE(calls, 1);
        QVERIFY(!got.ok());
        QCOMPARE(got.error, error);
        // A failure must leave the placeholder in place rather than clearing the view.
        QVERIFY(view.showsPlaceholder());
        QCOMPARE(view.image(), placeholder);
        if (status > 0)
            QVERIFY(!QFile::exists(ImageLoader::shared()->cacheFileFor(url))); // nothing bad is cached
        // A later load has come and gone: a second answer to the failed one
        // would have come before it.
        f.server.route("/static/after.png", png({4, 4}, Qt::green));
        ImageResult after;
        ImageLoader::shared()->load(QUrl(f.server.url("/static/after.png")), nullptr,
                                    [&](const ImageResult &r) { after = r; });
        QTRY_VERIFY(after.ok());
        QCOMPARE(calls, 1);
    }

    void silentServerTimesOut()
    {
        Fresh f;
        // With hang set, the server reads the request and never writes, so only the loader's own
        // timer can end this load.
        f.server.route("/static/silent.png", {200, "image/png", {}, {}, true});
        // 300 ms keeps the test short; the 5000 ms wait below leaves ample room for the timer to
        // fire.
        ImageLoader::shared()->setTimeoutMs(300);
        ImageResult r;
        int calls = 0;
        ImageLoader::shared()->load(QUrl(f.server.url("/static/silent.png")), nullptr, [&](const ImageResult &res) {
            r = res;
            ++calls;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
        QCOMPARE(r.error, QStringLiteral("请求超时"));
        QVERIFY(!r.ok());
    }

    void newerUrlWinsOverLoadUnderWay()
    {
        Fresh f;
        f.server.route("/static/slow.png", {200, "image/png", {}, {}, true}); // never answers
        f.server.route("/static/fast.png", png({30, 20}, Qt::blue));
        ImageView view;
        bool oldCalled = false;
        int newCalls = 0;
        // slow.png never answers, so this load is still pending when the next setImageUrl replaces
        // it.
        view.setImageUrl(QUrl(f.server.url("/static/slow.png")), {}, [&](const ImageResult &) { oldCalled = true; });
        view.setImageUrl(QUrl(f.server.url("/static/fast.png")), {}, [&](const ImageResult &) { ++newCalls; });
        QTRY_COMPARE(newCalls, 1);
        // The newer URL's picture is shown and its callback came once.
        QCOMPARE(view.image().size(), QSize(30, 20));
        // A picture set directly also wins.
        view.setImageUrl(QUrl(f.server.url("/static/slow.png")));
        QImage direct(5, 5, QImage::Format_ARGB32);
        direct.fill(Qt::red);
        view.setImage(direct);
        QVERIFY(!view.showsPlaceholder());
        QCOMPARE(view.image(), direct);
        // The replaced request's callback was never called, not even with a failure, when a newer
        // URL or a direct image took its place.
        QVERIFY(!oldCalled);
    }

    void viewGoneBeforeReplyIsNotTouched()
    {
        Fresh f;
        f.server.route("/static/late.png", png({10, 10}, Qt::yellow));
        bool called = false;
        {
            // The view is destroyed at the closing brace while its download is still in flight.
            ImageView view;
            view.setImageUrl(QUrl(f.server.url("/static/late.png")), {}, [&](const ImageResult &) { called = true; });
        }
        // Waiting on the memory tier shows the download still finished and was stored after its
        // requester was gone, while called stays false.
        QTRY_VERIFY(ImageLoader::shared()->cachedImage(QUrl(f.server.url("/static/late.png"))).width() == 10);
        QVERIFY(!called);
    }

    void damagedDiskFileIsFetchedAgain()
    {
        Fresh f;
        f.server.route("/static/d.png", png({12, 12}, Qt::cyan));
        const QUrl url(f.server.url("/static/d.png"));
        // Makes the cache folder so garbage can be planted at exactly the path the loader will
        // read for this URL.
        QVERIFY(QDir().mkpath(ImageLoader::shared()->diskFolder()));
        QFile file(ImageLoader::shared()->cacheFileFor(url));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        ImageResult r;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &res) { r = res; });
        QTRY_VERIFY(r.ok());
        // The undecodable disk entry is not taken as a hit: the loader goes to the network, and a
        // count of 1 confirms one download.
        QCOMPARE(r.source, ImageResult::Source::Network);
        QCOMPARE(f.server.count("/static/d.png"), 1);
    }

    void localAndResourcePictures_data()
    {
        QTest::addColumn<bool>("resource");
        QTest::newRow("file") << false;
        QTest::newRow("qrc") << true;
    }
    void localAndResourcePictures()
    {
        QFETCH(bool, resource);
        Fresh f;
        QUrl url;
        if (resource) {
            // A qrc resource URL; unlike the file case it needs no registered local root to load.
            url = QUrl(QStringLiteral("qrc:/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png"));
        } else {
            const QString path = f.profile.path() + "/local.png";
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(pngBytes({7, 9}, Qt::magenta));
            out.close();
            url = QUrl::fromLocalFile(path);
            // File URLs load only under a registered local root, as localPicturesAreTheAppsOwnOnly
            // checks, so the profile folder is added here.
            ImageLoader::shared()->addLocalRoot(f.profile.path());
        }
        ImageResult r;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &res) { r = res; });
        // Waits for either outcome, so a failure shows its error text through QVERIFY2 rather than
        // ending in a bare timeout.
        QTRY_VERIFY(r.ok() || !r.error.isEmpty());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.source, ImageResult::Source::Local);
        QCOMPARE(ImageLoader::shared()->diskSize(), 0); // local pictures are not copied to disk
        ImageResult missing;
        ImageLoader::shared()->load(QUrl::fromLocalFile(f.profile.path() + "/nope.png"), nullptr,
                                    [&](const ImageResult &res) { missing = res; });
        // A missing file under the registered root must still come back with a non-empty error.
        QTRY_VERIFY(!missing.error.isEmpty());
        // Removed by hand, because Fresh does not reset local roots on the shared loader.
        ImageLoader::shared()->removeLocalRoot(f.profile.path());
    }

    // Addresses from replies reach only the web and the app's own pictures;
    // what is on disk is read capped, off the main thread, regular files only.
    void localPicturesAreTheAppsOwnOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("endless device") << "dev-zero" << "图片地址无效";
        QTest::newRow("system file") << "etc-passwd" << "图片地址无效";
        QTest::newRow("file outside the app's folders") << "outside" << "图片地址无效";
        QTest::newRow("symlink out of the app's folder") << "symlink-out" << "图片地址无效";
        // These two pass the folder check, so they fail with a different error from the address
        // rows: a FIFO is not a regular file, and the large file is over the 4096-byte cap.
        QTest::newRow("FIFO in the app's folder") << "fifo" << "图片不存在";
        QTest::newRow("larger than the cap") << "large" << "图片不存在";
        // An empty error marks the one row expected to succeed.
        QTest::newRow("picture in the app's folder") << "own" << "";
    }
    void localPicturesAreTheAppsOwnOnly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        Fresh f;
        // Two new folders: own is registered as a local root and outside is not.
        QTemporaryDir own, outside;
        ImageLoader::shared()->addLocalRoot(own.path());
        // The same byte cap also bounds local reads, which is what the large row checks.
        ImageLoader::shared()->setMaxDownloadBytes(4096);
        const auto writeFile = [](const QString &path, const QByteArray &bytes) {
            // The QFile closes when the lambda returns, so the bytes are on disk before the load
            // starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        QUrl url;
        if (kind == "dev-zero") {
            url = QUrl(QStringLiteral("file:///dev/zero"));
        } else if (kind == "etc-passwd") {
            url = QUrl(QStringLiteral("file:///etc/passwd"));
        } else if (kind == "outside") {
            writeFile(outside.filePath("p.png"), pngBytes({4, 4}, Qt::red));
            url = QUrl::fromLocalFile(outside.filePath("p.png"));
        } else if (kind == "symlink-out") {
            writeFile(outside.filePath("p.png"), pngBytes({4, 4}, Qt::red));
            // The link itself sits inside the registered folder, so the row expects the loader to
            // judge the file by where the link leads.
            QVERIFY(QFile::link(outside.filePath("p.png"), own.filePath("link.png")));
            url = QUrl::fromLocalFile(own.filePath("link.png"));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(own.filePath("pipe.png")).constData(), 0600) == 0);
            url = QUrl::fromLocalFile(own.filePath("pipe.png"));
        } else if (kind == "large") {
            // BMP keeps pixels uncompressed, so a 64 x 64 picture lands well over the 4096-byte
            // cap, as the check after the save confirms.
            QImage noise(64, 64, QImage::Format_ARGB32);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    noise.setPixel(x, y, qRgba(x * 4, y * 4, (x * y) & 255, 255));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            noise.save(&buffer, "BMP");
            QVERIFY(bytes.size() > 4096);
            writeFile(own.filePath("big.bmp"), bytes);
            url = QUrl::fromLocalFile(own.filePath("big.bmp"));
        } else {
            writeFile(own.filePath("own.png"), pngBytes({5, 3}, Qt::green));
            url = QUrl::fromLocalFile(own.filePath("own.png"));
        }
        ImageResult r;
        bool done = false;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &res) {
            r = res;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        // Removed before the comparisons, because a failing QCOMPARE returns from the test and
        // would leave the root registered on the shared loader.
        ImageLoader::shared()->removeLocalRoot(own.path());
        QCOMPARE(r.error, error);
        // ok() must hold exactly when the expected error is empty.
        QCOMPARE(r.ok(), error.isEmpty());
        if (r.ok())
            QCOMPARE(r.image.size(), QSize(5, 3));
    }

    // A cache entry that is a FIFO or a symlink is never read nor written through.
    void oddCacheEntriesAreReplaced_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("symlink to an outside file") << false;
    }
    void oddCacheEntriesAreReplaced()
    {
        QFETCH(bool, fifo);
        Fresh f;
        f.server.route("/static/odd.png", png({6, 6}, Qt::blue));
        const QUrl url(f.server.url("/static/odd.png"));
        QVERIFY(QDir().mkpath(ImageLoader::shared()->diskFolder()));
        const QString entry = ImageLoader::shared()->cacheFileFor(url);
        QTemporaryDir outside;
        // A file outside the cache whose content must survive; a write through a symlinked entry
        // would overwrite it.
        const QString target = outside.filePath("victim.txt");
        {
            QFile victim(target);
            QVERIFY(victim.open(QIODevice::WriteOnly));
            victim.write("keep me");
        }
        if (fifo)
            QVERIFY(::mkfifo(QFile::encodeName(entry).constData(), 0600) == 0);
        else
            QVERIFY(QFile::link(target, entry));
        ImageResult r;
        ImageLoader::shared()->load(url, nullptr, [&](const ImageResult &res) { r = res; });
        // The result comes from the network, never from reading the odd entry.
        QTRY_VERIFY_WITH_TIMEOUT(r.ok(), 5000);
        QCOMPARE(r.source, ImageResult::Source::Network);
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("keep me"));
        // QTRY, because the disk write may finish after the callback; the entry must end up a
        // regular file in place of the FIFO or link.
        QTRY_VERIFY(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink());
    }

    void memoryTierDropsLeastRecentlyUsed()
    {
        Fresh f;
        ImageLoader *loader = ImageLoader::shared();
        QImage img(10, 10, QImage::Format_ARGB32); // 400 bytes each
        img.fill(Qt::black);
        // Room for exactly two 400-byte images.
        loader->setMemoryLimit(img.sizeInBytes() * 2);
        const QUrl a("http://127.0.0.1:1/a"), b("http://127.0.0.1:1/b"), c("http://127.0.0.1:1/c");
        loader->store(a, img);
        loader->store(b, img);
        loader->load(a, nullptr, {}); // touches a: b is now the oldest
        // A third image would exceed 800 bytes, so b, the least recently used, is dropped and a
        // stays.
        loader->store(c, img);
        QVERIFY(!loader->cachedImage(a).isNull());
        QVERIFY(loader->cachedImage(b).isNull());
        QVERIFY(!loader->cachedImage(c).isNull());
        // Cost is the sum of the kept images' byte sizes: 2 x 400.
        QCOMPARE(loader->memoryCost(), img.sizeInBytes() * 2);
        // A zero limit evicts every entry at once.
        loader->setMemoryLimit(0);
        QCOMPARE(loader->memoryCount(), 0);
    }

    void contentModesPlaceThePicture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("expected");
        // A 200 x 100 picture in a 100 x 100 view.
        QTest::newRow("fill") << int(ImageView::ContentMode::ScaleToFill) << QRectF(0, 0, 100, 100);
        // Fit scales by min(100/200, 100/100) = 0.5 to 100 x 50, centred at y = (100 - 50) / 2 =
        // 25.
        QTest::newRow("aspect fit") << int(ImageView::ContentMode::AspectFit) << QRectF(0, 25, 100, 50);
        // Fill scales by max(0.5, 1) = 1, keeping 200 x 100, centred at x = (100 - 200) / 2 = -50.
        QTest::newRow("aspect fill") << int(ImageView::ContentMode::AspectFill) << QRectF(-50, 0, 200, 100);
        // Center never scales, so at the natural size here it gives the same rectangle as aspect
        // fill.
        QTest::newRow("center") << int(ImageView::ContentMode::Center) << QRectF(-50, 0, 200, 100);
    }
    void contentModesPlaceThePicture()
    {
        QFETCH(int, mode);
        QFETCH(QRectF, expected);
        ImageView view;
        view.resize(100, 100);
        QImage img(200, 100, QImage::Format_ARGB32);
        img.fill(Qt::red);
        view.setImage(img);
        view.setContentMode(ImageView::ContentMode(mode));
        QCOMPARE(view.imageRect(), expected);
        // Rounded corners leave the corner pixel unpainted.
        view.setCornerRadius(50);
        const QImage shot = view.grab().toImage();
        // The corner pixel passes if it is see-through or any colour other than the picture's,
        // which allows for a background or antialiasing.
        QCOMPARE(shot.pixelColor(1, 1).alpha() < 255 || shot.pixelColor(1, 1) != QColor(Qt::red), true);
        // With a radius of half the view the clip is round, and its middle still shows the
        // picture's red.
        QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::red));
    }
};

// Creates the application and runs each private slot as a test function; the moc include supplies
// the meta-object that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
