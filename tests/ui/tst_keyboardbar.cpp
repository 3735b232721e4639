#include "platform/views/screenmetrics.h"
#include "platform/widgets/keyboardevents.h"
#include "support/testsupport.h"
#include "ui/ykeyboard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

namespace {

// A form: two fields and a text view one level down, a field three levels
// down (out of reach) and a field that brings its own accessory.
struct Form
{
    QWidget root;
    QLineEdit *name = nullptr;
    QLineEdit *phone = nullptr;
    QTextEdit *note = nullptr;
    QLineEdit *deep = nullptr;
    QLineEdit *own = nullptr;
    QWidget ownAccessory;

    explicit Form(bool single = false)
    {
        root.resize(320, 568);
        name = new QLineEdit(&root);
        name->setGeometry(20, 80, 280, 32);
        if (single)
            return;
        phone = new QLineEdit(&root);
        phone->setGeometry(20, 120, 280, 32);
        auto *box = new QWidget(&root);
        box->setGeometry(0, 160, 320, 200);
        note = new QTextEdit(box);
        note->setGeometry(20, 0, 280, 80);
        auto *inner = new QWidget(box);
        inner->setGeometry(0, 90, 320, 100);
        deep = new QLineEdit(inner);
        deep->setGeometry(20, 0, 280, 32);
        own = new QLineEdit(&root);
        own->setGeometry(20, 380, 280, 32);
        InputAccessory::setView(own, &ownAccessory);
    }
    bool show()
    {
        root.show();
        root.activateWindow();
        return QTest::qWaitForWindowActive(&root);
    }
};

QStringList itemNames(const YKeyboard *k)
{
    QStringList names;
    for (QWidget *w : k->items())
        names << w->objectName();
    return names;
}

} // namespace

class TestKeyboardBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qh::ScreenMetrics::setSize(QSizeF(320, 568)); }

    void attachesToReachableInputs()
    {
        Form form;
        YKeyboard *k = YKeyboard::keyboardManagerWithViewController(&form.root, {});
        QVERIFY(k->toolbar());
        QCOMPARE(k->toolbar()->size(), QSize(320, 44));
        QCOMPARE(InputAccessory::view(form.name), k->toolbar());
        QCOMPARE(InputAccessory::view(form.note), k->toolbar());
        QCOMPARE(InputAccessory::view(form.own), &form.ownAccessory); // kept
        QVERIFY(!InputAccessory::view(form.deep));                     // out of reach
        const QList<QWidget *> inputs = k->collectTextInputs();
        QCOMPARE(inputs, (QList<QWidget *>{form.name, form.phone, form.note, form.own}));
    }

    // Previous and next walk the form; the ends disable them, and next on
    // the last input keeps the focus there.
    void previousAndNext()
    {
        Form form;
        int done = 0;
        YKeyboard *k = YKeyboard::keyboardManagerWithViewController(&form.root, [&] { ++done; });
        QVERIFY(form.show());
        form.name->setFocus();
        QCOMPARE(k->currentResPonseTextView(), form.name);
        QCOMPARE(itemNames(k), (QStringList{QStringLiteral("previousBtn"), QStringLiteral("nextBtn"),
                                            QStringLiteral("placeholderBtn"), QStringLiteral("doneBtn")}));
        QCOMPARE(k->placeholderWidth(), 320 - 180);
        QVERIFY(k->doneBtn()->geometry().right() <= 320); // still on the bar
        QVERIFY(!k->previousBtn()->isEnabled());
        QVERIFY(k->nextBtn()->isEnabled());
        QVERIFY(k->toolbar()->isVisible());
        QCOMPARE(k->toolbar()->window(), &form.root);
        // Over the keyboard: on a desktop (no keyboard on the screen) at the bottom.
        QCOMPARE(k->toolbar()->y(), 568 - qh::KeyboardEvents::keyboardHeight() - 44);
        QCOMPARE(k->toolbar()->y(), 568 - 44);
        QCOMPARE(k->textFieldViews().size(), 4);
        qh::test::saveScreen(&form.root, QStringLiteral("keyboardbar_form"));

        k->nextBtn()->click();
        QVERIFY(form.phone->hasFocus());
        QVERIFY(k->previousBtn()->isEnabled());
        k->nextBtn()->click();
        QVERIFY(form.note->hasFocus());
        k->nextBtn()->click();
        QVERIFY(form.own->hasFocus());
        QVERIFY(!k->nextBtn()->isEnabled());
        k->selectNextTextInput();
        QVERIFY(form.own->hasFocus());
        k->previousBtn()->click();
        QVERIFY(form.note->hasFocus());

        k->doneBtn()->click();
        QVERIFY(!form.note->hasFocus());
        QCOMPARE(done, 1);
    }

    // One input: cancel and done. Inputs added later do not change that
    // layout, but next reaches them.
    void singleInput()
    {
        Form form(true);
        YKeyboard *k = YKeyboard::keyboardManagerWithViewController(&form.root, {});
        QVERIFY(form.show());
        form.name->setFocus();
        QCOMPARE(itemNames(k), (QStringList{QStringLiteral("cancleBtn"), QStringLiteral("placeholderBtn"),
                                            QStringLiteral("doneBtn")}));
        QCOMPARE(k->placeholderWidth(), 320 - 110);
        k->cancleBtn()->click();
        QVERIFY(!form.name->hasFocus());

        auto *later = new QLineEdit(&form.root);
        later->show();
        form.name->setFocus();
        QCOMPARE(k->items().first(), k->cancleBtn());
        k->selectNextTextInput();
        QVERIFY(later->hasFocus());
        k->doneBtn()->click(); // no Done block: only closes
        QVERIFY(!later->hasFocus());
    }

    void replacedManagerStopsActing()
    {
        Form first;
        QPointer<YKeyboard> old = YKeyboard::keyboardManagerWithViewController(&first.root, {});
        Form second(true);
        int done = 0;
        YKeyboard *now = YKeyboard::keyboardManagerWithViewController(&second.root, [&] { ++done; });
        QVERIFY(old.isNull());
        QCOMPARE(YKeyboard::current(), now);
        QVERIFY(!InputAccessory::view(first.name)); // its bar went with it
        QVERIFY(first.show());
        first.phone->setFocus();
        // The living manager follows every input of the app, but only shows
        // its bar with the inputs that carry it.
        QCOMPARE(now->currentResPonseTextView(), first.phone);
        QVERIFY(!now->toolbar()->isVisible());
    }
};

QTEST_MAIN(TestKeyboardBar)
#include "tst_keyboardbar.moc"
