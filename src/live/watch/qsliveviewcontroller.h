/*
 * Declares the watch page for one broadcast: a full-screen web view, as its own delegate, with
 * floating close and share buttons. The address and the list record are set before the page loads;
 * viewDidLoad reads both.
 */
#pragma once

#include "live/list/qsnlivelistresult.h"

#include "pageparts/web/qsnwebview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <QUrl>

class QPushButton;

// One live broadcast as a full-screen web page, with close and share
// buttons floating over it. Presented modally by the live list.
class QSLiveViewController : public QSBaseViewController, public QSNWebViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSLiveViewController");
    static inline const QString kDefaultShareText = QStringLiteral("我正在青禾自媒体直播，快来点啊！");

    explicit QSLiveViewController(QWidget *parent = nullptr);
    ~QSLiveViewController() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    // Read only in viewDidLoad; a change after that loads nothing.
    void setUrl(const QUrl &url) { m_url = url; }
    [[nodiscard]] QSNLiveListResultPtr result() const { return m_result; }
    // May stay null: the page then keeps its title and share does nothing.
    void setResult(const QSNLiveListResultPtr &result) { m_result = result; }

    [[nodiscard]] QSNWebView *qsWebView() const { return m_qsWebView; }
    [[nodiscard]] QPushButton *backBtn() const { return m_backBtn; }
    [[nodiscard]] QPushButton *shareBtn() const { return m_shareBtn; }

    void clickBack();
    void _showShare();
    // The share alert's answer.
    void alertViewClickedButtonAtIndex(int index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();
    QUrl m_url;
    QSNLiveListResultPtr m_result;
    // Becomes null once the web view is deleted, which the methods check before use.
    QPointer<QSNWebView> m_qsWebView;
    QPushButton *m_backBtn = nullptr;
    QPushButton *m_shareBtn = nullptr;
};
