/*
 * Declares the check-in result page: callers set tpl and errmsg, which pick the heading, icon and
 * message once the page has loaded, and the widgets are held in guarded pointers, so the getters
 * return null once those widgets are gone.
 */
#pragma once

#include "shell/qsbaseviewcontroller.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

// "扫码提示": what a scanned event check-in code did (a new check-in, one
// made before, or a failure) with the server's message.
class QSNScanCheckinViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    // Result kinds.
    enum { CheckedBefore = 0, Failure = 1, CheckedIn = 2 };

    explicit QSNScanCheckinViewController(QWidget *parent = nullptr);
    ~QSNScanCheckinViewController() override;

    [[nodiscard]] QString tpl() const { return m_tpl; }
    void setTpl(const QString &tpl) { m_tpl = tpl; }
    [[nodiscard]] QString errmsg() const { return m_errmsg; }
    void setErrmsg(const QString &errmsg) { m_errmsg = errmsg; }
    [[nodiscard]] QPushButton *enterButton() const { return m_enterButton; }
    // Only stores the pointer; the clicked connection and the layout are made in viewDidLoad.
    void setEnterButton(QPushButton *button) { m_enterButton = button; }

    // Maps a server template name to a result kind; unknown names count as Failure.
    [[nodiscard]] static int kindForTpl(const QString &tpl);
    // Values outside the enum only set the message text.
    void setQSNCheckinType(int kind);
    void __back();
    // With a tpl set it returns to the root; with none it scans again after login.
    void clickEnterButton();

    [[nodiscard]] QLabel *label1() const { return _label1; }
    [[nodiscard]] QLabel *label2() const { return _label2; }
    [[nodiscard]] QString iconName() const { return m_iconName; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();

    QString m_tpl;
    QString m_errmsg;
    QString m_iconName;
    QPointer<QLabel> _label1;
    QPointer<QLabel> _label2;
    QPointer<QLabel> _imageView;
    QPointer<QPushButton> m_enterButton;
};
