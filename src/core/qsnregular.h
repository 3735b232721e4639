#pragma once

#include <QList>
#include <QRegularExpressionMatch>
#include <QString>

// Web addresses and mainland mobile numbers in a text, for the label that
// underlines them. Matches come in text order without overlaps; callers
// use the whole match (capturedStart(0), capturedLength(0), in UTF-16 code
// units).
class QSNRegular
{
public:
    QSNRegular() = delete;

    [[nodiscard]] static QList<QRegularExpressionMatch> getUrlWithString(const QString &text);
    [[nodiscard]] static QList<QRegularExpressionMatch> getMobileNumWithString(const QString &text);

    // The patterns as the label's links have always been found. Note the
    // unescaped dot after "www": any one character stands there.
    static inline const QString urlPattern = QStringLiteral(
        "((http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"
        "|(www.[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)");
    static inline const QString mobilePattern = QStringLiteral("(((13[0-9])|(15([0-9]))|(18[0-9]))\\d{8})");
};
