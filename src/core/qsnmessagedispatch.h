#pragma once

#include "core/trkmodel.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

#include <atomic>

// One message sent through the proxy: the method name (or a full
// signature such as "didTap(int)"), its arguments, and afterwards the
// result and the object that took it.
struct QSNInvocation
{
    QByteArray selector;
    QVariantList arguments;
    QVariant result;
    QPointer<QObject> target;
};

// The fallback of the proxy: takes every message the delegate does not
// answer and does nothing with it.
class QSNMessagerExcute : public TRKModel
{
    Q_OBJECT
public:
    static QSNMessagerExcute *messagerManager();
    Q_INVOKABLE void nullExcute(const QVariant &message);

    // Messages swallowed so far (for the log and tests).
    [[nodiscard]] int swallowedCount() const { return m_swallowed; }

private:
    std::atomic<int> m_swallowed{0};
};

// Stands in for a delegate: a message goes on to the delegate when it
// answers it (an invokable method or slot of that name and arity) and is
// swallowed by QSNMessagerExcute otherwise, so a message nobody answers
// never fails. The delegate is held weakly.
class QSNMessageDispatch
{
public:
    [[nodiscard]] QObject *delegate() const { return _delegate; }
    void setDelegate(QObject *delegate) { _delegate = delegate; }

    // The delegate's method for `selector`, or the fallback's nullExcute.
    [[nodiscard]] QMetaMethod methodSignatureForSelector(const QByteArray &selector, int argumentCount = -1) const;
    void forwardInvocation(QSNInvocation &invocation);

    // Sends one message and answers its result (invalid when swallowed or
    // when the method returns nothing).
    QVariant send(const QByteArray &selector, const QVariantList &arguments = {});

private:
    QPointer<QObject> _delegate;
};
