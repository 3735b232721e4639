/*
 * Draws an overlay bar with a back button, a centred title, optional right buttons and a spinner
 * that hangs below its bottom edge. The brand-colour background and the white title share one
 * alpha, m_alpha, which setAlphas() writes. fadeAlpha() supplies that alpha while the list
 * scrolls, and snapAlpha() rounds it to 0 or 1 when scrolling ends; both work from the vertical
 * content offset and the theme flag. Pulling past kPullTriggerOffset reports to the caller's block
 * and, when armed, posts a pull-to-refresh notice for the list.
 */
#include "shell/qsnnavigationbar.h"

#include "platform/base/clock.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/theme.h"
#include "platform/views/barbutton.h"
#include "platform/views/overhang.h"
#include "platform/views/screenmetrics.h"
#include "platform/views/scrollview.h"
#include "platform/widgets/label.h"
#include "shell/qsnavigationcontroller.h"
#include "platform/views/pictures.h"
#include "shell/qsntabbarcontroller.h"
#include "ui/trknotifications.h"

#include <QLabel>
#include <QPainter>
#include <QtMath>

// The small white spinner of the bar: twelve spokes turning while animating,
// hidden when stopped.
class QSNNavigationBarSpinner : public QWidget
{
public:
    // An 80 ms tick advances one of twelve steps, so the spokes turn once about every 960 ms.
    explicit QSNNavigationBarSpinner(QWidget *parent)
        : QWidget(parent)
        , m_timer(new qh::Timer(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(20, 20);
        m_timer->setInterval(80);
        connect(m_timer, &qh::Timer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
        hide();
    }

    void startAnimating()
    {
        setShown(true);
        // A running timer is left alone, so repeated starts do not reset its phase.
        if (!m_timer->isActive())
            m_timer->start();
    }
    void stopAnimating()
    {
        m_timer->stop();
        setShown(false);
    }
    [[nodiscard]] bool isAnimating() const { return m_timer->isActive(); }

private:
    // Half of it hangs below the bar, so it is drawn as an overhang.
    void setShown(bool shown)
    {
        if (qh::Overhang *o = qh::Overhang::of(this))
            o->setShown(shown);
        else
            setVisible(shown);
    }

public:

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        const qreal r = qMin(width(), height()) / 2.0;
        for (int i = 0; i < 12; ++i) {
            QColor col(Qt::white);
            // With m_step 3, spoke 2 gets (2 + 12 - 3) % 12 = 11 and alpha 1.0, while spoke 3 gets
            // 0 and alpha 0.2; as the step grows the bright spoke moves clockwise, since y grows
            // downward.
            col.setAlphaF(0.2 + 0.8 * ((i + 12 - m_step) % 12) / 11.0);
            p.setPen(QPen(col, r * 0.18, Qt::SolidLine, Qt::RoundCap));
            const qreal a = i * M_PI / 6;
            const QPointF dir(qCos(a), qSin(a));
            p.drawLine(c + dir * r * 0.45, c + dir * r * 0.9);
        }
    }

private:
    qh::Timer *m_timer;
    int m_step = 0;
};

namespace {

QPixmap pictureNamed(const QString &name)
{
    return qh::Pictures::pixmap(name);
}

qreal offsetOf(qh::ScrollView *scrollView)
{
    // A null scroll view counts as offset 0, which gives alpha 1 in theme mode and 0 in plain
    // mode.
    return scrollView ? scrollView->contentOffset().y() : 0.0;
}

} // namespace

QSNNavigationBar *QSNNavigationBar::customeNavigationBarWithViewController(QWidget *page)
{
    const QRect frame(0, 0, qRound(qh::ScreenMetrics::width()), 64);
    return new QSNNavigationBar(frame, page);
}

QSNNavigationBar::QSNNavigationBar(const QRect &frame, QWidget *page)
    : QWidget(page)
{
    setGeometry(frame);
    // With the system background off, paintEvent's translucent fill alone gives the bar its
    // colour; setAlphas(0) then starts the bar clear with an invisible title.
    setAttribute(Qt::WA_NoSystemBackground);
    __configuseView();
    setAlphas(0);
}

void QSNNavigationBar::__configuseView()
{
    const qreal w = qh::ScreenMetrics::width();

    m_lefButton = new qh::BarButton(pictureNamed(QStringLiteral("icon50_back")), this);
    m_lefButton->setObjectName(QStringLiteral("QSNNavigationBarBack"));
    m_lefButton->setGeometry(QRectF(0, 20, w / 5, 44).toRect());
    m_lefButton->setPictureInsets(qh::EdgeInsets(scaled(-10), scaled(-20), 0, 0));
    connect(m_lefButton, &QAbstractButton::clicked, this, &QSNNavigationBar::__popViewController);

    m_titleLabel = new qh::Label(this);
    m_titleLabel->setObjectName(QStringLiteral("QSNNavigationBarTitle"));
    m_titleLabel->setGeometry(QRectF(0, 5, w, 64).toRect());
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_titleLabel->font();
    font.setPixelSize(17);
    m_titleLabel->setFont(font);
    m_titleLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The back button sits under the full-width title; keep it tappable.
    m_lefButton->raise();

    m_activityIndicatorView = new QSNNavigationBarSpinner(nullptr);
    const QSize spinner = m_activityIndicatorView->size();
    // The spinner has no parent of its own; the overhang rect centres it on (25, 65), so a 20 by
    // 20 spinner spans y 55 to 75, across the bottom edge of a 64-high bar.
    qh::Overhang::attach(this, m_activityIndicatorView,
                         QRectF(25 - spinner.width() / 2.0, 65 - spinner.height() / 2.0, spinner.width(), spinner.height()))
        ->setShown(false);
}

void QSNNavigationBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

QString QSNNavigationBar::title() const
{
    return m_titleLabel->text();
}

void QSNNavigationBar::setRightButtonWithTarget(QObject *target, std::function<void()> action, const QString &imageName)
{
    const qreal w = qh::ScreenMetrics::width();
    // Each call makes a new button in the same rightmost fifth; m_rightButton points to the
    // newest.
    auto *button = new qh::BarButton(pictureNamed(imageName), this);
    button->setObjectName(QStringLiteral("QSNNavigationBarRight"));
    button->setGeometry(QRectF(w - w / 5, 20, w / 5, 44).toRect());
    button->setPictureInsets(qh::EdgeInsets(scaled(-10), scaled(10), 0, 0));
    // target is the connection's context, so the connection ends when target is destroyed; without
    // a target or an action the button does nothing.
    if (target && action)
        connect(button, &QAbstractButton::clicked, target, [action] { action(); });
    button->show();
    m_rightButton = button;
}

void QSNNavigationBar::isShowActivityIndicatorView(bool show)
{
    if (show) {
        m_activityIndicatorView->startAnimating();
        return;
    }
    // The bar is the timer's context, so no stop runs after the bar is gone.
    qh::Timer::singleShot(kSpinnerStopDelayMs, this, [this] { stop(); });
}

void QSNNavigationBar::stop()
{
    m_activityIndicatorView->stopAnimating();
}

QWidget *QSNNavigationBar::spinnerView() const
{
    return m_activityIndicatorView;
}

bool QSNNavigationBar::isSpinnerAnimating() const
{
    return m_activityIndicatorView->isAnimating();
}

qreal QSNNavigationBar::scaled(qreal v)
{
    return v * qh::ScreenMetrics::heightFactor();
}

qreal QSNNavigationBar::fadeAlpha(qreal y, bool theme)
{
    // In theme mode, y -90 gives 1 - 90/180 = 0.5, anything below -180 gives 0, and anything above
    // 0 gives 1. In plain mode, y 50 gives 0.5, clamped to the range 0 to 1.
    if (theme) {
        if (y > 0)
            return 1;
        if (y < -kThemeFadeRange)
            return 0;
        return 1 - qAbs(y) / kThemeFadeRange;
    }
    return qBound<qreal>(0, y / kPlainFadeRange, 1);
}

qreal QSNNavigationBar::snapAlpha(qreal y, bool theme)
{
    if (theme) {
        if (y > 0)
            return 1;
        if (y < -kThemeFadeRange)
            return 0;
        // The threshold is strict: y -80 gives 0.56 and snaps to 1, while y -90 gives exactly 0.5
        // and snaps to 0; in plain mode y 50 snaps to 0 and y 51 to 1.
        return (1 - qAbs(y) / kThemeFadeRange) > 0.5 ? 1 : 0;
    }
    return y / kPlainFadeRange > 0.5 ? 1 : 0;
}

void QSNNavigationBar::refreshWithScroll(qh::ScrollView *scrollView, bool isRefresh, const std::function<void(bool)> &block)
{
    bool armed = false;
    // block is called synchronously inside refreshWithOffset(), so armed is set before the check
    // below.
    refreshWithOffset(offsetOf(scrollView), isRefresh, [&armed, &block](bool arm) {
        armed = arm;
        if (block)
            block(arm);
    });
    // The list starts again from page 1, so its load-more footer must go on
    // with page 2: the same notice an older pull-down header gives its list.
    if (armed && scrollView)
        qh::NotificationCenter::defaultCenter()->post(TRKNotification::PullToRefresh, scrollView);
}

void QSNNavigationBar::scrollViewDidScroll(qh::ScrollView *scrollView)
{
    scrollToOffset(offsetOf(scrollView));
}

void QSNNavigationBar::scrollViewWillScrollEnd(qh::ScrollView *scrollView)
{
    scrollEndAtOffset(offsetOf(scrollView));
}

void QSNNavigationBar::refreshWithOffset(qreal y, bool isRefresh, const std::function<void(bool)> &block)
{
    // With y -260 and isRefresh false the block gets true; during a refresh it gets false, and
    // above -250 it is not called.
    if (y <= kPullTriggerOffset && block)
        block(!isRefresh);
}

void QSNNavigationBar::scrollToOffset(qreal y)
{
    setAlphas(fadeAlpha(y, m_isTheme));
}

void QSNNavigationBar::scrollEndAtOffset(qreal y)
{
    setAlphas(snapAlpha(y, m_isTheme));
}

void QSNNavigationBar::setAlphas(qreal alpha)
{
    m_alpha = alpha;
    QPalette pal = m_titleLabel->palette();
    QColor text(Qt::white);
    text.setAlphaF(alpha);
    pal.setColor(QPalette::WindowText, text);
    m_titleLabel->setPalette(pal);
    update();
}

void QSNNavigationBar::__popViewController()
{
    if (QSNavigationController *stack = QSNTabBarController::shareTabBar()->selectedViewController())
        stack->popViewControllerAnimated(true);
}

void QSNNavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor background = qh::brandColor();
    background.setAlphaF(m_alpha);
    p.fillRect(rect(), background);
}
