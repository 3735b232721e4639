// Decoding a 1,000-item feed reply into shared item records, against parsing
// the same bytes alone. Prints the ratio of the two at the end.
#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>
#include <string>

namespace {

QByteArray feedReply(int items)
{
    QJsonArray rows;
    for (int i = 0; i < items; ++i) {
        QJsonObject row{
            {QStringLiteral("docid"), 100000 + i},
            {QStringLiteral("title"), QStringLiteral("青禾新闻标题 %1").arg(i)},
            {QStringLiteral("summary"), QStringLiteral("这是第 %1 条新闻的摘要,用于测试解码的速度。").arg(i)},
            {QStringLiteral("imgstyle"), QString::number(i % 4)},
            {QStringLiteral("imglist"), QJsonArray{QStringLiteral("http://127.0.0.1/static/images/news1.png"),
                                                  QStringLiteral("http://127.0.0.1/static/images/news2.png")}},
            {QStringLiteral("author"), QStringLiteral("清和晚报")},
            {QStringLiteral("nickname"), QStringLiteral("城市观察员")},
            {QStringLiteral("uid"), QStringLiteral("2000%1").arg(i % 10)},
            {QStringLiteral("headimgurl"), QStringLiteral("http://127.0.0.1/static/images/avatar.png")},
            {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/static/article.html?id=%1").arg(i)},
            {QStringLiteral("flag"), QStringLiteral("doc")},
            {QStringLiteral("ptime"), 1450000000 + i},
            {QStringLiteral("pvcount"), i * 3},
            {QStringLiteral("favorcount"), QString::number(i)},
            {QStringLiteral("replycount"), i % 17},
            {QStringLiteral("favored"), i % 2 == 0},
            {QStringLiteral("followed"), QStringLiteral("0")},
            {QStringLiteral("shareicon"), QJsonValue::Null},
            {QStringLiteral("unknownKey"), QStringLiteral("ignored")},
        };
        rows.append(row);
    }
    const QJsonObject reply{{QStringLiteral("errcode"), 0},
                            {QStringLiteral("errmsg"), QStringLiteral("成功")},
                            {QStringLiteral("data"), rows}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

const QByteArray &bytes()
{
    static const QByteArray b = feedReply(1000);
    return b;
}

void BM_ParseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes());
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_FeedDecode(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes());
        const QJsonArray rows = doc.object().value(QStringLiteral("data")).toArray();
        QList<QSNDefaultResultPtr> records;
        records.reserve(rows.size());
        for (const QJsonValue &row : rows)
            records.append(TRKModel::createFromJSON<QSNDefaultResult>(row));
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FeedDecode)->Unit(benchmark::kMillisecond);

// The same through the parsed QVariant tree, as replies handed to
// TRKModel::GET's callers are mapped.
void BM_FeedDecodeVariant(benchmark::State &state)
{
    for (auto _ : state) {
        const QVariantList rows = TRKModel::parseJSON(bytes()).toMap().value(QStringLiteral("data")).toList();
        QList<QSNDefaultResultPtr> records;
        records.reserve(rows.size());
        for (const QVariant &row : rows)
            records.append(TRKModel::create<QSNDefaultResult>(row));
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FeedDecodeVariant)->Unit(benchmark::kMillisecond);

// Keeps the per-iteration time of every run so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto parse = reporter.perIteration.find("BM_ParseOnly");
    for (const char *name : {"BM_FeedDecode", "BM_FeedDecodeVariant"}) {
        const auto decode = reporter.perIteration.find(name);
        if (parse != reporter.perIteration.end() && decode != reporter.perIteration.end() && parse->second > 0)
            std::printf("%s / parse only: %.2fx (1,000 items, %d bytes)\n", name, decode->second / parse->second,
                        int(bytes().size()));
    }
    return 0;
}
