#pragma once

#include "platform/views/scrollview.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace qh {
class ImageView;
class Page;
} // namespace qh

// A header over the top of a scroll view that collapses as the content
// scrolls up: it slides up until a 60-point bar is left, its picture moves
// down against it, the title moves down and shrinks from 20 to 16 points,
// the subtitle fades out and the page's navigation bar fades in.
class TQHeaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal CollapsedHeight = 60;

    explicit TQHeaderView(const QRect &frame = {}, QWidget *parent = nullptr);
    ~TQHeaderView() override;

    // Builds the picture and the two labels for the header's present size.
    void setBackGroudImageURL(const QString &imageURL, const QString &title, const QString &subTitle);
    void updateSubViewsWithScrollOffset(const QPointF &offset);

    // Set both before the header is put into a view.
    [[nodiscard]] qh::Page *viewController() const { return m_viewController; }
    void setViewController(qh::Page *page) { m_viewController = page; }
    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    void setScrollView(qh::ScrollView *scrollView) { m_scrollView = scrollView; }
    [[nodiscard]] QPointF prePoint() const { return m_prePoint; }
    void setPrePoint(const QPointF &point) { m_prePoint = point; }

    [[nodiscard]] qh::ImageView *backImageView() const { return m_backImageView; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel *subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] qreal subTitleAlpha() const { return m_subTitleAlpha; }
    [[nodiscard]] int titleHeight() const { return m_titleHeight; }
    [[nodiscard]] int titleY() const { return m_titleY; }

protected:
    bool event(QEvent *event) override;

private:
    void willMoveToSuperview(QWidget *newSuperview);

    QPointer<qh::Page> m_viewController;
    QPointer<qh::ScrollView> m_scrollView;
    QPointer<qh::ImageView> m_backImageView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_subTitleLabel;
    QPointF m_prePoint;
    int m_titleHeight = 0;
    int m_titleY = 0;
    int m_subTitleHeight = 0;
    int m_subTitleY = 0;
    qreal m_subTitleAlpha = 1;
    QPointer<qh::ScrollView> m_observed;
    QMetaObject::Connection m_observer;
};

// A scroll view with a full-size background picture, meant to follow a
// table's offset. Its observer is set up while it is made, before a table
// can be given, so it follows nothing unless __configuseObserver() is run
// again after setTableView().
class QSNScrollNavView : public qh::ScrollView
{
    Q_OBJECT
public:
    explicit QSNScrollNavView(const QRectF &frame = {}, QWidget *parent = nullptr);

    void __initView();
    void __configuseObserver();
    void scrollDidTableView(const QPointF &offset);

    [[nodiscard]] qh::ScrollView *tableView() const { return m_tableView; }
    void setTableView(qh::ScrollView *tableView) { m_tableView = tableView; }
    [[nodiscard]] qh::ImageView *backgroundView() const { return m_backgroundView; }
    void setBackgroundView(qh::ImageView *view) { m_backgroundView = view; }

private:
    QPointer<qh::ScrollView> m_tableView;
    QPointer<qh::ImageView> m_backgroundView;
    QMetaObject::Connection m_observer;
};
