#include "platform/widgets/alertview.h"

#include "platform/base/logging.h"
#include "platform/widgets/dimmedoverlay.h"
#include "platform/widgets/overlayhost.h"

#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qh {

namespace {
QPointer<AlertView> g_last;
AlertView::Record g_lastRecord;
int g_shownCount = 0;
QList<QPointer<AlertView>> g_visible;

constexpr int PanelWidth = 270;

QString buttonStyle(bool bold)
{
    return QStringLiteral("QPushButton { border: none; border-top: 1px solid #dbdbdb; background: transparent;"
                          " color: #157efb; font-size: 17px; %1 min-height: 44px; }"
                          "QPushButton:pressed { background: #e6e6e6; }")
        .arg(bold ? QStringLiteral("font-weight: bold;") : QString());
}
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles, QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_message(message)
{
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = 0;
        m_buttons << cancelButtonTitle;
    }
    for (const QString &t : otherButtonTitles)
        m_buttons << t;
}

AlertView::~AlertView()
{
    m_visible = false;
    if (m_overlay) {
        m_overlay->disconnect(this);
        delete m_overlay.data();
    }
    g_visible.removeAll(QPointer<AlertView>(this));
}

int AlertView::addButton(const QString &title)
{
    m_buttons << title;
    return int(m_buttons.size()) - 1;
}

void AlertView::setDelegate(AlertViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void AlertView::buildOverlay(QWidget *window)
{
    auto *overlay = new DimmedOverlay(window, QColor(0, 0, 0, 102));
    overlay->setObjectName(QStringLiteral("qhAlertOverlay"));
    auto *panel = new QFrame(overlay);
    panel->setObjectName(QStringLiteral("qhAlertPanel"));
    panel->setStyleSheet(QStringLiteral("#qhAlertPanel { background: #f7f7f7; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);
    auto addLabel = [&](const QString &text, int px, bool bold, const QString &name) {
        auto *label = new QLabel(text, panel);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(16, 0, 16, 4);
        label->setStyleSheet(QStringLiteral("background: transparent; color: #000; font-size: %1px; %2")
                                 .arg(px)
                                 .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
        column->addWidget(label);
    };
    if (!m_title.isEmpty())
        addLabel(m_title, 17, true, QStringLiteral("title"));
    if (!m_message.isEmpty())
        addLabel(m_message, 13, false, QStringLiteral("message"));
    column->addSpacing(14);

    // Two buttons sit side by side (cancel on the left); more are stacked
    // with cancel at the bottom. The numbering does not change with layout.
    QList<int> order;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (i != m_cancelIndex)
            order << i;
    const bool sideBySide = m_buttons.size() == 2;
    if (m_cancelIndex >= 0) {
        if (sideBySide)
            order.prepend(m_cancelIndex);
        else
            order.append(m_cancelIndex);
    }
    QBoxLayout *buttons = sideBySide ? static_cast<QBoxLayout *>(new QHBoxLayout)
                                     : static_cast<QBoxLayout *>(new QVBoxLayout);
    buttons->setSpacing(0);
    for (int index : order) {
        // Titles are plain text: a '&' must not turn into a shortcut mark.
        auto *b = new QPushButton(QString(m_buttons.at(index)).replace(QLatin1Char('&'), QLatin1String("&&")), panel);
        b->setObjectName(QStringLiteral("button%1").arg(index));
        b->setStyleSheet(buttonStyle(index == m_cancelIndex));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        buttons->addWidget(b);
    }
    column->addLayout(buttons);

    overlay->setPlacement([panel](DimmedOverlay *o) {
        const int w = qMin(PanelWidth, o->width() - 40);
        const int h = panel->heightForWidth(w) > 0 ? panel->heightForWidth(w) : panel->sizeHint().height();
        panel->setGeometry((o->width() - w) / 2, (o->height() - h) / 2, w, h);
    });
    m_overlay = overlay;
    // The window going away takes the alert with it, unanswered.
    connect(overlay, &QObject::destroyed, this, [this] {
        m_overlay = nullptr;
        if (m_visible)
            finish(-1);
    });
}

void AlertView::show(QWidget *window)
{
    if (m_visible)
        return;
    m_visible = true;
    m_answered = false;
    buildOverlay(OverlayHost::window(window));
    m_overlay->show();
    static_cast<DimmedOverlay *>(m_overlay.data())->relayout();
    m_overlay->raise();
    g_last = this;
    g_lastRecord = Record{m_title, m_message, m_buttons, m_cancelIndex, -1, m_tag};
    ++g_shownCount;
    g_visible << QPointer<AlertView>(this);
    qCDebug(lcUi) << "alert shown:" << m_title << m_buttons;
}

int AlertView::exec(QWidget *window)
{
    m_autoDelete = false;
    int answer = -1;
    QEventLoop loop;
    auto c1 = connect(this, &AlertView::clicked, &loop, [&](int i) {
        answer = i;
        loop.quit();
    });
    auto c2 = connect(this, &AlertView::dismissed, &loop, &QEventLoop::quit);
    show(window);
    if (m_visible)
        loop.exec(QEventLoop::DialogExec);
    disconnect(c1);
    disconnect(c2);
    return answer;
}

void AlertView::dismiss()
{
    if (!m_visible)
        return;
    finish(-1);
}

bool AlertView::pressButton(int index)
{
    if (!m_visible || m_answered || index < 0 || index >= m_buttons.size())
        return false;
    finish(index);
    return true;
}

bool AlertView::pressButton(const QString &title)
{
    return pressButton(int(m_buttons.indexOf(title)));
}

void AlertView::finish(int index)
{
    m_answered = true;
    m_visible = false;
    g_visible.removeAll(QPointer<AlertView>(this));
    if (g_last == this)
        g_lastRecord.answer = index;
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    QPointer<AlertView> self(this);
    if (index >= 0) {
        if (m_handler) {
            auto handler = m_handler; // the handler may replace itself
            handler(index);
        }
        if (self && m_delegate && (!m_delegateIsObject || m_delegateObject))
            m_delegate->alertView(this, index);
        if (self)
            Q_EMIT clicked(index);
    }
    if (self)
        Q_EMIT dismissed();
    if (self && m_autoDelete)
        deleteLater();
}

AlertView *AlertView::show(const QString &title, const QString &message, const QString &cancelButtonTitle,
                           const QStringList &otherButtonTitles, Handler handler, QWidget *window)
{
    auto *alert = new AlertView(title, message, cancelButtonTitle, otherButtonTitles);
    alert->setHandler(std::move(handler));
    alert->show(window);
    return alert;
}

AlertView *AlertView::lastShown()
{
    return g_last.data();
}

QList<AlertView *> AlertView::visibleAlerts()
{
    QList<AlertView *> out;
    for (const auto &a : std::as_const(g_visible))
        if (a)
            out << a.data();
    return out;
}

AlertView::Record AlertView::lastRecord()
{
    return g_lastRecord;
}

int AlertView::shownCount()
{
    return g_shownCount;
}

} // namespace qh
