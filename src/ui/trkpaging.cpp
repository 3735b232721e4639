#include "trkpaging.h"

#include "platform/base/clock.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/progresshud.h"
#include "trkpulltoloadmore.h"
#include "trkpulltorefresh.h"
#include "uiscrollviewtrkrefresh.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>

namespace {
const char *const kPagingName = "qh_trkPaging";
// Shared by every list: an id names one request wherever its rows go.
quint64 g_lastRequestId = 0;
} // namespace

TRKPaging::TRKPaging(qh::ScrollView *list)
    : QObject(list)
    , m_list(list)
{
    setObjectName(QString::fromLatin1(kPagingName));
    connect(list, &qh::ScrollView::willBeginDragging, this, [this] {
        // A wheel's pull begins inside the wheel event's delivery: it goes
        // on with the turn that brought the list to its edge. So does the
        // pull of End at the end with the key's gesture (a held End pulls
        // on every repeat: one gesture still).
        if (!m_wheelDelivering && !m_keyDelivering)
            beginGesture();
        m_gestureByWheel = m_wheelDelivering;
    });
    list->installEventFilter(this);
}

void TRKPaging::beginGesture()
{
    ++m_gesture;
}

bool TRKPaging::pullMayAct() const
{
    return !m_gestureByWheel || !m_wheelTurnActed;
}

void TRKPaging::pullActed()
{
    m_wheelTurnActed = m_gestureByWheel;
    m_wheelTurnAt = qh::Clock::instance()->nowMSecs();
}

bool TRKPaging::eventFilter(QObject *watched, QEvent *event)
{
    // Each key is a gesture of its own, and so is each turn of a wheel: the
    // notches that come without the wheel resting between (as the list
    // tells a turn), or a touchpad's scroll from its start to its end.
    if (watched == m_list) {
        if (event->type() == QEvent::KeyPress) {
            // A key held down repeats its press: the repeats go on with the
            // gesture the first press began.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                beginGesture();
            m_gestureByWheel = false;
            if (!m_keyDelivering) {
                m_keyDelivering = true;
                QMetaObject::invokeMethod(this, [this] { m_keyDelivering = false; }, Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::Wheel) {
            const Qt::ScrollPhase phase = static_cast<QWheelEvent *>(event)->phase();
            const qint64 now = qh::Clock::instance()->nowMSecs();
            if (phase == Qt::ScrollEnd) {
                m_wheelTurnOpen = false;
            } else {
                if (phase == Qt::ScrollBegin || !m_wheelTurnOpen || now - m_lastWheelAt > qh::ScrollView::kWheelRestMs)
                    beginGesture();
                m_wheelTurnOpen = true;
                m_lastWheelAt = now;
            }
            m_gestureByWheel = true;
            if (m_wheelTurnActed && phase != Qt::ScrollEnd) {
                // A notch long after the last one begins a turn of its own.
                const qint64 now = qh::Clock::instance()->nowMSecs();
                if (now - m_wheelTurnAt > kWheelTurnMs)
                    m_wheelTurnActed = false;
                else
                    m_wheelTurnAt = now;
            }
            if (!m_wheelDelivering) {
                m_wheelDelivering = true;
                // Cleared once this event (and whatever it passes on) is over.
                QMetaObject::invokeMethod(this, [this] { m_wheelDelivering = false; }, Qt::QueuedConnection);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

qreal TRKPaging::contentHeight() const
{
    return m_list ? m_list->contentSize().height() : 0;
}

bool TRKPaging::canLoadMore(Asker asker) const
{
    if (m_out.isValid() || m_atEnd)
        return false;
    // Rows that only measure taller (a reload after a failure) are no
    // answer: the gesture that asked goes on only past rows an answer added.
    return asker == Asker::List || m_askedInGesture != m_gesture
           || (m_landed > m_landedWhenAsked && contentHeight() > m_heightWhenAsked);
}

TRKPaging *TRKPaging::of(qh::ScrollView *list)
{
    if (!list)
        return nullptr;
    if (auto *paging = find(list))
        return paging;
    return new TRKPaging(list);
}

TRKPaging *TRKPaging::find(const qh::ScrollView *list)
{
    return list ? list->findChild<TRKPaging *>(QString::fromLatin1(kPagingName), Qt::FindDirectChildrenOnly) : nullptr;
}

TRKPagingEvents *TRKPagingEvents::instance()
{
    static auto *events = new TRKPagingEvents;
    return events;
}

TRKPaging::Request TRKPaging::beginRefresh(bool byControl)
{
    m_out = Request{++g_lastRequestId, 1, Kind::Refresh, byControl};
    Q_EMIT TRKPagingEvents::instance()->began(m_list, m_out.id);
    Q_EMIT changed();
    return m_out;
}

TRKPaging::Request TRKPaging::beginLoadMore(Asker asker)
{
    if (!canLoadMore(asker))
        return {};
    if (asker == Asker::Gesture) {
        m_askedInGesture = m_gesture;
        m_heightWhenAsked = contentHeight();
        m_landedWhenAsked = m_landed;
    }
    // With no page held the rows start at page 1, which replaces whatever
    // shows, as a refresh does; no header shows it, so a header at rest
    // does not end it: its answer, its failure or its footer does.
    if (m_next <= 1)
        m_out = Request{++g_lastRequestId, 1, Kind::Refresh, false, true};
    else
        m_out = Request{++g_lastRequestId, m_next, Kind::More, true};
    Q_EMIT TRKPagingEvents::instance()->began(m_list, m_out.id);
    Q_EMIT changed();
    return m_out;
}

TRKPaging::Request TRKPaging::beginPage(long page)
{
    if (page <= 1)
        return beginRefresh(false);
    m_out = Request{++g_lastRequestId, page, Kind::More};
    Q_EMIT TRKPagingEvents::instance()->began(m_list, m_out.id);
    Q_EMIT changed();
    return m_out;
}

TRKPaging::Request TRKPaging::asking(qh::ScrollView *list, long page)
{
    TRKPaging *paging = of(list);
    if (!paging)
        return {};
    const Request out = paging->pending();
    return out.isValid() && out.page == page ? out : paging->beginPage(page);
}

TRKPaging::Landing TRKPaging::landing(const Request &request) const
{
    if (!isCurrent(request))
        return Landing::Stale;
    return request.isRefresh() ? Landing::Replace : Landing::Append;
}

void TRKPaging::noteAnswer(const Request &request)
{
    // A refresh's answer (and the band going back up after it) belongs to
    // the turn of the wheel that asked for it.
    if (request.isRefresh() && m_wheelTurnActed)
        m_wheelTurnAt = qh::Clock::instance()->nowMSecs();
}

void TRKPaging::succeeded(const Request &request, bool atEnd)
{
    if (!isCurrent(request))
        return;
    noteAnswer(request);
    m_next = request.page + 1;
    m_nextSet = true;
    m_atEnd = atEnd;
    m_out = {};
    ++m_landed;
    Q_EMIT changed();
}

void TRKPaging::failedRequest(const Request &request)
{
    if (!isCurrent(request))
        return;
    noteAnswer(request);
    m_out = {};
    Q_EMIT changed();
}

void TRKPaging::dropRefreshEndedBy(bool controlStillRefreshing)
{
    if (m_out.isRefresh() && m_out.byControl && !controlStillRefreshing)
        failedRequest(m_out);
}

void TRKPaging::reset()
{
    m_next = 1;
    m_nextSet = false;
    m_atEnd = false;
    m_out = {};
    Q_EMIT changed();
}

void TRKPaging::resume(const Request &request)
{
    if (!request.isValid())
        return;
    m_out = request;
    Q_EMIT changed();
}

void TRKPaging::setNextPage(long page)
{
    m_next = page;
    m_nextSet = true;
}

void TRKPaging::showsStoredFirstPage()
{
    m_next = qMax(m_next, 2L);
}

void TRKPaging::loaded(qh::ScrollView *list, const Request &request, bool atEnd)
{
    TRKPaging *paging = find(list);
    if (!paging || !paging->isCurrent(request))
        return;
    QPointer<TRKPaging> guard(paging);
    // The controls end the request with the answer (see
    // refreshFinishWithIsLoadFinish and loadFinisWithisAllLoadFinish).
    UIScrollViewTRKRefresh::refreshFinishWithIsLoadFinish(list, true, atEnd);
    if (guard)
        UIScrollViewTRKPullToRefresh::loadFinished(list, atEnd);
    // A list without controls.
    if (guard)
        guard->succeeded(request, atEnd);
}

bool TRKPaging::failed(qh::ScrollView *list, const Request &request, const QString &why)
{
    TRKPaging *paging = find(list);
    if (!paging || !paging->isCurrent(request))
        return false;
    QPointer<TRKPaging> guard(paging);
    UIScrollViewTRKRefresh::refreshFinishWithIsLoadFinish(list, false, false);
    if (guard)
        UIScrollViewTRKPullToRefresh::loadFailed(list);
    if (guard)
        guard->failedRequest(request);
    if (!why.isEmpty())
        qh::ProgressHud::showError(why);
    // A list its controls tore down while they ended has nothing more to do.
    return !guard.isNull();
}

TRKPaging::Landing TRKPaging::land(qh::ScrollView *list, const Request &request, const std::optional<QString> &refusal,
                                   const Rows &rows)
{
    TRKPaging *paging = find(list);
    // An answer a later request overtook says nothing of the list.
    const Landing landing = paging ? paging->landing(request) : Landing::Stale;
    if (landing == Landing::Stale)
        return Landing::Stale;
    if (refusal) {
        // A refusal is no empty page: the rows stay, the same page is asked
        // for again next time, and the user hears why.
        failed(list, request, *refusal);
        return Landing::Refused;
    }
    QPointer<qh::ScrollView> guard(list);
    if (landing == Landing::Replace && rows.clear)
        rows.clear();
    const bool atEnd = rows.add ? rows.add() : false;
    if (guard)
        loaded(guard, request, atEnd);
    if (guard)
        Q_EMIT TRKPagingEvents::instance()->landed(guard, request.id);
    return landing;
}
