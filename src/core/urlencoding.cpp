#include "urlencoding.h"

#include <QByteArray>

namespace URLEncoding {

QString urlEncodeString(const QString &text)
{
    // Letters, digits and "-._~" stay as they are anyway; these few are
    // legal in a URL and carry no meaning inside a query value.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!'()*")));
}

} // namespace URLEncoding
