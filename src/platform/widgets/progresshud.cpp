/*
 * Shows one modal progress or message overlay per top-level window, kept as a direct child named
 * HudName, or as a single frameless tool window when no window exists. The static show calls
 * resolve a host through OverlayHost::window and forWindow, then call present(). present() sets
 * the kind and text, records history, arms the timers, sets modality and raises the overlay.
 * hideNow() resets all of that and emits hidden. A wait (spinner or progress) can adopt requests
 * started in the turn it began and can take left-actions; when the user leaves with Esc or back,
 * leave() ends those requests and runs those actions.
 */
#include "platform/widgets/progresshud.h"
#include "platform/widgets/spinnerpainter.h"

#include "platform/base/clock.h"
#include "platform/base/logging.h"
#include "platform/views/desktopkeys.h"
#include "platform/widgets/overlayhost.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <memory>

namespace qh {

namespace {
// Shared by every overlay. Each present() adds one entry, and the oldest is dropped past
// MaxHistory.
QList<ProgressHud::Entry> g_history;
// Becomes null when that overlay is deleted, so the next forWindow(nullptr) builds a new one.
QPointer<ProgressHud> g_ownWindowHud;

constexpr int MaxHistory = 200;
constexpr int TextWidth = 200;
constexpr int MarkSize = 36;
const char *const HudName = "qhProgressHud";

// Only a direct child with the overlay's object name matches, so an overlay belonging to a nested
// widget is never found.
ProgressHud *existingFor(QWidget *window)
{
    if (!window)
        return g_ownWindowHud.data();
    return window->findChild<ProgressHud *>(QLatin1String(HudName), Qt::FindDirectChildrenOnly);
}

QFont hudFont()
{
    QFont f;
    f.setPixelSize(15);
    return f;
}
} // namespace

ProgressHud::ProgressHud(QWidget *window)
    : QWidget(window)
{
    setObjectName(QLatin1String(HudName));
    setAttribute(Qt::WA_NoSystemBackground);
    m_hideTimer = new Timer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &Timer::timeout, this, &ProgressHud::hideNow);
    m_spinTimer = new Timer(this);
    m_spinTimer->setInterval(80);
    connect(m_spinTimer, &Timer::timeout, this, [this] {
        // Twelve steps at 80 ms each make one full turn in 960 ms.
        m_spinnerStep = (m_spinnerStep + 1) % 12;
        update();
    });
    if (window) {
        // The parent's resize events reach eventFilter, which keeps the overlay covering the whole
        // window.
        window->installEventFilter(this);
        setGeometry(window->rect());
    } else {
        // OverlayHost::window skips widgets with this property, so the overlay's own window is
        // never picked as a host.
        setProperty("qhOverlayWindow", true);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        resize(240, 200);
    }
    // Modal for keys as for touches: nothing goes back beneath it, but
    // Esc and back leave a wait (a message only waits out its time).
    DesktopKeys::addLayer(this, [this] { leave(); });
    DesktopKeys::setBackCloses(this, true);
    // Only a child overlay is a layer; a top-level overlay has no siblings to stay above.
    if (window)
        OverlayHost::keepOnTop(this);
    QWidget::hide();
}

ProgressHud *ProgressHud::forWindow(QWidget *window)
{
    // Any widget of a window maps to the same single overlay.
    if (window)
        window = window->window();
    if (ProgressHud *hud = existingFor(window))
        return hud;
    auto *hud = new ProgressHud(window);
    if (!window)
        g_ownWindowHud = hud;
    return hud;
}

void ProgressHud::show(const QString &status, QWidget *window)
{
    forWindow(OverlayHost::window(window))->present(Kind::Spinner, status, 0);
}

void ProgressHud::showProgress(double progress, const QString &status, QWidget *window)
{
    // The negated comparison also catches NaN, because every comparison with NaN is false. For
    // example, -0.2 becomes 0 and 1.7 is clamped to 1.0 below.
    if (!(progress >= 0)) // NaN too
        progress = 0;
    forWindow(OverlayHost::window(window))->present(Kind::Progress, status, qMin(progress, 1.0));
}

void ProgressHud::showSuccess(const QString &message, QWidget *window)
{
    forWindow(OverlayHost::window(window))->present(Kind::Success, message, 0);
}

void ProgressHud::showError(const QString &message, QWidget *window)
{
    forWindow(OverlayHost::window(window))->present(Kind::Error, message, 0);
}

void ProgressHud::showInfo(const QString &message, QWidget *window)
{
    forWindow(OverlayHost::window(window))->present(Kind::Info, message, 0);
}

void ProgressHud::dismiss(QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    // A null host falls through to the windowless overlay.
    if (ProgressHud *hud = existingFor(host ? host->window() : nullptr))
        hud->hideNow();
}

void ProgressHud::dismissAll()
{
    // A top-level widget may itself be the windowless overlay, or it may carry an overlay as a
    // child.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *hud = qobject_cast<ProgressHud *>(top))
            hud->hideNow();
        else if (ProgressHud *hud = existingFor(top))
            hud->hideNow();
    }
}

void ProgressHud::adoptRequest(QObject *request, std::function<void()> end)
{
    if (!request || !end)
        return;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *hud = qobject_cast<ProgressHud *>(top);
        if (!hud)
            hud = existingFor(top);
        // The first adopting wait found in top-level order takes the request. If no wait is
        // adopting, the request is dropped and `end` is never called.
        if (hud && hud->m_adopting && hud->isWaiting()) {
            hud->m_requests.append({request, std::move(end)});
            return;
        }
    }
}

void ProgressHud::keepRequest(QObject *request)
{
    if (!request)
        return;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *hud = qobject_cast<ProgressHud *>(top);
        if (!hud)
            hud = existingFor(top);
        // The request is removed from every overlay, so leaving any wait will not end it.
        if (hud)
            hud->m_requests.removeIf([request](const Adopted &adopted) { return adopted.request == request; });
    }
}

bool ProgressHud::waitShows(QWidget *window)
{
    const Kind kind = currentKind(window);
    return kind == Kind::Spinner || kind == Kind::Progress;
}

void ProgressHud::afterWait(QObject *context, std::function<void()> then, QWidget *window)
{
    if (!then)
        return;
    QPointer<QObject> guard(context);
    // A null context means always run. A context that was given and then destroyed means skip.
    const bool hasContext = context != nullptr;
    QWidget *host = OverlayHost::window(window);
    ProgressHud *hud = existingFor(host ? host->window() : nullptr);
    // With no wait showing, `then` runs at once, before this call returns.
    if (!hud || !hud->isWaiting()) {
        then();
        return;
    }
    // Once: the overlay hides when the wait is left or ended, or after the
    // message that ended it has had its time.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(hud, &ProgressHud::hidden, hud, [connection, guard, hasContext, then = std::move(then)] {
        // Disconnecting first makes the callback run at most once, even if hidden is emitted again
        // later.
        QObject::disconnect(*connection);
        if (!hasContext || guard)
            then();
    });
}

void ProgressHud::whenLeft(QObject *context, std::function<void()> left, QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    ProgressHud *hud = existingFor(host ? host->window() : nullptr);
    // Actions are only taken while a wait shows. A message or hideNow clears them through endWait,
    // so they run only when the user leaves.
    if (hud && hud->isWaiting() && left)
        hud->m_leftActions.append({context, std::move(left)});
}

void ProgressHud::keepRequestsWhenLeft(QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    if (ProgressHud *hud = existingFor(host ? host->window() : nullptr); hud && hud->isWaiting())
        hud->m_keepRequests = true;
}

bool ProgressHud::leaveWait(QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    ProgressHud *hud = existingFor(host ? host->window() : nullptr);
    return hud && hud->leave();
}

bool ProgressHud::leave()
{
    if (!isWaiting())
        return false;
    // The lists are moved out before hideNow, because its endWait would clear them. With
    // m_keepRequests set, the adopted requests are neither ended nor kept.
    const QList<Adopted> requests = m_keepRequests ? QList<Adopted>() : std::exchange(m_requests, {});
    const QList<LeftAction> actions = std::exchange(m_leftActions, {});
    qCInfo(lcUi).noquote() << "wait left by the user:" << m_text
                           << (m_keepRequests ? "(its requests answer still)" : "");
    // The overlay is hidden, and hidden emitted, before any callback runs, so callbacks see no
    // wait.
    hideNow();
    for (const Adopted &adopted : requests) {
        if (adopted.request)
            adopted.end();
    }
    // A callback may delete the overlay; the guard prevents emitting left from a dead object.
    QPointer<ProgressHud> self(this);
    for (const LeftAction &action : actions) {
        if (action.context)
            action.run();
    }
    if (self)
        Q_EMIT left();
    return true;
}

void ProgressHud::endWait()
{
    m_requests.clear();
    m_leftActions.clear();
    m_adopting = false;
    m_keepRequests = false;
}

int ProgressHud::displayDuration(const QString &message)
{
    // A 10-character message gives 500 + 1000 = 1500 ms. A 30-character one gives 3500 ms. A
    // 60-character one gives 6500 ms, capped to 5000. An empty message gives 500, raised to 1500.
    const int ms = 500 + int(message.size()) * 100;
    return qBound(1500, ms, 5000);
}

bool ProgressHud::isVisibleNow(QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    ProgressHud *hud = existingFor(host ? host->window() : nullptr);
    return hud && hud->m_kind != Kind::None;
}

ProgressHud::Kind ProgressHud::currentKind(QWidget *window)
{
    QWidget *host = OverlayHost::window(window);
    ProgressHud *hud = existingFor(host ? host->window() : nullptr);
    return hud ? hud->m_kind : Kind::None;
}

ProgressHud::Entry ProgressHud::lastEntry()
{
    return g_history.isEmpty() ? Entry{} : g_history.constLast();
}

QList<ProgressHud::Entry> ProgressHud::history()
{
    return g_history;
}

void ProgressHud::clearHistory()
{
    g_history.clear();
}

void ProgressHud::present(Kind kind, const QString &text, double progress)
{
    const bool wait = kind == Kind::Spinner || kind == Kind::Progress;
    // Only a wait that starts while none shows counts as begun; a progress update over a spinner
    // does not re-open adoption.
    const bool began = wait && !isWaiting();
    // A message ends the wait: what it stood for has answered.
    if (!wait)
        endWait();
    m_kind = kind;
    m_text = text;
    m_progress = progress;
    g_history.append(Entry{kind, text});
    if (g_history.size() > MaxHistory)
        g_history.removeFirst();
    setAccessibleName(text);

    m_hideTimer->stop();
    // Messages hide themselves on a timer; waits stay until hideNow, a message, or leave().
    if (kind == Kind::Success || kind == Kind::Error || kind == Kind::Info)
        m_hideTimer->start(displayDuration(text));
    if (kind == Kind::Spinner) {
        if (!m_spinTimer->isActive())
            m_spinTimer->start();
    } else {
        m_spinTimer->stop();
    }
    if (began) {
        // Requests begun from here to the end of this turn are the wait's.
        m_adopting = true;
        // The queued call runs after the current event-loop turn, closing the window in which
        // adoptRequest attaches requests.
        QMetaObject::invokeMethod(this, [this] { m_adopting = false; }, Qt::QueuedConnection);
    }
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // A message leaves the keys where they were (typing on is not lost);
    // a wait keeps them from the page beneath.
    DesktopKeys::setLeavesKeys(this, !wait);
    OverlayHost::setModal(this, wait);
    // A message that follows a wait or another message is shown anew: the
    // layer shown last for Esc, back and Return, as it is the one raised
    // last for the eye and the touch. An alert that came over the wait lies
    // beneath it now, and no key answers what no tap can reach.
    if (!wait && isVisible())
        QWidget::hide();
    QWidget::show();
    raise();
    update();
    qCDebug(lcUi) << "progress overlay:" << int(kind) << text;
    Q_EMIT shown(kind, text);
}

void ProgressHud::hideNow()
{
    m_hideTimer->stop();
    m_spinTimer->stop();
    const bool wasShown = m_kind != Kind::None;
    m_kind = Kind::None;
    endWait();
    QWidget::hide();
    // The Hide event has already reached the layer keeper while the overlay was modal, so focus
    // went back then; this call only clears the modal flag.
    OverlayHost::setModal(this, false);
    if (wasShown)
        Q_EMIT hidden();
}

QRectF ProgressHud::panelRect() const
{
    const QFontMetrics fm(hudFont());
    QSizeF textSize;
    if (!m_text.isEmpty())
        textSize = fm.boundingRect(QRect(0, 0, TextWidth, 10000), Qt::TextWordWrap | Qt::AlignHCenter, m_text).size();
    // The panel is at least 100×100. With no text, the height is max(100, 24 + 36 + 24) = 100.
    // With one 18-pixel line it is 24 + 36 + 12 + 18 + 20 = 110.
    const qreal w = qMax<qreal>(100, textSize.width() + 32);
    const qreal h = qMax<qreal>(100, 24 + MarkSize + (textSize.isEmpty() ? 24 : 12 + textSize.height() + 20));
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void paintSpinner(QPainter &p, const QRectF &mark, int step, const QColor &colour)
{
    const qreal size = qMin(mark.width(), mark.height());
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(mark.center());
        p.rotate(30.0 * i);
        QColor c(colour);
        // Spoke step-1 gets (11/11), full opacity, and spoke step gets 0.15. As step advances, the
        // bright spoke moves round one place every tick.
        c.setAlphaF(0.15 + 0.85 * (((i - step + 12) % 12) / 11.0));
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -size / 2.0 + 2), QPointF(0, -size / 4.0));
        p.restore();
    }
}

void ProgressHud::paintEvent(QPaintEvent *)
{
    if (m_kind == Kind::None)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    p.setPen(Qt::NoPen);
    // Opaque: page text under a see-through panel made its message hard to read.
    p.setBrush(QColor(38, 38, 38));
    p.drawRoundedRect(panel, 10, 10);

    // Without text, the mark is centred vertically in the panel; with text, it sits 24 pixels from
    // the top.
    const qreal markTop = panel.top() + (m_text.isEmpty() ? (panel.height() - MarkSize) / 2 : 24);
    const QRectF mark(panel.center().x() - MarkSize / 2.0, markTop, MarkSize, MarkSize);
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (m_kind) {
    case Kind::Spinner:
        paintSpinner(p, mark, m_spinnerStep, Qt::white);
        break;
    case Kind::Success: {
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(mark.left() + MarkSize * 0.15, mark.top() + MarkSize * 0.55);
        path.lineTo(mark.left() + MarkSize * 0.42, mark.top() + MarkSize * 0.8);
        path.lineTo(mark.left() + MarkSize * 0.88, mark.top() + MarkSize * 0.22);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case Kind::Error:
        p.setPen(pen);
        p.drawLine(mark.topLeft() + QPointF(6, 6), mark.bottomRight() - QPointF(6, 6));
        p.drawLine(mark.topRight() + QPointF(-6, 6), mark.bottomLeft() + QPointF(6, -6));
        break;
    case Kind::Info: {
        p.setPen(QPen(Qt::white, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark.adjusted(2, 2, -2, -2));
        QFont f = hudFont();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.drawText(mark, Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    case Kind::Progress: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 70), 3));
        p.drawEllipse(mark.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree. The arc starts at 12 o'clock, and the negative
        // span runs clockwise, so 0.5 gives -2880, a half circle.
        p.drawArc(mark.adjusted(2, 2, -2, -2), 90 * 16, -int(m_progress * 360 * 16));
        break;
    }
    case Kind::None:
        break;
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(hudFont());
        const QRectF textRect(panel.left() + 16, mark.bottom() + 12, panel.width() - 32,
                              panel.bottom() - mark.bottom() - 12 - 16);
        p.drawText(textRect, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, m_text);
    }
}

bool ProgressHud::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::mousePressEvent(QMouseEvent *event)
{
    // Modal: the page underneath gets no touch while the overlay shows.
    event->accept();
}

void ProgressHud::keyPressEvent(QKeyEvent *event)
{
    // A wait's keys end here, not in the window beneath.
    event->accept();
}

void ProgressHud::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace qh
