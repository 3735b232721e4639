/*
 * Reads fields out of a parsed reply. field() answers a dictionary's value, with null folded into
 * an invalid QVariant, and every reader passes that through integerValue or textValue, so a
 * non-dictionary reply or a missing key reads as 0 or empty. The success tests, isSessionRefusal
 * and listPage build on these readers; refusalText adds QSNSessionRefusal, so a page stays quiet
 * while the shell's notice covers the same refusal.
 */
#include "qsnreplyenvelope.h"

#include "qsnsessionrefusal.h"
#include "replynumber.h"
#include "trkmodel.h"

#include <QLocale>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace QSNReplyEnvelope {

// Declared ahead of the anonymous namespace because readsAsZero calls it.
qint64 integerValue(const QVariant &value);

namespace {

QVariant field(const QVariant &reply, const char *key)
{
    if (!isDictionary(reply))
        return {};
    const QVariant v = reply.toMap().value(QString::fromLatin1(key));
    // TRKModel::isNull decides what counts as null; such a value becomes invalid, which every
    // reader treats as absent.
    return TRKModel::isNull(v) ? QVariant() : v;
}

// Absent and null read as 0; a list or a dictionary has no number reading.
bool readsAsZero(const QVariant &value)
{
    const int id = value.metaType().id();
    // A list or dictionary under a code would read 0 through integerValue and pass as a success;
    // here it fails.
    if (id == QMetaType::QVariantList || id == QMetaType::QVariantMap || id == QMetaType::QStringList)
        return false;
    return integerValue(value) == 0;
}

} // namespace

qint64 integerValue(const QVariant &value)
{
    return ReplyNumber::integerValue(value);
}

QString textValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    // A boolean reads "1" or "0" through integerValue.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(integerValue(value));
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip digits: 2.5 reads "2.5" and 3.0 reads "3".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return {};
    }
}

bool isDictionary(const QVariant &reply)
{
    return reply.metaType().id() == QMetaType::QVariantMap;
}

qint64 errcode(const QVariant &reply)
{
    return integerValue(field(reply, "errcode"));
}

QString errmsg(const QVariant &reply)
{
    return textValue(field(reply, "errmsg"));
}

QString errmsgOr(const QVariant &reply, const QString &fallback)
{
    const QString message = errmsg(reply);
    // A message of only spaces counts as saying nothing; a non-blank message is returned
    // untrimmed.
    return message.trimmed().isEmpty() ? fallback : message;
}

qint64 code(const QVariant &reply)
{
    return integerValue(field(reply, "code"));
}

QString message(const QVariant &reply)
{
    return textValue(field(reply, "message"));
}

QVariant data(const QVariant &reply)
{
    return field(reply, "data");
}

bool isContentSuccess(const QVariant &reply)
{
    return isDictionary(reply) && readsAsZero(field(reply, "errcode"));
}

bool isAccountSuccess(const QVariant &reply)
{
    return isDictionary(reply) && readsAsZero(field(reply, "code"));
}

bool isLoginSuccess(const QVariant &reply)
{
    return isDictionary(reply) && integerValue(field(reply, "success")) == 1;
}

bool isSessionRefusal(const QVariant &reply)
{
    if (!isDictionary(reply))
        return false;
    // A content reply says it in "errcode" whatever else it carries; only an
    // account reply's "code" counts.
    const bool content = reply.toMap().contains(QStringLiteral("errcode"));
    return integerValue(field(reply, content ? "errcode" : "code")) == kNeedLogin;
}

ListPage listPage(const QVariant &reply)
{
    if (!isContentSuccess(reply))
        return ListPage::Refused;
    // A page with no entries (an empty list) is as much the end as none at
    // all: it is read as End, not as a page to read.
    const QVariant payload = data(reply);
    // For example, "data": [] reads End, while "data": {} or [1] reads Page.
    if (!payload.isValid() || (payload.typeId() == QMetaType::QVariantList && payload.toList().isEmpty()))
        return ListPage::End;
    return ListPage::Page;
}

QString refusalText(const QVariant &reply)
{
    return refusalText(reply, QStringLiteral("请求失败"));
}

QString refusalText(const QVariant &reply, const QString &fallback)
{
    // Empty while a session refusal is pending or its notice is showing, so the page adds no text
    // of its own.
    if (QSNSessionRefusal::instance()->speaksFor(reply))
        return {};
    return errmsgOr(reply, fallback).trimmed();
}

} // namespace QSNReplyEnvelope
