#pragma once

#include "pageparts/web/qsnwebhosts.h"
#include "platform/widgets/webpage.h"

#include <QStringList>
#include <QUrl>

#include <functional>

// The one rule for the commands web pages send the app: addresses a page
// asks to load that mean "do this for the user" (log in, pay, follow, go
// back...) rather than "show this". Every web page asks it, for every
// command it takes; a page only says which addresses are its commands and
// which hosts it trusts (the configured hosts unless it names others, as
// the wallet's pages do).
//
// A command acts only when all of these hold:
// - it navigates the main frame: a sub-frame (an advert, an embedded page)
//   never speaks for the user;
// - it did not come through a redirect, whose address a server chose;
// - the page shown is on a trusted host;
// - the document that asked for it is on a trusted host: a foreign frame
//   inside our page may aim a link at the whole page. Until the engine has
//   named that document the request is held (see qh::NavigationRequest),
//   and the page is asked again once it has.
// A command never loads, whether it acts or not.
class QSNWebCommandGate
{
public:
    using Hosts = std::function<bool(const QUrl &)>;
    using Commands = std::function<bool(const QUrl &)>;

    enum class Answer {
        Load,   // not one of the page's commands: the page treats it as any address
        Act,    // the page carries the command out and does not load it
        Refuse, // neither acts nor loads (held ones too: they are asked again)
    };

    // A page whose commands are exactly these address texts.
    explicit QSNWebCommandGate(QStringList commands, Hosts trusted = &QSNWebHosts::isConfiguredHost);
    // A page that reads its commands itself.
    explicit QSNWebCommandGate(Commands commands, Hosts trusted = &QSNWebHosts::isConfiguredHost);

    // What the page does with `request` while it shows `shown`.
    [[nodiscard]] Answer ask(const QUrl &shown, const qh::NavigationRequest &request) const;

    // The rule alone, for a request the page has already read as one of its
    // commands.
    [[nodiscard]] static bool admits(const QUrl &shown, const qh::NavigationRequest &request,
                                     const Hosts &trusted = &QSNWebHosts::isConfiguredHost);

private:
    Commands m_commands;
    Hosts m_trusted;
};
