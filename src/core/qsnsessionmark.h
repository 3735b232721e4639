#pragma once

#include "appuserinformation.h"

#include <QString>

// The session a page last asked for what it shows. A page that shows only
// what is the session's (a conversation, the wallet) or the session's
// follows (an author's space, a circle's authors) reloads through its
// __updateData when the session changed since, after a new login: follows
// and favourites made elsewhere, which move the refresh generation too,
// leave it as it is.
class QSNSessionMark
{
public:
    // The page asks now, with the session held now.
    void asked()
    {
        m_token = current();
        m_asked = true;
    }
    // Whether the page has asked, and with another session than the one
    // held now.
    [[nodiscard]] bool changed() const { return m_asked && m_token != current(); }

private:
    static QString current() { return AppUserInformation::shareUserInformation()->GetToken(); }

    QString m_token;
    bool m_asked = false;
};
