// Decoding a 1,000-item feed reply into shared item records, against parsing
// the same bytes alone. Prints the ratio of the two at the end.
//
// First, before anything else has grown the process: the memory a 4.8 MB
// discovery reply of 1.6 million "{}" and "[]" rows costs when it is parsed
// and handed to the discovery page's model, as the peak resident memory's
// growth against the reply's size (goal: <= 20).
#include "core/qsndefaultresult.h"
#include "core/trkmodel.h"
#include "feed/models/qsnfoundmodel.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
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

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void tinyRowsMemory()
{
    QByteArray rows;
    rows.reserve(5 * 1024 * 1024);
    for (int i = 0; i < 1'600'000; ++i)
        rows += i == 0 ? "{}" : (i % 2 ? ",[]" : ",{}");
    const QByteArray reply = "{\"errcode\":0,\"data\":{\"hotdocs\":[" + rows + "]}}";
    rows = QByteArray();
    const qint64 before = statusKb("VmRSS:");
    qsizetype records = 0;
    {
        QSNFoundModel model;
        model.addRequestNetworkingData(TRKModel::parseJSON(reply).toMap().value(QStringLiteral("data")));
        records = model.hotDatas().size();
    }
    const qint64 peak = statusKb("VmHWM:");
    if (before < 0 || peak < 0) {
        std::printf("reply of 1.6 M tiny rows: memory not readable from /proc\n");
        return;
    }
    const double growth = double(peak - before) * 1024;
    std::printf("reply of 1.6 M \"{}\"/\"[]\" rows (%.1f MB): %lld records, peak memory growth %.1f MiB = %.1f x the "
                "reply (goal <= 20)\n",
                reply.size() / 1e6, static_cast<long long>(records), growth / 1048576, growth / double(reply.size()));
}

} // namespace

int main(int argc, char **argv)
{
    tinyRowsMemory();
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
