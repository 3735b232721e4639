/*
 * A full-screen cover that shows a logo picture with a spinner while a page loads and a failure
 * logo afterwards. When it is not loading, a left-button tap inside it calls the reload block with
 * the stored address text. isLoading(bool) is the single switch for spinner visibility, rotation
 * and the m_isLoading flag. showLoading and showReloadView pair it with the matching logo.
 */
#include "qsresetview.h"

#include "platform/base/theme.h"
#include "platform/widgets/imageview.h"
#include "rotatingimageview.h"
#include "platform/views/pictures.h"
#include "uimetrics.h"

#include <QDebug>
#include <QMouseEvent>

namespace {

QString describe(const QVariant &value)
{
    // Values with a string form give that text; others give their QDebug text, so any QVariant
    // yields some address.
    if (value.canConvert<QString>())
        return value.toString();
    QString text;
    QDebug(&text).noquote().nospace() << value;
    return text;
}

} // namespace

QSResetView::QSResetView(const QVariant &url, ReloadBlock reloadData, QWidget *parent)
    : QWidget(parent)
    , m_reloadURL(describe(url))
    , m_reloadData(std::move(reloadData))
{
    const QSizeF screen = UIMetrics::screenSize();
    setGeometry(QRectF(0, 0, screen.width(), screen.height() - 64).toRect());
    m_isLoading = false;
    _initView();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qh::grey(245));
    setPalette(pal);
}

QSResetView::~QSResetView() = default;

void QSResetView::_initView()
{
    const QSizeF screen = UIMetrics::screenSize();
    const qreal w = screen.width();
    const qreal h = screen.height();
    // Taller screens scale the logo's x offset against a 568-point height; s is used nowhere else.
    const qreal s = h > 480 ? h / 568 : 1;
    // On a 320 × 568 screen this puts the logo at (115, 177) with a size of 120 × 50.
    const QRectF logo(w / 2 - 45 * s, (h - 64) / 2 - 75, 120, 50);
    m_logoImg = new qh::ImageView(this);
    m_logoImg->setGeometry(logo.toRect());
    setLogo(QStringLiteral("logoloading.png"));

    m_loadingImg = new RotatingImageView(this);
    // The spinner sits at a quarter of the width, 15 above the logo's centre line.
    m_loadingImg->setGeometry(QRectF(w / 4, logo.center().y() - 15, 24, 24).toRect());
    m_loadingImg->setImage(qh::Pictures::image(QStringLiteral("loading")));
}

void QSResetView::setLogo(const QString &name)
{
    m_logoName = name;
    m_logoImg->setImage(qh::Pictures::image(name));
}

void QSResetView::showLoading()
{
    setLogo(QStringLiteral("logoloading.png"));
    isLoading(true);
}

void QSResetView::showReloadView()
{
    setLogo(QStringLiteral("logoload_failed.png"));
    isLoading(false);
}

void QSResetView::dimss()
{
    // A hidden view is left alone, so dismissing twice does nothing.
    if (isHidden())
        return;
    hide();
    isLoading(false);
}

void QSResetView::isLoading(bool loading)
{
    if (loading) {
        m_loadingImg->show();
        startJuHuaAnimation();
    } else {
        m_loadingImg->hide();
        stopJuHuaAnimation();
    }
}

void QSResetView::startJuHuaAnimation()
{
    m_isLoading = true;
    m_loadingImg->startRotation(RotationAnimationKey, 600);
}

void QSResetView::stopJuHuaAnimation()
{
    m_loadingImg->setRotation(0);
    m_loadingImg->stopRotation(RotationAnimationKey);
    m_isLoading = false;
}

void QSResetView::reloadDataTapGestureRecognizer()
{
    // A tap during loading is ignored, so one failure calls the block at most once per tap.
    if (m_isLoading)
        return;
    // The view switches to loading before the block runs, so a block that calls showReloadView at
    // once still leaves the failure state on screen.
    isLoading(true);
    if (m_reloadData)
        m_reloadData(m_reloadURL);
}

void QSResetView::mousePressEvent(QMouseEvent *event)
{
    // A press with any other button clears m_pressed, so no tap is reported.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void QSResetView::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press and a left release, with the release inside the view.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        reloadDataTapGestureRecognizer();
}
