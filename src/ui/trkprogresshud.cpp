/*
 * Shows one shared status overlay, made lazily by shareView: a full-screen translucent widget that
 * is attached to a front window and holds a centred panel with a label and an animation view. Each
 * static entry point passes a mode code to showWithStatus: 0 for default, 1 for error, 2 for
 * success, 3 for circle, 4 for progress and 5 for notice. Loading, error, success and notice modes
 * first drop the old panel and mark, then build fresh ones. Successive progress values reuse the
 * same panel. Dismissal runs the mark's hide animation on the panel, then deletes all three parts
 * and detaches the overlay, so the next show builds everything again.
 */
#include "trkprogresshud.h"

#include "uimetrics.h"
#include "viewlayer.h"
#include "yanimationview.h"

#include "platform/base/clock.h"
#include "platform/widgets/label.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

// The panel: its own background colour and, in the progress mode, the two
// rings around the white disc of the label.
class HudPanel : public QWidget
{
public:
    explicit HudPanel(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("hudView"));
    }

    // Filled over the whole panel; progress mode sets it transparent and notice mode sets it to
    // the notice colour.
    QColor background = Qt::white;
    float rings = -1; // progress shown by the rings; below 0: none

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), background);
        if (rings < 0)
            return;
        const QPointF c = QRectF(rect()).center();
        // The 60-point label disc has a radius of 30, and a 5-point pen on a radius of 32.5 spans
        // 30 to 35, so the ring hugs the disc's edge.
        const qreal r = 60 / 2.0 + 2.5;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QPen pen(QColor(210, 210, 210), 5);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawEllipse(box);
        // From the right-hand side, clockwise on the screen.
        pen.setColor(QColor(160, 160, 160));
        p.setPen(pen);
        // Qt angles are in sixteenths of a degree, and a negative span runs clockwise; for
        // example, 0.25 gives -1440, a quarter turn down from three o'clock.
        p.drawArc(box, 0, -qRound(double(rings) * 360 * 16));
    }
};

// Returns null for any widget that is not a HudPanel, so every caller checks the result.
HudPanel *panelOf(QWidget *w)
{
    return dynamic_cast<HudPanel *>(w);
}

// The QPointer clears itself when the overlay is deleted, for example along with its parent
// window, which lets shareView build a new one.
QPointer<TRKProgressHUD> &sharedSlot()
{
    static QPointer<TRKProgressHUD> slot;
    return slot;
}

} // namespace

// Created without a parent; putOnWindow gives it one when a panel is about to be shown.
TRKProgressHUD::TRKProgressHUD(const QRect &frame)
    : QWidget(nullptr)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

TRKProgressHUD *TRKProgressHUD::shareView()
{
    QPointer<TRKProgressHUD> &slot = sharedSlot();
    if (!slot) {
        const QSizeF screen = UIMetrics::screenSize();
        slot = new TRKProgressHUD(QRect(0, 0, qRound(screen.width()), qRound(screen.height())));
    }
    return slot;
}

void TRKProgressHUD::showDefaultAnimationWithStatus(const QString &status)
{
    shareView()->showWithStatus(status, 0, -1);
}

void TRKProgressHUD::showLoadCircleAnimationWithStatus(const QString &status)
{
    shareView()->showWithStatus(status, 3, -1);
}

// The message is built first, then dismissWithIsDelay(true) schedules the close after
// AutoDismissMs.
void TRKProgressHUD::showWithErrorWithStr(const QString &text)
{
    shareView()->showWithStatus(text, 1, -1);
    shareView()->dismissWithIsDelay(true);
}

void TRKProgressHUD::showWithSuccessWithStr(const QString &text)
{
    shareView()->showWithStatus(text, 2, -1);
    shareView()->dismissWithIsDelay(true);
}

void TRKProgressHUD::showProgressWithProgress(float progress)
{
    shareView()->showWithStatus(QString(), 4, progress);
}

void TRKProgressHUD::showNoticeWithStr(const QString &text)
{
    // An invalid QColor makes setNoticeViewWithStr fall back to a white background.
    showNoticeWithStr(text, QColor());
}

void TRKProgressHUD::showNoticeWithStr(const QString &text, const QColor &color)
{
    TRKProgressHUD *hud = shareView();
    hud->m_noticeColor = color;
    hud->showWithStatus(text, 5, -1);
}

void TRKProgressHUD::dismiss()
{
    shareView()->dismissWithIsDelay(false);
}

// Each new panel starts with these corner and border settings; progress mode overrides them, and
// other modes get them back because they rebuild the panel.
QWidget *TRKProgressHUD::hudView()
{
    if (!m_hudView) {
        auto *panel = new HudPanel;
        ViewLayer *layer = ViewLayer::of(panel);
        layer->setCornerRadius(10);
        layer->setMasksToBounds(true);
        layer->setBorder(2, QColor(210, 210, 210));
        m_hudView = panel;
    }
    return m_hudView;
}

QLabel *TRKProgressHUD::noticeLabel()
{
    if (!m_noticeLabel) {
        auto *label = new qh::Label;
        label->setObjectName(QStringLiteral("noticeLabel"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPixelSize(15);
        label->setFont(f);
        m_noticeLabel = label;
    }
    return m_noticeLabel;
}

YAnimationView *TRKProgressHUD::animationView()
{
    if (!m_animationView)
        m_animationView = YAnimationView::shareView();
    return m_animationView;
}

float TRKProgressHUD::ringProgress() const
{
    // Returns -1 both when there is no panel and when the panel is not a HudPanel.
    const HudPanel *panel = dynamic_cast<const HudPanel *>(m_hudView.data());
    return panel ? panel->rings : -1;
}

void TRKProgressHUD::putOnWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    QScreen *mainScreen = QGuiApplication::primaryScreen();
    // Walks the list from its end and takes the first visible, non-transparent plain window or
    // dialog on the primary screen that is not stay-on-top; if none qualifies, the overlay stays
    // unparented and hidden.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget *w = *it;
        if (w == this || !w->isVisible() || w->windowOpacity() <= 0)
            continue;
        const Qt::WindowType type = w->windowType();
        if ((type != Qt::Window && type != Qt::Dialog) || (w->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        if (w->screen() != mainScreen)
            continue;
        setParent(w);
        const QSizeF screen = UIMetrics::screenSize();
        setGeometry(0, 0, qRound(screen.width()), qRound(screen.height()));
        show();
        raise();
        return;
    }
}

void TRKProgressHUD::showWithStatus(const QString &status, int hudType, float progress)
{
    // Only attaches while no panel exists; an overlay already showing stays on its current window.
    if (!m_hudView)
        putOnWindow();
    // Modes 4 and 5 do not store the code here: progress sets it itself, and a notice leaves the
    // previous code in place.
    if (hudType == 4) {
        setProgressHUDWithProgress(progress);
    } else if (hudType == 5) {
        setNoticeViewWithStr(status);
    } else {
        m_hudType = hudType;
        setLoadHUDWithStr(status);
    }
}

void TRKProgressHUD::dropPanelAndMark()
{
    // The label outlives a change of mode; only the dismissal drops it.
    if (m_noticeLabel && m_noticeLabel->parentWidget() == m_hudView) {
        m_noticeLabel->hide();
        m_noticeLabel->setParent(nullptr);
    }
    if (m_hudView) {
        m_hudView->hide();
        m_hudView->deleteLater();
        m_hudView = nullptr;
    }
    if (m_animationView) {
        m_animationView->hide();
        m_animationView->deleteLater();
        m_animationView = nullptr;
    }
}

QSizeF TRKProgressHUD::stringSizeWithStr(const QString &text)
{
    // A zero size lets callers' minimum panel sizes apply.
    if (text.isEmpty())
        return {};
    const QSizeF screen = UIMetrics::screenSize();
    const QRectF box(0, 0, screen.width() / 2, screen.height() / 2);
    const QFontMetricsF fm(noticeLabel()->font());
    QSizeF size = fm.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).size();
    // Lines past the box are cut off after the last one that fits.
    const qreal line = fm.lineSpacing();
    if (size.height() > box.height() && line > 0)
        size.setHeight(std::max<qreal>(1, std::floor(box.height() / line)) * line);
    size.setWidth(std::min(size.width(), box.width()));
    return size;
}

void TRKProgressHUD::setLoadHUDWithStr(const QString &text)
{
    dropPanelAndMark();
    YAnimationView *mark = animationView();
    mark->setYProgressHUDAnimationType(m_hudType);

    const QSizeF textSize = stringSizeWithStr(text);
    QLabel *label = noticeLabel();
    label->setText(text);

    // For example, 100 × 18 text gives W = 150 and H = 23.4 plus the mark's height, and each is
    // then raised to at least 110 × 90.
    qreal W = textSize.width() * 1.5;
    qreal H = textSize.height() * 1.3 + mark->height();
    if (H < 90)
        H = 90;
    if (W < 110)
        W = 110;
    const QSizeF screen = UIMetrics::screenSize();
    QWidget *panel = hudView();
    panel->setGeometry(QRectF(screen.width() / 2 - W / 2, screen.height() / 2 - H / 2, W, H).toRect());
    panel->setParent(this);
    panel->show();
    label->setParent(panel);
    label->show();
    mark->setParent(panel);
    mark->show();

    // With text, the mark sits a third of the way down and the label starts one pixel below it;
    // without text, the mark is centred.
    const QPointF centre(W / 2, text.isEmpty() ? H / 2 : H / 3);
    mark->move(qRound(centre.x() - mark->width() / 2.0), qRound(centre.y() - mark->height() / 2.0));
    label->setGeometry(QRectF(W / 2 - textSize.width() / 2, mark->geometry().bottom() + 1, textSize.width(),
                              textSize.height()).toRect());
    // false selects the show animation; the dismissal passes true.
    mark->showYProgressView(panel, ShowAnimationKey, false, [] { });
}

void TRKProgressHUD::setProgressHUDWithProgress(float progress)
{
    if (progress > 1) {
        // Exactly 1 still shows "100"; only values above 1 close the overlay, through the
        // zero-delay path.
        dismissWithIsDelay(false);
        return;
    }
    // Staying in mode 4 keeps the panel and label, so each new value updates them in place.
    if (m_hudType != 4)
        dropPanelAndMark();
    m_hudType = 4;

    const QSizeF screen = UIMetrics::screenSize();
    QWidget *panel = hudView();
    panel->setGeometry(QRectF(screen.width() / 2 - 40, screen.height() / 2 - 40, 80, 80).toRect());
    ViewLayer::of(panel)->setCornerRadius(40);

    QLabel *label = noticeLabel();
    label->setGeometry(10, 10, 60, 60);
    // "%.f" prints no decimals; 0.456 becomes 45.6 and is printed as "46".
    label->setText(QString::asprintf("%.f", double(float(progress * 100))));
    ViewLayer *labelLayer = ViewLayer::of(label);
    labelLayer->setCornerRadius(30);
    labelLayer->setMasksToBounds(true);
    QFont f = label->font();
    f.setPixelSize(22);
    label->setFont(f);

    panel->setParent(this);
    panel->show();
    label->setParent(panel);
    label->show();
    if (HudPanel *hp = panelOf(panel)) {
        hp->background = Qt::transparent;
        // Only the rings of the latest value are kept.
        hp->rings = qMax(0.0f, progress);
        hp->update();
    }
    // The transparent border, the white fill and the 30-point radius on the 60 × 60 label together
    // make the white disc inside the rings.
    ViewLayer::of(panel)->setBorder(2, Qt::transparent);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, Qt::white);
    label->setPalette(pal);
}

void TRKProgressHUD::setNoticeViewWithStr(const QString &text)
{
    dropPanelAndMark();
    const QSizeF textSize = stringSizeWithStr(text);
    QLabel *label = noticeLabel();
    label->setText(text);
    // For example, 100 × 18 text gives a panel of 150 × 43.4, and the height is then raised to 50.
    const qreal W = std::max<qreal>(110, textSize.width() * 1.5);
    const qreal H = std::max<qreal>(50, textSize.height() * 1.3 + 20);
    const QSizeF screen = UIMetrics::screenSize();
    QWidget *panel = hudView();
    if (HudPanel *hp = panelOf(panel))
        hp->background = m_noticeColor.isValid() ? m_noticeColor : QColor(Qt::white);
    panel->setGeometry(QRectF(screen.width() / 2 - W / 2, screen.height() / 2 - H / 2, W, H).toRect());
    panel->setParent(this);
    panel->show();
    label->setParent(panel);
    label->setGeometry(QRectF(W / 2 - textSize.width() / 2, H / 2 - textSize.height() / 2, textSize.width(),
                              textSize.height()).toRect());
    label->show();
    animationView()->showYProgressView(panel, ShowAnimationKey, false, [] { });
}

void TRKProgressHUD::dismissWithIsDelay(bool delay)
{
    // The QPointer lets the timer and the animation callback notice that the overlay was deleted
    // before they ran.
    QPointer<TRKProgressHUD> self(this);
    auto close = [self] {
        if (!self)
            return;
        YAnimationView *mark = self->animationView();
        QWidget *panel = self->hudView();
        mark->showYProgressView(panel, ShowAnimationKey, true, [self] {
            if (self)
                self->finishDismissal();
        });
    };
    if (delay)
        qh::Timer::singleShot(AutoDismissMs, this, close);
    else
        QTimer::singleShot(0, this, close);
}

// The deletions are deferred and the pointers cleared, so the next showWithStatus finds no panel,
// calls putOnWindow again and rebuilds every part.
void TRKProgressHUD::finishDismissal()
{
    // Called from inside the panel's own animation: the parts go later.
    for (QWidget *w : {static_cast<QWidget *>(m_hudView.data()), static_cast<QWidget *>(m_noticeLabel.data()),
                       static_cast<QWidget *>(m_animationView.data())}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    m_hudView = nullptr;
    m_noticeLabel = nullptr;
    m_animationView = nullptr;
    hide();
    setParent(nullptr);
}
