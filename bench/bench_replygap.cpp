// How long the main thread stops while a 10 MB discovery reply arrives and
// is shown, measured by a heartbeat: a 1 ms timer on the main thread notes
// the longest gap between its ticks from the moment the request is sent
// until the page's model holds the rows (goal: <= 50 ms, at a first start
// and when the stored reply is read back at the next). Two replies of
// about 10 MB each: 12,305 ordinary feed items, and 3.3 million tiny
// containers ("{}" and "[]" rows, which make no record). The same is
// measured for reading the stored reply back at the next start.
//
// A gap is wall time, so a loaded machine lengthens it without any work of
// the app's: beside it the bench prints the longest stretch of main-thread
// CPU time between two ticks (the app's own part of the gap), and, as the
// baseline of the same run, the longest gap of the same heartbeat on an
// idle main thread.
//
// The discovery page's own path, on the main thread, against the raw parse
// of the same bytes (QJsonDocument::fromJson, goal: <= 2x): everything the
// main thread does with the reply once it has arrived (storing it and
// taking its records over). From the second run on, the reply replaces the
// rows of the run before, as a refresh does.
//
// The reply's road ends where the user's does: a shown table with the
// discovery page's feed cells and row heights takes the rows and lays them
// out, inside the heartbeat. Its reload is printed on a line of its own,
// beside the same reload measuring every row (the table without an
// estimate), run outside the heartbeat.
//
// The reply is served from a thread of its own by a minimal HTTP server, so
// that serving it costs the main thread nothing.
//
// Last, "关注" the same way: the real page, logged in, refreshed with a
// reply of the same 12,305 items, each refresh replacing the rows of the
// one before (goal: the longest gap <= 50 ms).
#include "bigreply.h"
#include "heartbeat.h"

#include "core/appuserinformation.h"
#include "core/trkcache.h"
#include "core/trkmodel.h"
#include "feed/following/qsnhomeviewcontroller.h"
#include "feed/models/qsnfoundmodel.h"
#include "pageparts/rows/qsntableviewcell.h"
#include "platform/base/appconfig.h"
#include "platform/base/profile.h"
#include "platform/views/appwindow.h"
#include "platform/views/navigationstack.h"
#include "platform/views/tableview.h"
#include "shell/qsnfeacholddata.h"
#include "ui/uiscrollviewtrkrefresh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <ctime>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 3;

QByteArray tinyReply()
{
    QByteArray rows;
    rows.reserve(10 * 1024 * 1024);
    for (int i = 0; i < 3'300'000; ++i)
        rows += i == 0 ? "{}" : (i % 2 ? ",[]" : ",{}");
    return "{\"errcode\":0,\"data\":{\"hotdocs\":[" + rows + "]}}";
}

// Answers every request with `body`, from a thread of its own.
class ReplyServer
{
public:
    explicit ReplyServer(const QByteArray *body) : m_body(body)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ReplyServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    [[nodiscard]] int port() const { return m_port; }
    void setBody(const QByteArray *body) { m_body.store(body); }

private:
    void serve()
    {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            QByteArray request;
            char buffer[65536];
            qsizetype need = -1;
            while (need < 0 || request.size() < need) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, n);
                const qsizetype end = request.indexOf("\r\n\r\n");
                if (need < 0 && end >= 0) {
                    qsizetype length = 0;
                    const qsizetype at = request.toLower().indexOf("content-length:");
                    if (at >= 0 && at < end)
                        length = request.mid(at + 15, request.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    need = end + 4 + length;
                }
            }
            const QByteArray &body = *m_body.load();
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
            ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            qsizetype sent = 0;
            while (sent < body.size()) {
                const ssize_t n = ::send(fd, body.constData() + sent, size_t(std::min<qsizetype>(body.size() - sent, 1 << 16)),
                                         MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<const QByteArray *> m_body;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The discovery page's feed rows: its cells and its row heights.
class FeedRows : public qh::TableViewDataSource, public qh::TableViewDelegate
{
public:
    explicit FeedRows(const QSNFoundModel &model) : m_model(model) {}
    int numberOfRows(qh::TableView *, int) override { return int(m_model.hotDatas().size()); }
    qreal heightForRow(qh::TableView *, const qh::IndexPath &indexPath) override
    {
        const QSNDefaultResultPtr record = m_model.hotDatas().value(indexPath.row);
        return record ? QSNTableViewCell::listRowHeight(record.get()) : 0;
    }
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override
    {
        const QSNDefaultResultPtr record = m_model.hotDatas().value(indexPath.row);
        QSNTableViewCell *cell =
            record ? QSNTableViewCell::__initCellWithType(record.get(), QStringLiteral("QSNTableViewCell"), table) : nullptr;
        if (!cell)
            return table->dequeueReusableCell(QStringLiteral("placeholder"), indexPath);
        cell->setCellData(record, indexPath);
        return cell;
    }

private:
    const QSNFoundModel &m_model;
};

// A shown phone-sized table over `model`, as the discovery page has it.
struct FeedTable
{
    explicit FeedTable(const QSNFoundModel &model, qreal estimate) : rows(model)
    {
        table.registerCell(QStringLiteral("placeholder"), [] { return new qh::TableViewCell(QStringLiteral("placeholder")); });
        table.setSeparatorStyle(qh::TableView::SeparatorStyle::None);
        table.setEstimatedRowHeight(estimate);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(375, 603);
        table.show();
    }
    // Reloads and lays out once; the milliseconds it took.
    double reload()
    {
        QElapsedTimer clock;
        clock.start();
        table.reloadData();
        (void)table.visibleCells();
        return clock.nsecsElapsed() / 1e6;
    }
    FeedRows rows;
    qh::TableView table;
};

template <typename Done>
bool waitUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Figures
{
    std::vector<double> gapMs;
    std::vector<double> busyMs;
    std::vector<double> readBackGapMs;
    std::vector<double> readBackBusyMs;
    std::vector<double> mainMs;
    std::vector<double> parseMs;
    std::vector<double> tableMs;
    std::vector<double> tableEveryRowMs;
    qsizetype rows = 0;
};

void printRange(const char *what, std::vector<double> values, const char *goal)
{
    if (values.empty()) {
        std::printf("%-44s: no run finished\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-44s: min %.2f, median %.2f, max %.2f (%s)\n", what, values.front(), values[values.size() / 2],
                values.back(), goal);
}

// `model` holds the rows of the run before, which the reply replaces as a
// refresh of the page does.
bool runOnce(const QString &url, const QByteArray &body, QSNFoundModel &model, Figures &figures)
{
    FeedTable table(model, QSNTableViewCell::kEstimatedListRowHeight);
    (void)table.reload();
    double tableMs = 0;
    Heartbeat heart;
    bool done = false;
    bool failed = false;
    double mainMs = 0;
    // The replaced rows are freed a slice per turn; the last goes last.
    const QPointer<QSNDefaultResult> replaced = model.hotDatas().isEmpty() ? nullptr : model.hotDatas().first().get();
    heart.start();
    model.GETWithRecords(
        url, {{QStringLiteral("page"), QStringLiteral("1")}},
        [&](const QVariant &reply, const QByteArray &bytes, QSNFoundModel::Records &records) {
            // What the page does on the main thread once the reply is in.
            QElapsedTimer clock;
            clock.start();
            QSNFeachOldData::oldDataManager()->storageFollowOldReply(bytes, reply);
            model.clearLists();
            model.appendRecords(records);
            mainMs = clock.nsecsElapsed() / 1e6;
            tableMs = table.reload();
            done = true;
        },
        [&](const QString &message) {
            std::fprintf(stderr, "bench_replygap: the request failed: %s\n", qPrintable(message));
            failed = true;
        });
    if (!waitUntil([&] { return done || failed; }, 120000) || failed || !waitUntil([&] { return !replaced; }, 120000))
        return false;
    figures.gapMs.push_back(heart.stopMs());
    figures.busyMs.push_back(heart.busyMs());
    figures.mainMs.push_back(mainMs);
    figures.tableMs.push_back(tableMs);
    figures.rows = model.hotDatas().size();
    {
        // The same rows in a table that measures every row (no estimate).
        // The row heights are cached by text, so the cache is emptied first
        // as the first reload after a start finds it.
        QSNTableViewCell::clearHeightCache();
        FeedTable everyRow(model, 0);
        figures.tableEveryRowMs.push_back(everyRow.reload());
    }

    QElapsedTimer parse;
    parse.start();
    const QJsonDocument raw = QJsonDocument::fromJson(body);
    figures.parseMs.push_back(parse.nsecsElapsed() / 1e6);
    if (raw.isNull())
        return false;

    // The next start: the stored reply read back into a fresh model.
    TRKCache::sharedCache()->removeMemoryAllData();
    // The write is queued on the disk tier; a synchronous test waits for it.
    (void)TRKCache::sharedCache()->isDataExistOnDiskForKey(QSNFeachOldData::kFollowDatasKey);
    QSNFoundModel stored;
    QSNFeachOldData *oldData = QSNFeachOldData::oldDataManager();
    oldData->isFristFollowViewController = true; // cleared once the stored reply is taken in
    heart.start();
    oldData->GETFollowOldDataWithTableView(nullptr, &stored, nullptr);
    if (!waitUntil([&] { return !oldData->isFristFollowViewController; }, 120000)
        || stored.hotDatas().size() != figures.rows)
        return false;
    figures.readBackGapMs.push_back(heart.stopMs());
    figures.readBackBusyMs.push_back(heart.busyMs());
    return true;
}

// "关注", the real page, logged in: each refresh brings the long reply's
// rows, which replace those of the refresh before. The heartbeat runs from
// the refresh until the rows are in and the replaced ones are freed.
void followingRuns(ReplyServer &server, const QByteArray &body)
{
    server.setBody(&body);
    AppUserInformation::shareUserInformation()->appStoredUserInformation(
        QVariantMap{{QStringLiteral("user"), QVariantMap{{QStringLiteral("nickname"), QStringLiteral("bench")}}},
                    {QStringLiteral("token"),
                     QVariantMap{{QStringLiteral("token"), QStringLiteral("bench")}, {QStringLiteral("uid"), 1}}}},
        QString());
    auto *page = new QSNHomeViewController;
    qh::AppWindow window;
    window.setRootPage(new qh::NavigationStack(page));
    window.makeKeyAndVisible();
    const auto loaded = [page] {
        return page->model() && page->model()->datas.size() == 12305 && page->tableView()
               && !UIScrollViewTRKRefresh::loading(page->tableView());
    };
    // The first load, on appearing, is not counted: it replaces nothing.
    if (!waitUntil(loaded, 120000)) {
        std::printf("关注: the first load did not finish\n");
        return;
    }
    std::vector<double> gapMs, busyMs;
    for (int run = 0; run < kRuns; ++run) {
        const QPointer<QSNDefaultResult> replaced = page->model()->datas.first().get();
        Heartbeat heart;
        heart.start();
        page->__updateData();
        if (!waitUntil([&] { return !replaced && loaded(); }, 120000)) {
            std::printf("关注: run %d of %d failed\n", run + 1, kRuns);
            continue;
        }
        gapMs.push_back(heart.stopMs());
        busyMs.push_back(heart.busyMs());
    }
    std::printf("关注 refreshed with %.1f MB, 12305 rows replacing as many\n", body.size() / 1048576.0);
    printRange("  longest main-thread gap, refresh (ms)", gapMs, "goal <= 50");
    printRange("    of it main-thread CPU, at most (ms)", busyMs, "the app's own part");
    AppUserInformation::logout();
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profile;
    qh::Profile::setRoot(profile.path());

    const QByteArray feed = bigDiscoveryReply();
    const QByteArray tiny = tinyReply();
    ReplyServer server(&feed);
    qh::AppConfig::instance().setValue(QStringLiteral("service/content"),
                                       QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    const QString url = qh::AppConfig::instance().contentUrl(QStringLiteral("Discover&a=index"));

    // The baseline: the same heartbeat on an idle main thread, as long as a
    // run takes, shows what the machine alone does to it.
    std::vector<double> idleMs;
    for (int run = 0; run < kRuns; ++run) {
        Heartbeat heart;
        heart.start();
        waitUntil([] { return false; }, 2000);
        idleMs.push_back(heart.stopMs());
    }
    printRange("idle main thread, longest gap (ms)", idleMs, "baseline: the machine's own stalls");

    int failures = 0;
    for (const auto &[name, body] : {std::pair{"feed items", &feed}, std::pair{"tiny containers", &tiny}}) {
        server.setBody(body);
        Figures figures;
        QSNFoundModel model;
        for (int run = 0; run < kRuns; ++run) {
            if (!runOnce(url, *body, model, figures)) {
                std::printf("%s: run %d of %d failed\n", name, run + 1, kRuns);
                ++failures;
            }
        }
        std::printf("%s: %.1f MB, %lld rows\n", name, body->size() / 1048576.0, static_cast<long long>(figures.rows));
        printRange("  longest main-thread gap, reply (ms)", figures.gapMs, "goal <= 50");
        printRange("    of it main-thread CPU, at most (ms)", figures.busyMs, "the app's own part");
        printRange("  longest main-thread gap, read back (ms)", figures.readBackGapMs, "goal <= 50");
        printRange("    of it main-thread CPU, at most (ms)", figures.readBackBusyMs, "the app's own part");
        std::vector<double> ratios;
        for (size_t i = 0; i < figures.mainMs.size() && i < figures.parseMs.size(); ++i)
            ratios.push_back(figures.mainMs[i] / figures.parseMs[i]);
        printRange("  main-thread time / raw parse", ratios, "goal <= 2");
        printRange("  table reload and first layout (ms)", figures.tableMs, "inside the gap above");
        printRange("    the same, every row measured (ms)", figures.tableEveryRowMs, "without an estimate");
    }
    const QByteArray following = "{\"errcode\":0,\"subnum\":3,\"data\":" + bigFeedRows() + "}";
    followingRuns(server, following);
    qh::Profile::setRoot({});
    return failures ? 1 : 0;
}
