/*
 * Turns HTTP request bodies into maps of field names to values. parseUrlEncoded splits the body on
 * '&' and '=' and decodes each side with decodeComponent. parseMultipart reads the boundary from
 * the Content-Type with headerParameter and walks the body from one delimiter to the next. Each
 * part becomes a text field or, when its Content-Disposition carries filename=, an UploadedFile.
 * Both return a QMap, so a key sent twice keeps only its last value. No state lives between calls.
 */
#include "formdata.h"

#include <QUrl>

namespace qh::dev {

namespace {

QString decodeComponent(QByteArray part)
{
    // '+' becomes a space before percent decoding, so an escaped plus survives as a literal one:
    // "a+b%2B" gives "a b+".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Value of `name` inside a header such as
// `form-data; name="x"; filename="a.png"` or `multipart/form-data; boundary=...`.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &raw : pieces) {
        const QByteArray piece = raw.trimmed();
        const qsizetype eq = piece.indexOf('=');
        // A piece with no '=', or one that starts with '=', has no name and is skipped. Only the
        // piece's name is lowercased, so callers must pass `name` in lowercase, as both uses in
        // this file do.
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // Surrounding quotes are stripped only when both ends have one: `"x"` gives x, while a
        // lone `"x` stays as it is.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    // No matching parameter gives an empty array; parseMultipart reads that as a Content-Type
    // without a boundary.
    return {};
}

} // namespace

QMap<QString, QString> parseUrlEncoded(const QByteArray &body)
{
    QMap<QString, QString> fields;
    const QList<QByteArray> pairs = body.split('&');
    for (const QByteArray &pair : pairs) {
        // Empty pairs, as from "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits the pair, so "k=a=b" maps k to "a=b".
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            fields.insert(decodeComponent(pair), QString());
        else
            fields.insert(decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1)));
    }
    return fields;
}

QMap<QString, QString> parseMultipart(const QByteArray &body, const QByteArray &contentType,
                                      QList<UploadedFile> *files)
{
    QMap<QString, QString> fields;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return fields;
    const QByteArray delimiter = "--" + boundary;

    // Anything before the first delimiter (a preamble) is ignored, and a body without the
    // delimiter gives no fields.
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // "--" right after a delimiter marks the closing delimiter "--boundary--".
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // A part's headers end at the first blank line. A part without one ends the parse, and the
        // fields read so far are returned.
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        // The next delimiter is searched only after the headers. The CRLF in front of it belongs
        // to the delimiter and is chopped below: for "--B\r\nContent-Disposition: form-data;
        // name=\"a\"\r\n\r\nhi\r\n--B--", the content is "hi".
        const qsizetype next = body.indexOf(delimiter, headersEnd + 4);
        if (next < 0)
            break;
        QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4);
        if (content.endsWith("\r\n"))
            content.chop(2);

        QByteArray disposition;
        QByteArray partType;
        // Lines are split on '\n', and trimming removes the '\r' left at each line's end.
        const QList<QByteArray> headerLines = body.mid(pos, headersEnd - pos).split('\n');
        for (const QByteArray &rawLine : headerLines) {
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-disposition")
                disposition = line.mid(colon + 1).trimmed();
            else if (name == "content-type")
                partType = line.mid(colon + 1).trimmed();
        }
        const QString field = QString::fromUtf8(headerParameter(disposition, "name"));
        // Any part whose disposition holds filename= counts as a file and never enters `fields`.
        // With no `files` list given, such parts are dropped.
        if (disposition.contains("filename=")) {
            if (files)
                files->append({field, QString::fromUtf8(headerParameter(disposition, "filename")),
                               partType, content});
        } else if (!field.isEmpty()) {
            fields.insert(field, QString::fromUtf8(content));
        }
        // pos goes back to the start of the next delimiter, and the top of the loop steps over it
        // again.
        pos = next;
    }
    return fields;
}

} // namespace qh::dev
