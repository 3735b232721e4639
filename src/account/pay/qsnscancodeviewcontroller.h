#pragma once

#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QSNDefaultResult;

namespace qh {
class QRCodeReader;
}

// The overlay drawn over the camera preview: the square scan window with its
// moving scan net and grey masks around it.
class QSNScanCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNScanCodeView(const QRect &frame, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *scanWindow() const { return m_scanWindow; }
    [[nodiscard]] QLabel *scanNetImageView() const { return _scanNetImageView; }
    // The scan window's square for a screen of `screen` size.
    [[nodiscard]] static QRect scanWindowFrame(const QSizeF &screen);

    void setOverView();
    void creatView(const QRect &rect);
    // Starts the scan line, or carries it on where it stopped.
    void resumeAnimation();
    [[nodiscard]] bool isAnimating() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void __configuseView();
    void setupScanWindowView();

    QLabel *m_scanWindow = nullptr;
    QLabel *_scanNetImageView = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QList<QWidget *> m_masks;
};

// The drop-down menu with its two entries; the second opens the scanner.
// The first tab keeps it behind a switch that is off, so it shows nowhere.
class QSNRightView : public QWidget
{
    Q_OBJECT
public:
    static QSNRightView *loadQSNRightView();
    void showSM();
    void changeVC();
    void showAR();
    void delayMethod() { }

    QPointer<QWidget> coverView;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit QSNRightView(const QRect &frame);
    void loadView();
};

// "扫码": reads a QR code and, by the content service's answer, opens the
// scan-to-login page or the check-in result page.
// The code's request ("QR&a=scan") stays beside the path of requests that
// change data: what it is for is the page it opens while the scanner is in
// front, so it ends with the scanner; its one change, a check-in, the
// service makes once per user however often the code is read (a second
// answer says the user is checked in already), and the request layer sends
// it once. The login a code leads to is confirmed on its own page, on the
// path.
class QSNScanCodeViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    // Where a scan reply leads.
    struct Route
    {
        enum Kind {
            Nothing,        // leads nowhere: the overlay ends with a failure text
            CheckinFailure, // check-in result page without tpl
            Checkin,        // check-in result page with tpl
            Login,          // scan-to-login page
            Error,          // error overlay with `errmsg`
        };
        Kind kind = Nothing;
        QString errmsg;
        QString tpl;
        QString url;
        QString type;
        qint64 menushare = 0;
        qint64 jsbridge = 0;
        qint64 nativepay = 0;
    };
    [[nodiscard]] static Route routeForReply(const QVariantMap &reply);

    explicit QSNScanCodeViewController(QWidget *parent = nullptr);
    ~QSNScanCodeViewController() override;

    void __initViewAndData() override;
    void __configuseCapture();
    void captureResult(const QString &text);

    [[nodiscard]] qh::QRCodeReader *reader() const { return _capture; }
    [[nodiscard]] QSNScanCodeView *overlayView() const { return _view; }
    [[nodiscard]] QString scanResult() const { return _scanResult; }
    // Decodes a picture file as if the camera had seen it.
    QString scanImageFile(const QString &path);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void route(const QVariantMap &reply);
    void pickImage();

    qh::QRCodeReader *_capture = nullptr;
    QSNScanCodeView *_view = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_noCamera = nullptr;
    QPushButton *m_pickButton = nullptr;
    QString _scanResult;
    QSNDefaultResult *_model = nullptr;
};
