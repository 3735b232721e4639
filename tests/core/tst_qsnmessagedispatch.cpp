/*
 * Tests a message proxy that forwards named calls to a delegate QObject and swallows any call the
 * delegate cannot answer. Receiver records each invoked method in calls, so a test checks both the
 * returned value and which methods ran. Unanswered messages go to one shared manager. Its
 * swallowedCount rises by one per message, and it becomes the invocation's target.
 */
#include "core/qsnmessagedispatch.h"

#include <QTest>

namespace {
// Delegate whose invokable methods and slot append to calls; tests compare calls against the
// expected sequence of invocations.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;

    Q_INVOKABLE int add(int a, int b)
    {
        calls << QStringLiteral("add");
        return a + b;
    }
    Q_INVOKABLE QString greet(const QString &name)
    {
        calls << QStringLiteral("greet");
        return QStringLiteral("你好，") + name;
    }
    // Appends the argument's string form instead of a method name, so this entry of calls is the
    // text that was passed in.
    Q_INVOKABLE void tapped(const QVariant &what) { calls << what.toString(); }

public Q_SLOTS:
    void reload() { calls << QStringLiteral("reload"); }
};
} // namespace

class TestQSNMessageDispatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answeredMessagesReachTheDelegate()
    {
        Receiver receiver;
        QSNMessageDispatch proxy;
        proxy.setDelegate(&receiver);
        // The bare name add is matched to add(int,int) by its two arguments; 2 + 3 gives 5.
        QCOMPARE(proxy.send("add", {2, 3}).toInt(), 5);
        QCOMPARE(proxy.send("greet", {QStringLiteral("青禾")}).toString(), QStringLiteral("你好，青禾"));
        // The string 4 is converted to int before the call, so 4 + 1 gives 5 and add appears a
        // second time in calls.
        QCOMPARE(proxy.send("add(int,int)", {QStringLiteral("4"), 1}).toInt(), 5); // converted to the parameter types
        // reload returns void, so the result is an invalid QVariant even though the slot ran and
        // appended to calls.
        QVERIFY(!proxy.send("reload").isValid());
        proxy.send("tapped", {QStringLiteral("cell")});
        QCOMPARE(receiver.calls, (QStringList{"add", "greet", "add", "reload", "cell"}));

        // Target and result start empty; forwardInvocation fills both in place on the same object.
        QSNInvocation invocation{"add", {1, 1}, {}, {}};
        proxy.forwardInvocation(invocation);
        QCOMPARE(invocation.target.data(), &receiver);
        QCOMPARE(invocation.result.toInt(), 2);
        QCOMPARE(proxy.methodSignatureForSelector("greet").methodSignature(), QByteArray("greet(QString)"));
    }

    void unansweredMessagesAreSwallowed_data()
    {
        QTest::addColumn<bool>("withDelegate");
        QTest::addColumn<QByteArray>("selector");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QByteArray>("signature");
        // Signature reported for every selector that matches no callable method of the delegate.
        const QByteArray fallback("nullExcute(QVariant)");
        QTest::newRow("no delegate") << false << QByteArray("add") << QVariantList{1, 2} << fallback;
        QTest::newRow("unknown name") << true << QByteArray("scrollViewDidScroll") << QVariantList{} << fallback;
        QTest::newRow("wrong number of arguments") << true << QByteArray("add") << QVariantList{1} << fallback;
        // The method exists, so its signature is still found, yet the empty map does not convert
        // to int and the message is swallowed.
        QTest::newRow("argument does not convert") << true << QByteArray("add") << QVariantList{QVariantMap{}, 1}
                                                   << QByteArray("add(int,int)");
        // A signal name is not dispatched: destroyed must not be emitted, which the connection in
        // the test function checks.
        QTest::newRow("a signal") << true << QByteArray("destroyed(QObject*)") << QVariantList{QVariant()} << fallback;
        QTest::newRow("empty selector") << true << QByteArray() << QVariantList{} << fallback;
    }

    void unansweredMessagesAreSwallowed()
    {
        QFETCH(bool, withDelegate);
        QFETCH(QByteArray, selector);
        QFETCH(QVariantList, arguments);
        QFETCH(QByteArray, signature);
        Receiver receiver;
        bool destroyedEmitted = false;
        connect(&receiver, &QObject::destroyed, this, [&] { destroyedEmitted = true; });
        QSNMessageDispatch proxy;
        if (withDelegate)
            proxy.setDelegate(&receiver);
        // The manager is shared across rows, so the count is compared with its value before this
        // message.
        const int before = QSNMessagerExcute::messagerManager()->swallowedCount();
        QSNInvocation invocation{selector, arguments, {}, {}};
        proxy.forwardInvocation(invocation);
        QVERIFY(!invocation.result.isValid());
        QCOMPARE(invocation.target.data(), QSNMessagerExcute::messagerManager());
        QCOMPARE(QSNMessagerExcute::messagerManager()->swallowedCount(), before + 1);
        QVERIFY(receiver.calls.isEmpty());
        QVERIFY(!destroyedEmitted);
        // The argument count picks the overload; with no match the fallback signature comes back.
        QCOMPARE(proxy.methodSignatureForSelector(selector, int(arguments.size())).methodSignature(), signature);
        // receiver is destroyed after destroyedEmitted leaves scope, so its real destroyed signal
        // must not reach the lambda that writes the flag.
        disconnect(&receiver, nullptr, this, nullptr);
    }

    void aReleasedDelegateIsNoDelegate()
    {
        QSNMessageDispatch proxy;
        {
            Receiver receiver;
            proxy.setDelegate(&receiver);
            QCOMPARE(proxy.send("add", {1, 2}).toInt(), 3);
        }
        // The delegate is held weakly: once the receiver is destroyed the proxy reports none, and
        // add is swallowed with an invalid result.
        QVERIFY(!proxy.delegate());
        QVERIFY(!proxy.send("add", {1, 2}).isValid());
        // messagerManager returns the same instance on every call.
        QCOMPARE(QSNMessagerExcute::messagerManager(), QSNMessagerExcute::messagerManager());
    }
};

QTEST_GUILESS_MAIN(TestQSNMessageDispatch)
#include "tst_qsnmessagedispatch.moc"
