/*
 * Builds the start-live form's widgets and places them by hand. The constructor creates the
 * buttons, avatar and two text fields with their styles. resizeEvent sets each geometry from the
 * current width and height, and paintEvent lays a dark vertical gradient beneath them. No layout
 * manager is used, so positions change only in resizeEvent.
 */
#include "live/start/qsnstartliveview.h"

#include "platform/views/pictures.h"

#include "platform/widgets/imageview.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
// Makes a borderless, transparent button with a 30×30 icon that takes no keyboard focus, so
// tapping it leaves focus in the text fields.
QPushButton *iconButton(const QString &imageName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon(QPixmap::fromImage(qh::Pictures::image(imageName))));
    button->setIconSize(QSize(30, 30));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;}"));
    return button;
}
} // namespace

QSNStartLiveView::QSNStartLiveView(QWidget *parent)
    : QWidget(parent)
{
    backBtn = iconButton(QStringLiteral("icon50_close_white"), this);
    cameraBtn = iconButton(QStringLiteral("icon70_flip"), this);
    liveAvatar = new qh::ImageView(this);
    liveAvatar->setContentMode(qh::ImageView::ContentMode::AspectFill);

    // One style for both fields; the disabled rule keeps the theme field readable while it is
    // disabled and filled only from a choice.
    const QString fieldStyle = QStringLiteral(
        "QLineEdit{background:transparent;border:0;color:white;font-size:17px;}"
        "QLineEdit:disabled{color:rgba(255,255,255,0.85);}");
    liveTitleField = new QLineEdit(this);
    liveTitleField->setPlaceholderText(QStringLiteral("给直播写个标题吧"));
    liveTitleField->setStyleSheet(fieldStyle);
    liveThemeField = new QLineEdit(this);
    liveThemeField->setPlaceholderText(QStringLiteral("选择一个主题"));
    liveThemeField->setStyleSheet(fieldStyle);
    addLiveBtn = new QPushButton(QStringLiteral("＋ 主题"), this);
    addLiveBtn->setFocusPolicy(Qt::NoFocus);
    addLiveBtn->setCursor(Qt::PointingHandCursor);
    addLiveBtn->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid rgba(255,255,255,0.7);"
                                             "border-radius:14px;background:transparent;font-size:14px;}"));
    startPlayBtn = new QPushButton(QStringLiteral("开始直播"), this);
    startPlayBtn->setFocusPolicy(Qt::NoFocus);
    startPlayBtn->setCursor(Qt::PointingHandCursor);
    // The round red start button of the live pages.
    startPlayBtn->setStyleSheet(QStringLiteral("QPushButton{color:white;background:rgb(238,85,88);border:0;"
                                               "border-radius:45px;font-size:16px;}"
                                               "QPushButton:pressed{background:rgb(214,70,73);}"));
    // The avatar's frame reaches into the close button's: the button stays
    // whole and takes its taps.
    backBtn->raise();
}

QSNStartLiveView *QSNStartLiveView::loadView()
{
    return new QSNStartLiveView;
}

void QSNStartLiveView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    backBtn->setGeometry(16, 16, 30, 30);
    // The camera button sits 51 px in from the right edge: with w = 375 it spans x 324 to 359.
    cameraBtn->setGeometry(w - 51, 16, 35, 35);
    liveAvatar->setGeometry(18, 34, 56, 56);
    liveTitleField->setGeometry(18, 112, w - 36, 40);
    // The theme field leaves room for the add button: with w = 375 it ends at x 261 and the button
    // starts at 273.
    liveThemeField->setGeometry(18, 160, w - 36 - 96, 40);
    addLiveBtn->setGeometry(w - 18 - 84, 166, 84, 28);
    // A centered 90 px circle whose bottom stays 80 px above the page's bottom edge.
    startPlayBtn->setGeometry(w / 2 - 45, height() - 170, 90, 90);
}

void QSNStartLiveView::paintEvent(QPaintEvent *)
{
    // Darken the preview behind the form so its white texts stay readable.
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    // Alpha 140 at the top, 40 in the middle and 110 at the bottom.
    shade.setColorAt(0, QColor(0, 0, 0, 140));
    shade.setColorAt(0.5, QColor(0, 0, 0, 40));
    shade.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(rect(), shade);
}
