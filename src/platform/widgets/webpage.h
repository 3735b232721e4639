#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace qh {

// One navigation the page is about to make, as its owner sees it.
struct NavigationRequest
{
    enum class Type { LinkClicked, FormSubmitted, BackForward, Reload, Typed, Redirect, Other };

    QUrl url;
    Type type = Type::Other;
    bool isMainFrame = true;
    [[nodiscard]] bool isLinkClick() const { return type == Type::LinkClicked; }
};

// The page side of a web view: every navigation goes through the owner's
// decision before it happens, and the page's alert and confirm panels
// become our own alerts (or the owner's handlers).
class WebPage : public QObject
{
    Q_OBJECT
public:
    using Decision = std::function<bool(const NavigationRequest &)>;
    using AlertHandler = std::function<void(const QString &message)>;
    using ConfirmHandler = std::function<bool(const QString &message)>;

    explicit WebPage(QObject *parent = nullptr);

    // Returns false to refuse the navigation. Without a decision every
    // navigation to a web address goes ahead and command URLs are refused.
    void setDecision(Decision decision) { m_decision = std::move(decision); }
    void setAlertHandler(AlertHandler handler) { m_alert = std::move(handler); }
    void setConfirmHandler(ConfirmHandler handler) { m_confirm = std::move(handler); }

    // What the engine asks of the page.
    bool acceptNavigationRequest(const NavigationRequest &request);
    void javaScriptAlert(const QString &message);
    bool javaScriptConfirm(const QString &message);

Q_SIGNALS:
    // Every request with the decision taken on it.
    void navigationRequested(const qh::NavigationRequest &request, bool accepted);

private:
    Decision m_decision;
    AlertHandler m_alert;
    ConfirmHandler m_confirm;
};

} // namespace qh
