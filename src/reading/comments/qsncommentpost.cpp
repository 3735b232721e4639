#include "reading/comments/qsncommentpost.h"

#include "core/appuserinformation.h"
#include "core/qsnchange.h"
#include "core/qsnreplyenvelope.h"
#include "core/trkmodel.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/page.h"
#include "ui/trkinputview.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace QSNCommentPost {

std::optional<bool> foundIn(const QVariant &reply, const QString &uid, const QString &text, const QStringList &shownIds)
{
    const QVariant data = QSNReplyEnvelope::data(reply);
    if (!QSNReplyEnvelope::isContentSuccess(reply) || (data.isValid() && data.typeId() != QMetaType::QVariantList))
        return std::nullopt;
    // The service keeps a comment trimmed.
    const QString words = text.trimmed();
    for (const QVariant &item : data.toList()) {
        const QVariantMap comment = item.toMap();
        if (QSNReplyEnvelope::textValue(comment.value(QStringLiteral("uid"))) == uid
            && QSNReplyEnvelope::textValue(comment.value(QStringLiteral("comment"))).trimmed() == words
            && !shownIds.contains(QSNReplyEnvelope::textValue(comment.value(QStringLiteral("id"))))) {
            return true;
        }
    }
    return false;
}

void post(qh::Page *page, TRKModel *sender, const QString &docid, const QString &text, const QStringList &shownIds,
          std::function<void()> posted)
{
    if (!sender)
        return;
    TRKInputView *sheet = TRKInputView::shareView();
    // The sheet's receiver that sent these words, for words that come back.
    const TRKInputView::InputCompeleteBlock receiver = sheet->inputCompeleteBlock();
    // What the user typed, without a reply's "@name " before it.
    const QString typed = sheet->inputTextView()->toPlainText();
    QSNChange::Order order;
    order.url = qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=post"));
    order.parameters = {{QStringLiteral("docid"), docid},
                       {QStringLiteral("comment"), text},
                       {QStringLiteral("token"), AppUserInformation::shareUserInformation()->GetToken()}};
    // One comment out per article: the same words sent again wait for that
    // answer (a second post would show them twice); other words are
    // refused until it is in.
    order.key = QStringLiteral("comment\n") + docid;
    order.values = text;
    order.page = page;
    order.wait = QStringLiteral("评论发表中");
    // Leaving the wait: the sheet is back with what the user wrote.
    order.left = [] { TRKInputView::shareView()->reopenWithSentText(); };
    order.loginAgain = true;
    order.readBack = QSNChange::ReadBack{
        qh::AppConfig::instance().contentUrl(QStringLiteral("Comment&a=latest")),
        {{QStringLiteral("docid"), docid}, {QStringLiteral("page"), QStringLiteral("1")}},
        [uid = AppUserInformation::shareUserInformation()->uid(), text, shownIds](const QVariant &reply) {
            return foundIn(reply, uid, text, shownIds);
        }};
    QPointer<qh::Page> asker(page);
    order.acted = [text, typed, receiver, asker, posted = std::move(posted)](const QSNChange::Outcome &outcome) {
        TRKInputView *sheet = TRKInputView::shareView();
        if (outcome.result == QSNChange::Result::Failed) {
            // Never reached the service, or unknown: the words are the
            // user's still, back where they were typed (unless the user
            // has gone on, or writes something else now).
            if (asker && asker->isFrontPage() && !sheet->isOpen())
                sheet->reopenWith(typed, receiver);
            return;
        }
        if (!outcome.taken())
            return;
        if (outcome.left || outcome.readBack) {
            // Taken after the user left, or read back: the sheet that came
            // back with these words goes, so they are not sent twice.
            if (sheet->isOpen() && sheet->inputTextView()->toPlainText() == typed)
                sheet->dimss();
            qCInfo(lcApp) << "a comment whose answer the user did not wait for was taken";
        }
        if (posted)
            posted();
    };
    order.told = [](const QSNChange::Outcome &outcome) {
        // Read back, there is no word of the service's to tell.
        if (outcome.taken() && outcome.readBack)
            return QSNChange::Told::success(QStringLiteral("评论成功"));
        return QSNChange::defaultTold(outcome);
    };
    if (!QSNChange::send(std::move(order))) {
        // Refused while another comment is out: the words stay the user's.
        sheet->reopenWith(typed, receiver);
    }
}

} // namespace QSNCommentPost
