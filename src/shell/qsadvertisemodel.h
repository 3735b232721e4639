#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <functional>

// The model of the stand-alone launch advertisement: it asks for the
// current advert ("Adv&a=startup"), keeps the whole reply under "adjson"
// and the advert picture's bytes under "QSN_AD_IMAGE_DATA" in the
// user-defaults store, and hands the page the picture, the link, the
// document id and the display time. Once picture bytes are stored they are
// used for every later advert.
class QSAdvertiseModel : public QObject
{
    Q_OBJECT
public:
    using ImageBlock = std::function<void(const QImage &image)>;
    using Block = std::function<void()>;

    static inline const QString kAdJsonKey = QStringLiteral("adjson");
    static inline const QString kImageDataKey = QStringLiteral("QSN_AD_IMAGE_DATA");
    static inline const QString kExpiredTimeKey = QStringLiteral("expired_time");
    static inline const QString kAdImageKey = QStringLiteral("adImage");

    static QSAdvertiseModel *shareManager();

    // Keeps both blocks and runs the request and the picture step.
    void image(ImageBlock returnImage, Block failure);
    void reqeustAdFile(Block success, Block failure);
    void networkAdFile(Block success, Block failure);

    // The stored reply ("adjson"), JSON nulls dropped since the store holds
    // none; an invalid value removes it.
    void saveAdData(const QVariant &reply);
    [[nodiscard]] QVariant isAdData() const;
    [[nodiscard]] static QString selectImageOfScreen();

    // A one-picture store under "adImage": file name → bytes.
    // Nothing in the app calls it.
    void requestAdData(const QUrl &url, Block success);
    void saveAdImageData(const QByteArray &data, const QString &key);
    // Nothing in the app calls it.
    [[nodiscard]] QImage isAdDataWithName(const QString &name) const;

    // The reply without its JSON nulls (in objects and in lists).
    [[nodiscard]] static QVariant withoutNulls(const QVariant &value);

    ImageBlock returnImage;
    Block reqeustFailure;
    Block requestADData;
    qint64 showTime = 0;
    QString openLink;
    QString docid;

private:
    QSAdvertiseModel();
    void pictureStep();
    void finishPicture(const QByteArray &bytes, const QVariantMap &advert);
    void fetch(const QUrl &url, std::function<void(const QByteArray &bytes, const QUrl &finalUrl)> done);
};
