/*
 * Runs the personal-settings page: a four-row table of avatar, user name, masked mobile and
 * password change, with a logout button below it. Choosing the avatar row goes through
 * showImagePickerActionSheet, then openCamera or pickerPhoto, then
 * imagePickerControllerDidFinishPickingImage, which hands the image to upload. upload crops and
 * encodes the picture with avatarJpeg and sends one QSNChange order. Its acted callback stores the
 * returned picture address in user defaults, the session and the image cache, and puts the picture
 * on the row's view kept in iv_aver. The file picker is one shared static that setFilePicker can
 * replace; while it is empty a file dialog is shown.
 */
#include "qspersonalsettingsviewcontroller.h"

#include "account/accountsupport.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnhttp.h"
#include "core/qsnnetworkrequest.h"
#include "core/qsnreplyenvelope.h"
#include "core/qsnsessionrefusal.h"
#include "core/trkmodel.h"
#include "platform/widgets/filedialog.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/analytics.h"
#include "platform/kits/kitjournal.h"
#include "platform/views/navigationstack.h"
#include "platform/views/pageregistry.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/actionsheet.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/progresshud.h"
#include "usercentrecell.h"
#include "platform/views/pictures.h"
#include "usercentresupport.h"
#include "usercentrelogout.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QNetworkRequest>
#include <QPushButton>

namespace {

int screenWidth() { return int(qh::ScreenMetrics::width()); }
int screenHeight() { return int(qh::ScreenMetrics::height()); }

// A function-local static, so one picker is built on first use and shared by every instance of the
// page; an empty std::function here means pickerPhoto falls back to pickWithDialog.
QSPersonalSettingsViewController::FilePicker &filePicker()
{
    static QSPersonalSettingsViewController::FilePicker picker;
    return picker;
}

QString pickWithDialog(QWidget *parent)
{
    return qh::FileDialog::getOpenFileName(parent, QStringLiteral("选取照片"),
                                           QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
}

} // namespace

namespace QSNCamera {

// Defaults to false, so without the setting showImagePickerActionSheet skips the sheet and goes
// straight to the photo library.
bool isSourceTypeAvailable()
{
    return qh::AppConfig::instance().flag(QStringLiteral("usercentre/camera"), false);
}

// A missing setting reads as authorized; openCamera stops only on "restricted" or "denied", and
// any other text lets it go on.
QString authorizationStatus()
{
    return qh::AppConfig::instance().value(QStringLiteral("usercentre/cameraAccess"), QStringLiteral("authorized"));
}

} // namespace QSNCamera

// Passing an empty picker brings back the file dialog.
void QSPersonalSettingsViewController::setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}

QSPersonalSettingsViewController::QSPersonalSettingsViewController() = default;

void QSPersonalSettingsViewController::viewDidLoad()
{
    QSBaseViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(247, 249, 250));
    setPalette(palette);
    setTitle(QStringLiteral("个人设置"));
    qh::Analytics::shared()->event(QStringLiteral("User_information_visit"));

    // The rows take 80 + 3 × 50 = 230 pixels, so the logout button placed at y 300 sits below the
    // last row; raise keeps it above the table widget.
    myTableView = new qh::TableView(qh::TableView::Style::Plain, this);
    myTableView->setGeometry(0, 0, screenWidth(), screenHeight() - 160);
    myTableView->setBackgroundColor(Qt::transparent);
    // Every row shares the reuse identifier "sbb", so cellForRow must reset whatever an earlier
    // row left on a reused cell.
    myTableView->registerCell(QStringLiteral("sbb"), [] { return new QSUserCentreCell(QStringLiteral("sbb")); });
    myTableView->setDataSource(this);
    myTableView->setDelegate(this);
    myTableView->setTableFooterView(new QWidget);
    myTableView->show();
    myTableView->reloadData();

    m_logOff = new QPushButton(QStringLiteral("退出登录"), this);
    m_logOff->setObjectName(QStringLiteral("logOffButton"));
    m_logOff->setGeometry(20, 300, screenWidth() - 40, 40);
    QFont font;
    font.setPixelSize(18);
    m_logOff->setFont(font);
    m_logOff->setCursor(Qt::PointingHandCursor);
    m_logOff->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,59,48); color: white; border: none;"
                                           " border-radius: 5px; }"
                                           "QPushButton:pressed { background: rgb(204,47,38); }"));
    connect(m_logOff, &QPushButton::clicked, this, &QSPersonalSettingsViewController::logOff);
    m_logOff->raise();
    m_logOff->show();
}

void QSPersonalSettingsViewController::viewWillAppear(bool animated)
{
    QSBaseViewController::viewWillAppear(animated);
    // cellForRow reads the session afresh, so reloading on each appearance shows a name, mobile or
    // avatar that changed while the page was hidden.
    if (myTableView)
        myTableView->reloadData();
}

int QSPersonalSettingsViewController::numberOfRows(qh::TableView *, int)
{
    // The same four rows for any section: avatar, nickname, mobile binding and password change, in
    // that order.
    return 4;
}

qreal QSPersonalSettingsViewController::heightForRow(qh::TableView *, const qh::IndexPath &indexPath)
{
    // The avatar row is 80 tall to fit its 60-pixel picture with 10 pixels above and below.
    return indexPath.row == 0 ? 80 : 50;
}

qh::TableViewCell *QSPersonalSettingsViewController::cellForRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // The static_cast relies on only QSUserCentreCell being registered under "sbb"; a null dequeue
    // still gets a fresh cell.
    auto *cell = static_cast<QSUserCentreCell *>(table->dequeueReusableCell(QStringLiteral("sbb"), indexPath));
    if (!cell)
        cell = new QSUserCentreCell(QStringLiteral("sbb"));
    // A reused row loses what another row put on it.
    for (qh::ImageView *old : cell->findChildren<qh::ImageView *>(QStringLiteral("avatar")))
        delete old;
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(qh::TableViewCell::SelectionStyle::Default);
    QFont font;
    font.setPixelSize(17);
    cell->textLabel()->setFont(font);
    cell->textLabel()->setStyleSheet(QStringLiteral("color: rgb(73,74,77);"));
    cell->detailTextLabel()->setText(QString());
    cell->detailTextLabel()->setFont(font);
    cell->detailTextLabel()->setStyleSheet(QStringLiteral("color: rgb(142,142,147);"));
    // Only the nickname row has no disclosure arrow, and didSelectRow does nothing for it.
    cell->setDisclosure(indexPath.row != 1);
    table->setScrollEnabled(false);
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    switch (indexPath.row) {
    case 0: {
        cell->textLabel()->setText(QStringLiteral("头像"));
        // A new picture view is made on every call and owned by the cell; the deletion loop above
        // removes it again when the cell is reused.
        auto *avatar = new qh::ImageView(cell);
        avatar->setObjectName(QStringLiteral("avatar"));
        // Placed from the right edge: x = width − 90 with width 60 leaves 30 pixels to the cell's
        // right side.
        avatar->setGeometry(screenWidth() - 90, 10, 60, 60);
        avatar->setCornerRadius(30);
        avatar->setContentMode(qh::ImageView::ContentMode::AspectFill);
        // The named placeholder shows until the URL loads, or for good when the session has no
        // avatar.
        avatar->setImageUrl(QUrl(session->avatar().toString()), qh::Pictures::image(QStringLiteral("icon140_avatar")));
        avatar->show();
        // iv_aver follows the newest avatar view, so a finished upload updates the one now on
        // screen.
        iv_aver = avatar;
        break;
    }
    case 1:
        cell->textLabel()->setText(QStringLiteral("昵称"));
        cell->detailTextLabel()->setText(session->username());
        break;
    case 2:
        cell->textLabel()->setText(QStringLiteral("手机绑定"));
        cell->detailTextLabel()->setText(QSUserCentre::maskedMobile(session->mobile()));
        cell->setSelectionStyle(qh::TableViewCell::SelectionStyle::None);
        break;
    default:
        cell->textLabel()->setText(QStringLiteral("修改密码"));
        break;
    }
    return cell;
}

void QSPersonalSettingsViewController::didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath)
{
    // The table is redrawn before acting, which also rebuilds the avatar view that iv_aver points
    // to.
    table->reloadData();
    switch (indexPath.row) {
    case 0:
        showImagePickerActionSheet();
        break;
    case 2:
        QSUserCentre::pushPage(this, QStringLiteral("QSRelatedViewController"));
        break;
    case 3:
        QSUserCentre::pushPage(this, QStringLiteral("QSEditPwdViewController"));
        break;
    default:
        break;
    }
}

void QSPersonalSettingsViewController::showImagePickerActionSheet()
{
    // Without a camera there is nothing to choose between, so no sheet is shown.
    if (!QSNCamera::isSourceTypeAvailable()) {
        pickerPhoto();
        return;
    }
    auto *sheet = new qh::ActionSheet(QString(), QStringLiteral("取消"),
                                      {QStringLiteral("拍摄照片"), QStringLiteral("选取照片")});
    QPointer<QSPersonalSettingsViewController> self(this);
    // The QPointer guard drops the choice if the page is gone; index 0 takes a photo, 1 picks one,
    // and any other index (the cancel button) does nothing.
    sheet->setHandler([self](int index) {
        if (!self)
            return;
        if (index == 0)
            self->openCamera();
        else if (index == 1)
            self->pickerPhoto();
    });
    sheet->show(window());
}

void QSPersonalSettingsViewController::openCamera()
{
    if (QSNCamera::isSourceTypeAvailable()) {
        const QString status = QSNCamera::authorizationStatus();
        // Refused access ends here with the alert and without calling
        // imagePickerControllerDidCancel.
        if (status == QLatin1String("restricted") || status == QLatin1String("denied")) {
            qh::AlertView::show(QStringLiteral("提示"),
                                QStringLiteral("相机权限受限，请前往手机->设置->隐私->相机，打开相机权限"),
                                QStringLiteral("知道了"), {}, {}, window());
            return;
        }
        // With access allowed, the request is recorded and logged, the user is told no photo can
        // be taken, and the attempt ends as a cancel.
        qh::KitJournal::noteStandIn("camera");
        qh::KitJournal::record(QStringLiteral("camera.takePhoto"));
        qCInfo(lcApp) << "camera: no camera service on this machine; nothing was taken";
        qh::AlertView::show(QStringLiteral("提示"), QStringLiteral("这台电脑上没有相机服务，不能拍摄照片。请用“选取照片”。"),
                            QStringLiteral("知道了"), {}, {}, window());
        imagePickerControllerDidCancel();
        return;
    }
    // Reached when the camera setting is off at the moment of the call; falls back to the library.
    pickerPhoto();
}

void QSPersonalSettingsViewController::pickerPhoto()
{
    // A picker put in place through setFilePicker takes precedence over the dialog; an empty path
    // is treated as the user cancelling.
    const QString path = filePicker() ? filePicker()(window()) : pickWithDialog(window());
    if (path.isEmpty()) {
        imagePickerControllerDidCancel();
        return;
    }
    QImageReader reader(path);
    // Auto-transform applies the file's orientation tag, so the square is cut from the picture as
    // it is meant to be seen.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable file shows an error and stops; nothing is uploaded and the cancel handler is
    // not called.
    if (image.isNull()) {
        qh::ProgressHud::showError(QStringLiteral("无法读取这张图片"), window());
        return;
    }
    imagePickerControllerDidFinishPickingImage(image);
}

// Cancelling leaves the avatar and the session unchanged, so nothing is done.
void QSPersonalSettingsViewController::imagePickerControllerDidCancel()
{
}

void QSPersonalSettingsViewController::imagePickerControllerDidFinishPickingImage(const QImage &image)
{
    upload(image);
}

QByteArray QSPersonalSettingsViewController::avatarJpeg(const QImage &image)
{
    // The square is centred on the longer side: 1000×600 gives side 600 cut at (200, 0) and kept
    // as is; 3000×2000 gives side 2000 cut at (500, 0) and scaled down to 640×640.
    const int side = qMin(image.width(), image.height());
    QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (side > 640)
        square = square.scaled(640, 640, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the square is converted to an opaque 32-bit format before
    // saving into the in-memory buffer.
    square.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 10);
    return bytes;
}

void QSPersonalSettingsViewController::upload(const QImage &image)
{
    const QByteArray jpeg = avatarJpeg(image);
    QSNChange::Order order;
    // Posted to the account service's user/modify with the session token as a parameter and the
    // JPEG bytes as the file part named "avatar".
    order.url = qh::AppConfig::instance().accountUrl(QStringLiteral("user/modify"));
    order.parameters = {{QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    order.file = QSNHttp::FilePart{QStringLiteral("avatar"), QStringLiteral("avatar.png"), QStringLiteral("image/jpeg"), jpeg};
    order.envelope = QSNChange::Envelope::Account;
    // One picture out at a time: the same one chosen again waits for its
    // answer, another waits until it is in.
    order.key = QStringLiteral("avatar");
    order.values = jpeg;
    order.page = this;
    order.wait = QStringLiteral("上传头像…");
    // An answer that names no picture changed nothing the app can show.
    const auto avatarOf = [](const QSNChange::Outcome &outcome) {
        const QVariant avatar = QSNReplyEnvelope::data(outcome.reply).toMap().value(QStringLiteral("avatar"));
        // Yields the new picture's text only when the outcome was taken and the reply's data holds
        // a non-null "avatar"; both callbacks treat an empty result as no change.
        return outcome.taken() && avatar.isValid() && !avatar.isNull() ? QSNReplyEnvelope::textValue(avatar) : QString();
    };
    QPointer<QSPersonalSettingsViewController> self(this);
    // Not ended with the page: a picture the service took after the user
    // left the wait or the page is the account's all the same.
    order.acted = [self, image, avatarOf](const QSNChange::Outcome &outcome) {
        const QString avatarText = avatarOf(outcome);
        if (avatarText.isEmpty())
            return;
        // Saved under "AVATAR" and synchronised before the session is updated, so a later launch
        // starts with the new address.
        qh::UserDefaults::standard()->setValue(QStringLiteral("AVATAR"), avatarText);
        qh::UserDefaults::standard()->synchronize();
        AppUserInformation *session = AppUserInformation::shareUserInformation();
        session->setAvatar(QUrl(avatarText));
        session->editeData(avatarText, QStringLiteral("avatar"));
        // The card and this row show the new picture at once, from memory.
        qh::ImageLoader::shared()->store(QUrl(avatarText), image);
        // The page may be gone, and iv_aver is null once its row was rebuilt without an avatar
        // view, so both are checked first.
        if (self && self->iv_aver)
            self->iv_aver->setImage(image);
    };
    order.told = [avatarOf](const QSNChange::Outcome &outcome) {
        // Checked in order: a new picture is success, a failed send shows its own message, a reply
        // the session refusal speaks for stays silent, and anything else gets the account error
        // text.
        if (!avatarOf(outcome).isEmpty())
            return QSNChange::Told::success(QStringLiteral("上传成功"));
        if (outcome.result == QSNChange::Result::Failed)
            return QSNChange::Told::error(outcome.message);
        // A forgotten session: the notice says so and offers the login.
        if (QSNSessionRefusal::instance()->speaksFor(outcome.reply))
            return QSNChange::Told::nothing();
        return QSNChange::Told::error(QSAccount::errorText(outcome.reply));
    };
    QSNChange::send(std::move(order));
}

void QSPersonalSettingsViewController::logOff()
{
    // Logs out first; the page is then popped only when it sits in a navigation stack.
    QSUserCentre::logOutEverywhere();
    if (qh::NavigationStack *stack = navigationStack())
        stack->popPage(true);
}
