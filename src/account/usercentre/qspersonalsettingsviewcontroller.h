#pragma once

#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"

#include "platform/widgets/imageview.h"

#include <QImage>
#include <QPointer>
#include <functional>

class QPushButton;
namespace qh {
class ImageView;
} // namespace qh

// The camera of the avatar choice. This machine has none unless a setting
// ("usercentre/camera") says so; asked to take a photo, it records the
// request and says in the log that no camera is there.
namespace QSNCamera {
[[nodiscard]] bool isSourceTypeAvailable();
// "authorized", "denied" or "restricted" (setting "usercentre/cameraAccess").
[[nodiscard]] QString authorizationStatus();
} // namespace QSNCamera

// "个人设置": avatar, user name, bound mobile, password change and logout.
class QSPersonalSettingsViewController : public QSBaseViewController,
                                         public qh::TableViewDataSource,
                                         public qh::TableViewDelegate
{
    Q_OBJECT
public:
    // Picks a picture file for the avatar (the photo library here); empty
    // when the user cancels. Tests put their own in place of the dialog.
    using FilePicker = std::function<QString(QWidget *parent)>;
    static void setFilePicker(FilePicker picker);

    QSPersonalSettingsViewController();

    qh::TableView *myTableView = nullptr;
    QPointer<qh::ImageView> iv_aver;
    QString backValue;

    void logOff();
    void showImagePickerActionSheet();
    void openCamera();
    void pickerPhoto();
    // The picked picture; uploads it.
    void imagePickerControllerDidFinishPickingImage(const QImage &image);
    void imagePickerControllerDidCancel();

    // The picture as uploaded: cut to a centred square, at most 640 pixels
    // wide, JPEG at quality 10 (of 100).
    [[nodiscard]] static QByteArray avatarJpeg(const QImage &image);

    [[nodiscard]] QPushButton *logOffButton() const { return m_logOff; }

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void upload(const QImage &image);
    QPushButton *m_logOff = nullptr;
};
