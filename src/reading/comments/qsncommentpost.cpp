#include "reading/comments/qsncommentpost.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/imageview.h"
#include "ui/trkinputview.h"

#include <QPointer>

namespace QSNCommentPost {

void post(TRKModel *sender, const QString &docid, const QString &text, std::function<void()> posted)
{
    if (!sender)
        return;
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    const QString token = session->GetToken();
    QPointer<TRKModel> model(sender);
    qh::ProgressHud::show(QStringLiteral("评论发表中"));
    // Left while it goes out (Esc, back): the post ends unsent, and the
    // sheet is back with what the user wrote.
    qh::ProgressHud::whenLeft(sender, [] { TRKInputView::shareView()->reopenWithSentText(); });
    sender->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=post")),
        {{QStringLiteral("docid"), docid}, {QStringLiteral("comment"), text}, {QStringLiteral("token"), token}},
        [model, docid, text, token, posted](const QVariant &reply) {
            if (QSNReplyEnvelope::isContentSuccess(reply)) {
                qh::ProgressHud::showSuccess(QSNReplyEnvelope::errmsg(reply));
                if (posted)
                    posted();
                return;
            }
            qh::ProgressHud::showError(QSNReplyEnvelope::errmsg(reply));
            if (QSNReplyEnvelope::errcode(reply) != kNeedLogin)
                return;
            AppUserInformation *session = AppUserInformation::shareUserInformation();
            // Refused with the session the post carried: the service no
            // longer knows it. A login made meanwhile is left alone.
            if (AppUserInformation::isLogin() && session->GetToken() == token)
                AppUserInformation::logout();
            session->isLoginWithloninSuccessBlock(
                [model, docid, text, posted] {
                    if (model)
                        post(model, docid, text, posted);
                },
                [] {});
        },
        [](const QString &message) { qh::ProgressHud::showError(message); });
}

} // namespace QSNCommentPost
