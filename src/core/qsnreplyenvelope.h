#pragma once

#include <QString>
#include <QVariant>

// Readers of the two reply envelopes, for callers of TRKModel::GET and of
// the request layer. Content service: {"errcode", "errmsg", "data"};
// account service: {"code", "message", "data"}; the password login also
// answers "success" (1 = logged in). Any reply shape reads safely: a reply
// that is not a dictionary reads as a failure with an empty text, missing
// or null fields read as 0 / empty, texts holding numbers read as numbers,
// and a code that is a list or a dictionary is no success.
namespace QSNReplyEnvelope {

// A reply value read as an integer: numbers truncated toward zero
// (saturating, NaN reads 0), texts by TRKModel::integerReading, booleans as
// 0/1, anything else (nothing, null, lists, dictionaries) 0. Every reader
// of a whole number in a reply goes through this, so that all screens agree
// on the same odd reply.
[[nodiscard]] qint64 integerValue(const QVariant &value);
// A reply value read as text: texts as they are, numbers as their shortest
// digits, booleans as "1"/"0", anything else (nothing, null, lists,
// dictionaries) empty.
[[nodiscard]] QString textValue(const QVariant &value);

[[nodiscard]] bool isDictionary(const QVariant &reply);

[[nodiscard]] qint64 errcode(const QVariant &reply);
[[nodiscard]] QString errmsg(const QVariant &reply);
// The reply's "errmsg" to show the user, or `fallback` when it says nothing.
[[nodiscard]] QString errmsgOr(const QVariant &reply, const QString &fallback);
[[nodiscard]] qint64 code(const QVariant &reply);
[[nodiscard]] QString message(const QVariant &reply);
// The "data" payload; invalid when absent or null.
[[nodiscard]] QVariant data(const QVariant &reply);

// Content reply whose "errcode" reads 0.
[[nodiscard]] bool isContentSuccess(const QVariant &reply);
// Account reply whose "code" reads 0.
[[nodiscard]] bool isAccountSuccess(const QVariant &reply);
// Password-login reply whose "success" reads 1.
[[nodiscard]] bool isLoginSuccess(const QVariant &reply);

// What both services answer a request whose session they do not know
// ("请先登录"): the content service in "errcode", the account service in
// "code".
inline constexpr qint64 kNeedLogin = 1010;
// Whether `reply` says the service wants a login: its own envelope's code
// ("errcode" when the reply has one, else "code") reads kNeedLogin. The one
// reading of it for every caller, whichever service answered.
[[nodiscard]] bool isSessionRefusal(const QVariant &reply);

// What a content reply is to a paged list, one reading for every list:
// - Refused: no success ("errcode" not 0, or no dictionary), whatever
//   "data" holds; the list keeps its rows and the user hears
//   refusalText();
// - End: a success whose "data" is null or absent: present and empty, the
//   end of the list (an empty list when it answers page 1);
// - Page: a success with "data", for the list to read.
enum class ListPage { Refused, End, Page };
[[nodiscard]] ListPage listPage(const QVariant &reply);
// What a refused list page or record tells the user: its "errmsg", else
// "请求失败"; nothing for a refusal for want of a session that the user is
// being told of already (QSNSessionRefusal::speaksFor).
[[nodiscard]] QString refusalText(const QVariant &reply);
// The same, with `fallback` for a refusal that says nothing (an empty
// `fallback`: such a refusal says nothing either).
[[nodiscard]] QString refusalText(const QVariant &reply, const QString &fallback);

} // namespace QSNReplyEnvelope
