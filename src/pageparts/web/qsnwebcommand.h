#pragma once

#include "platform/widgets/webpage.h"

#include <QString>

// What a request a page wants to load means to the app: an ordinary
// address to load, or one of the commands pages send (login, article and
// pay links, gallery, comment list, follow, reply, author space).
struct QSNWebCommand
{
    enum class Kind {
        Load,        // not a command: the web view loads it
        Unlogin,     // "action:unlogin": the login gate
        Article,     // an article link: `value` is the document id
        Pay,         // a pay link: `value` is the whole address
        Gallery,     // `value` is the number after the last dash (the page's "idx" decides)
        CommentList, // `value` is the document id
        Follow,      // `value` is the author's user id
        Unfollow,    // `value` is the author's user id
        Reply,       // `value` is the user name, `value2` the first dash field
        AuthorSpace, // the stored record's author
        Ignored,     // handled without doing anything (no pictures, or a script command resolved on another host)
    };

    Kind kind = Kind::Load;
    QString value;
    QString value2;

    // Whether the web view may load the request.
    [[nodiscard]] bool load() const { return kind == Kind::Load; }
    [[nodiscard]] bool operator==(const QSNWebCommand &other) const = default;
};

// What the asking page brings to the decision.
struct QSNWebContext
{
    // The picture list of the article record (0 when none was given).
    int pictureCount = 0;
};
