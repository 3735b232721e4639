#include "reading/comments/qsncommentpost.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "ui/trkinputview.h"

#include <QPlainTextEdit>

namespace QSNCommentPost {

void post(TRKModel *sender, const QString &docid, const QString &text, std::function<void()> posted)
{
    if (!sender)
        return;
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=post"));
    order.parameters = {{QStringLiteral("docid"), docid},
                       {QStringLiteral("comment"), text},
                       {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // The same words on the same article are one comment: sent again while
    // they are out, they wait for that answer; a second post would show
    // them twice.
    order.key = QStringLiteral("comment\n%1\n%2").arg(docid, text);
    order.wait = QStringLiteral("评论发表中");
    // Leaving the wait: the sheet is back with what the user wrote.
    order.left = [] { TRKInputView::shareView()->reopenWithSentText(); };
    order.loginAgain = true;
    order.acted = [text, posted = std::move(posted)](const QSNChange::Outcome &outcome) {
        if (!outcome.taken())
            return;
        if (outcome.left) {
            // Taken after the user left: the sheet that came back with
            // these words goes, so they are not sent twice.
            TRKInputView *sheet = TRKInputView::shareView();
            if (sheet->isOpen() && sheet->inputTextView()->toPlainText() == text)
                sheet->dimss();
            qCInfo(lcApp) << "a comment whose wait was left was taken";
        }
        if (posted)
            posted();
    };
    QSNChange::send(std::move(order));
}

} // namespace QSNCommentPost
