#include "platform/widgets/alertview.h"

#include "platform/base/logging.h"
#include "platform/views/desktopkeys.h"
#include "platform/widgets/dimmedoverlay.h"
#include "platform/widgets/label.h"
#include "platform/widgets/overlayhost.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFrame>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace qh {

namespace {
QPointer<AlertView> g_lastAlert;
AlertView::Record g_lastRecord;
int g_shownCount = 0;
qint64 g_laidOutCharacters = 0;
QList<QPointer<AlertView>> g_visible;

constexpr int PanelWidth = 270;
constexpr int SideMargin = 20;   // the panel keeps this far from the window's sides
constexpr int TextInset = 16;    // title and message from the panel's sides
constexpr int ButtonHeight = 44;
constexpr int ButtonPadding = 12; // a title keeps this far from its button's sides
constexpr int ButtonFontPx = 17;
constexpr int SmallestButtonFontPx = 13;
const QColor DividerColour(0xdb, 0xdb, 0xdb);
const QColor ButtonColour(0x15, 0x7e, 0xfb);
const QColor DestructiveColour(0xff, 0x3b, 0x30);

QFont pixelFont(int px, bool bold)
{
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Plain text that wraps at word boundaries or, for a run too long for the
// line (a URL, a long Latin word), anywhere: it never runs past its width.
// Much of what alerts say comes from replies, pages and other users, so the
// text is cut to the labels' cap, laid out once for each width its height
// is asked at, and once more for painting at the width it shows at.
class WrappedText : public QWidget
{
public:
    WrappedText(const QString &text, const QFont &font, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_laidOut(withLineSeparators(cappedText(text)))
    {
        setFont(font);
        // The panel shows through (a window's style sheet must not paint it).
        setStyleSheet(QStringLiteral("background: transparent;"));
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override { return qCeil(heightAt(w - 2 * TextInset)); }
    [[nodiscard]] QSize sizeHint() const override { return QSize(PanelWidth, heightForWidth(PanelWidth)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int width = this->width() - 2 * TextInset;
        if (width <= 0)
            return;
        if (!m_painted || m_paintedWidth != width) {
            qreal height = 0;
            m_painted = laidOut(width, &height);
            m_paintedWidth = width;
            m_heights.insert(width, height);
        }
        QPainter p(this);
        p.setPen(Qt::black);
        // A text taller than the panel lets it show ends on its last whole
        // line, cut with "…", never on half a line.
        const int lines = m_painted->lineCount();
        for (int i = 0; i < lines; ++i) {
            const QTextLine line = m_painted->lineAt(i);
            const bool nextFits = i + 1 < lines && m_painted->lineAt(i + 1).rect().bottom() <= height();
            if (i + 1 == lines || nextFits) {
                line.draw(&p, QPointF(0, 0));
                continue;
            }
            QString rest = m_laidOut.mid(line.textStart(), line.textLength());
            while (!rest.isEmpty() && (rest.back() == QChar::LineSeparator || rest.back().isSpace()))
                rest.chop(1);
            rest += QChar(0x2026);
            const QRectF box(TextInset, line.y(), width, line.height());
            p.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange) {
            m_painted.reset();
            m_heights.clear();
        }
        QWidget::changeEvent(event);
    }

private:
    // A text layout breaks lines only at the Unicode line separator; the
    // breaks a message carries ("1. …\n2. …") are kept as the writer meant.
    static QString withLineSeparators(QString text)
    {
        text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        text.replace(QLatin1Char('\r'), QChar::LineSeparator);
        return text;
    }

    // The height of the text at `width`, laid out only for a width not
    // asked about before.
    qreal heightAt(int width) const
    {
        if (width <= 0)
            return 0;
        const auto known = m_heights.constFind(width);
        if (known != m_heights.constEnd())
            return *known;
        // A window resized by hand asks at many widths.
        if (m_heights.size() >= 16)
            m_heights.clear();
        qreal height = 0;
        (void)laidOut(width, &height);
        m_heights.insert(width, height);
        return height;
    }

    std::unique_ptr<QTextLayout> laidOut(int width, qreal *height) const
    {
        auto layout = std::make_unique<QTextLayout>(m_laidOut, font());
        g_laidOutCharacters += m_laidOut.size();
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(TextInset, y));
            y += line.height();
        }
        layout->endLayout();
        *height = y + 4;
        return layout;
    }

    QString m_text;
    QString m_laidOut;
    mutable QHash<int, qreal> m_heights;
    std::unique_ptr<QTextLayout> m_painted;
    int m_paintedWidth = -1;
};

// One answer of the panel: the title centred in the button colour, shrunk
// (then elided) to fit, with the phone's hairline dividers above it and,
// beside another button, on its left.
class AlertButton : public QAbstractButton
{
public:
    AlertButton(const QString &title, bool bold, QWidget *parent)
        : QAbstractButton(parent)
        , m_bold(bold)
    {
        setText(cappedText(title));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(ButtonHeight);
    }
    void setLeftDivider(bool on) { m_leftDivider = on; }
    void setDestructive(bool on) { m_destructive = on; }
    [[nodiscard]] QSize sizeHint() const override { return QSize(PanelWidth, ButtonHeight); }

    // The font the title is drawn in at this width, and whether the title
    // fits in it without eliding.
    [[nodiscard]] QFont fittedFont(int width, bool *fits = nullptr) const
    {
        for (int px = ButtonFontPx; px >= SmallestButtonFontPx; --px) {
            const QFont f = pixelFont(px, m_bold);
            if (QFontMetrics(f).horizontalAdvance(text()) + 2 * ButtonPadding <= width) {
                if (fits)
                    *fits = true;
                return f;
            }
        }
        if (fits)
            *fits = false;
        return pixelFont(SmallestButtonFontPx, m_bold);
    }
    [[nodiscard]] bool fitsAtFullSize(int width) const
    {
        return QFontMetrics(pixelFont(ButtonFontPx, m_bold)).horizontalAdvance(text()) + 2 * ButtonPadding <= width;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (isDown())
            p.fillRect(rect(), QColor(0xe6, 0xe6, 0xe6));
        p.setPen(QPen(DividerColour, 1));
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        if (m_leftDivider)
            p.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
        const QFont f = fittedFont(width());
        p.setFont(f);
        p.setPen(m_destructive ? DestructiveColour : ButtonColour);
        const QRect box = rect().adjusted(ButtonPadding, 1, -ButtonPadding, 0);
        p.drawText(box, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, box.width()));
    }

private:
    bool m_bold = false;
    bool m_leftDivider = false;
    bool m_destructive = false;
};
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
    column->setSpacing(4);
    auto addText = [&](const QString &text, int px, bool bold, const QString &name) {
        auto *label = new WrappedText(text, pixelFont(px, bold), panel);
        label->setObjectName(name);
        column->addWidget(label);
    };
    if (!m_title.isEmpty())
        addText(m_title, 17, true, QStringLiteral("title"));
    if (!m_message.isEmpty())
        addText(m_message, 13, false, QStringLiteral("message"));
    column->addSpacing(14);

    // Two buttons sit side by side (cancel on the left) when both titles fit
    // in half the panel; otherwise, and with more buttons, they are stacked
    // with cancel at the bottom. The numbering does not change with layout.
    QList<int> order;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (i != m_cancelIndex)
            order << i;
    QList<AlertButton *> made;
    for (int index : order) {
        auto *b = new AlertButton(m_buttons.at(index), index == m_cancelIndex, panel);
        b->setObjectName(QStringLiteral("button%1").arg(index));
        b->setDestructive(index == m_destructiveIndex);
        connect(b, &QAbstractButton::clicked, this, [this, index] { pressButton(index); });
        made << b;
    }
    if (m_cancelIndex >= 0) {
        auto *cancel = new AlertButton(m_buttons.at(m_cancelIndex), true, panel);
        cancel->setObjectName(QStringLiteral("button%1").arg(m_cancelIndex));
        const int index = m_cancelIndex;
        connect(cancel, &QAbstractButton::clicked, this, [this, index] { pressButton(index); });
        made << cancel;
    }
    auto *buttons = new QBoxLayout(QBoxLayout::TopToBottom);
    buttons->setSpacing(0);
    for (AlertButton *b : std::as_const(made))
        buttons->addWidget(b);
    column->addLayout(buttons);

    const bool hasCancel = m_cancelIndex >= 0;
    overlay->setPlacement([panel, buttons, made, hasCancel](DimmedOverlay *o) {
        const int w = qMin(PanelWidth, o->width() - 2 * SideMargin);
        bool sideBySide = made.size() == 2;
        for (AlertButton *b : made)
            sideBySide = sideBySide && b->fitsAtFullSize(w / 2);
        for (AlertButton *b : made)
            b->setLeftDivider(false);
        if (sideBySide) {
            // Cancel (last made) goes on the left.
            buttons->setDirection(hasCancel ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
            made.at(hasCancel ? 0 : 1)->setLeftDivider(true);
        } else {
            buttons->setDirection(QBoxLayout::TopToBottom);
        }
        panel->setProperty("sideBySide", sideBySide);
        const int h = panel->heightForWidth(w) > 0 ? panel->heightForWidth(w) : panel->sizeHint().height();
        panel->setGeometry((o->width() - w) / 2, (o->height() - qMin(h, o->height())) / 2, w, qMin(h, o->height()));
    });
    m_overlay = overlay;
    // Esc answers as the cancel button does; an alert with a single button
    // has no other answer to give, and Return gives that one too.
    DesktopKeys::addLayer(
        overlay,
        [this] {
            if (m_cancelIndex >= 0)
                pressButton(m_cancelIndex);
            else if (m_buttons.size() == 1)
                pressButton(0);
        },
        m_buttons.size() == 1 ? std::function<void()>([this] { pressButton(0); }) : std::function<void()>());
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
    g_lastAlert = this;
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
    if (g_lastAlert == this)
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
    return g_lastAlert.data();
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

qint64 AlertView::laidOutCharacters()
{
    return g_laidOutCharacters;
}

void AlertSlot::replace(AlertView *alert, QWidget *window)
{
    if (AlertView *shown = this->alert(); shown && shown != alert) {
        qCDebug(lcUi) << "alert replaced by a newer one:" << shown->title();
        shown->dismiss();
    }
    m_alert = alert;
    if (alert)
        alert->show(window);
}

} // namespace qh
