/*
 * Runs a single full-screen comment overlay. showInputViewInputCompelete stores the send callback,
 * and _addView snapshots the host window, blurs the snapshot into a backdrop and places the lazily
 * built panel controls on it. Keyboard notifications lift the panel, and typing enables sending.
 * dimss deletes the backdrop but keeps the panel, controls and thumbnail for the next showing. The
 * photo button runs the picker hook or a file dialog, reads the picture and shows it in a
 * QSNLifeImageView; that view caches its JPEG and opens PhotoViewController when tapped.
 */
#include "live/overlay/qsnlifeinputview.h"

#include "live/overlay/photoviewcontroller.h"

#include "core/trkcache.h"
#include "core/viewcontrollerutils.h"
#include "platform/widgets/filedialog.h"
#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/imageeffects.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/keyboardevents.h"
#include "platform/widgets/label.h"
#include "platform/widgets/snapshot.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {

// Empty until setAssetPicker fills it. While it is empty, _showPhotoViewController falls back to
// the file dialog.
QSNLifeInputView::AssetPicker &pickerHook()
{
    static QSNLifeInputView::AssetPicker hook;
    return hook;
}

// color.name() gives #rrggbb and align sets text-align. textViewDidChange restyles the send button
// with this style to grey it out or darken it.
QString buttonStyle(const QColor &color, const char *align)
{
    return QStringLiteral("QPushButton{color:%1;background:transparent;border:0;font-size:14px;text-align:%2;}")
        .arg(color.name(), QLatin1String(align));
}

qreal screenWidth() { return qh::ScreenMetrics::width(); }
qreal screenHeight() { return qh::ScreenMetrics::height(); }

} // namespace

// --- Thumbnail ---------------------------------------------------------------

QSNLifeImageView::QSNLifeImageView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QSNLifeImageView{background:white;}"));
    m_selectedImageButton = new QPushButton(this);
    m_selectedImageButton->setFocusPolicy(Qt::NoFocus);
    m_selectedImageButton->setStyleSheet(QStringLiteral("QPushButton{background:rgb(238,85,88);border:0;}"));
    connect(m_selectedImageButton, &QPushButton::clicked, this, &QSNLifeImageView::_showPhotos);
}

void QSNLifeImageView::setSelectedImageButtonFrame()
{
    // The square is a fifth of the screen width, 15 from the left and centred vertically. With
    // width 375 and a 200-tall view, side is 75 and top is 100 - 37 = 63. The view must already
    // have its geometry.
    const int side = int(screenWidth() / 5);
    m_selectedImageButton->setGeometry(15, height() / 2 - side / 2, side, side);
}

void QSNLifeImageView::setSelectedImageButtonImageWithAsset(const QImage &picture)
{
    m_image = picture;
    // The crop uses the button's current size, so setSelectedImageButtonFrame must run first.
    const QSize side = m_selectedImageButton->size();
    // Aspect fill: the picture covers the square, cropped in the middle.
    const QImage filled = picture.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 400x200 picture for a 75x75 button scales to 150x75, and the copy then starts at x 37, y
    // 0.
    const QImage cropped = filled.copy((filled.width() - side.width()) / 2, (filled.height() - side.height()) / 2,
                                       side.width(), side.height());
    m_selectedImageButton->setIcon(QIcon(QPixmap::fromImage(cropped)));
    m_selectedImageButton->setIconSize(side);

    TRKCache *cache = TRKCache::sharedCache();
    // Once the key is present, later pictures still change the button and m_image but leave the
    // cached JPEG as it was.
    if (cache->containsMemoryObjectForKey(kCacheKey)) {
        qCDebug(lcApp) << "已经缓存";
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    cache->setObjectToMemory(jpeg, kCacheKey);
}

void QSNLifeImageView::_showPhotos()
{
    // Opens the stored full picture, not the cropped icon, from the page in front. With no page,
    // present does nothing.
    PhotoViewController::present(m_image, Utils::currentViewController());
}

// --- Overlay -----------------------------------------------------------------

QSNLifeInputView *QSNLifeInputView::shareView()
{
    // QPointer turns null if the overlay is destroyed, for example with a window that still
    // parents it, and the next call then builds a fresh one.
    static QPointer<QSNLifeInputView> view;
    if (!view)
        view = new QSNLifeInputView;
    return view;
}

QSNLifeInputView::QSNLifeInputView()
    : QWidget(nullptr)
{
    // Screen-sized at first; _addView resizes it to the host window.
    setGeometry(0, 0, int(screenWidth()), int(screenHeight()));
    auto *center = qh::NotificationCenter::defaultCenter();
    // The handlers capture this, so the destructor removes them.
    center->addObserver(this, qh::KeyboardEvent::WillShow, [this](const qh::Notification &n) { keyboardWillShow(n); });
    center->addObserver(this, qh::KeyboardEvent::WillHide, [this](const qh::Notification &n) { keyboardWillHide(n); });
}

QSNLifeInputView::~QSNLifeInputView()
{
    qh::NotificationCenter::defaultCenter()->removeObserver(this);
}

void QSNLifeInputView::setAssetPicker(AssetPicker picker)
{
    pickerHook() = std::move(picker);
}

QWidget *QSNLifeInputView::hostWindow() const
{
    // Over the page in front, whichever stack or modal page shows it.
    if (qh::Page *page = Utils::currentViewController())
        return page->window();
    return qh::AppWindow::keyWindow();
}

QWidget *QSNLifeInputView::inputBackgroundView()
{
    // Built once and kept across showings. dimss unparents the panel instead of deleting it, and
    // QPointer clears the member if a parent deletes it anyway.
    if (!m_inputBackgroundView) {
        m_inputBackgroundView = new QWidget;
        m_inputBackgroundView->setObjectName(QStringLiteral("lifeInputPanel"));
        m_inputBackgroundView->setAttribute(Qt::WA_StyledBackground);
        m_inputBackgroundView->setStyleSheet(QStringLiteral("#lifeInputPanel{background:rgb(240,240,240);}"));
        // A touch on the panel must not reach the backdrop, which closes.
        m_inputBackgroundView->setAttribute(Qt::WA_NoMousePropagation);
    }
    return m_inputBackgroundView;
}

QLabel *QSNLifeInputView::inputNoticeLable()
{
    // Like the other controls, it is created without a parent; _addView places it on the panel,
    // whose lifetime it then shares.
    if (!m_inputNoticeLable) {
        m_inputNoticeLable = new qh::Label(QStringLiteral("请输入内容"));
        m_inputNoticeLable->setAlignment(Qt::AlignCenter);
        m_inputNoticeLable->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:15px;"));
    }
    return m_inputNoticeLable;
}

QPlainTextEdit *QSNLifeInputView::inputTextView()
{
    if (!m_inputTextView) {
        m_inputTextView = new QPlainTextEdit;
        m_inputTextView->setStyleSheet(QStringLiteral("QPlainTextEdit{background:white;border:1px solid rgb(51,51,51);}"));
        // Every edit re-checks whether sending is allowed.
        connect(m_inputTextView, &QPlainTextEdit::textChanged, this, &QSNLifeInputView::textViewDidChange);
    }
    return m_inputTextView;
}

QPushButton *QSNLifeInputView::cancleButton()
{
    if (!m_cancleButton) {
        m_cancleButton = new QPushButton(QStringLiteral("取消"));
        m_cancleButton->setFocusPolicy(Qt::NoFocus);
        m_cancleButton->setStyleSheet(buttonStyle(QColor(51, 51, 51), "left"));
        connect(m_cancleButton, &QPushButton::clicked, this, &QSNLifeInputView::cancelButtonResposeEvent);
    }
    return m_cancleButton;
}

QPushButton *QSNLifeInputView::compeleteButton()
{
    if (!m_compeleteButton) {
        m_compeleteButton = new QPushButton(QStringLiteral("发送"));
        m_compeleteButton->setFocusPolicy(Qt::NoFocus);
        m_compeleteButton->setStyleSheet(buttonStyle(QColor(221, 221, 221), "right"));
        // Stays disabled until textViewDidChange sees text.
        m_compeleteButton->setEnabled(false);
        connect(m_compeleteButton, &QPushButton::clicked, this, &QSNLifeInputView::compeleteButtonResposeEvent);
    }
    return m_compeleteButton;
}

QPushButton *QSNLifeInputView::showPhotoButton()
{
    if (!m_showPhotoButton) {
        m_showPhotoButton = new QPushButton(QStringLiteral("图"));
        m_showPhotoButton->setFocusPolicy(Qt::NoFocus);
        m_showPhotoButton->setToolTip(QStringLiteral("添加图片"));
        m_showPhotoButton->setStyleSheet(QStringLiteral("QPushButton{background:rgb(238,85,88);color:white;border:0;"
                                                        "font-size:13px;}"));
        connect(m_showPhotoButton, &QPushButton::clicked, this, &QSNLifeInputView::_showPhotoViewController);
    }
    return m_showPhotoButton;
}

QSNLifeImageView *QSNLifeInputView::lifeImageView()
{
    if (!m_lifeImageView)
        m_lifeImageView = new QSNLifeImageView(QRect(), nullptr);
    return m_lifeImageView;
}

void QSNLifeInputView::showInputViewInputCompelete(InputCompeleteBlock block)
{
    // The callback is replaced on each showing and is called only on send.
    m_inputCompeleteBlock = std::move(block);
    _addView();
}

void QSNLifeInputView::_addView()
{
    QWidget *window = hostWindow();
    // With no host window, nothing is shown, but the callback is already stored.
    if (!window)
        return;
    const int w = int(screenWidth());
    const int h = int(screenHeight());
    // The picture is taken before the overlay covers the window.
    const QImage screenshot = qh::Snapshot::ofWindow(window, 1.0);
    setParent(window);
    setGeometry(0, 0, window->width(), window->height());
    show();
    raise();

    // The backdrop is rebuilt only after dimss has dropped it. Showing again without dimss keeps
    // the old blurred picture.
    if (!m_backgroundView) {
        m_backgroundView = new qh::ImageView(this);
        m_backgroundView->setBackgroundColor(Qt::white);
        // The screenshot is blurred and darkened once; the filter turns a release on it into
        // closing.
        m_backgroundView->setImage(qh::ImageEffects::blur(screenshot, 5, QColor(0, 0, 0, 153), 1.0));
        m_backgroundView->installEventFilter(this);
    }
    m_backgroundView->setGeometry(0, 0, w, h);
    m_backgroundView->show();

    QWidget *panel = inputBackgroundView();
    panel->setParent(m_backgroundView);
    // The panel starts just below the screen (y = h) and is lifted by the movePanel call at the
    // end.
    panel->setGeometry(0, h, w, kPanelHeight);
    panel->show();
    inputNoticeLable()->setParent(panel);
    inputNoticeLable()->setGeometry(0, 10, w, 20);
    inputTextView()->setParent(panel);
    inputTextView()->setGeometry(15, 40, w - 30, 80);
    cancleButton()->setParent(panel);
    cancleButton()->setGeometry(15, 10, 50, 20);
    compeleteButton()->setParent(panel);
    // With width 375, send sits at x 295.
    compeleteButton()->setGeometry(w - 80, 5, 65, 30);
    showPhotoButton()->setParent(panel);
    // Under the text box: 40 + 80 + 15 = 135 from the panel top.
    showPhotoButton()->setGeometry(15, 40 + 80 + 15, 25, 25);
    // Qt hides a widget given a new parent until it is shown again, so each reparented control
    // needs show().
    for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->show();
    inputTextView()->setFocus(Qt::OtherFocusReason);

    QSNLifeImageView *thumbnail = lifeImageView();
    thumbnail->setParent(m_backgroundView);
    // A picture from an earlier showing stays hidden until a new one is picked.
    thumbnail->hide();

    // On a desktop the keyboard takes no room and its event may not come
    // (the focus was in a text already): raise the panel to where it rides.
    movePanel(QRect(0, h - kPanelHeight - qh::KeyboardEvents::keyboardHeight(), w, kPanelHeight), 0);
}

void QSNLifeInputView::movePanel(const QRect &frame, int durationMs)
{
    QWidget *panel = inputBackgroundView();
    // A zero or negative duration places the panel at once.
    if (durationMs <= 0) {
        panel->setGeometry(frame);
        return;
    }
    // The animation is the panel's child and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(panel, "geometry", panel);
    animation->setDuration(durationMs);
    animation->setEndValue(frame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QSNLifeInputView::keyboardWillShow(const qh::Notification &notification)
{
    // The observers stay registered while the overlay is hidden, so events that arrive then are
    // dropped here.
    if (!isVisible())
        return;
    const QRect keyboard = notification.userInfo.value(qh::KeyboardEvent::KeyFrameEnd).toRect();
    // The duration arrives in seconds: 0.25 becomes 250 ms.
    const int ms = int(notification.userInfo.value(qh::KeyboardEvent::KeyDuration).toDouble() * 1000);
    const int w = int(screenWidth());
    // The panel's bottom meets the keyboard's top. With h 667 and a 216-tall keyboard, y is 667 -
    // 170 - 216 = 281.
    movePanel(QRect(0, int(screenHeight()) - kPanelHeight - keyboard.height(), w, kPanelHeight), ms);
}

void QSNLifeInputView::keyboardWillHide(const qh::Notification &notification)
{
    Q_UNUSED(notification)
    // A desktop keyboard takes no room: the panel stays where it can be
    // used until the overlay closes.
}

void QSNLifeInputView::textViewDidChange()
{
    // Whitespace alone counts as text.
    const bool enabled = !inputTextView()->toPlainText().isEmpty();
    compeleteButton()->setEnabled(enabled);
    compeleteButton()->setStyleSheet(buttonStyle(enabled ? QColor(51, 51, 51) : QColor(221, 221, 221), "right"));
}

void QSNLifeInputView::dimss()
{
    hide();
    // Unparented, the singleton no longer belongs to the window it covered.
    setParent(nullptr);
    // The panel and the thumbnail are detached from the backdrop before it is deleted, so they
    // survive for the next showing.
    if (m_inputBackgroundView) {
        m_inputBackgroundView->hide();
        m_inputBackgroundView->setParent(nullptr);
    }
    if (m_lifeImageView) {
        m_lifeImageView->hide();
        m_lifeImageView->setParent(nullptr);
    }
    if (qh::ImageView *backdrop = m_backgroundView.data()) {
        // The next showing takes a new picture of the screen.
        m_backgroundView = nullptr;
        backdrop->removeEventFilter(this);
        backdrop->hide();
        // dimss can run from the backdrop's own event filter, so the backdrop is deleted only
        // after that event returns.
        backdrop->deleteLater();
    }
    // Clearing also disables send through textChanged.
    inputTextView()->clear();
}

void QSNLifeInputView::cancelButtonResposeEvent()
{
    dimss();
}

void QSNLifeInputView::compeleteButtonResposeEvent()
{
    // The text is read before dimss clears the box, and the callback runs after the overlay is
    // gone.
    const QString text = inputTextView()->toPlainText();
    dimss();
    if (m_inputCompeleteBlock)
        m_inputCompeleteBlock(text);
}

bool QSNLifeInputView::eventFilter(QObject *watched, QEvent *event)
{
    // Only releases delivered to the backdrop itself close the overlay. The panel stops
    // propagation, and the thumbnail's button takes its own clicks.
    if (watched == m_backgroundView && event->type() == QEvent::MouseButtonRelease) {
        dimss();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QSNLifeInputView::_showPhotoViewController()
{
    inputTextView()->clearFocus();
    QWidget *parent = window();
    QString file;
    if (pickerHook()) {
        file = pickerHook()(parent);
    } else {
        // The photo library of a phone: any picture file here.
        file = qh::FileDialog::getOpenFileName(parent, QStringLiteral("选择照片"),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    }
    // An empty path means the chooser was cancelled.
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // Applies the file's orientation metadata, so rotated photos come out upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qCWarning(lcApp).noquote() << "picked file is not a picture:" << reader.errorString();
        return;
    }
    assetPickerDidFinishPickingAssets({picture});
}

void QSNLifeInputView::assetPickerDidFinishPickingAssets(const QList<QImage> &assets)
{
    // An empty list changes nothing.
    if (assets.isEmpty())
        return;
    inputTextView()->clearFocus();
    const int w = int(screenWidth());
    const int h = int(screenHeight());
    QWidget *panel = inputBackgroundView();
    // The panel is fixed at h - 255, and the thumbnail fills from the panel's bottom to the
    // screen's. With h 667, the panel spans 412 to 581 and the thumbnail starts at 582 with height
    // 85.
    panel->setGeometry(0, h - 255, w, kPanelHeight);
    QSNLifeImageView *thumbnail = lifeImageView();
    // Without a backdrop, the overlay is not showing, and the thumbnail keeps whatever parent it
    // has.
    if (m_backgroundView)
        thumbnail->setParent(m_backgroundView);
    const int bottom = panel->geometry().bottom() + 1;
    thumbnail->setGeometry(0, bottom, panel->width(), h - bottom);
    thumbnail->show();
    thumbnail->raise();
    // The frame must be set before the picture, which is cropped to the button's size.
    thumbnail->setSelectedImageButtonFrame();
    thumbnail->setSelectedImageButtonImageWithAsset(assets.first());
}

void QSNLifeInputView::actionSheetClickedButtonAtIndex(int index)
{
    // Other indexes are ignored.
    if (index == 1)
        _showPhotoViewController();
}
