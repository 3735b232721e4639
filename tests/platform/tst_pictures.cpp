/*
 * Exercises the qh::Pictures registry from the outside. It checks lookup by name, sizes in points,
 * reuse of decoded pictures (compared by cacheKey), decoding ahead, the ".png" and "@2x" name
 * endings, welcome pages built for the current screen, drawing to a requested size, the warning
 * for unknown names, and stretching a bubble into a frame. The registry's decoded pictures live
 * for the whole process, so a test can see pictures that earlier tests decoded. That is why the
 * plugin check re-runs itself alone in a child process. The welcome-page test changes the
 * qh::ScreenMetrics size and resets it when its loop completes.
 */
#include "platform/views/pictures.h"
#include "platform/views/screenmetrics.h"

#include "support/childprocess.h"

#include <QDirIterator>
#include <QProcess>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

// The app's pictures come from one registry: every name resolves to one
// picture of its size, the names the pages ask for exist, an unknown name
// is reported, and the stretching bubbles keep their tails.
class TestPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, while nothing else in this process has read a picture: the
    // launch page decodes its picture before its first paint, and loading
    // Qt's image format plugins (SVG, JPEG and the libraries behind them)
    // there only to learn that Qt reads PNG itself cost start-up time.
    void decodingLoadsNoImageFormatPlugin()
    {
        // Reads the process's memory map from /proc. A loaded Qt image format plugin shows up
        // there as a mapped path containing "/imageformats/". If the file cannot be opened, the
        // lambda returns false, and both checks below then see no plugin.
        const auto pluginsMapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
        };
        // A plugin already mapped here cannot be blamed on the registry, because any earlier
        // decode in this process could have loaded it.
        if (pluginsMapped()) {
            // Another test of this run has read a picture as Qt does: the
            // check runs in a process of its own, with this test alone.
            QProcess run;
            // Merging stdout and stderr lets the child's full test log become the failure message
            // below.
            run.setProcessChannelMode(QProcess::MergedChannels);
            qh::test::endsWithTest(run);
            // QTest given a test function name on the command line runs only that function. The
            // child therefore starts with nothing decoded and takes the other branch.
            run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
            // The limit is 60000 ms; waitForFinished returns false if the child is still running
            // then.
            QVERIFY(run.waitForFinished(60000));
            // Both a crash (abnormal exit) and a failed check (non-zero exit code) fail here, with
            // the child's merged output shown.
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
            return;
        }
        // The trailing "." is part of the picture's registered name, as listed in the size rows
        // below.
        QVERIFY(!qh::Pictures::image(QStringLiteral("loadingpage2_750_1334.")).isNull());
        // Checked after the decode, so any plugin mapped now was loaded by this one lookup.
        QVERIFY2(!pluginsMapped(), "an image format plugin was loaded");
    }

    // Pictures handed to the worker and asked for at once: each first use
    // takes the worker's result, waits for it, or decodes the picture
    // itself, and always gets the picture its file holds.
    void decodedAheadIsThePictureItself()
    {
        // Collects the file names of PNGs found in subfolders of :/pictures. A top-level file
        // whose name also appears in a subfolder is then left out of the comparison below.
        QStringList inSubfolders;
        for (QDirIterator it(QStringLiteral(":/pictures"), {QStringLiteral("*.png")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            it.next();
            if (it.fileInfo().path() != QLatin1String(":/pictures"))
                inSubfolders << it.fileName();
        }
        // Maps each picture name to the top-level file whose pixels the registry is expected to
        // return.
        QHash<QString, QString> files;
        for (QDirIterator it(QStringLiteral(":/pictures"), {QStringLiteral("*.png")}, QDir::Files); it.hasNext();) {
            it.next();
            QString name = it.fileName().chopped(4);
            const bool dense = name.endsWith(QLatin1String("@2x"));
            // The plain file wins whatever the listing order. If the plain file comes first, its
            // "@2x" file is skipped. If it comes second, insert replaces the "@2x" entry. A name
            // with only an "@2x" file keeps that file.
            if (dense)
                name.chop(3);
            // The plain file is drawn on this screen where there is one.
            if (!inSubfolders.contains(it.fileName()) && (!dense || !files.contains(name)))
                files.insert(name, it.filePath());
        }
        // Guards against an empty or misread resource tree, which would make the loops below pass
        // vacuously.
        QVERIFY(files.size() > 50);
        const QStringList names = files.keys();
        // An unknown name is mixed into the batch; the lookups that follow must still return the
        // right pictures for every real name.
        qh::Pictures::decodeAhead(names + QStringList{QStringLiteral("no_such_picture_anywhere")});
        for (const QString &name : names) {
            // QImage equality compares format as well as pixels, so the file's own decode is
            // converted to the premultiplied format the registry's images are expected to have.
            const QImage expected = QImage(files.value(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(qh::Pictures::image(name), expected);
        }
        // Asked for again, each is the one kept.
        for (const QString &name : names)
            QCOMPARE(qh::Pictures::image(name).cacheKey(), qh::Pictures::image(name).cacheKey());
    }

    // Each row gives a name and its size in points, that is, pixels divided by the picture's
    // device pixel ratio. For example, "sad" is 100 pixels wide at ratio 2 (see
    // densityFollowsTheFile), giving the 50 points in its row.
    void eachNameHasOnePictureOfItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("points");
        QTest::newRow("btn100_add") << QStringLiteral("btn100_add") << QSize(50, 22);
        QTest::newRow("btn100_add_on") << QStringLiteral("btn100_add_on") << QSize(50, 22);
        QTest::newRow("btn130_add") << QStringLiteral("btn130_add") << QSize(65, 26);
        QTest::newRow("btn130_add_on") << QStringLiteral("btn130_add_on") << QSize(65, 26);
        QTest::newRow("btn150_read_off") << QStringLiteral("btn150_read_off") << QSize(75, 35);
        QTest::newRow("btn150_read_on") << QStringLiteral("btn150_read_on") << QSize(75, 35);
        QTest::newRow("btn200_qgg") << QStringLiteral("btn200_qgg") << QSize(100, 35);
        QTest::newRow("btn320_enter") << QStringLiteral("btn320_enter") << QSize(160, 43);
        QTest::newRow("btn330_add") << QStringLiteral("btn330_add") << QSize(165, 30);
        QTest::newRow("btn330_add_on") << QStringLiteral("btn330_add_on") << QSize(165, 30);
        QTest::newRow("btn_arrow_close") << QStringLiteral("btn_arrow_close") << QSize(24, 24);
        QTest::newRow("btn_arrow_open") << QStringLiteral("btn_arrow_open") << QSize(24, 24);
        QTest::newRow("code_arrow") << QStringLiteral("code_arrow") << QSize(18, 10);
        QTest::newRow("code_nav1") << QStringLiteral("code_nav1") << QSize(130, 50);
        QTest::newRow("code_nav1_on") << QStringLiteral("code_nav1_on") << QSize(130, 50);
        QTest::newRow("code_nav2") << QStringLiteral("code_nav2") << QSize(130, 50);
        QTest::newRow("code_nav2_on") << QStringLiteral("code_nav2_on") << QSize(130, 50);
        QTest::newRow("copyright") << QStringLiteral("copyright") << QSize(169, 10);
        QTest::newRow("dot_red") << QStringLiteral("dot_red") << QSize(8, 8);
        QTest::newRow("icon100_link") << QStringLiteral("icon100_link") << QSize(50, 50);
        QTest::newRow("icon100_pyq") << QStringLiteral("icon100_pyq") << QSize(50, 50);
        QTest::newRow("icon100_qq") << QStringLiteral("icon100_qq") << QSize(50, 50);
        QTest::newRow("icon100_qqkj") << QStringLiteral("icon100_qqkj") << QSize(50, 50);
        QTest::newRow("icon100_wb") << QStringLiteral("icon100_wb") << QSize(50, 50);
        QTest::newRow("icon100_wx") << QStringLiteral("icon100_wx") << QSize(50, 50);
        QTest::newRow("icon140_avatar") << QStringLiteral("icon140_avatar") << QSize(70, 70);
        QTest::newRow("icon140_velto") << QStringLiteral("icon140_velto") << QSize(70, 70);
        QTest::newRow("icon200_error") << QStringLiteral("icon200_error") << QSize(100, 100);
        QTest::newRow("icon200_info") << QStringLiteral("icon200_info") << QSize(100, 100);
        QTest::newRow("icon200_tick") << QStringLiteral("icon200_tick") << QSize(100, 100);
        QTest::newRow("icon30_arrow") << QStringLiteral("icon30_arrow") << QSize(15, 15);
        QTest::newRow("icon32_like") << QStringLiteral("icon32_like") << QSize(16, 16);
        QTest::newRow("icon32_like_on") << QStringLiteral("icon32_like_on") << QSize(16, 16);
        QTest::newRow("icon350_hd") << QStringLiteral("icon350_hd") << QSize(175, 175);
        QTest::newRow("icon350_ls") << QStringLiteral("icon350_ls") << QSize(175, 175);
        QTest::newRow("icon350_pl") << QStringLiteral("icon350_pl") << QSize(175, 175);
        QTest::newRow("icon350_sc") << QStringLiteral("icon350_sc") << QSize(175, 175);
        QTest::newRow("icon40_collection") << QStringLiteral("icon40_collection") << QSize(20, 20);
        QTest::newRow("icon40_collection_on") << QStringLiteral("icon40_collection_on") << QSize(20, 20);
        QTest::newRow("icon40_error") << QStringLiteral("icon40_error") << QSize(20, 20);
        QTest::newRow("icon40_shield") << QStringLiteral("icon40_shield") << QSize(20, 20);
        QTest::newRow("icon40_video") << QStringLiteral("icon40_video") << QSize(40, 40);
        QTest::newRow("icon40_video_red") << QStringLiteral("icon40_video_red") << QSize(40, 40);
        QTest::newRow("icon40_word") << QStringLiteral("icon40_word") << QSize(40, 40);
        QTest::newRow("icon40_word_red") << QStringLiteral("icon40_word_red") << QSize(40, 40);
        QTest::newRow("icon50_adduser") << QStringLiteral("icon50_adduser") << QSize(25, 25);
        QTest::newRow("icon50_back") << QStringLiteral("icon50_back") << QSize(25, 25);
        QTest::newRow("icon50_back_red") << QStringLiteral("icon50_back_red") << QSize(25, 25);
        QTest::newRow("icon50_close_white") << QStringLiteral("icon50_close_white") << QSize(50, 50);
        QTest::newRow("icon50_comment") << QStringLiteral("icon50_comment") << QSize(25, 25);
        QTest::newRow("icon50_concern") << QStringLiteral("icon50_concern") << QSize(25, 25);
        QTest::newRow("icon50_concern_on") << QStringLiteral("icon50_concern_on") << QSize(25, 25);
        QTest::newRow("icon50_epaper") << QStringLiteral("icon50_epaper") << QSize(25, 25);
        QTest::newRow("icon50_epaper_on") << QStringLiteral("icon50_epaper_on") << QSize(25, 25);
        QTest::newRow("icon50_home") << QStringLiteral("icon50_home") << QSize(25, 25);
        QTest::newRow("icon50_home_on") << QStringLiteral("icon50_home_on") << QSize(25, 25);
        QTest::newRow("icon50_more_red") << QStringLiteral("icon50_more_red") << QSize(25, 25);
        QTest::newRow("icon50_more_white") << QStringLiteral("icon50_more_white") << QSize(25, 25);
        QTest::newRow("icon50_my") << QStringLiteral("icon50_my") << QSize(25, 25);
        QTest::newRow("icon50_my_on") << QStringLiteral("icon50_my_on") << QSize(25, 25);
        QTest::newRow("icon50_notice") << QStringLiteral("icon50_notice") << QSize(25, 25);
        QTest::newRow("icon50_qa") << QStringLiteral("icon50_qa") << QSize(25, 25);
        QTest::newRow("icon50_search") << QStringLiteral("icon50_search") << QSize(25, 25);
        QTest::newRow("icon50_set") << QStringLiteral("icon50_set") << QSize(25, 25);
        QTest::newRow("icon50_shao") << QStringLiteral("icon50_shao") << QSize(25, 25);
        QTest::newRow("icon50_share") << QStringLiteral("icon50_share") << QSize(25, 25);
        QTest::newRow("icon50_share_grey") << QStringLiteral("icon50_share_grey") << QSize(25, 25);
        QTest::newRow("icon50_share2") << QStringLiteral("icon50_share2") << QSize(25, 25);
        QTest::newRow("icon50_share_white") << QStringLiteral("icon50_share_white") << QSize(50, 50);
        QTest::newRow("icon50_zhibo") << QStringLiteral("icon50_zhibo") << QSize(25, 25);
        QTest::newRow("icon54_heart") << QStringLiteral("icon54_heart") << QSize(27, 27);
        QTest::newRow("icon54_history") << QStringLiteral("icon54_history") << QSize(27, 27);
        QTest::newRow("icon54_horn") << QStringLiteral("icon54_horn") << QSize(27, 27);
        QTest::newRow("icon54_qa") << QStringLiteral("icon54_qa") << QSize(27, 27);
        QTest::newRow("icon54_video") << QStringLiteral("icon54_video") << QSize(27, 27);
        QTest::newRow("icon54_wallet") << QStringLiteral("icon54_wallet") << QSize(27, 27);
        QTest::newRow("icon60_eye_close") << QStringLiteral("icon60_eye_close") << QSize(24, 24);
        QTest::newRow("icon60_eye_open") << QStringLiteral("icon60_eye_open") << QSize(24, 24);
        QTest::newRow("icon60_share") << QStringLiteral("icon60_share") << QSize(60, 60);
        QTest::newRow("icon60_star") << QStringLiteral("icon60_star") << QSize(30, 30);
        QTest::newRow("icon60_star_on") << QStringLiteral("icon60_star_on") << QSize(30, 30);
        QTest::newRow("icon70_flip") << QStringLiteral("icon70_flip") << QSize(70, 70);
        QTest::newRow("icon70_share") << QStringLiteral("icon70_share") << QSize(70, 70);
        QTest::newRow("iconLogAvatar") << QStringLiteral("iconLogAvatar") << QSize(74, 74);
        QTest::newRow("icon_arrow_pl") << QStringLiteral("icon_arrow_pl") << QSize(50, 100);
        QTest::newRow("icon_nofollow") << QStringLiteral("icon_nofollow") << QSize(90, 90);
        QTest::newRow("image") << QStringLiteral("image") << QSize(320, 200);
        QTest::newRow("line_shadow") << QStringLiteral("line_shadow") << QSize(320, 3);
        QTest::newRow("line_zc") << QStringLiteral("line_zc") << QSize(2, 2);
        QTest::newRow("line_zc_red") << QStringLiteral("line_zc_red") << QSize(2, 2);
        QTest::newRow("loading") << QStringLiteral("loading") << QSize(24, 24);
        // These names, with their trailing ".", " copy." and ".-1", are looked up exactly as
        // written. Their point sizes match the four screens used by the welcome-page test.
        QTest::newRow("loadingpage2_1242_2208.") << QStringLiteral("loadingpage2_1242_2208.") << QSize(414, 736);
        QTest::newRow("loadingpage2_320_480 copy.") << QStringLiteral("loadingpage2_320_480 copy.") << QSize(320, 480);
        QTest::newRow("loadingpage2_640_1136.-1") << QStringLiteral("loadingpage2_640_1136.-1") << QSize(320, 568);
        QTest::newRow("loadingpage2_640_960.-1") << QStringLiteral("loadingpage2_640_960.-1") << QSize(320, 480);
        QTest::newRow("loadingpage2_750_1334.") << QStringLiteral("loadingpage2_750_1334.") << QSize(375, 667);
        QTest::newRow("lock-off") << QStringLiteral("lock-off") << QSize(18, 20);
        QTest::newRow("lock-on") << QStringLiteral("lock-on") << QSize(18, 20);
        QTest::newRow("lock2-off") << QStringLiteral("lock2-off") << QSize(18, 20);
        QTest::newRow("lock2-on") << QStringLiteral("lock2-on") << QSize(18, 20);
        QTest::newRow("logo250_qs") << QStringLiteral("logo250_qs") << QSize(125, 125);
        QTest::newRow("logoload_failed") << QStringLiteral("logoload_failed") << QSize(120, 50);
        QTest::newRow("logoloading") << QStringLiteral("logoloading") << QSize(120, 50);
        QTest::newRow("phone-off") << QStringLiteral("phone-off") << QSize(18, 20);
        QTest::newRow("phone-on") << QStringLiteral("phone-on") << QSize(18, 20);
        QTest::newRow("pic_default") << QStringLiteral("pic_default") << QSize(320, 200);
        QTest::newRow("pic_default_s") << QStringLiteral("pic_default_s") << QSize(160, 120);
        QTest::newRow("qrcode1") << QStringLiteral("qrcode1") << QSize(375, 603);
        QTest::newRow("refresh_arrow") << QStringLiteral("refresh_arrow") << QSize(20, 30);
        QTest::newRow("sad") << QStringLiteral("sad") << QSize(50, 72);
        QTest::newRow("scan_net") << QStringLiteral("scan_net") << QSize(200, 60);
        QTest::newRow("scanscanBg") << QStringLiteral("scanscanBg") << QSize(200, 200);
        QTest::newRow("tab_bar_bg") << QStringLiteral("tab_bar_bg") << QSize(4, 49);
        // The bubbles are 40 by 40 points; bubbleStretchesAndKeepsItsTail draws talk_qipao2 into
        // 120 by 80, three times as wide and twice as high.
        QTest::newRow("talk_qipao1-1") << QStringLiteral("talk_qipao1-1") << QSize(40, 40);
        QTest::newRow("talk_qipao2") << QStringLiteral("talk_qipao2") << QSize(40, 40);
        QTest::newRow("veltologo") << QStringLiteral("veltologo") << QSize(640, 400);
        QTest::newRow("veltologoQS") << QStringLiteral("veltologoQS") << QSize(140, 140);
    }

    void eachNameHasOnePictureOfItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, points);
        // Checked first, so a missing name fails here plainly instead of through a null image.
        QVERIFY(qh::Pictures::contains(name));
        const QImage image = qh::Pictures::image(name);
        QVERIFY(!image.isNull());
        // deviceIndependentSize divides pixels by devicePixelRatio, so a dense file and a plain
        // file of the same picture both give the row's point size.
        QCOMPARE(image.deviceIndependentSize().toSize(), points);
        // naturalSize must agree with the decoded picture's point size.
        QCOMPARE(qh::Pictures::naturalSize(name), points);
        const QPixmap pixmap = qh::Pictures::pixmap(name);
        // The pixmap form keeps the same point size, so it must carry the same device pixel ratio
        // as the image.
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), points);
        // Asked again, the same decoded picture comes back.
        QCOMPARE(qh::Pictures::image(name).cacheKey(), image.cacheKey());
    }

    void everyPictureFileHasARow()
    {
        // A file added without a row above (or a row left behind) shows here.
        QCOMPARE(qh::Pictures::names().size(), 117 + 4);
        // Spot check that the welcome pages are among the counted names.
        QVERIFY(qh::Pictures::names().contains(QStringLiteral("yd1")));
    }

    // Each row pairs a name written with ".png", "@2x" or both with the bare name that should
    // reach the same entry.
    void phoneEndingsNameTheSamePicture_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("plain");
        QTest::newRow("png") << QStringLiteral("logo250_qs.png") << QStringLiteral("logo250_qs");
        QTest::newRow("2x") << QStringLiteral("lock-on@2x") << QStringLiteral("lock-on");
        QTest::newRow("2x png") << QStringLiteral("phone-off@2x.png") << QStringLiteral("phone-off");
        QTest::newRow("name with png") << QStringLiteral("sad.png") << QStringLiteral("sad");
        QTest::newRow("bubble") << QStringLiteral("talk_qipao2.png") << QStringLiteral("talk_qipao2");
    }

    void phoneEndingsNameTheSamePicture()
    {
        QFETCH(QString, asked);
        QFETCH(QString, plain);
        // Identical cache keys show that both spellings land on one cached picture, not on two
        // decodes of the same file.
        QCOMPARE(qh::Pictures::image(asked).cacheKey(), qh::Pictures::image(plain).cacheKey());
    }

    void densityFollowsTheFile()
    {
        // On a screen of ratio 1 the frame's icons come from their plain
        // files; pictures that only have a "@2x" file keep its density.
        QCOMPARE(qh::Pictures::image(QStringLiteral("icon50_home")).devicePixelRatio(), 1.0);
        // At ratio 1, 25 pixels is the 25 points listed for icon50_home.
        QCOMPARE(qh::Pictures::image(QStringLiteral("icon50_home")).width(), 25);
        QCOMPARE(qh::Pictures::image(QStringLiteral("sad.png")).devicePixelRatio(), 2.0);
        // At ratio 2, 100 pixels is the 50 points listed for sad, so the "@2x" file's density is
        // kept rather than scaled away.
        QCOMPARE(qh::Pictures::image(QStringLiteral("sad.png")).width(), 100);
    }

    // Each row is a screen size in points written as "WxH".
    void welcomePagesAreMadeForTheScreen_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *size : {"320x480", "320x568", "375x667", "414x736"})
            QTest::newRow(size) << QString::fromLatin1(size);
    }

    void welcomePagesAreMadeForTheScreen()
    {
        QFETCH(QString, screen);
        // setSize must accept the "WxH" text, or the size comparison below would run against the
        // previous screen.
        QVERIFY(qh::ScreenMetrics::setSize(screen));
        for (int i = 1; i <= 4; ++i) {
            // The "%1" keeps these names out of the literal-name scan further down.
            const QImage page = qh::Pictures::image(QStringLiteral("yd%1.png").arg(i));
            // QImage::size is in pixels, so each page is built with one pixel per point of the
            // current screen.
            QCOMPARE(page.size(), qh::ScreenMetrics::size().toSize());
        }
        // Restores the default screen so later tests and data rows do not inherit this size.
        qh::ScreenMetrics::reset();
    }

    void drawnToAViewsSize()
    {
        // icon60_eye_open is 24 by 24 points in its row; here it is drawn to a requested 30 by 30
        // instead.
        const QPixmap eye = qh::Pictures::pixmap(QStringLiteral("icon60_eye_open"), QSize(30, 30));
        QCOMPARE(eye.deviceIndependentSize().toSize(), QSize(30, 30));
        // A 2 by 2 point picture stretched to 300 by 1.
        const QPixmap line = qh::Pictures::pixmap(QStringLiteral("line_zc"), QSize(300, 1));
        QCOMPARE(line.deviceIndependentSize().toSize(), QSize(300, 1));
        // A pixel halfway along still has the line's colour, so the stretched picture covers the
        // whole width rather than only its natural 2 points.
        QCOMPARE(line.toImage().pixelColor(150, 0), QColor(251, 78, 69));
        // An empty requested size gives a null pixmap rather than one at the natural size.
        QVERIFY(qh::Pictures::pixmap(QStringLiteral("line_zc"), QSize()).isNull());
    }

    void unknownNameWarnsAndGivesNothing()
    {
        // ignoreMessage fails the test if no matching warning appears and keeps the expected one
        // out of the log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no picture named.*icon50_nothing")));
        QVERIFY(qh::Pictures::image(QStringLiteral("icon50_nothing")).isNull());
        QVERIFY(qh::Pictures::pixmap(QStringLiteral("icon50_nothing")).isNull());
        QVERIFY(qh::Pictures::pixmap(QStringLiteral("icon50_nothing"), QSize(10, 10)).isNull());
        // An unknown name has an invalid, empty natural size.
        QCOMPARE(qh::Pictures::naturalSize(QStringLiteral("icon50_nothing")), QSize());
        QVERIFY(!qh::Pictures::contains(QStringLiteral("icon50_nothing")));
        // An empty name is not registered either.
        QVERIFY(!qh::Pictures::contains(QString()));
    }

    void everyNameInTheSourcesResolves()
    {
        // Names written where a page asks for a picture: a typo there
        // would leave an empty view.
        static const QRegularExpression asked(
            QStringLiteral(R"re(Pictures::(?:image|pixmap|naturalSize|drawStretched)\((?:p, )?QStringLiteral\("([^"%]+)"\))re"));
        // Also catches literal names written inside an ImageName(...) call, with no ")" between
        // the call and the literal.
        static const QRegularExpression bar(QStringLiteral(R"re(ImageName\([^)]*QStringLiteral\("([^"%]+)"\))re"));
        int seen = 0;
        // QH_SOURCE_DIR comes from the build. Every .cpp under it, in every subfolder, is scanned.
        QDirIterator it(QStringLiteral(QH_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto &re : {asked, bar}) {
                for (auto m = re.globalMatch(text); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    // The failure message names the source file and the unresolved picture name.
                    QVERIFY2(qh::Pictures::contains(name), qPrintable(file.fileName() + QStringLiteral(": ") + name));
                    ++seen;
                }
            }
        }
        // Guards against scanning the wrong folder, which would find nothing and pass.
        QVERIFY(seen > 50);
    }

    void bubbleStretchesAndKeepsItsTail()
    {
        // A right bubble (brand colour) three times as wide and twice as
        // high as its picture: the tail stays 15 points down at the right
        // edge, the corners stay round, the body fills the middle.
        QImage canvas(120, 80, QImage::Format_ARGB32_Premultiplied);
        // Starting transparent means any pixel the bubble does not cover reads alpha 0 below.
        canvas.fill(Qt::transparent);
        {
            // The painter is scoped so it finishes drawing before the pixels are read.
            QPainter p(&canvas);
            qh::Pictures::drawStretched(p, QStringLiteral("talk_qipao2.png"), QRectF(0, 0, 120, 80));
        }
        const QColor brand(238, 85, 88);
        // The middle of the stretched frame is solid body colour.
        QCOMPARE(canvas.pixelColor(60, 40), brand);
        // At the right edge, 15 points down, the tail is still drawn at its original offset
        // instead of being moved by the doubled height.
        QCOMPARE(canvas.pixelColor(118, 15).alpha() > 200, true);
        // Further down the same right edge there is no tail, so the tail was not stretched along
        // with the height.
        QCOMPARE(canvas.pixelColor(118, 40).alpha(), 0);
        // The top-left and bottom-left corners stay transparent, so the rounding was not stretched
        // into square corners.
        QCOMPARE(canvas.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(canvas.pixelColor(0, 79).alpha(), 0);
        // Nothing is drawn for a picture that does not stretch into a frame.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no picture named.*talk_none")));
        QPainter p(&canvas);
        // The unknown name must produce the warning and draw nothing; the painter ends when the
        // function returns.
        qh::Pictures::drawStretched(p, QStringLiteral("talk_none"), QRectF(0, 0, 10, 10));
    }
};

// QTEST_MAIN supplies main() and the application object, which the plugin check needs for
// applicationFilePath to re-run this same test program.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
