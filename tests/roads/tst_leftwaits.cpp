// Waits the user leaves with Esc: the page is as it was before the tap,
// the keyboard where it was, and what the server did with a request that
// changes data is still read and acted on.

#include "roadfixture.h"

#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/widgets/progresshud.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

using qh::ProgressHud;

namespace {

QString textIn(const QWidget *field)
{
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(field))
        return edit->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

QString describe(const QWidget *w)
{
    return w ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("nothing");
}

} // namespace

class LeftWaits : public qh::test::RoadTest
{
    Q_OBJECT

    // Keys as the keyboard sends them: to the window, for whatever has the
    // focus.
    void typeAtWindow(const QByteArray &ascii)
    {
        for (char c : ascii)
            QTest::keyClick(window()->windowHandle(), c);
        QCoreApplication::processEvents();
    }
    bool inFront(const QString &className)
    {
        return waitForPage(className) && QTest::qWaitFor([this] { return topPage()->isAppeared(); }, 10000);
    }
    bool waitShows() { return QTest::qWaitFor([this] { return ProgressHud::currentKind(window()) == ProgressHud::Kind::Spinner; }, 15000); }

private Q_SLOTS:
    // After Esc leaves the wait of a form, the keys go on into the field
    // that had them before the tap on the form's button, without a click.
    void keysReturnToTheFieldAfterAWaitIsLeft_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("route");
        QTest::newRow("意见反馈") << "feedback" << "Feedback&a=receive";
        QTest::newRow("修改密码") << "password" << "/api/user/modify";
    }
    void keysReturnToTheFieldAfterAWaitIsLeft()
    {
        QFETCH(QString, road);
        QFETCH(QString, route);
        QVERIFY(activate());
        QVERIFY(logIn());
        QVERIFY(waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 15000);
        QWidget *field = nullptr;
        QWidget *send = nullptr;
        if (road == QLatin1String("feedback")) {
            QWidget *row = scrollTo(QStringLiteral("反馈"), 40, false, true);
            QVERIFY(row);
            QVERIFY(tap(row));
            QVERIFY(inFront(QStringLiteral("QSIdeaViewController")));
            field = findNamed(QStringLiteral("textView"));
            QVERIFY(field);
            QVERIFY(tap(field));
            typeAtWindow("bigger font");
            send = findNamed(QStringLiteral("btn_post"));
        } else {
            QWidget *arrow = findNamed(QStringLiteral("arrow"));
            QVERIFY(tap(arrow));
            QVERIFY(inFront(QStringLiteral("QSPersonalSettingsViewController")));
            QVERIFY(waitIdle());
            QVERIFY(tapText(QStringLiteral("修改密码"), 15000, true));
            QVERIFY(inFront(QStringLiteral("QSEditPwdViewController")));
            for (const auto &[placeholder, typed] : {std::pair{"请输入原密码", "123456"},
                                                     std::pair{"请输入新密码", "abcdef"},
                                                     std::pair{"请再次输入新密码", "abcdef"}}) {
                field = find(QString::fromUtf8(placeholder));
                QVERIFY2(field && tap(field), placeholder);
                typeAtWindow(typed);
            }
            send = findNamed(QStringLiteral("_enterBtn"));
        }
        QVERIFY(send);
        const QString before = textIn(field);
        QVERIFY(!before.isEmpty());
        QCOMPARE(QApplication::focusWidget(), field);

        server().setFault(route, qh::dev::Fault::hold());
        QVERIFY(tap(send));
        QVERIFY(waitShows());
        QTRY_VERIFY_WITH_TIMEOUT(server().lastRequest(route).has_value(), 15000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isVisibleNow(window()), 10000);
        QVERIFY2(QApplication::focusWidget() == field, qPrintable(describe(QApplication::focusWidget())));
        typeAtWindow("xy");
        QCOMPARE(textIn(field), before + QStringLiteral("xy"));
        shot(QStringLiteral("leftwaits_keys_%1").arg(road));
        server().clearFaults();
    }
};

QTEST_MAIN(LeftWaits)
#include "tst_leftwaits.moc"
