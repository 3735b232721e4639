#pragma once

#include "community/space/qsnspacemodel.h"
#include "platform/views/gestures.h"
#include "platform/views/scrollview.h"
#include "platform/views/tableviewcell.h"
#include "platform/widgets/alertview.h"
#include "platform/widgets/imageview.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QPushButton;

namespace qh {
class Page;
} // namespace qh

// The visible content of the author space header: round avatar, name,
// verified badge, summary, follow button and three counts.
class QSNSpaceHeaderView : public QWidget, public qh::AlertViewDelegate
{
    Q_OBJECT
public:
    explicit QSNSpaceHeaderView(QWidget *parent = nullptr);

    [[nodiscard]] static QSNSpaceHeaderView *loadView();
    // Nothing in the app calls it.
    [[nodiscard]] static QSNSpaceHeaderView *modelViewWithModel(QSNSpaceModel *model);

    void setModel(QSNSpaceModel *model);
    [[nodiscard]] QSNSpaceModel *model() const { return m_model; }
    // The text with its last character (the unit) in Arial 14, as rich text.
    [[nodiscard]] static QString setLabelAttributedString(const QString &text);
    void clickGZBtn(QAbstractButton *button);
    // Applies the confirmed follow state to the record and the button;
    // `before` is the state the tap set out from.
    [[nodiscard]] std::function<void(bool following)> followConfirmation(bool before);
    void alertView(qh::AlertView *alert, int buttonIndex) override;

    // Height of the summary: 38 folded, 58 once opened.
    void setSummaryHeight(qreal height);
    [[nodiscard]] qreal summaryHeight() const { return m_summaryHeight; }

    QString docNumStr;
    QString followNumStr;
    QString praiseNumStr;

    QLabel *summaryLabel = nullptr;
    QPushButton *moreBtn = nullptr;
    qh::ImageView *headerView = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *peopleLabel = nullptr;
    QPushButton *followBtn = nullptr;
    QPushButton *SXBtn = nullptr;
    QLabel *docNum = nullptr;
    QLabel *followNum = nullptr;
    QLabel *praiseNum = nullptr;

Q_SIGNALS:
    // The service took a follow (true) or an unfollow (false) from here.
    void followConfirmed(bool following);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    void followTapped();

    QPointer<QSNSpaceModel> m_model;
    qreal m_summaryHeight = 38;
    QList<QLabel *> m_captions;
};

// The picture area behind the top of the author space's list: the avatar
// blurred, stretching when the list is pulled down, with the header
// content over it. It reserves its room with the list's top inset and
// follows the list's offset until either goes.
class QSNExpandHeader : public QObject
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 320;
    static constexpr qreal kOpenedHeight = 340;
    static constexpr qreal kSummaryFoldHeight = 38;

    static QSNExpandHeader *expandWithScrollView(qh::ScrollView *scrollView, QObject *parent);
    explicit QSNExpandHeader(QObject *parent = nullptr);
    ~QSNExpandHeader() override;

    void expandWithScrollView(qh::ScrollView *scrollView);
    // The background now, the content on the next turn of the event loop.
    void setModel(QSNSpaceModel *model);
    void scrollViewDidScroll(qh::ScrollView *scrollView);
    void reSizeView();
    // Opens the summary: the area grows to 340 points.
    void openLabel();
    void backViewController();
    void setTitle(const QString &title, const QString &subTitle, const QString &imageURL);

    void setViewController(qh::Page *page) { m_viewController = page; }
    [[nodiscard]] qh::Page *viewController() const { return m_viewController; }

    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] qh::ImageView *expandView() const { return m_expandView; }
    [[nodiscard]] QSNSpaceHeaderView *headerView() const { return m_headerView; }
    [[nodiscard]] qreal expandHeight() const { return m_expandHeight; }
    [[nodiscard]] qh::TapGesture *tapLabel() const { return m_tapLabel; }
    // Whether the blurred picture of the last setModel() is in place.
    [[nodiscard]] bool isBlurred() const { return m_blurred; }
    // Whether the header still follows its list.
    [[nodiscard]] bool isObserving() const;

Q_SIGNALS:
    void imageBlurred();
    void contentFilled();

private:
    QPointer<qh::ScrollView> m_scrollView;
    QPointer<qh::ImageView> m_expandView;
    qreal m_expandHeight = 0;
    QPointer<QSNSpaceHeaderView> m_headerView;
    QPointer<qh::TapGesture> m_tapLabel;
    QPointer<qh::Page> m_viewController;
    QMetaObject::Connection m_observer;
    bool m_blurred = false;
    quint64 m_fill = 0;
};

// A row with the author summary and a follow button (no page shows it).
class QSNSpaceHeadCell : public qh::TableViewCell, public qh::AlertViewDelegate
{
    Q_OBJECT
public:
    explicit QSNSpaceHeadCell(const QString &reuseIdentifier = QStringLiteral("QSNSpaceHeadCell"), QWidget *parent = nullptr);

    void setModel(QSNSpaceModel *model);
    void clickGZBtn(QAbstractButton *button);
    void alertView(qh::AlertView *alert, int buttonIndex) override;
    void setViewController(QObject *page) { m_viewController = page; }

    [[nodiscard]] QSNSpaceModel *spaceModel() const { return m_spaceModel; }
    [[nodiscard]] QString uid() const { return m_uid; }

    QLabel *summaryLabel = nullptr;
    QPushButton *GZBtn = nullptr;
    QLabel *docnumLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QObject> m_viewController;
    QPointer<QSNSpaceModel> m_spaceModel;
    QString m_uid;
};
