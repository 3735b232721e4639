/*
 * Puts a Cancel/Done or Previous/Next/Done bar above the on-screen keyboard for the text inputs of
 * one page. keyboardManagerWithViewController stores the Done block and the page in process-wide
 * slots and replaces the previous manager. The new manager builds its bar and attaches it as the
 * input accessory of line and text edits found in the first two levels under the page's root. It
 * also listens to the application's focus changes. When such an input gains focus it becomes
 * current, showToolBar picks the layout from how many inputs there are, and placeToolbarFor moves
 * the bar into that input's window; Previous and Next walk the same two-level list.
 */
#include "ykeyboard.h"

#include "uimetrics.h"

#include "platform/base/logging.h"
#include "platform/views/page.h"
#include "platform/widgets/keyboardevents.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The class-level slots: one Done block, page and manager for the process.
struct KeyboardSlots
{
    YKeyboard::Callback done;
    QPointer<QObject> page;
    YKeyboard *manager = nullptr;
};

KeyboardSlots &keyboardSlots()
{
    // A function-local static, built on first use and shared by every manager, so each
    // keyboardManagerWithViewController call overwrites the last one's block and page.
    static KeyboardSlots s;
    return s;
}

const QString kAccessoryHolder = QStringLiteral("qh_inputAccessory");

// A child of the input named kAccessoryHolder, so it goes with the input; its QPointer reads null
// once the accessory widget is deleted.
class AccessoryHolder : public QObject
{
public:
    using QObject::QObject;
    QPointer<QWidget> view;
};

// The bar: a light strip with a hairline on top; items laid out left to
// right, the spacer keeping its width.
class KeyboardToolbar : public QWidget
{
public:
    KeyboardToolbar()
    {
        setObjectName(QStringLiteral("YKeyboardToolbar"));
        setAttribute(Qt::WA_StyledBackground, false);
    }

    void setItems(const QList<QWidget *> &items)
    {
        // Every widget child is hidden first, so items of the other layout stay parented to the
        // bar but out of sight.
        for (QObject *child : children())
            if (auto *w = qobject_cast<QWidget *>(child))
                w->hide();
        m_items = items;
        for (QWidget *w : items) {
            w->setParent(this);
            w->show();
        }
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(247, 247, 247));
        p.setPen(QColor(200, 200, 200));
        p.drawLine(0, 0, width(), 0);
    }

private:
    void relayout()
    {
        // Items take their text's width; the spacer keeps its own width but
        // gives way when the bar is too narrow, so the last item stays on it.
        const int margin = 8;
        const int spacing = 6;
        // Worked case for layout 0 on a 375-wide bar whose two titles each measure 28 px: fixed =
        // 16 + 12 + 44 + 44 = 116, the spacer gets min(265, 259) = 259, and Done ends at 8 + 44 +
        // 6 + 259 + 6 + 44 = 367, the right margin short of the edge.
        int fixed = margin * 2 + spacing * int(qMax<qsizetype>(0, m_items.size() - 1));
        for (QWidget *w : m_items)
            if (!isSpacer(w))
                fixed += itemWidth(w);
        int x = margin;
        for (QWidget *w : m_items) {
            const int wWidth = isSpacer(w) ? qMax(0, qMin(w->property("barWidth").toInt(), width() - fixed)) : itemWidth(w);
            w->setGeometry(x, 0, wWidth, height());
            x += wWidth + spacing;
        }
    }
    static bool isSpacer(const QWidget *w) { return w->objectName() == QLatin1String("placeholderBtn"); }
    static int itemWidth(const QWidget *w)
    {
        const auto *b = qobject_cast<const QAbstractButton *>(w);
        return b ? b->fontMetrics().horizontalAdvance(b->text()) + 16 : w->width();
    }

    QList<QWidget *> m_items;
};

QAbstractButton *barItem(const QString &title, const QString &name)
{
    auto *b = new QPushButton(title);
    b->setObjectName(name);
    b->setFlat(true);
    // A tap on the bar must not take the focus from the input it serves.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

namespace InputAccessory {

QWidget *view(const QWidget *input)
{
    if (!input)
        return nullptr;
    auto *holder = input->findChild<AccessoryHolder *>(kAccessoryHolder, Qt::FindDirectChildrenOnly);
    return holder ? holder->view.data() : nullptr;
}

void setView(QWidget *input, QWidget *accessory)
{
    if (!input)
        return;
    auto *holder = input->findChild<AccessoryHolder *>(kAccessoryHolder, Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new AccessoryHolder(input);
        holder->setObjectName(kAccessoryHolder);
    }
    holder->view = accessory;
}

} // namespace InputAccessory

YKeyboard *YKeyboard::keyboardManagerWithViewController(QObject *page, Callback done)
{
    KeyboardSlots &s = keyboardSlots();
    s.done = std::move(done);
    // The page is stored before the new manager is built, because its constructor reads it through
    // rootView to find the inputs.
    s.page = page;
    // The replaced manager goes at once, so it hears no later editing.
    delete s.manager;
    s.manager = nullptr;
    s.manager = new YKeyboard;
    return s.manager;
}

YKeyboard *YKeyboard::current()
{
    return keyboardSlots().manager;
}

YKeyboard::YKeyboard()
{
    _initView();
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, &YKeyboard::onFocusChanged);
}

YKeyboard::~YKeyboard()
{
    // Only clears the slot while it still names this manager, so deleting a stale manager cannot
    // unregister its successor.
    if (keyboardSlots().manager == this)
        keyboardSlots().manager = nullptr;
    // The bar may already be gone with a window it was moved into; the QPointer then reads null
    // and nothing is deleted.
    delete m_toolbar;
}

bool YKeyboard::isTextView(const QWidget *w)
{
    return qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

bool YKeyboard::isTextInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || isTextView(w);
}

QWidget *YKeyboard::rootView() const
{
    // Resolves the root in order: a qh::Page's view, the page itself if it is a widget, then a
    // view() method found through the meta-object; a deleted page gives null.
    QObject *page = keyboardSlots().page;
    if (!page)
        return nullptr;
    if (auto *p = qobject_cast<qh::Page *>(page))
        return p->view();
    if (auto *w = qobject_cast<QWidget *>(page))
        return w;
    QWidget *view = nullptr;
    if (page->metaObject()->indexOfMethod("view()") >= 0)
        QMetaObject::invokeMethod(page, "view", Qt::DirectConnection, Q_RETURN_ARG(QWidget *, view));
    return view;
}

void YKeyboard::_initView()
{
    m_textFieldViews.clear();
    _initToolbar();
    QWidget *root = rootView();
    if (!root)
        return;
    auto attach = [this](QWidget *w) {
        m_textFieldView = w;
        // Inputs whose accessory is still a live widget keep it; an input whose earlier bar was
        // deleted reads as bare and takes this one.
        if (isTextInput(w) && !InputAccessory::view(w))
            InputAccessory::setView(w, m_toolbar);
    };
    // Only two levels below the root are walked, grandchildren before their parent;
    // m_textFieldView ends as the last widget visited.
    for (QWidget *s : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        for (QWidget *t : s->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            qCDebug(lcUi) << "views" << t;
            attach(t);
        }
        attach(s);
    }
}

void YKeyboard::_initToolbar()
{
    auto *bar = new KeyboardToolbar;
    // Parentless and hidden until placeToolbarFor moves it into an input's window; 44 px tall and
    // as wide as the screen.
    bar->setGeometry(0, 0, qRound(UIMetrics::screenWidth()), 44);
    bar->hide();
    m_toolbar = bar;

    m_cancleBtn = barItem(QStringLiteral("取消"), QStringLiteral("cancleBtn"));
    m_doneBtn = barItem(QStringLiteral("完成"), QStringLiteral("doneBtn"));
    m_placeholderBtn = new QWidget;
    m_placeholderBtn->setObjectName(QStringLiteral("placeholderBtn"));
    m_placeholderBtn->setProperty("barWidth", qRound(UIMetrics::screenWidth() - 110));
    m_previousBtn = barItem(QStringLiteral("上一项"), QStringLiteral("previousBtn"));
    m_nextBtn = barItem(QStringLiteral("下一项"), QStringLiteral("nextBtn"));
    for (QWidget *w : {static_cast<QWidget *>(m_cancleBtn), static_cast<QWidget *>(m_doneBtn),
                       m_placeholderBtn.data(), static_cast<QWidget *>(m_previousBtn),
                       static_cast<QWidget *>(m_nextBtn)}) {
        w->setParent(bar);
        w->hide();
    }
    connect(m_cancleBtn, &QAbstractButton::clicked, this, &YKeyboard::selectCancelTextInput);
    connect(m_doneBtn, &QAbstractButton::clicked, this, &YKeyboard::selectDoneTextInput);
    connect(m_previousBtn, &QAbstractButton::clicked, this, &YKeyboard::selectPreviousTextInput);
    connect(m_nextBtn, &QAbstractButton::clicked, this, &YKeyboard::selectNextTextInput);
    toolbarFunction(0);
}

QList<QWidget *> YKeyboard::collectTextInputs() const
{
    QList<QWidget *> inputs;
    QWidget *root = rootView();
    if (!root)
        return inputs;
    // An input child is taken without searching inside it; other children contribute their direct
    // input children. The list follows child order, which sets the Previous/Next order.
    for (QWidget *s : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (isTextInput(s)) {
            inputs.append(s);
            continue;
        }
        for (QWidget *t : s->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (isTextInput(t))
                inputs.append(t);
    }
    return inputs;
}

QList<QWidget *> YKeyboard::textFieldViews() const
{
    QList<QWidget *> out;
    for (const auto &w : m_textFieldViews)
        if (w)
            out.append(w);
    return out;
}

void YKeyboard::showToolBar()
{
    // The bar (and its items) went with the window it was shown in.
    if (!m_toolbar)
        return;
    // The cached list is refilled only when every input in it is gone, so inputs added later are
    // not counted until then.
    if (textFieldViews().isEmpty()) {
        m_textFieldViews.clear();
        for (QWidget *w : collectTextInputs())
            m_textFieldViews.append(w);
    }
    if (m_textFieldViews.size() < 2) {
        toolbarFunction(0);
        return;
    }
    toolbarFunction(1);
    m_previousBtn->setEnabled(true);
    m_nextBtn->setEnabled(true);
    // The ends are judged on a fresh collection, not the cache: with three inputs and the first
    // one current, only Previous is disabled.
    const QList<QWidget *> fresh = collectTextInputs();
    if (!fresh.isEmpty() && fresh.first() == m_currentResPonseTextView)
        m_previousBtn->setEnabled(false);
    if (!fresh.isEmpty() && fresh.last() == m_currentResPonseTextView)
        m_nextBtn->setEnabled(false);
}

void YKeyboard::toolbarFunction(int layout)
{
    auto *bar = static_cast<KeyboardToolbar *>(m_toolbar.data());
    if (!bar)
        return;
    if (layout == 0) {
        m_items = {m_cancleBtn.data(), m_placeholderBtn.data(), m_doneBtn.data()};
    } else if (layout == 1) {
        m_placeholderBtn->setProperty("barWidth", qRound(UIMetrics::screenWidth() - 180));
        m_items = {m_previousBtn.data(), m_nextBtn.data(), m_placeholderBtn.data(), m_doneBtn.data()};
    } else {
        return;
    }
    bar->setItems(m_items);
}

void YKeyboard::selectCancelTextInput()
{
    if (m_currentResPonseTextView)
        m_currentResPonseTextView->clearFocus();
}

void YKeyboard::selectDoneTextInput()
{
    if (m_currentResPonseTextView)
        m_currentResPonseTextView->clearFocus();
    if (keyboardSlots().done) {
        // Copied before running, so replacing the slot's block during the call does not destroy
        // the function being executed.
        const Callback done = keyboardSlots().done;
        done();
    }
}

void YKeyboard::isSelectedNext(bool next)
{
    const QList<QWidget *> list = collectTextInputs();
    int i = -1;
    for (int k = int(list.size()) - 1; k >= 0; --k) {
        if (list.at(k)->hasFocus()) {
            i = k;
            break;
        }
    }
    // The focus may lie outside the searched levels; move on from the
    // input last seen editing if it is in the list, else stay put.
    if (i < 0)
        i = int(list.indexOf(m_currentResPonseTextView.data()));
    if (i < 0)
        return;
    QWidget *focused = list.at(i);
    // Steps clamp at the ends: Next on the last input or Previous on the first re-focuses the same
    // one. With three inputs and the second focused, Next gives index 2.
    if (next)
        i = i == list.size() - 1 ? i : i + 1;
    else
        i = i == 0 ? 0 : i - 1;
    m_currentResPonseTextView = list.at(i);
    focused->clearFocus();
    m_currentResPonseTextView->setFocus(Qt::OtherFocusReason);
}

void YKeyboard::textFieldViewDidBeginEditing(QWidget *sender)
{
    // The current input is set before showToolBar, which compares against it to disable Previous
    // or Next.
    m_currentResPonseTextView = sender;
    showToolBar();
    placeToolbarFor(sender);
}

void YKeyboard::textFieldViewDidEndEditing(QWidget *sender)
{
    Q_UNUSED(sender)
}

void YKeyboard::UITextViewTextDidBeginEditingNotification(QWidget *sender)
{
    m_currentResPonseTextView = sender;
    showToolBar();
    placeToolbarFor(sender);
}

void YKeyboard::UITextViewTextDidEndEditingNotification(QWidget *sender)
{
    Q_UNUSED(sender)
}

void YKeyboard::onFocusChanged(QWidget *old, QWidget *now)
{
    if (old && isTextInput(old)) {
        if (isTextView(old))
            UITextViewTextDidEndEditingNotification(old);
        else
            textFieldViewDidEndEditing(old);
    }
    // Focus landing on the bar itself keeps it showing; focus moving to any other widget, or to
    // none, hides it.
    if (now && isTextInput(now)) {
        if (isTextView(now))
            UITextViewTextDidBeginEditingNotification(now);
        else
            textFieldViewDidBeginEditing(now);
    } else if (m_toolbar && !(now && m_toolbar->isAncestorOf(now))) {
        m_toolbar->hide();
    }
}

void YKeyboard::placeToolbarFor(QWidget *input)
{
    // Only inputs that carry this manager's bar show it.
    if (!m_toolbar)
        return;
    if (!input || InputAccessory::view(input) != m_toolbar) {
        m_toolbar->hide();
        return;
    }
    QWidget *window = input->window();
    // Reparenting makes the parentless bar a child of the input's window; Qt hides a widget on
    // setParent, so the show below is needed.
    if (m_toolbar->parentWidget() != window)
        m_toolbar->setParent(window);
    // Just above where the keyboard rises along the bottom of the window.
    const int y = window->height() - qh::KeyboardEvents::keyboardHeight() - m_toolbar->height();
    // Worked case: a 667-tall window, a 260 px keyboard and the 44 px bar give y = 363; a keyboard
    // taller than the window leaves the bar at 0.
    m_toolbar->move(0, qMax(0, y));
    m_toolbar->show();
    m_toolbar->raise();
}
