/*
 * Builds the widgets of a private chat page: the send bar, the loading strip, the blocked notice,
 * and the page view holding the conversation table. Each widget sets itself up in its constructor.
 * The loadView factories return widgets with no parent, which callers then reparent, as _configuse
 * does with the send bar. The send bar and the loading strip lay out their children again on every
 * resize. The bar and the notice draw their lines, icon and text with QPainter.
 */
#include "community/messages/qsnmymessageviews.h"

#include "platform/views/pictures.h"
#include "platform/base/theme.h"
#include "platform/views/tableview.h"
#include "ui/activityindicatorview.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

// --- Send bar -----------------------------------------------------------------------

QSNSendMyMessagerView *QSNSendMyMessagerView::loadView()
{
    return new QSNSendMyMessagerView;
}

QSNSendMyMessagerView::QSNSendMyMessagerView(QWidget *parent)
    : QWidget(parent)
{
    intputTextView = new QPlainTextEdit(this);
    intputTextView->setObjectName(QStringLiteral("intputTextView"));
    intputTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intputTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intputTextView->setTabChangesFocus(true);
    // Only a click starts editing: the input must not take the focus (and
    // lose its placeholder) just because the chat came on screen.
    intputTextView->setFocusPolicy(Qt::ClickFocus);
    intputTextView->setStyleSheet(QStringLiteral(
        "QPlainTextEdit{border:0.5px solid rgb(221,221,221);border-radius:4px;background:white;font-size:15px;}"));

    sendButton = new QPushButton(QStringLiteral("发送"), this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setFocusPolicy(Qt::NoFocus);
    sendButton->setCursor(Qt::PointingHandCursor);
    sendButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgb(238,85,88);color:white;border:0;border-radius:4px;font-size:15px;}"
        "QPushButton:pressed{background:rgb(210,70,74);}"
        "QPushButton:disabled{background:rgb(204,204,204);color:white;}"));
}

void QSNSendMyMessagerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The margins are 8px and the button is 60px. For a width of 375 the input sits at x=8 with
    // width 375−84=291, and the button at x=307. Both are inset 6px top and bottom, and qMax keeps
    // sizes from going negative when the bar is smaller than its margins.
    intputTextView->setGeometry(8, 6, qMax(0, w - 8 - 8 - 60 - 8), qMax(0, h - 12));
    sendButton->setGeometry(w - 8 - 60, 6, 60, qMax(0, h - 12));
}

void QSNSendMyMessagerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The bar fills itself with its palette's window colour, which _configuse sets to white, then
    // draws a hairline on its top edge to part it from the table.
    p.fillRect(rect(), palette().window());
    p.setPen(qh::grey(221));
    p.drawLine(0, 0, width(), 0);
}

// --- Loading strip ----------------------------------------------------------------------

QSNMsssagerLoadView *QSNMsssagerLoadView::loadView()
{
    return new QSNMsssagerLoadView;
}

QSNMsssagerLoadView::QSNMsssagerLoadView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    activityView = new ActivityIndicatorView(this);
}

void QSNMsssagerLoadView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The spinner is recentred on every resize: a 375×40 strip puts it at (187.5, 20).
    activityView->setCenter(QPointF(width() / 2.0, height() / 2.0));
}

void QSNMsssagerLoadView::messagerStartLoadData()
{
    show();
    // Raising the strip puts it above its siblings, so rows painted later do not cover the
    // spinner.
    raise();
    activityView->startAnimating();
}

void QSNMsssagerLoadView::messagerFinishLoadData()
{
    activityView->stopAnimating();
    hide();
}

// --- Blocked notice ----------------------------------------------------------------------

QSNMyMessagerHeadView *QSNMyMessagerHeadView::loadView()
{
    return new QSNMyMessagerHeadView;
}

QSNMyMessagerHeadView::QSNMyMessagerHeadView(QWidget *parent)
    : QWidget(parent)
{
}

void QSNMyMessagerHeadView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 248, 225));
    p.setPen(QColor(240, 220, 170));
    p.drawLine(0, height() - 1, width(), height() - 1);
    const QImage icon = qh::Pictures::image(QStringLiteral("icon40_shield"));
    // The 20px icon is centred vertically: at a height of 40 its top is at 10. The text starts at
    // x=40, after the icon, and is width−52 wide, which leaves 12px free at the right edge.
    p.drawImage(QRectF(12, (height() - 20) / 2.0, 20, 20), icon);
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(153, 110, 40));
    p.drawText(QRectF(40, 0, width() - 52, height()), Qt::AlignVCenter | Qt::AlignLeft, kNotice);
}

// --- Page view ------------------------------------------------------------------------------

QSNMyMessageView::QSNMyMessageView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame.toRect());
    _configuse();
}

void QSNMyMessageView::_configuse()
{
    const QRectF bounds(0, 0, width(), height());
    tableView = new qh::TableView(qh::TableView::Style::Plain, this);
    // The table ends at height−43.5 while the bar starts at height−44, so the two overlap by half
    // a pixel. The bar is raised below, so its top hairline is drawn over the table.
    tableView->setFrame(bounds.adjusted(0, 0, 0, -43.5));

    sendView = QSNSendMyMessagerView::loadView();
    sendView->setParent(this);
    // The bar fills its own white background so rows under the overlap do not show through it.
    sendView->setAutoFillBackground(true);
    QPalette pal = sendView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    sendView->setPalette(pal);
    sendView->setGeometry(0, height() - 44, width(), 44);
    sendView->show();
    sendView->raise();
}
