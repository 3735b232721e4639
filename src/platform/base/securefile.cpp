#include "securefile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace qh::SecureFile {

namespace {
constexpr quint32 kMagic = 0x51480001; // "QH", format 1
}

bool write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    // A file that existed before with wider rights is narrowed as well.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

bool writeMap(const QString &path, const QVariantMap &map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << map;
    return write(path, bytes);
}

QVariantMap readMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    QVariantMap map;
    in >> magic;
    if (magic != kMagic)
        return {};
    in >> map;
    if (in.status() != QDataStream::Ok)
        return {};
    return map;
}

} // namespace qh::SecureFile
