#pragma once

#include "platform/widgets/imageview.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// What a list shows in place of rows when a load failed or the list is
// empty: a picture, a grey line of text and, for some kinds, a button to the
// first tab. Pages put it in the table's footer and choose its kind.
class TRKRefreshNotDatasView : public QWidget
{
    Q_OBJECT
public:
    enum NotDataType : long {
        LoadFailure = 0,     // a touch posts "TRKPullToRefreshNotificationReLoading"
        NoData = 1,
        NothingFound = 2,
        NoHistory = 3,
        NoFavourites = 4,
        NoActivities = 5,
        NoComments = 6,
        NoMessages = 7,
    };

    explicit TRKRefreshNotDatasView(const QRectF &frame, QWidget *parent = nullptr);

    void setNotDataType(long type);
    void setType(long type);
    [[nodiscard]] long type() const { return m_type; }

    [[nodiscard]] qh::ImageView *imageView() const { return m_imageView; }
    void setImageView(qh::ImageView *view) { m_imageView = view; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    void setTitleLabel(QLabel *label) { m_titleLabel = label; }
    // The button of the kinds 3 to 6 (null before any of them was set).
    [[nodiscard]] QAbstractButton *sbsbButton() const { return m_sbsbButton; }
    // The arrow of the comments kind (null before it was set).
    [[nodiscard]] qh::ImageView *arrowView() const { return m_arrowView; }
    // Resource name of the picture shown now.
    [[nodiscard]] QString imageName() const { return m_imageName; }

    // The fixed text of a kind (empty for unknown kinds).
    [[nodiscard]] static QString textForType(long type);

    // Selects the first tab ("首页") of the app's tab container.
    void enterQGG();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    qh::ImageView *__imageView();
    QLabel *__titleLabel();
    void __configuseNotDatasLoadfailureView();
    void __configuseNotDatasViewWithTitle(const QString &title);
    void __changeLabelAndImage(long type);
    void setImageNamed(const QString &name);

    QPointer<qh::ImageView> m_imageView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QAbstractButton> m_sbsbButton;
    QPointer<qh::ImageView> m_arrowView;
    QString m_imageName;
    long m_type = 0;
};
