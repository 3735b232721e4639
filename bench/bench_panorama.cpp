// The 360-degree view against plain scaling of the same frame.
//
//   remap:  EquirectProjector::project of a 1280x640 equirectangular frame
//           into the 375x200 band, the view fixed (the table is built once
//           and reused, as between turns)
//   turn:   the same with the view turned every frame (table rebuilt)
//   tilt:   the same with the view tilted up or down every frame (a new
//           table each frame: tilting is not a shift of the source)
//   scale:  QImage::scaled of the frame to 375x200, smooth
//
// The ratios are printed at the end; the remap must stay within 2x the
// smooth scale.
#include "live/panorama/equirectprojector.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QSize kBand(375, 200);

QImage frame()
{
    static const QImage image = [] {
        QImage img(1280, 640, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb(x * 255 / img.width(), y * 255 / img.height(), (x ^ y) & 0xff);
        }
        return img;
    }();
    return image;
}

void BM_PanoramaRemap(benchmark::State &state)
{
    EquirectProjector projector;
    projector.setOutputSize(kBand);
    projector.setView(30, 10);
    const QImage source = frame();
    (void)projector.project(source);
    for (auto _ : state) {
        QImage view = projector.project(source);
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_PanoramaRemap);

void BM_PanoramaTurnEveryFrame(benchmark::State &state)
{
    EquirectProjector projector;
    projector.setOutputSize(kBand);
    const QImage source = frame();
    double yaw = 0;
    for (auto _ : state) {
        projector.setView(yaw += 1, 10);
        QImage view = projector.project(source);
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_PanoramaTurnEveryFrame);

void BM_PanoramaTiltEveryFrame(benchmark::State &state)
{
    EquirectProjector projector;
    projector.setOutputSize(kBand);
    const QImage source = frame();
    int step = 0;
    for (auto _ : state) {
        projector.setView(30, -40 + (step++ % 80));
        QImage view = projector.project(source);
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_PanoramaTiltEveryFrame);

void BM_SmoothScale(benchmark::State &state)
{
    const QImage source = frame();
    for (auto _ : state) {
        QImage scaled = source.scaled(kBand, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(BM_SmoothScale);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char *subject, const char *baseline) {
        const auto s = reporter.times.find(subject);
        const auto b = reporter.times.find(baseline);
        if (s == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            return;
        std::printf("ratio %-26s / %-16s = %.2f\n", subject, baseline, s->second / b->second);
    };
    ratio("BM_PanoramaRemap", "BM_SmoothScale");
    ratio("BM_PanoramaTurnEveryFrame", "BM_SmoothScale");
    ratio("BM_PanoramaTiltEveryFrame", "BM_SmoothScale");
    benchmark::Shutdown();
    return 0;
}
