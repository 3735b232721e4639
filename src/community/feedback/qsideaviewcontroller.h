#pragma once

#include "platform/views/page.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

class QLineEdit;
class QPushButton;
class QTextEdit;

// "意见反馈": one text field and a "提交" button on the navigation bar that
// sends the comment with a short description of the build and the device.
class QSIdeaViewController : public qh::Page
{
    Q_OBJECT
public:
    QSIdeaViewController();
    ~QSIdeaViewController() override;

    QPointer<QLineEdit> textViewPlaceHolder;
    QPointer<QPushButton> btn_post;
    QPointer<QTextEdit> textView;

    void dismiss();
    void cancelButtonClicked();
    // The machine field of uname ("x86_64").
    [[nodiscard]] static QString deviceString();
    // "build,machine,system version with six decimals,device id".
    [[nodiscard]] static QString versionName();
    // The text view's frame on a W x H screen.
    [[nodiscard]] static QRect textViewFrame(int screenWidth, int screenHeight);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textViewDidChange();
    void leave();
    void placeSendButton();

};
