// Scrolling a 1,000-row table of text-and-picture cells offscreen: the time
// of one frame (move the content, lay out the rows, paint the visible area)
// against painting the same area once as a plain widget.
#include "platform/views/tableview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 1000;
constexpr QSize kArea(375, 603);
constexpr qreal kRowHeight = 80;

QPixmap samplePicture()
{
    QPixmap pix(70, 70);
    pix.fill(QColor(238, 85, 88));
    QPainter p(&pix);
    p.setPen(Qt::white);
    p.drawEllipse(10, 10, 50, 50);
    return pix;
}

void fillCell(qh::TableViewCell *cell, int row, const QPixmap &picture)
{
    cell->imageView()->setPixmap(picture);
    cell->textLabel()->setText(QStringLiteral("第%1条 新闻标题，看看今天发生了什么").arg(row));
    cell->detailTextLabel()->setText(QStringLiteral("来源 · %1 分钟前 · 评论 %2").arg(row % 60).arg(row * 3));
}

class NewsSource : public qh::TableViewDataSource, public qh::TableViewDelegate
{
public:
    QPixmap picture = samplePicture();
    int numberOfRows(qh::TableView *, int) override { return kRows; }
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &ip) override
    {
        qh::TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("news"), ip);
        fillCell(cell, ip.row, picture);
        return cell;
    }
    qreal heightForRow(qh::TableView *, const qh::IndexPath &) override { return kRowHeight; }
};

double g_frameNs = 0;
double g_plainNs = 0;
double g_worstFrameMs = 0;

void BM_TableScrollFrame(benchmark::State &state)
{
    NewsSource source;
    qh::TableView table;
    table.registerCell(QStringLiteral("news"), [] { return new qh::TableViewCell(QStringLiteral("news")); });
    table.setDataSource(&source);
    table.setDelegate(&source);
    table.resize(kArea);
    table.show();
    table.reloadData();
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    const qreal end = table.maximumOffset().y();
    qreal y = 0;
    double worst = 0;
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        clock.start();
        y += 13; // about a finger's flick per frame
        if (y > end)
            y = 0;
        table.setContentOffset(QPointF(0, y));
        table.render(&frame);
        const qint64 ns = clock.nsecsElapsed();
        totalNs += ns;
        worst = std::max(worst, ns / 1e6);
    }
    g_frameNs = double(totalNs) / qMax<qint64>(1, state.iterations());
    g_worstFrameMs = worst;
    state.counters["worst_ms"] = worst;
    state.counters["cells"] = table.createdCellCount();
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainWidgetPaint(benchmark::State &state)
{
    const QPixmap picture = samplePicture();
    QWidget plain;
    plain.resize(kArea);
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, Qt::white);
    plain.setPalette(pal);
    plain.setAutoFillBackground(true);
    // The same visible rows, laid out once and never moved.
    for (int row = 0; row * kRowHeight < kArea.height(); ++row) {
        auto *cell = new qh::TableViewCell(QStringLiteral("news"), &plain);
        cell->setGeometry(0, int(row * kRowHeight), kArea.width(), int(kRowHeight));
        fillCell(cell, row, picture);
    }
    plain.show();
    QImage frame(kArea, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    qint64 totalNs = 0;
    for (auto _ : state) {
        clock.start();
        plain.render(&frame);
        totalNs += clock.nsecsElapsed();
    }
    g_plainNs = double(totalNs) / qMax<qint64>(1, state.iterations());
}
BENCHMARK(BM_PlainWidgetPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_plainNs > 0 && g_frameNs > 0) {
        std::printf("table frame / plain paint: %.2f (frame %.3f ms, plain %.3f ms), worst frame %.3f ms\n",
                    g_frameNs / g_plainNs, g_frameNs / 1e6, g_plainNs / 1e6, g_worstFrameMs);
    }
    return 0;
}
