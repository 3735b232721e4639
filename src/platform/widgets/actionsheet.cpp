/*
 * Shows a bottom-anchored sheet of buttons over a dimmed overlay and reports the one the user
 * picks. The constructor fixes the button order and the cancel index, and show() builds the
 * overlay and its widgets. Every way the sheet ends (a button, an outside tap, dismiss() or the
 * overlay being destroyed) runs through finish(). That path calls the handler, the delegate and
 * the signals, then deletes the sheet. lastShown() returns the most recently shown sheet while it
 * still exists.
 */
#include "platform/widgets/actionsheet.h"

#include "platform/base/logging.h"
#include "platform/widgets/dimmedoverlay.h"
#include "platform/widgets/label.h"
#include "platform/widgets/overlayhost.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qh {

namespace {
QPointer<ActionSheet> g_last;

QString sheetButtonStyle(bool cancel)
{
    return QStringLiteral("QPushButton { border: none; border-top: 1px solid #e0e0e0; background: #fff;"
                          " color: #333; font-size: 17px; min-height: 50px; %1 }"
                          "QPushButton:pressed { background: #ececec; }")
        .arg(cancel ? QStringLiteral("font-weight: bold;") : QString());
}
} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &cancelButtonTitle,
                         const QStringList &otherButtonTitles, CancelPosition position, QObject *parent)
    : QObject(parent)
    , m_title(title)
{
    m_buttons = otherButtonTitles;
    // The cancel title goes first or last in m_buttons, for example {"A","B"} with "Cancel"
    // becomes {"Cancel","A","B"} with index 0, or {"A","B","Cancel"} with index 2.
    if (!cancelButtonTitle.isEmpty()) {
        if (position == CancelFirst) {
            m_buttons.prepend(cancelButtonTitle);
            m_cancelIndex = 0;
        } else {
            m_buttons.append(cancelButtonTitle);
            m_cancelIndex = int(m_buttons.size()) - 1;
        }
    }
}

ActionSheet::~ActionSheet()
{
    // This is cleared before the overlay is deleted, so its destroyed handler does not run
    // finish() on a sheet being destroyed.
    m_visible = false;
    if (m_overlay) {
        m_overlay->disconnect(this);
        delete m_overlay.data();
    }
}

void ActionSheet::setDelegate(ActionSheetDelegate *delegate)
{
    m_delegate = delegate;
    // Kept so that finish() can skip a QObject delegate once that object is gone.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

void ActionSheet::show(QWidget *window)
{
    if (m_visible)
        return;
    m_visible = true;
    // Cleared so that a sheet shown again takes one new answer.
    m_answered = false;
    auto *overlay = new DimmedOverlay(OverlayHost::window(window), QColor(0, 0, 0, 102));
    overlay->setObjectName(QStringLiteral("qhActionSheetOverlay"));
    auto *panel = new QFrame(overlay);
    panel->setObjectName(QStringLiteral("qhActionSheetPanel"));
    panel->setStyleSheet(QStringLiteral("#qhActionSheetPanel { background: #efeff4; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_title.isEmpty()) {
        auto *label = new qh::Label(m_title, panel);
        label->setObjectName(QStringLiteral("title"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: #fff; color: #888; font-size: 13px; padding: 14px;"));
        column->addWidget(label);
    }
    auto addButton = [&](int index) {
        // Ampersands are doubled so that QPushButton shows them rather than taking them as
        // shortcut markers.
        auto *b = new QPushButton(QString(m_buttons.at(index)).replace(QLatin1Char('&'), QLatin1String("&&")), panel);
        b->setObjectName(QStringLiteral("button%1").arg(index));
        b->setStyleSheet(sheetButtonStyle(index == m_cancelIndex));
        connect(b, &QPushButton::clicked, this, [this, index] { pressButton(index); });
        column->addWidget(b);
    };
    // The other buttons keep their m_buttons order; cancel is always drawn last after a gap, yet
    // reports its own index, such as 0 under CancelFirst.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (i != m_cancelIndex)
            addButton(i);
    if (m_cancelIndex >= 0) {
        column->addSpacing(6);
        addButton(m_cancelIndex);
    }
    overlay->setPlacement([panel](DimmedOverlay *o) {
        const int h = panel->sizeHint().height();
        panel->setGeometry(0, o->height() - h, o->width(), h);
    });
    overlay->setOutsideTap([this] {
        if (m_cancelIndex >= 0)
            pressButton(m_cancelIndex);
        else
            dismiss();
    });
    m_overlay = overlay;
    // An overlay destroyed while still showing, for example with its window, ends the sheet as a
    // dismissal.
    connect(overlay, &QObject::destroyed, this, [this] {
        m_overlay = nullptr;
        if (m_visible)
            finish(-1);
    });
    overlay->show();
    overlay->relayout();
    overlay->raise();
    g_last = this;
    qCDebug(lcUi) << "action sheet shown:" << m_title << m_buttons;
}

void ActionSheet::dismiss()
{
    if (m_visible)
        finish(-1);
}

bool ActionSheet::pressButton(int index)
{
    if (!m_visible || m_answered || index < 0 || index >= m_buttons.size())
        return false;
    finish(index);
    return true;
}

bool ActionSheet::pressButton(const QString &title)
{
    // An unknown title gives -1, which is refused; with duplicate titles, the first one is
    // pressed.
    return pressButton(int(m_buttons.indexOf(title)));
}

void ActionSheet::finish(int index)
{
    // Both flags are set first, so a press made from inside a callback below is refused.
    m_answered = true;
    m_visible = false;
    if (m_overlay) {
        m_overlay->hide();
        // Deleted later because finish() can run from a click on a button that the overlay owns.
        m_overlay->deleteLater();
    }
    // The handler, the delegate or a slot may delete the sheet, so every step after them checks
    // this guard.
    QPointer<ActionSheet> self(this);
    if (index >= 0) {
        if (m_handler) {
            // A copy, so that a handler which replaces m_handler does not destroy the callable
            // while it is running.
            auto handler = m_handler;
            handler(index);
        }
        if (self && m_delegate && (!m_delegateIsObject || m_delegateObject))
            m_delegate->actionSheet(this, index);
        if (self)
            Q_EMIT clicked(index);
    }
    // A dismissal (index -1) emits only this signal; an answer emits clicked first.
    if (self)
        Q_EMIT dismissed();
    if (self)
        deleteLater();
}

ActionSheet *ActionSheet::lastShown()
{
    return g_last.data();
}

} // namespace qh
