// Put into the real app by bench_appgap with LD_PRELOAD: the heartbeat of
// heartbeat.h on the app's main thread from the first turn of its event
// loop. SIGUSR1 tells it that what the bench waits for has happened; it
// then runs on until the main thread has been quiet for a while (so that
// work the app does afterwards, freeing what it replaced, still counts),
// writes its figures to the file QH_HEARTBEAT_FILE names, and quits the app.
//
// The longest CPU stretch is split into parts, each in main-thread CPU
// time: painting the window (from the backing store's beginPaint to its
// endPaint, which paints every widget that changed), handing the painted
// picture to the window system (flush), and, inside and outside painting,
// the time spent in the font libraries (fontconfig, FreeType, HarfBuzz:
// what Qt pays the first time a font, a size or a script is used in the
// process). What is left is the app's own work and Qt's outside painting
// (replies taken over, pages built and laid out). These functions are
// reached from Qt's libraries through their exported entry points, which
// this library stands in front of and passes on unchanged.
#include "heartbeat.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>

class QRegion;
class QWindow;
class QPoint;
class QBackingStore;

namespace {

// Ticks in a row that each took less than this much main-thread CPU.
constexpr int kQuietTicks = 300;
constexpr double kQuietCpuMs = 1.0;

std::atomic<bool> g_finish{false};
std::atomic<bool> g_tracking{false};
pthread_t g_mainThread{};

void askToFinish(int)
{
    g_finish = true;
}

bool onMainThread()
{
    return g_tracking.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_mainThread);
}

// Running totals of main-thread CPU, in ns.
struct Totals
{
    qint64 paint = 0;
    qint64 flush = 0;
    qint64 fontInPaint = 0;
    qint64 fontElsewhere = 0;
    int paints = 0;
};
Totals g_totals;
Totals g_atLastTick;
bool g_painting = false;
qint64 g_paintFrom = 0;
int g_fontDepth = 0;

// One call into a font library, outermost only (HarfBuzz calls back into
// Qt, which calls FreeType).
struct FontCall
{
    FontCall()
        : counted(onMainThread() && g_fontDepth++ == 0)
    {
        if (counted)
            from = Heartbeat::threadCpuNs();
    }
    ~FontCall()
    {
        if (!counted)
            return;
        --g_fontDepth;
        const qint64 spent = Heartbeat::threadCpuNs() - from;
        (g_painting ? g_totals.fontInPaint : g_totals.fontElsewhere) += spent;
    }
    FontCall(const FontCall &) = delete;
    FontCall &operator=(const FontCall &) = delete;
    bool counted;
    qint64 from = 0;
};

template<typename F>
F next(F, const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

QByteArray ms(qint64 ns)
{
    return QByteArray::number(double(ns) / 1e6, 'f', 1);
}

// What `cpuNs` of main-thread CPU between `from` and `to` was made of.
QByteArray parts(const Totals &from, const Totals &to, qint64 cpuNs)
{
    const qint64 paint = to.paint - from.paint;
    const qint64 flush = to.flush - from.flush;
    const int paints = to.paints - from.paints;
    QByteArray out = ms(cpuNs) + " ms: ";
    if (paints == 0)
        out += "no painting";
    else
        out += "painting " + ms(paint) + " (paint " + QByteArray::number(from.paints + 1)
            + (paints > 1 ? "-" + QByteArray::number(to.paints) : QByteArray()) + " of the run; of it "
            + ms(to.fontInPaint - from.fontInPaint) + " in the font libraries), to the display " + ms(flush);
    return out + "; outside painting " + ms(cpuNs - paint - flush) + " (of it "
        + ms(to.fontElsewhere - from.fontElsewhere) + " in the font libraries)";
}

QByteArray g_longestParts;

// The main-thread CPU a fixed piece of work takes, the quickest of a few
// tries: the same instructions every time, so what differs between runs is
// how much a loaded machine stretches CPU time (a shared core, a host that
// takes the virtual CPU away), which the bench compares with its quickest.
qint64 fixedWorkNs()
{
    static std::uint32_t table[1 << 22];
    static volatile std::uint64_t sink = 0;
    qint64 best = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 from = Heartbeat::threadCpuNs();
        std::uint64_t x = 88172645463325252ULL + std::uint64_t(attempt);
        for (int i = 0; i < 400000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            table[x & ((1 << 22) - 1)] += std::uint32_t(x);
        }
        sink = sink + x + table[x & ((1 << 22) - 1)];
        const qint64 spent = Heartbeat::threadCpuNs() - from;
        best = best < 0 ? spent : std::min(best, spent);
    }
    return best;
}
qint64 g_fixedWorkAtStart = -1;

// Called at every tick with the stretch that just ended.
void endStretch(bool longest, qint64 stretchNs)
{
    if (longest)
        g_longestParts = parts(g_atLastTick, g_totals, stretchNs);
    g_atLastTick = g_totals;
}

// One turn of the event loop: what the loop dispatches at once (posted
// events, window system events, timers, sockets) before it looks for input
// again. Qt holds timers back while posted events keep coming (so that they
// cannot starve the rest), so a stretch between two heartbeat ticks can hold
// several turns; a key press or a click waits for one turn at most. A turn
// inside another (a nested loop) is taken out of the outer one's time.
struct Turn
{
    qint64 cpuSoFar = 0;
    qint64 resumedAt = 0;
    Totals atStart;
};
Turn g_turns[16];
int g_turnDepth = 0;
qint64 g_longestTurn = 0;
QByteArray g_longestTurnParts;

void startHeartbeat()
{
    g_mainThread = pthread_self();
    auto *beat = new Heartbeat;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [beat] {
        g_tracking = false;
        delete beat;
    });
    auto quiet = std::make_shared<int>(0);
    auto longest = std::make_shared<double>(0);
    beat->setOnTick([beat, quiet, longest] {
        const double stretch = beat->lastBusyMs();
        const bool isLongest = stretch > *longest;
        if (isLongest)
            *longest = stretch;
        endStretch(isLongest, qint64(stretch * 1e6));
        if (!g_finish.load())
            return;
        *quiet = stretch < kQuietCpuMs ? *quiet + 1 : 0;
        if (*quiet < kQuietTicks)
            return;
        g_finish = false;
        const qint64 fixedWorkAtEnd = fixedWorkNs();
        QFile out(qEnvironmentVariable("QH_HEARTBEAT_FILE"));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray("longest_gap_ms=") + QByteArray::number(beat->longestMs(), 'f', 3)
                      + " longest_cpu_ms=" + QByteArray::number(beat->busyMs(), 'f', 3)
                      + " longest_cpu_from_ns=" + QByteArray::number(beat->longestCpuFromNs())
                      + " longest_cpu_to_ns=" + QByteArray::number(beat->longestCpuToNs())
                      + " longest_turn_ms=" + ms(g_longestTurn)
                      + " fixed_work_us=" + QByteArray::number((g_fixedWorkAtStart + fixedWorkAtEnd) / 2000)
                      + "\nparts: " + g_longestParts
                      + "\nturn: " + g_longestTurnParts + '\n');
        out.close();
        QCoreApplication::quit();
    });
    g_atLastTick = g_totals;
    g_tracking = true;
    beat->start();
}

void install()
{
    // Before the loop turns: not part of any stretch.
    g_fixedWorkAtStart = fixedWorkNs();
    std::signal(SIGUSR1, askToFinish);
    QMetaObject::invokeMethod(qApp, &startHeartbeat, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

// The loop's turns: Qt's glib event dispatcher runs one per call.
extern "C" int g_main_context_iteration(void *context, int mayBlock)
{
    static auto real = next(static_cast<int (*)(void *, int)>(nullptr), "g_main_context_iteration");
    if (!onMainThread() || g_turnDepth >= int(std::size(g_turns)))
        return real(context, mayBlock);
    qint64 now = Heartbeat::threadCpuNs();
    if (g_turnDepth > 0)
        g_turns[g_turnDepth - 1].cpuSoFar += now - g_turns[g_turnDepth - 1].resumedAt;
    Turn &turn = g_turns[g_turnDepth++];
    turn = Turn{0, now, g_totals};
    const int result = real(context, mayBlock);
    now = Heartbeat::threadCpuNs();
    turn.cpuSoFar += now - turn.resumedAt;
    --g_turnDepth;
    if (turn.cpuSoFar > g_longestTurn && g_tracking.load()) {
        g_longestTurn = turn.cpuSoFar;
        g_longestTurnParts = parts(turn.atStart, g_totals, turn.cpuSoFar);
    }
    if (g_turnDepth > 0)
        g_turns[g_turnDepth - 1].resumedAt = now;
    return result;
}

// Painting: QWidgetRepaintManager paints every changed widget between
// these two calls.
extern "C" void _ZN13QBackingStore10beginPaintERK7QRegion(QBackingStore *store, const QRegion &region)
{
    static auto real = next(static_cast<void (*)(QBackingStore *, const QRegion &)>(nullptr),
                            "_ZN13QBackingStore10beginPaintERK7QRegion");
    if (onMainThread() && !g_painting) {
        g_painting = true;
        g_paintFrom = Heartbeat::threadCpuNs();
    }
    real(store, region);
}

extern "C" void _ZN13QBackingStore8endPaintEv(QBackingStore *store)
{
    static auto real = next(static_cast<void (*)(QBackingStore *)>(nullptr), "_ZN13QBackingStore8endPaintEv");
    real(store);
    if (onMainThread() && g_painting) {
        g_painting = false;
        g_totals.paint += Heartbeat::threadCpuNs() - g_paintFrom;
        ++g_totals.paints;
    }
}

extern "C" void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(QBackingStore *store, const QRegion &region,
                                                                     QWindow *window, const QPoint &offset)
{
    static auto real = next(static_cast<void (*)(QBackingStore *, const QRegion &, QWindow *, const QPoint &)>(nullptr),
                            "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
    const bool counted = onMainThread();
    const qint64 from = counted ? Heartbeat::threadCpuNs() : 0;
    real(store, region, window, offset);
    if (counted)
        g_totals.flush += Heartbeat::threadCpuNs() - from;
}

// The font libraries' entry points Qt's font code calls.
#define QH_FONT_CALL(ret, name, params, args)                                                                          \
    extern "C" ret name params                                                                                         \
    {                                                                                                                  \
        static auto real = next(static_cast<ret(*) params>(nullptr), #name);                                           \
        FontCall call;                                                                                                 \
        return real args;                                                                                              \
    }

struct _FcConfig;
struct _FcPattern;
struct _FcFontSet;
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;
struct hb_buffer_t;
struct hb_feature_t;
struct hb_face_t;
struct hb_segment_properties_t;
struct FT_Open_Args_;

QH_FONT_CALL(_FcFontSet *, FcFontSort, (_FcConfig * c, _FcPattern *p, int trim, void *cs, int *r), (c, p, trim, cs, r))
QH_FONT_CALL(_FcPattern *, FcFontMatch, (_FcConfig * c, _FcPattern *p, int *r), (c, p, r))
QH_FONT_CALL(int, FcConfigSubstitute, (_FcConfig * c, _FcPattern *p, int kind), (c, p, kind))
QH_FONT_CALL(int, FcConfigSubstituteWithPat, (_FcConfig * c, _FcPattern *p, _FcPattern *s, int kind),
             (c, p, s, kind))
QH_FONT_CALL(void, FcDefaultSubstitute, (_FcPattern * p), (p))
QH_FONT_CALL(_FcPattern *, FcFontRenderPrepare, (_FcConfig * c, _FcPattern *p, _FcPattern *f), (c, p, f))
QH_FONT_CALL(int, FT_Open_Face, (FT_LibraryRec_ * l, const FT_Open_Args_ *a, long i, FT_FaceRec_ **f), (l, a, i, f))
QH_FONT_CALL(int, FT_New_Face, (FT_LibraryRec_ * l, const char *p, long i, FT_FaceRec_ **f), (l, p, i, f))
QH_FONT_CALL(int, FT_New_Memory_Face, (FT_LibraryRec_ * l, const unsigned char *b, long s, long i, FT_FaceRec_ **f),
             (l, b, s, i, f))
QH_FONT_CALL(int, FT_Load_Glyph, (FT_FaceRec_ * f, unsigned g, int flags), (f, g, flags))
QH_FONT_CALL(int, FT_Set_Char_Size, (FT_FaceRec_ * f, long w, long h, unsigned x, unsigned y), (f, w, h, x, y))
QH_FONT_CALL(int, FT_Set_Pixel_Sizes, (FT_FaceRec_ * f, unsigned w, unsigned h), (f, w, h))
QH_FONT_CALL(int, hb_shape_full, (hb_font_t * f, hb_buffer_t *b, const hb_feature_t *fs, unsigned n, const char *const *s),
             (f, b, fs, n, s))
QH_FONT_CALL(int, hb_shape_plan_execute, (void *p, hb_font_t *f, hb_buffer_t *b, const hb_feature_t *fs, unsigned n),
             (p, f, b, fs, n))
QH_FONT_CALL(void *, hb_shape_plan_create_cached2,
             (hb_face_t * f, const hb_segment_properties_t *p, const hb_feature_t *fs, unsigned n, const int *c,
              unsigned nc, const char *const *s),
             (f, p, fs, n, c, nc, s))
