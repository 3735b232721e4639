/*
 * Fetches and stores the stand-alone launch advert for one shared model. image() posts the startup
 * request and stores the reply in user defaults with its nulls removed. It then takes the first
 * advert, records its link and article id, and gets a picture from the stashed bytes or by
 * downloading the screen-sized one. Last, it sets showTime and the expiry and passes the decoded
 * picture to the caller. Every network callback holds a guarded pointer, so late replies are
 * dropped if the model is gone. requestAdData is a separate path that downloads a picture and
 * keeps it under its file name.
 */
#include "qsadvertisemodel.h"

#include "qsnadvertisemodel.h"
#include "qsnadvertiseviewcontroller.h"

#include "core/qsnnetworkrequest.h"
#include "core/replynumber.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/userdefaults.h"
#include "platform/widgets/imageloader.h"

#include <QFileInfo>
#include <QPointer>

namespace {
// Advert pictures larger than this are not kept.
constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
// However slowly the server sends, the picture step ends after this.
constexpr int kPictureDeadlineMs = 60000;
} // namespace

QSAdvertiseModel *QSAdvertiseModel::shareManager()
{
    // Created on the first call and never deleted, so one instance lasts for the life of the
    // process.
    static QSAdvertiseModel *model = new QSAdvertiseModel;
    return model;
}

QSAdvertiseModel::QSAdvertiseModel() = default;

QString QSAdvertiseModel::selectImageOfScreen()
{
    return QSNAdvertiseViewController::selectImageOfScreen();
}

void QSAdvertiseModel::image(ImageBlock picture, Block failure)
{
    // The blocks are kept as members because pictureStep and the steps after it reach them once
    // the request returns. A second call replaces the first caller's blocks.
    returnImage = std::move(picture);
    reqeustFailure = std::move(failure);
    QPointer<QSAdvertiseModel> self(this);
    reqeustAdFile(
        [self] {
            if (self)
                self->pictureStep();
        },
        [self] {
            if (self && self->reqeustFailure)
                self->reqeustFailure();
        });
}

void QSAdvertiseModel::reqeustAdFile(Block success, Block failure)
{
    networkAdFile(std::move(success), std::move(failure));
}

void QSAdvertiseModel::networkAdFile(Block success, Block failure)
{
    QPointer<QSAdvertiseModel> self(this);
    QSNNetworkRequest::requestManager()->POST_N(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Adv&a=startup")), {},
        [self, success](QNetworkReply *, const QByteArray &bytes) {
            if (!self)
                return;
            const QVariant reply = TRKModel::parseJSON(bytes);
            qCInfo(lcApp) << "stand-alone advert reply" << (reply.isValid() ? "read" : "not JSON");
            // The reply is saved before success runs, so pictureStep reads it back from user
            // defaults rather than from this callback.
            self->saveAdData(reply);
            if (success)
                success();
        },
        [failure](QNetworkReply *, const QSNNetworkError &error) {
            qCInfo(lcApp).noquote() << "stand-alone advert request failed:" << QSNNetworkRequest::handleError(error);
            if (failure)
                failure();
        },
        this);
}

// Rebuilds maps and lists at every depth, dropping each value or item that TRKModel::isNull
// accepts; scalars are returned unchanged.
QVariant QSAdvertiseModel::withoutNulls(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap clean;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!TRKModel::isNull(it.value()))
                clean.insert(it.key(), withoutNulls(it.value()));
        }
        return clean;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList clean;
        for (const QVariant &entry : value.toList()) {
            if (!TRKModel::isNull(entry))
                clean.append(withoutNulls(entry));
        }
        return clean;
    }
    return value;
}

void QSAdvertiseModel::saveAdData(const QVariant &reply)
{
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    // A null reply removes the stored advert instead of leaving an older one in place.
    if (TRKModel::isNull(reply))
        defaults->remove(kAdJsonKey);
    else
        defaults->setValue(kAdJsonKey, withoutNulls(reply));
    defaults->synchronize();
}

QVariant QSAdvertiseModel::isAdData() const
{
    return qh::UserDefaults::standard()->value(kAdJsonKey);
}

void QSAdvertiseModel::pictureStep()
{
    const QVariant stored = isAdData();
    const QVariant ads = stored.toMap().value(QStringLiteral("ads"));
    // Anything other than a dictionary with a non-empty "ads" list fails the whole request.
    if (stored.typeId() != QMetaType::QVariantMap || ads.typeId() != QMetaType::QVariantList || ads.toList().isEmpty()) {
        if (reqeustFailure)
            reqeustFailure();
        return;
    }
    // Only the first advert is used.
    const QVariantMap advert = ads.toList().first().toMap();
    // A key missing from the advert leaves openLink or docid as an earlier run set it.
    if (advert.contains(QStringLiteral("link")))
        openLink = advert.value(QStringLiteral("link")).toString();
    if (advert.contains(QStringLiteral("docid")))
        docid = ReplyNumber::idText(advert.value(QStringLiteral("docid")));

    const QByteArray stash = qh::UserDefaults::standard()->value(kImageDataKey).toByteArray();
    // Stashed bytes take precedence: once a picture is stored, later runs reuse it without
    // downloading, whatever picture address the current advert names.
    if (!stash.isEmpty()) {
        finishPicture(stash, advert);
        return;
    }
    // The advert key for the picture address is chosen per screen by the controller's
    // selectImageOfScreen.
    const QUrl url(advert.value(selectImageOfScreen()).toString());
    QPointer<QSAdvertiseModel> self(this);
    // Read without holding up the app; the steps after it wait for it.
    fetch(url, [self, advert](const QByteArray &bytes, const QUrl &) {
        if (!self)
            return;
        // Only non-empty downloads are stashed, but finishPicture still runs after a failure and
        // hands the caller an image decoded from empty bytes, which is null.
        if (!bytes.isEmpty())
            qh::UserDefaults::standard()->setValue(kImageDataKey, bytes);
        self->finishPicture(bytes, advert);
    });
}

void QSAdvertiseModel::finishPicture(const QByteArray &bytes, const QVariantMap &advert)
{
    const QImage picture = QImage::fromData(bytes);
    // show_time is read as text, parsed into an integer and clamped, and clearAds then counts the
    // result down.
    showTime = QSNAdvertiseResult::clampedShowTime(
        TRKModel::integerReading(advert.value(QStringLiteral("show_time")).toString()));
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    // The expiry is stored exactly as the advert gave it.
    defaults->setValue(kExpiredTimeKey, advert.value(QStringLiteral("expired_time")));
    defaults->synchronize();
    if (returnImage)
        returnImage(picture);
}

void QSAdvertiseModel::fetch(const QUrl &url, std::function<void(const QByteArray &, const QUrl &)> done)
{
    // The bytes as they came are what the store keeps. Pictures come from
    // the web only: a reply cannot make the app read its own files.
    qh::ImageLoader::shared()->download(url, this, kMaxPictureBytes, kPictureDeadlineMs,
                                        [done](const qh::ImageLoader::Download &picture) {
                                            if (!picture.ok())
                                                qCInfo(lcApp) << "advert picture not read:" << picture.error;
                                            done(picture.bytes, picture.url);
                                        });
}

void QSAdvertiseModel::requestAdData(const QUrl &url, Block success)
{
    requestADData = success;
    QPointer<QSAdvertiseModel> self(this);
    fetch(url, [self, success](const QByteArray &bytes, const QUrl &finalUrl) {
        if (!self)
            return;
        if (bytes.isEmpty()) {
            if (self->reqeustFailure)
                self->reqeustFailure();
            return;
        }
        // The picture is keyed by the last path segment of the URL the loader reports; for
        // example, a path ending in /ads/spring.jpg is stored under "spring.jpg".
        self->saveAdImageData(bytes, QFileInfo(finalUrl.path()).fileName());
        if (success)
            success();
    });
}

void QSAdvertiseModel::saveAdImageData(const QByteArray &data, const QString &key)
{
    qh::UserDefaults *defaults = qh::UserDefaults::standard();
    defaults->remove(kAdImageKey);
    // The whole map is replaced, so only the name of the latest picture can be found.
    defaults->setValue(kAdImageKey, QVariantMap{{key, data}});
    defaults->synchronize();
}

QImage QSAdvertiseModel::isAdDataWithName(const QString &name) const
{
    const QVariant stored = qh::UserDefaults::standard()->value(kAdImageKey);
    // A stored value that is not a map, or an unknown name, gives a null image, and so do bytes
    // that do not decode.
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = stored.toMap();
    if (!map.contains(name))
        return {};
    return QImage::fromData(map.value(name).toByteArray());
}
