/*
 * Sends a named message to a delegate object through Qt's meta-object system, and hands it to a
 * shared fallback when the delegate cannot take it. send() wraps the selector and arguments in a
 * QSNInvocation and passes it to forwardInvocation(), which looks the method up by name and
 * argument count with answeringMethod() and then calls it through invoke(). If there is no
 * delegate, no matching method, an argument that cannot be converted or a failed call,
 * QSNMessagerExcute counts and logs the message instead, so the caller gets an invalid result
 * rather than an error.
 */
#include "qsnmessagedispatch.h"

#include "platform/base/logging.h"

#include <QMetaObject>

#include <array>
#include <mutex>

namespace {
// A method of `object` that answers `selector`: a full signature matches
// exactly; a bare name matches a method of that name taking `argumentCount`
// arguments (any count when negative).
QMetaMethod answeringMethod(const QObject *object, const QByteArray &selector, int argumentCount)
{
    // A null object or an empty selector gives an invalid method, which sends the caller to the
    // fallback.
    if (!object || selector.isEmpty())
        return {};
    const QMetaObject *meta = object->metaObject();
    if (selector.contains('(')) {
        // The signature is normalized first, so "didTap( int )" finds the method registered as
        // "didTap(int)".
        const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(selector.constData()).constData());
        if (index < 0)
            return {};
        const QMetaMethod method = meta->method(index);
        // Sending a message must never emit the delegate's signals.
        return method.methodType() == QMetaMethod::Signal ? QMetaMethod() : method;
    }
    // Qt numbers a base class's methods before a subclass's, so scanning downward picks the most
    // derived method of that name and arity.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal || method.methodType() == QMetaMethod::Constructor)
            continue;
        if (method.name() == selector && (argumentCount < 0 || method.parameterCount() == argumentCount))
            return method;
    }
    return {};
}

// Calls `method` on `target` with the arguments converted to its parameter
// types; false when an argument does not convert or the call fails.
bool invoke(QObject *target, const QMetaMethod &method, const QVariantList &arguments, QVariant *result)
{
    constexpr int maxArguments = 10;
    // Ten is the most QMetaMethod::invoke takes besides the return value, and a count that differs
    // from the parameter count is refused outright.
    if (method.parameterCount() != arguments.size() || arguments.size() > maxArguments)
        return false;
    // The copy keeps the conversions out of the caller's list, and it must outlive the call
    // because each QGenericArgument holds only a type name and a pointer into it.
    QVariantList converted = arguments;
    std::array<QGenericArgument, maxArguments> args{};
    for (int i = 0; i < converted.size(); ++i) {
        const QMetaType type = method.parameterMetaType(i);
        // A QVariant parameter gets the variant itself. Other types are converted: an int 5 sent
        // to a QString parameter arrives as "5", while a QVariantMap sent to an int fails and
        // refuses the whole call.
        if (type != QMetaType::fromType<QVariant>()) {
            if (!converted[i].convert(type))
                return false;
            args[size_t(i)] = QGenericArgument(type.name(), converted[i].constData());
        } else {
            args[size_t(i)] = QGenericArgument("QVariant", &converted[i]);
        }
    }
    QVariant returned;
    QGenericReturnArgument ret;
    // For a void method the return argument stays empty. Otherwise a default value of the return
    // type gives invoke storage to write into.
    if (method.returnMetaType().isValid() && method.returnMetaType() != QMetaType::fromType<void>()) {
        returned = QVariant(method.returnMetaType());
        ret = QGenericReturnArgument(method.returnMetaType().name(), returned.data());
    }
    const bool ok = method.invoke(target, Qt::DirectConnection, ret, args[0], args[1], args[2], args[3], args[4],
                                  args[5], args[6], args[7], args[8], args[9]);
    // On failure the caller's result is left untouched.
    if (ok && result)
        *result = returned;
    return ok;
}
} // namespace

QSNMessagerExcute *QSNMessagerExcute::messagerManager()
{
    // call_once creates the fallback once, even when several threads ask first, and it is never
    // deleted.
    static QSNMessagerExcute *shared = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { shared = new QSNMessagerExcute; });
    return shared;
}

void QSNMessagerExcute::nullExcute(const QVariant &message)
{
    ++m_swallowed;
    // forwardInvocation sends a string list, so this logs, for example, "QSNMessageDispatch
    // didTap".
    qCDebug(lcApp) << "message nobody answers:" << message.toStringList().join(QLatin1Char(' '));
}

QMetaMethod QSNMessageDispatch::methodSignatureForSelector(const QByteArray &selector, int argumentCount) const
{
    const QMetaMethod method = answeringMethod(_delegate, selector, argumentCount);
    if (method.isValid())
        return method;
    // Given a missing or non-answering delegate, the fallback's method is returned, so the result
    // is always a valid method to call.
    const QMetaObject *fallback = &QSNMessagerExcute::staticMetaObject;
    return fallback->method(fallback->indexOfMethod("nullExcute(QVariant)"));
}

void QSNMessageDispatch::forwardInvocation(QSNInvocation &invocation)
{
    QObject *delegate = _delegate;
    const QMetaMethod method = answeringMethod(delegate, invocation.selector, int(invocation.arguments.size()));
    // The delegate becomes the target only when the call succeeded; a conversion or call failure
    // is swallowed like an unknown message.
    if (method.isValid() && invoke(delegate, method, invocation.arguments, &invocation.result)) {
        invocation.target = delegate;
        return;
    }
    auto *fallback = QSNMessagerExcute::messagerManager();
    invocation.target = fallback;
    // The result is cleared so that a swallowed message always gives an invalid result.
    invocation.result = QVariant();
    fallback->nullExcute(QStringList{QStringLiteral("QSNMessageDispatch"), QString::fromLatin1(invocation.selector)});
}

QVariant QSNMessageDispatch::send(const QByteArray &selector, const QVariantList &arguments)
{
    QSNInvocation invocation{selector, arguments, {}, {}};
    forwardInvocation(invocation);
    return invocation.result;
}
