#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace qh::dev {

// One file part of a multipart body.
struct UploadedFile {
    QString field;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// "a=1&b=x+y%21" as a browser or QNetworkAccessManager sends it: '+' is a
// space, percent escapes are UTF-8. A key without '=' maps to "".
QMap<QString, QString> parseUrlEncoded(const QByteArray &body);

// The text fields and the files of a multipart/form-data body; `contentType`
// is the request's Content-Type header (it carries the boundary). A body
// that does not parse gives what was read up to the fault.
QMap<QString, QString> parseMultipart(const QByteArray &body, const QByteArray &contentType,
                                      QList<UploadedFile> *files = nullptr);

} // namespace qh::dev
