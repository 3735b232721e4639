#pragma once

#include "platform/widgets/alertview.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace qh {

// One navigation the page is about to make, as its owner sees it.
//
// The engine asks about a navigation before it says which document asked
// for it: a link in a foreign frame inside our own page (an advert, an
// embedded video) may target the whole page, and then arrives as a
// main-frame navigation while our page is still shown. A decider that acts
// only for some documents holds such a request: the navigation never loads,
// and once the engine has named the document that asked, every decider is
// asked again, with `initiatorKnown` set. The answer to that second asking
// only says whether to act; a held navigation loads in no case.
//
// A redirect is asked about again, with type Redirect, while the engine
// still names the document that started the navigation: when the user
// follows an ordinary link on our page to another site and that site
// answers 302 with a command address, the initiator is our page. Who chose
// the address is the server (or a page moving itself while it loads), so
// nothing acts through a redirect, wherever it comes from.
// The link `url` stands for, as the page asked for it, or none when its
// query cannot be read one way. The engine hands every address over as a
// QUrl, and QUrl, finding one "%" in a query that starts no escape, escapes
// every "%" of that query once more: "a=%E8&b=%" arrives as
// "a=%25E8&b=%25", just as a page asking for the texts "%E8" and "%" would
// send it. A query with a stray or bad escape has no one reading, and a
// query with a "%25" whose "%" starts no escape once it is undone cannot be
// told from one; neither is a link to act on.
[[nodiscard]] std::optional<QString> askedLink(const QUrl &url);

// Whether `query` holds a "%" that is not followed by two hexadecimal
// digits: form readers part ways on such a query (one keeps the "%",
// another drops it, a third refuses the whole form).
[[nodiscard]] bool hasStrayEscape(QStringView query);

struct NavigationRequest
{
    enum class Type { LinkClicked, FormSubmitted, BackForward, Reload, Typed, Redirect, Other };

    QUrl url;
    Type type = Type::Other;
    bool isMainFrame = true;
    // The origin ("http://host:port/") of the document that asked for the
    // navigation, once known; empty for one the app itself started.
    QUrl initiator;
    bool initiatorKnown = false;
    [[nodiscard]] bool isLinkClick() const { return type == Type::LinkClicked; }
    [[nodiscard]] bool isRedirect() const { return type == Type::Redirect; }

    // Whether `trusted` accepts the document that asked. Before that is
    // known, the request is held (see above) and the answer is false; the
    // caller refuses and does nothing yet. Only main-frame requests are
    // held: a sub-frame's is answered false for good. This says only who
    // asked; what may act at all (never a sub-frame, never a redirect) is
    // the caller's rule, asked before this.
    template<typename Trusted>
    [[nodiscard]] bool askedBy(Trusted &&trusted) const
    {
        if (initiatorKnown)
            return !initiator.isEmpty() && trusted(initiator);
        if (isMainFrame)
            held = true;
        return false;
    }
    [[nodiscard]] bool isHeld() const { return held; }

    // Set through a const request: deciders receive it by reference, and
    // holding is the one answer they give besides yes and no.
    mutable bool held = false;
};

// The page side of a web view: every navigation goes through the owner's
// decision before it happens, and the page's alert and confirm panels
// become our own alerts (or the owner's handlers). One panel of a page
// shows at a time: what the page asks for while one shows is refused, as a
// browser refuses a page that keeps asking.
class WebPage : public QObject
{
    Q_OBJECT
public:
    using Decision = std::function<bool(const NavigationRequest &)>;
    // Shows the page's alert; returns it (null when none shows).
    using AlertHandler = std::function<AlertView *(const QString &message)>;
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
    // Whether a panel of the page shows now.
    [[nodiscard]] bool panelShows() const;

Q_SIGNALS:
    // Every request with the decision taken on it.
    void navigationRequested(const qh::NavigationRequest &request, bool accepted);

private:
    Decision m_decision;
    AlertHandler m_alert;
    ConfirmHandler m_confirm;
    AlertSlot m_panel;
    bool m_confirming = false;
};

} // namespace qh
