#pragma once

#include "core/qsndefaultresult.h"
#include "platform/views/tableviewcell.h"

#include <QPointer>

#include <functional>

class QAbstractButton;
class RowImageButton;
class RowTextView;

namespace qh {
class ImageView;
}

// The follow control of the author space header: a button that is checked
// ("selected") while the reader follows the author. The request goes out and
// the state flips at once; a refused or failed request is said.
namespace QSNgzRequest {
// Unfollow when the button is checked, follow when not; then flips it.
// `confirmed`, when given, hears the follow state the service confirmed
// (true: following), or the state before the tap when the request failed.
void setGZRequest(QAbstractButton *button, const QString &uid,
                  const std::function<void(bool following)> &confirmed = {});
// Shows `following` (a page's record of the author) on such a button; while
// the user's request on it is out, the button keeps what the user asked
// for: a record asked for before it tells the state from before.
void showFollowState(QAbstractButton *button, bool following);
// A follow request with the same handling; the button stays as it is.
// Nothing in the app calls it.
void setMessageRequest(QAbstractButton *button, const QString &uid);
} // namespace QSNgzRequest

// The author row of the search and circle pages: avatar, nickname, profile
// and a follow button whose request the cell sends itself behind the login
// gate, asking before an unfollow. The button is off until the answer. After
// a successful request it runs the page's block; the page updates the record
// and reloads.
class QSNAuthorCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 70;

    explicit QSNAuthorCell(const QString &reuseIdentifier = QStringLiteral("QSNAuthorCell"), QWidget *parent = nullptr);
    ~QSNAuthorCell() override;

    void setCell(const QSNDefaultResultPtr &result);
    [[nodiscard]] QSNDefaultResultPtr result() const { return m_result; }
    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    void setViewController(QObject *page) { m_viewController = page; }
    [[nodiscard]] QObject *viewController() const { return m_viewController; }
    void setAuthorFollowButtonClickBlock(std::function<void()> block) { m_authorFollowButtonClickBlock = std::move(block); }

    qh::ImageView *avatarView = nullptr;
    RowTextView *nameLabel = nullptr;
    RowTextView *descLabel = nullptr;
    RowImageButton *followButton = nullptr;

    // The follow button's action.
    void __followClickEvents(QAbstractButton *sender = nullptr);
    // The request, for a follow as for an unfollow.
    void _cancelFollow();
    // The same for `record`, then `block` after a success; `page` leads
    // through the login.
    static void sendFollow(const QSNDefaultResultPtr &record, const std::function<void()> &block, QObject *page);
    void cancelFollow(QObject *sender) { Q_UNUSED(sender) }
    // Turns the follow button off while a follow or unfollow of the row's
    // author is out, from this row or another showing the same author.
    void showRequestOut();

protected:
    void awakeFromNib();
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRow();

    QSNDefaultResultPtr m_result;
    qint64 m_index = 0;
    QPointer<QObject> m_viewController;
    std::function<void()> m_authorFollowButtonClickBlock;
};
