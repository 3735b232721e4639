/*
 * Declares a page that shows one web address, set with setUrl or taken from a news item record set
 * with setPost, in a web view that reports its loads to the page itself. A thin strip drawn under
 * the navigation bar shows the load progress. The strip keeps only a width and an alpha, which its
 * own paintEvent draws from. The page holds the strip, a timer and two animations through guarded
 * pointers, so each reads as null once its object is destroyed.
 */
#pragma once

#include "reading/newspaper/qspost.h"

#include "platform/widgets/webview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointer>

#include <optional>

class QVariantAnimation;

namespace qh {
class Timer;
}

// The thin strip under the navigation bar of a light application page.
class QSLightProgressStrip : public QWidget
{
    Q_OBJECT
public:
    explicit QSLightProgressStrip(QWidget *parent = nullptr);
    [[nodiscard]] double stripWidth() const { return m_width; }
    void setStripWidth(double width);
    [[nodiscard]] double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_width = 0;
    double m_alpha = 1;
};

// One web address (given directly or taken from a news item record) with a
// simulated progress strip under the navigation bar. Links to the web
// host's "/api.php" (where the wallet's pay links live) go to the pay page.
class QSLightApplicationViewController : public QSBaseViewController, public qh::WebViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)
public:
    static inline const QString kClassName = QStringLiteral("QSLightApplicationViewController");
    static inline const QString kPayPageClass = QStringLiteral("QSPayViewController");

    explicit QSLightApplicationViewController(QWidget *parent = nullptr);
    ~QSLightApplicationViewController() override;

    // Points into m_post, so the result is null until setPost has run and is valid only until the
    // next setPost or until the page is destroyed.
    [[nodiscard]] const QSPost *post() const { return m_post ? &*m_post : nullptr; }
    void setPost(const QSPost &post) { m_post = post; }
    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }

    // Return copies of stored strings, which stay empty until the page assigns them.
    [[nodiscard]] QString currentUrl() const { return m_currentUrl; }
    [[nodiscard]] QString shareTitle() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool isTimerRunning() const;
    [[nodiscard]] QSLightProgressStrip *progressView() const { return m_progressView; }
    [[nodiscard]] qh::WebView *webView() const { return m_webView; }

    // Whether `url` is the web host's "/api.php" address over plain HTTP.
    [[nodiscard]] static bool isPayAddress(const QUrl &url);

    void leftDrawerButtonPress();
    void refresh();
    void showMoreContent();
    void sharePostByType(int type);
    void updateProgress();
    void setProgress(double progress, bool hiddenWhenFinished);
    void invalidateTimer();

    bool webViewShouldStartLoad(qh::WebView *webView, const qh::NavigationRequest &request) override;
    void webViewDidStartLoad(qh::WebView *webView) override;
    void webViewDidFinishLoad(qh::WebView *webView) override;
    void webViewDidFailLoad(qh::WebView *webView, const QString &error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] double barWidth() const;
    void placeStrip();

    // Stays empty until setPost is called. setPost does not touch m_url, so a page can hold both a
    // record and a separate address.
    std::optional<QSPost> m_post;
    QString m_url;
    qh::WebView *m_webView = nullptr;
    QString m_currentUrl;
    QString m_title;
    QString m_subtitle;
    // QPointer members read as null once their objects are deleted, so each can be tested before
    // use without tracking its lifetime.
    QPointer<QSLightProgressStrip> m_progressView;
    double m_progress = 0;
    QPointer<qh::Timer> m_timer;
    QPointer<QVariantAnimation> m_widthAnimation;
    QPointer<QVariantAnimation> m_fadeAnimation;
};
