#pragma once

#include "platform/views/page.h"
#include "platform/views/scrollview.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

class QWheelEvent;

namespace qh {
class ImageView;
}

// The dots under the welcome pictures.
class QSNPageControl : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setNumberOfPages(int pages);
    [[nodiscard]] int numberOfPages() const { return m_pages; }
    void setCurrentPage(int page);
    [[nodiscard]] int currentPage() const { return m_current; }
    void setPageIndicatorTintColor(const QColor &color);
    void setCurrentPageIndicatorTintColor(const QColor &color);
    // Where dot `index` is drawn, in the control's coordinates.
    [[nodiscard]] QRectF dotRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    QColor m_tint = Qt::lightGray;
    QColor m_currentTint = Qt::darkGray;
};

// The welcome pages of the very first start: four full-screen pictures to
// swipe through, page dots, and an enter button on the last picture that
// hands over to the tab bar. It also owns the first-start mark.
class QSNWelcomeViewController : public qh::Page
{
    Q_OBJECT
public:
    static inline const QString kFristStartKey = QStringLiteral("QSNWelcomeViewControllerFristStartKey");
    static constexpr int kPageCount = 4;

    static QSNWelcomeViewController *firstStartManager();
    // Tests: forget the page, so the next call makes a new one.
    static void releaseShared();

    // True while the store holds nothing under the first-start mark.
    [[nodiscard]] bool isFristStart() const;
    // Stores the mark (at once, before the user has seen anything) and
    // builds the pages.
    void showFristStartView();
    void setUpScrllView();
    void setUpPageControl();
    void addEnterButton(qh::ImageView *imageView);
    void enterAPP();
    void scrollViewDidScroll(qh::ScrollView *scrollView);

    [[nodiscard]] QSNPageControl *pageControl() const { return m_pageControl; }
    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] QAbstractButton *enterButton() const { return m_enterButton; }

    void viewWillAppear(bool animated) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSNWelcomeViewController();
    // A notch of a mouse wheel turns one page; false for other wheels.
    bool wheelTurnsPage(const QWheelEvent *event);

    int m_wheelPage = 0;   // where the last notch sent the pages
    bool m_wheelSliding = false;
    int m_wheelAngle = 0;  // a high-resolution wheel's turn towards a notch
    QPointer<QSNPageControl> m_pageControl;
    QPointer<qh::ScrollView> m_scrollView;
    QPointer<QAbstractButton> m_enterButton;
};

// A second welcome view that nothing creates: pictures in a red scroll
// view, laid over the first normal window on the main screen.
class QSNFirstStartView : public QWidget
{
    Q_OBJECT
public:
    static QSNFirstStartView *firstStartManager();
    explicit QSNFirstStartView(const QRect &frame, QWidget *parent = nullptr);

    void showFristStartView();
    void _configuseView();
    [[nodiscard]] qh::ScrollView *scrollView() const { return _scrollView; }

private:
    qh::ScrollView *_scrollView = nullptr;
};
