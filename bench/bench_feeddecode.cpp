// Decoding a 1,000-item discovery reply into the pages' records, against
// parsing the same bytes alone (QJsonDocument::fromJson, the raw parse).
//
// Leading figure: the path the pages take. The reply reader parses the
// bytes into a QVariant tree (TRKModel::parseJSON) and makes the records of
// its "data" there (QSNFoundModel::recordsFromReply, each record handed to
// the main thread), on a thread of its own. Goal: <= 2x the raw parse.
//
// Each side is measured in a fresh process of its own (this program started
// again with --side), on a worker thread as the reply reader is, in CPU
// time of that thread: neither what another side left on the heap nor the
// machine's other load goes into a figure. Within a process each side runs
// repeatedly and its fastest run counts; the sides take turns, five rounds,
// and each side's figure is printed as min / median / max over the rounds,
// with the ratio of the medians.
//
// First, in this process before anything else has grown it: the memory a
// 4.8 MB discovery reply of 1.6 million "{}" and "[]" rows costs when it is
// parsed and handed to the discovery page's model, as the peak resident
// memory's growth against the reply's size (goal: <= 20).
#include "core/trkmodel.h"
#include "feed/models/qsnfoundmodel.h"
#include "median.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kItems = 1000;
constexpr int kRounds = 5;
// Runs of one side in one process; the fastest counts.
constexpr int kRunsPerProcess = 40;
constexpr int kWarmUpRuns = 5;

QByteArray discoveryReply(int items)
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
    const QJsonObject data{{QStringLiteral("toutu"), QJsonArray()},
                           {QStringLiteral("celebrity"), QJsonArray()},
                           {QStringLiteral("hotcate"), QJsonArray()},
                           {QStringLiteral("hotdocs"), rows}};
    const QJsonObject reply{{QStringLiteral("errcode"), 0},
                            {QStringLiteral("errmsg"), QStringLiteral("成功")},
                            {QStringLiteral("data"), data}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

struct Side
{
    const char *name;
    const char *label;
    // One decode; what it made is handed back to be freed after the clock
    // has stopped (freeing is not decoding).
    std::function<std::shared_ptr<void>(const QByteArray &)> run;
};

const std::vector<Side> &sides()
{
    static const std::vector<Side> all{
        {"pages", "pages' path: QVariant tree + records",
         [](const QByteArray &bytes) -> std::shared_ptr<void> {
             // The reader keeps the tree for the page, which frees it later.
             struct Made
             {
                 QVariant reply;
                 QSNFoundModel::Records records;
             };
             auto made = std::make_shared<Made>();
             made->reply = TRKModel::parseJSON(bytes);
             made->records = QSNFoundModel::recordsFromReply(made->reply);
             return made->records.hot.size() == kItems ? made : nullptr;
         }},
        {"parse", "raw parse (QJsonDocument::fromJson)",
         [](const QByteArray &bytes) -> std::shared_ptr<void> {
             auto doc = std::make_shared<QJsonDocument>(QJsonDocument::fromJson(bytes));
             return doc->isObject() ? doc : nullptr;
         }},
    };
    return all;
}

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The child: one side, run on a worker thread as the reply reader runs;
// prints the CPU milliseconds of its fastest decode.
int child(int argc, char **argv, const char *name)
{
    QCoreApplication app(argc, argv);
    const auto side = std::find_if(sides().begin(), sides().end(),
                                   [&](const Side &s) { return std::strcmp(s.name, name) == 0; });
    if (side == sides().end())
        return 2;
    const QByteArray bytes = discoveryReply(kItems);
    double fastest = -1;
    bool failed = false;
    std::thread worker([&] {
        for (int i = 0; i < kWarmUpRuns + kRunsPerProcess && !failed; ++i) {
            const double start = threadCpuMs();
            std::shared_ptr<void> made = side->run(bytes);
            const double ms = threadCpuMs() - start;
            failed = !made;
            made.reset();
            if (i >= kWarmUpRuns && (fastest < 0 || ms < fastest))
                fastest = ms;
        }
    });
    worker.join();
    if (failed)
        return 1;
    std::printf("cpu_ms=%.4f\n", fastest);
    return 0;
}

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
    if (argc >= 3 && std::strcmp(argv[1], "--side") == 0)
        return child(argc, argv, argv[2]);

    tinyRowsMemory();
    std::fflush(stdout);

    QCoreApplication app(argc, argv);
    const qsizetype replyBytes = discoveryReply(kItems).size();
    std::vector<std::vector<double>> figures(sides().size());
    QStringList failures;
    for (int round = 0; round < kRounds; ++round) {
        // Each round in another order, so no side always follows the same one.
        for (size_t k = 0; k < sides().size(); ++k) {
            const size_t i = (k + size_t(round)) % sides().size();
            QProcess proc;
            proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            proc.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--side"), QString::fromLatin1(sides()[i].name)});
            double ms = -1;
            if (proc.waitForFinished(120000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0)
                std::sscanf(proc.readAllStandardOutput().constData(), "cpu_ms=%lf", &ms);
            if (ms > 0)
                figures[i].push_back(ms);
            else
                failures << QStringLiteral("%1 in round %2").arg(QLatin1String(sides()[i].name)).arg(round + 1);
        }
    }
    std::printf("%d items (%lld bytes), CPU ms of one decode on a worker thread, the fastest of %d in a fresh "
                "process; min / median / max over %d processes:\n",
                kItems, static_cast<long long>(replyBytes), kRunsPerProcess, kRounds);
    for (size_t i = 0; i < sides().size(); ++i) {
        std::vector<double> v = figures[i];
        std::sort(v.begin(), v.end());
        if (v.empty())
            std::printf("  %-40s no run finished\n", sides()[i].label);
        else
            std::printf("  %-40s %.3f / %.3f / %.3f\n", sides()[i].label, v.front(), median(v), v.back());
    }
    const double pages = median(figures[0]);
    const double parse = median(figures[1]);
    if (parse > 0 && pages > 0)
        std::printf("ratio %s / raw parse = %.2f (medians); goal <= 2\n", sides()[0].label, pages / parse);
    if (!failures.isEmpty())
        std::printf("failed runs: %s\n", qPrintable(failures.join(QStringLiteral(", "))));
    return failures.isEmpty() ? 0 : 1;
}
