/*
 * Keeps a single share panel widget, which records the title, subtitle, picture, link, theme and
 * host window of a share request. The panel starts hidden, and its event handlers pass events on
 * to QWidget.
 */
#include "qsnshareview.h"

#include "platform/views/gridview.h"

#include <QMouseEvent>
#include <QPainter>

class QSNShareMenuGrid : public qh::GridView
{
};

QSNShareView *QSNShareView::shareManager()
{
    // A guarded pointer, so a panel that was deleted is made again on the next call instead of
    // being returned dangling.
    static QPointer<QSNShareView> panel;
    if (!panel)
        panel = new QSNShareView;
    return panel;
}

QSNShareView::QSNShareView(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void QSNShareView::postSNSWithTitle(const QString &title, const QString &subTitle, const QImage &image,
                                    const QString &urlResource, int theme, QWidget *host)
{
    m_title = title;
    m_subTitle = subTitle;
    m_image = image;
    m_url = urlResource;
    m_theme = theme;
    // The values are only stored here; nothing is laid out or shown.
    m_host = host;
}

void QSNShareView::dimss() { }

void QSNShareView::selectItem(int row) { Q_UNUSED(row) }

bool QSNShareView::isShown() const { return false; }

qh::GridView *QSNShareView::collectionView() const { return nullptr; }

QStringList QSNShareView::imageNames() { return {}; }
QStringList QSNShareView::titles() { return {}; }
QStringList QSNShareView::platformNames() { return {}; }
QString QSNShareView::eventName(int theme, int row)
{
    Q_UNUSED(theme) Q_UNUSED(row)
    return {};
}

void QSNShareView::paintEvent(QPaintEvent *event) { QWidget::paintEvent(event); }
void QSNShareView::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }
bool QSNShareView::eventFilter(QObject *watched, QEvent *event) { return QWidget::eventFilter(watched, event); }
void QSNShareView::__configuseView() { }
void QSNShareView::__configuseShareMenuView() { }
void QSNShareView::layoutForHost() { }
QRect QSNShareView::sheetRestingFrame() const { return {}; }
