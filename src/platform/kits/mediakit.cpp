/*
 * Finds each optional kit module's entry function through AppModule and calls it to get the kit
 * object. Each instance() keeps its first result in a function-local static, so loading happens
 * once, and a null result also stays for the rest of the run.
 */
#include "platform/kits/mediakit.h"

#include "platform/base/appmodule.h"
#include "platform/base/logging.h"

namespace qh {

namespace {
template<typename Kit, typename Entry>
Kit *loadKit(const char *fileName, const char *environment, const char *buildPath, const char *entryName)
{
    const AppModule module{QString::fromLatin1(fileName), environment, QString::fromUtf8(buildPath), entryName};
    QString path;
    // resolve() returns the entry as an untyped address and fills path; it is cast to the module's
    // entry-function type before the call.
    if (const auto entry = reinterpret_cast<Entry>(module.resolve(&path))) {
        qCInfo(lcKit) << "module loaded from" << path;
        return entry();
    }
    return nullptr;
}
} // namespace

MediaKit *MediaKit::instance()
{
    static MediaKit *kit = loadKit<MediaKit, QhMediaKitEntry>("libqh_media.so", "QH_MEDIA_MODULE",
                                                               QH_MEDIA_MODULE_PATH, QH_MEDIA_KIT_ENTRY);
    return kit;
}

QRCodeKit *QRCodeKit::instance()
{
    static QRCodeKit *kit = loadKit<QRCodeKit, QhQRCodeKitEntry>("libqh_qrcode.so", "QH_QRCODE_MODULE",
                                                                  QH_QRCODE_MODULE_PATH, QH_QRCODE_KIT_ENTRY);
    return kit;
}

SpeechKit *SpeechKit::instance()
{
    static SpeechKit *kit = loadKit<SpeechKit, QhSpeechKitEntry>("libqh_speech.so", "QH_SPEECH_MODULE",
                                                                  QH_SPEECH_MODULE_PATH, QH_SPEECH_KIT_ENTRY);
    return kit;
}

} // namespace qh
