/*
 * Qt Test cases for TRKInputView, the single comment sheet returned by shareView. It opens with
 * showInputViewInputCompelete and a completion block, and closes through dimss, the send button,
 * the cancel button or a tap on the backdrop. initTestCase builds one app window whose page label
 * appears in the sheet's screenshot backdrop. Every case reuses the same sheet, so cleanup closes
 * it after each one. Keyboard behaviour is driven by KeyboardEvents posts, the
 * screen/phoneKeyboard setting and a manual animation driver, so panel positions are checked at
 * fixed animation times.
 */
#include "platform/base/appconfig.h"
#include "platform/views/appwindow.h"
#include "platform/views/page.h"
#include "platform/views/screenmetrics.h"
#include "platform/widgets/animationdriver.h"
#include "platform/widgets/imageview.h"
#include "platform/widgets/keyboardevents.h"
#include "support/testsupport.h"
#include "ui/trkinputview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestInputView : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, so the sheet always has the same window to attach to.
    std::unique_ptr<qh::AppWindow> window;
    // Its text is changed between openings so that successive screenshots differ.
    QLabel *pageText = nullptr;
    TRKInputView *sheet = nullptr;

    // Key clicks for plain letters; other scripts arrive as an input method would put them.
    void type(const QString &text)
    {
        // QTest::keyClicks only produces characters a key can type, so any non-ASCII text is
        // inserted directly, as an input method would commit it.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(sheet->inputTextView(), text);
        else
            sheet->inputTextView()->insertPlainText(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qh::ScreenMetrics::setSize(QSizeF(320, 568));
        window = std::make_unique<qh::AppWindow>();
        auto *page = new qh::Page;
        page->setAutoFillBackground(true);
        pageText = new QLabel(QStringLiteral("文章正文：青禾自媒体"), page);
        pageText->setGeometry(20, 100, 280, 40);
        window->setRootPage(page);
        window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        sheet = TRKInputView::shareView();
        // A second shareView call returns the same instance.
        QCOMPARE(TRKInputView::shareView(), sheet);
    }

    void cleanup()
    {
        // Closes a sheet left open by a case that failed or ended early, so the next case starts
        // with a closed sheet.
        if (sheet->isOpen())
            sheet->dimss();
    }

    void sendReturnsTheTextAfterClosing()
    {
        QStringList texts;
        bool openWhenCalled = true;
        // Records the sent text and whether the sheet was still open when the block ran.
        sheet->showInputViewInputCompelete([&](const QString &text) {
            texts << text;
            openWhenCalled = sheet->isOpen();
        });
        QVERIFY(sheet->isOpen());
        // While open, the sheet is a child of the window; once closed it has no parent.
        QCOMPARE(sheet->parentWidget(), window.get());
        // Send stays disabled while the text is empty.
        QVERIFY(!sheet->compeleteButton()->isEnabled());
        type(QStringLiteral("abc"));
        QVERIFY(sheet->compeleteButton()->isEnabled());
        qh::test::saveScreen(window.get(), QStringLiteral("input_sheet_open"));
        QTest::mouseClick(sheet->compeleteButton(), Qt::LeftButton);
        QCOMPARE(texts, QStringList{QStringLiteral("abc")});
        // The block runs only after the sheet has closed.
        QVERIFY(!openWhenCalled);
        QVERIFY(!sheet->isOpen());
        QVERIFY(!sheet->parentWidget());
    }

    void cancelAndBackdropNeverSend_data()
    {
        QTest::addColumn<bool>("onBackdrop");
        QTest::newRow("取消") << false;
        QTest::newRow("backdrop") << true;
    }
    void cancelAndBackdropNeverSend()
    {
        QFETCH(bool, onBackdrop);
        int calls = 0;
        sheet->showInputViewInputCompelete([&](const QString &) { ++calls; });
        type(QStringLiteral("留言"));
        // A touch on the panel outside its controls does nothing.
        QTest::mouseClick(sheet->inputBackgroundView(), Qt::LeftButton, {}, QPoint(200, 135));
        QVERIFY(sheet->isOpen());
        if (onBackdrop)
            QTest::mouseClick(sheet->backgroundView(), Qt::LeftButton, {}, QPoint(100, 40));
        else
            QTest::mouseClick(sheet->cancleButton(), Qt::LeftButton);
        QVERIFY(!sheet->isOpen());
        // Lets any deferred callback run before the calls are counted.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }

    void sendButtonFollowsText()
    {
        sheet->showInputViewInputCompelete({});
        type(QStringLiteral("x"));
        sheet->dimss();
        // Every opening starts empty, with a disabled send button.
        sheet->showInputViewInputCompelete({});
        QVERIFY(sheet->inputTextView()->toPlainText().isEmpty());
        QVERIFY(!sheet->compeleteButton()->isEnabled());
        // A single space is enough to enable send, so only an empty text disables it.
        type(QStringLiteral(" "));
        QVERIFY(sheet->compeleteButton()->isEnabled());
        QTest::keyClick(sheet->inputTextView(), Qt::Key_Backspace);
        QVERIFY(!sheet->compeleteButton()->isEnabled());
        // Without a block, 发送 only closes.
        type(QStringLiteral("y"));
        sheet->compeleteButton()->click();
        QVERIFY(!sheet->isOpen());
    }

    void laterBlockReplacesEarlier()
    {
        QStringList first;
        QStringList second;
        sheet->showInputViewInputCompelete([&](const QString &t) { first << t; });
        // A second opening while the sheet is still open replaces the block, so the first one is
        // never called.
        sheet->showInputViewInputCompelete([&](const QString &t) { second << t; });
        type(QStringLiteral("ok"));
        sheet->compeleteButton()->click();
        QVERIFY(first.isEmpty());
        QCOMPARE(second, QStringList{QStringLiteral("ok")});
    }

    void screenshotTakenPerOpening()
    {
        pageText->setText(QStringLiteral("第一次"));
        sheet->showInputViewInputCompelete({});
        QPointer<qh::ImageView> firstBackdrop = sheet->backgroundView();
        const QImage firstPicture = firstBackdrop->image();
        // The screenshot has the size of the 320x568 screen.
        QCOMPARE(firstPicture.size(), QSize(320, 568));
        sheet->showInputViewInputCompelete({});
        // Reopening without closing keeps the first backdrop and takes no new screenshot.
        QCOMPARE(sheet->backgroundView(), firstBackdrop.data()); // no new screenshot
        sheet->dimss();
        pageText->setText(QStringLiteral("第二次，换了内容"));
        sheet->showInputViewInputCompelete({});
        // After dimss, the next opening takes a fresh screenshot, which shows the changed label.
        QVERIFY(sheet->backgroundView() != firstBackdrop.data());
        QVERIFY(sheet->backgroundView()->image() != firstPicture);
    }

    void panelRidesOnTheKeyboard()
    {
        // A phone keyboard asked for by the setting.
        qh::AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"), QStringLiteral("true"));
        // The guard resets the setting even when a failed check returns early.
        auto restore = qScopeGuard([] {
            qh::AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"), QStringLiteral("false"));
        });
        // Once installed, animations move only when advance is called.
        qh::ManualAnimationDriver driver;
        driver.install();
        sheet->showInputViewInputCompelete({});
        qh::KeyboardEvents::post(true, window.get());
        // The panel's target is 568 - 150 - 216 = 202, a 150-point panel just above a 216-point
        // keyboard.
        QCOMPARE(sheet->panelTargetFrame(), QRect(0, 568 - 150 - 216, 320, 150));
        driver.advance(400);
        QCOMPARE(sheet->inputBackgroundView()->geometry(), QRect(0, 202, 320, 150));
        qh::test::saveScreen(window.get(), QStringLiteral("input_sheet_keyboard"));
        qh::KeyboardEvents::post(false, window.get());
        driver.advance(400);
        // When the keyboard hides, the panel moves to y 568, just below the screen.
        QCOMPARE(sheet->inputBackgroundView()->geometry(), QRect(0, 568, 320, 150));
    }

    void panelShowsAtOnceOnADesktop_data()
    {
        QTest::addColumn<bool>("phoneKeyboard");
        QTest::addColumn<int>("panelTop");
        // Expected panel top: 418 on a desktop, 202 above the phone keyboard.
        QTest::newRow("desktop: at the bottom") << false << 568 - 150;
        QTest::newRow("phone keyboard: over it") << true << 568 - 150 - 216;
    }
    void panelShowsAtOnceOnADesktop()
    {
        QFETCH(bool, phoneKeyboard);
        QFETCH(int, panelTop);
        qh::AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"),
                                           phoneKeyboard ? QStringLiteral("true") : QStringLiteral("false"));
        auto restore = qScopeGuard([] {
            qh::AppConfig::instance().setValue(QStringLiteral("screen/phoneKeyboard"), QStringLiteral("false"));
        });
        qh::ManualAnimationDriver driver;
        driver.install();
        // With the phone setting the keyboard height is 216; otherwise it is 0.
        QCOMPARE(qh::KeyboardEvents::keyboardHeight(), phoneKeyboard ? 216 : 0);

        // Another input of the page has the focus: the keyboard is already
        // up, so no keyboard event comes when the sheet's text takes over.
        auto *field = new QLineEdit(window->rootPage());
        field->setGeometry(20, 200, 200, 30);
        field->show();
        QApplication::setActiveWindow(window.get());
        field->setFocus();
        // The keyboard event comes before the sheet opens, so the sheet must place its panel
        // without any later event.
        qh::KeyboardEvents::post(true, window.get());
        sheet->showInputViewInputCompelete({});
        QCOMPARE(sheet->inputBackgroundView()->geometry(), QRect(0, panelTop, 320, 150));
        QVERIFY(sheet->inputBackgroundView()->isVisible());
        qh::test::saveScreen(window.get(), phoneKeyboard ? QStringLiteral("input_sheet_after_other_input_phone")
                                                         : QStringLiteral("input_sheet_after_other_input"));

        // On a desktop the focus leaving for elsewhere (a click on the
        // panel's buttons, another window) leaves the panel where it is.
        if (!phoneKeyboard) {
            qh::KeyboardEvents::post(false, window.get());
            driver.advance(400);
            QCOMPARE(sheet->inputBackgroundView()->geometry(), QRect(0, panelTop, 320, 150));
            // With no focus, a click on either button cannot take focus away from the text.
            QCOMPARE(sheet->compeleteButton()->focusPolicy(), Qt::NoFocus);
            QCOMPARE(sheet->cancleButton()->focusPolicy(), Qt::NoFocus);
        }
        sheet->dimss();
        // Closing the sheet and removing the extra field keeps them out of later cases.
        delete field;
    }
};

QTEST_MAIN(TestInputView)
#include "tst_inputview.moc"
