#include "reading/comments/qsncommentpost.h"

#include "core/appuserinformation.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/widgets/progresshud.h"
#include "platform/widgets/imageview.h"
#include "ui/trkinputview.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

namespace QSNCommentPost {

namespace {

const QString kPosting = QStringLiteral("评论发表中");

// A post on its way. The user may leave its wait: the service may have
// taken it all the same, so its answer is still read.
struct Out
{
    QString docid;
    QString text;
    // The user left the wait and has not come back to it.
    bool left = false;
    // What the page that sent (or sent again) runs once it was taken.
    std::function<void()> posted;
};

QList<std::shared_ptr<Out>> &outPosts()
{
    static QList<std::shared_ptr<Out>> posts;
    return posts;
}

std::shared_ptr<Out> outPost(const QString &docid, const QString &text)
{
    for (const std::shared_ptr<Out> &out : std::as_const(outPosts())) {
        if (out->docid == docid && out->text == text)
            return out;
    }
    return {};
}

// Leaving the wait: the sheet is back with what the user wrote.
void waitFor(const std::shared_ptr<Out> &out, TRKModel *sender)
{
    qh::ProgressHud::show(kPosting);
    qh::ProgressHud::keepRequestsWhenLeft();
    qh::ProgressHud::whenLeft(sender, [out] {
        out->left = true;
        TRKInputView::shareView()->reopenWithSentText();
    });
}

// A wait of something else the user does now, which a message would end.
bool otherWaitShows()
{
    const auto kind = qh::ProgressHud::currentKind();
    return kind == qh::ProgressHud::Kind::Spinner || kind == qh::ProgressHud::Kind::Progress;
}

} // namespace

void post(TRKModel *sender, const QString &docid, const QString &text, std::function<void()> posted)
{
    if (!sender)
        return;
    // The same words sent again while the post the user left is still out:
    // that post's answer tells whether the service took them, and a
    // second post would show them twice.
    if (const std::shared_ptr<Out> out = outPost(docid, text)) {
        out->left = false;
        if (posted)
            out->posted = std::move(posted);
        waitFor(out, sender);
        return;
    }
    AppUserInformation *session = AppUserInformation::shareUserInformation();
    const QString token = session->GetToken();
    QPointer<TRKModel> model(sender);
    auto out = std::make_shared<Out>(Out{docid, text, false, posted});
    outPosts().append(out);
    waitFor(out, sender);
    // Gone with its sender (the page closed), the post answers nothing more.
    auto senderGone = std::make_shared<QMetaObject::Connection>();
    const auto done = [out, senderGone] {
        outPosts().removeOne(out);
        QObject::disconnect(*senderGone);
    };
    *senderGone = QObject::connect(sender, &QObject::destroyed, [out] { outPosts().removeOne(out); });
    sender->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=post")),
        {{QStringLiteral("docid"), docid}, {QStringLiteral("comment"), text}, {QStringLiteral("token"), token}},
        [model, docid, text, token, out, done](const QVariant &reply) {
            done();
            if (QSNReplyEnvelope::isContentSuccess(reply)) {
                if (out->left) {
                    // Taken after the user left: the sheet that came back
                    // with these words goes, so they are not sent twice.
                    TRKInputView *sheet = TRKInputView::shareView();
                    if (sheet->isOpen() && sheet->inputTextView()->toPlainText() == text)
                        sheet->dimss();
                    qCInfo(lcApp) << "a comment whose wait was left was taken";
                }
                if (!out->left || !otherWaitShows())
                    qh::ProgressHud::showSuccess(QSNReplyEnvelope::errmsg(reply));
                if (out->posted)
                    out->posted();
                return;
            }
            // Refused after the user left: the sheet holds the words for
            // another try, and nothing more is asked of the user now.
            if (out->left) {
                if (!otherWaitShows())
                    qh::ProgressHud::showError(QSNReplyEnvelope::errmsg(reply));
                return;
            }
            qh::ProgressHud::showError(QSNReplyEnvelope::errmsg(reply));
            if (!QSNReplyEnvelope::isSessionRefusal(reply))
                return;
            AppUserInformation *session = AppUserInformation::shareUserInformation();
            // Refused with the session the post carried: the service no
            // longer knows it. A login made meanwhile is left alone.
            if (AppUserInformation::isLogin() && session->GetToken() == token)
                AppUserInformation::logout();
            session->isLoginWithloninSuccessBlock(
                [model, docid, text, posted = out->posted] {
                    if (model)
                        post(model, docid, text, posted);
                },
                [] {});
        },
        [out, done](const QString &message) {
            done();
            if (!out->left || !otherWaitShows())
                qh::ProgressHud::showError(message);
        });
}

} // namespace QSNCommentPost
