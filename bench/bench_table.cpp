// Scrolling a 1,000-row feed of the real feed cells (every kind, pictures
// from the image loader's memory cache) offscreen: the time of one frame
// (move the content, lay out and fill the rows, paint the visible area)
// against painting the same area once as a plain widget holding the same
// cells.
#include "core/qsndefaultresult.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "platform/base/profile.h"
#include "platform/views/tableview.h"
#include "platform/widgets/imageloader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

// Row count of the scrolled feed; FeedSource builds this many rows unless it is given its own
// list.
constexpr int kRows = 1000;
// Phone-sized viewport shared by the table, the plain widget, the frame image and the width the
// cell heights are measured at.
constexpr QSize kArea(375, 603);

// The sample pictures, as the development server's image route serves
// them, put straight into the loader's memory cache.
QString pictureUrl(int n)
{
    // The URL is only a key for the loader's memory cache; pictures are stored under it before any
    // cell asks, with n from 1 to 4.
    return QStringLiteral("http://127.0.0.1:1/static/images/news%1.png").arg(n);
}

void cachePictures()
{
    // Four colours give four gradient pictures, stored as news1 to news4 to match the 1 + i % 4
    // indices in makeRows.
    const QList<QColor> colours{QColor(120, 90, 160), QColor(230, 150, 40), QColor(90, 90, 100), QColor(60, 140, 200)};
    for (int n = 0; n < colours.size(); ++n) {
        QImage img(640, 360, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, 360);
        g.setColorAt(0, colours.at(n).lighter(130));
        g.setColorAt(1, colours.at(n).darker(150));
        p.fillRect(img.rect(), g);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(480, 110), 60, 60);
        p.end();
        qh::ImageLoader::shared()->store(QUrl(pictureUrl(n + 1)), img);
    }
    // A single avatar, stored under the URL every row gives as its head image.
    QImage avatar(140, 140, QImage::Format_ARGB32_Premultiplied);
    avatar.fill(QColor(60, 120, 200));
    qh::ImageLoader::shared()->store(QUrl(QStringLiteral("http://127.0.0.1:1/static/images/author.png")), avatar);
}

QList<QSNDefaultResultPtr> makeRows()
{
    // The six flag and image-style pairs cycle by i % 6, so that __initCellWithType is given each
    // of these combinations along the feed.
    const QList<std::pair<QString, qint64>> kinds{{"doc", 4}, {"doc", 0}, {"doc", 3}, {"livenews", 1}, {"act", 0}, {"doc", 1}};
    QList<QSNDefaultResultPtr> rows;
    for (int i = 0; i < kRows; ++i) {
        auto r = QSNDefaultResultPtr::create();
        const auto &kind = kinds.at(i % kinds.size());
        r->setFlag(kind.first);
        r->setImgstyle(kind.second);
        r->setDocid(QString::number(10000 + i));
        r->setUid(QString::number(20001 + i % 4));
        r->setAuthor(QStringLiteral("清和晚报"));
        // Rows with i % 3 == 0 (rows 0, 3, 6, ...) get the long title, so row heights vary within
        // one kind.
        r->setTitle(i % 3 ? QStringLiteral("第%1条 市区地铁三号线今日正式开通运营").arg(i)
                          : QStringLiteral("第%1条 市区地铁三号线今日正式开通运营，全长32公里，设站24座，早晚高峰发车间隔4分钟").arg(i));
        r->setSummary(QStringLiteral("首班车6点发出，末班车22点30分，沿线设有多个换乘站。"));
        r->setHeadimgurl(QUrl(QStringLiteral("http://127.0.0.1:1/static/images/author.png")));
        // Three pictures per row, rotated: row 0 gets news1, news2, news3 and row 5 gets news2,
        // news3, news4.
        r->setImglist({pictureUrl(1 + i % 4), pictureUrl(1 + (i + 1) % 4), pictureUrl(1 + (i + 2) % 4)});
        r->setPvcount(i * 7);
        r->setFavorcount(i % 13);
        r->setFavored(i % 5 == 0);
        r->setPtime(QString::number(1'700'000'000 + i));
        r->setStartime(QStringLiteral("03-01"));
        r->setEndime(QStringLiteral("03-05"));
        r->setPosition(QStringLiteral("清和市民广场"));
        rows << r;
    }
    return rows;
}

class FeedSource : public qh::TableViewDataSource, public qh::TableViewDelegate
{
public:
    // The default argument builds the 1,000 mixed rows; BM_TableReload passes its own list
    // instead.
    explicit FeedSource(QList<QSNDefaultResultPtr> list = makeRows()) : rows(std::move(list)) { }
    QList<QSNDefaultResultPtr> rows;
    int numberOfRows(qh::TableView *, int) override { return int(rows.size()); }
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &ip) override
    {
        QSNTableViewCell *cell = QSNTableViewCell::__initCellWithType(rows.at(ip.row).get(), QStringLiteral("cell"), table);
        if (cell)
            cell->setCellData(rows.at(ip.row), ip);
        return cell;
    }
    qreal heightForRow(qh::TableView *, const qh::IndexPath &ip) override
    {
        // Heights depend on the record and the viewport width, 375 here.
        return QSNTableViewCell::cellHeightWithCellType(rows.at(ip.row).get(), kArea.width());
    }
};

// Results handed from the benchmark functions to main's summary; a zero means that benchmark did
// not run, and main then skips the line that needs it.
double g_frameNs = 0;
double g_plainNs = 0;
double g_worstFrameMs = 0;
double g_p99CpuMs = 0;

// CPU time of the calling thread: what a frame costs the main thread,
// whatever else the machine is doing meanwhile.
qint64 threadCpuNs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, so other processes' load does
    // not enter it the way it enters the wall clock.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void BM_TableScrollFrame(benchmark::State &state)
{
    FeedSource source;
    qh::TableView table;
    table.setDataSource(&source);
    table.setDelegate(&source);
    table.resize(kArea);
    table.show();
    // Reload and one render before the loop, so creating the first cells and the first layout fall
    // outside the timed frames.
    table.reloadData();
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    table.render(&frame);
    // The largest y offset; passing it wraps the scroll back to 0, so any number of iterations
    // keeps moving the content.
    const qreal end = table.maximumOffset().y();
    qreal y = 0;
    double worst = 0;
    QElapsedTimer clock;
    qint64 totalNs = 0;
    std::vector<qint64> cpu;
    for (auto _ : state) {
        clock.start();
        const qint64 cpuStart = threadCpuNs();
        y += 13; // about a finger's flick per frame
        // For example, with end at 12,000, a y of 11,995 plus 13 gives 12,008, which is past the
        // end, so the next frame starts again at the top.
        if (y > end)
            y = 0;
        table.setContentOffset(QPointF(0, y));
        table.render(&frame);
        // The CPU span sits inside the wall span, so a frame's CPU time is never longer than its
        // wall time, and the two can be compared per frame.
        cpu.push_back(threadCpuNs() - cpuStart);
        const qint64 ns = clock.nsecsElapsed();
        totalNs += ns;
        worst = std::max(worst, ns / 1e6);
    }
    // Mean wall time per frame; qMax keeps the division away from zero iterations.
    g_frameNs = double(totalNs) / qMax<qint64>(1, state.iterations());
    g_worstFrameMs = worst;
    if (!cpu.empty()) {
        // Index ceil(n * 0.99) - 1: for 1,000 frames that is 989, the 990th smallest; for 50
        // frames it is 49, the largest. nth_element puts that value in place without sorting the
        // rest.
        const auto at = cpu.begin() + qsizetype(std::ceil(cpu.size() * 0.99)) - 1;
        std::nth_element(cpu.begin(), at, cpu.end());
        g_p99CpuMs = *at / 1e6;
    }
    state.counters["worst_ms"] = worst;
    state.counters["p99_cpu_ms"] = g_p99CpuMs;
    state.counters["cells"] = table.createdCellCount();
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainWidgetPaint(benchmark::State &state)
{
    FeedSource source;
    QWidget plain;
    plain.resize(kArea);
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, Qt::white);
    plain.setPalette(pal);
    plain.setAutoFillBackground(true);
    // The rows the table shows at the top, laid out once and never moved.
    qreal top = 0;
    // Rows are stacked until their tops reach 603, so the last row may run past the bottom edge,
    // as it would in the table.
    for (int row = 0; top < kArea.height(); ++row) {
        const QSNDefaultResultPtr &r = source.rows.at(row);
        const qreal h = QSNTableViewCell::cellHeightWithCellType(r.get(), kArea.width());
        // Made without a parent, then put into the plain widget and placed by hand at rounded
        // pixel positions.
        QSNTableViewCell *cell = QSNTableViewCell::__initCellWithType(r.get(), QStringLiteral("cell"), nullptr);
        cell->setParent(&plain);
        cell->setGeometry(0, int(std::round(top)), kArea.width(), int(std::round(h)));
        cell->setCellData(r, qh::IndexPath(0, row));
        top += h;
    }
    plain.show();
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        clock.start();
        // Only the paint is timed; the cells never move or change, so this is the cost of painting
        // the same area with no scrolling or layout.
        plain.render(&frame);
        totalNs += clock.nsecsElapsed();
    }
    g_plainNs = double(totalNs) / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_PlainWidgetPaint)->Unit(benchmark::kMicrosecond);

// Reloading a feed of `count` rows whose heights were all measured before
// (a refresh that brings the same rows back): the cost per row must stay
// flat however long the list has grown.
QList<QSNDefaultResultPtr> reloadRows(int count)
{
    QList<QSNDefaultResultPtr> rows;
    for (int i = 0; i < count; ++i) {
        auto r = QSNDefaultResultPtr::create();
        r->setFlag(QStringLiteral("doc"));
        // Two image styles alternate, so the rows use two cell types while every title differs.
        r->setImgstyle(i % 2 ? 4 : 0);
        r->setTitle(QStringLiteral("第%1条 市区地铁三号线今日正式开通运营，全长32公里").arg(i));
        r->setSummary(QStringLiteral("首班车6点发出，末班车22点30分，沿线设有多个换乘站。"));
        rows << r;
    }
    return rows;
}

std::map<int, double> g_reloadNsPerRow;

void BM_TableReload(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Emptied so that the untimed reload below measures every row of this count itself, not
    // heights left by an earlier argument's run.
    QSNTableViewCell::clearHeightCache();
    FeedSource source(reloadRows(count));
    qh::TableView table;
    table.setDataSource(&source);
    table.setDelegate(&source);
    table.resize(kArea);
    // Untimed: after it, each timed reload finds every height already measured.
    table.reloadData(); // measures every row once
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        clock.start();
        table.reloadData();
        benchmark::DoNotOptimize(table.numberOfRows(0));
        totalNs += clock.nsecsElapsed();
    }
    // Per-row cost: total over iterations over rows; for example, 50 ms per reload of 100,000 rows
    // is 500 ns per row.
    const double perRow = double(totalNs) / qMax<qint64>(1, state.iterations()) / count;
    g_reloadNsPerRow[count] = perRow;
    state.counters["ns_per_row"] = perRow;
}
// The two sizes whose per-row costs main compares.
BENCHMARK(BM_TableReload)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What the image loader and the cells store goes into a profile of the
    // bench's own, never under HOME.
    QTemporaryDir profile;
    qh::Profile::setRoot(profile.path());
    // Filled before any benchmark, so every cell finds its pictures in memory.
    cachePictures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_plainNs > 0 && g_frameNs > 0) {
        std::printf("feed frame / plain paint: %.2f (frame %.3f ms, plain %.3f ms), 99th percentile of CPU time per "
                    "frame %.3f ms (goal < 4), worst wall frame %.3f ms\n",
                    g_frameNs / g_plainNs, g_frameNs / 1e6, g_plainNs / 1e6, g_p99CpuMs, g_worstFrameMs);
    }
    // Printed only when both sizes ran; 100,000 over 1,000 near 1 means the per-row cost stays
    // flat as the list grows.
    if (g_reloadNsPerRow.count(1000) && g_reloadNsPerRow.count(100000) && g_reloadNsPerRow[1000] > 0) {
        std::printf("reload per row, 100,000 rows / 1,000 rows: %.2f (%.3f us / %.3f us; goal <= 2)\n",
                    g_reloadNsPerRow[100000] / g_reloadNsPerRow[1000], g_reloadNsPerRow[100000] / 1e3,
                    g_reloadNsPerRow[1000] / 1e3);
    }
    // The root is cleared before the temporary profile directory is removed on return.
    qh::Profile::setRoot({});
    return 0;
}
