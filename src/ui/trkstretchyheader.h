#pragma once

#include "platform/views/scrollview.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QAbstractButton;
namespace qh {
class ImageView;
class Page;
} // namespace qh

// A 200-point picture behind the top of a scroll view's content with a
// title and a subtitle over it; pulling the content down past the picture
// stretches the picture with the pull. The loaded picture is shown
// blurred. It follows the scroll view's offset until either goes.
class TRKStretchyHeader : public QObject
{
    Q_OBJECT
public:
    static constexpr qreal ExpandHeight = 200;

    // Makes a header in `scrollView`; the caller keeps it (`parent`).
    static TRKStretchyHeader *expandWithScrollView(qh::ScrollView *scrollView, QObject *parent);

    explicit TRKStretchyHeader(QObject *parent = nullptr);
    ~TRKStretchyHeader() override;

    void expandWithScrollView(qh::ScrollView *scrollView);
    // Texts on the next turn of the event loop; the picture blurred once
    // its load ends (the placeholder "pic_default" when it fails).
    void setTitle(const QString &title, const QString &subTitle, const QUrl &imageURL);
    void scrollViewDidScroll(qh::ScrollView *scrollView);
    void reSizeView();
    // Pops the page's navigation stack.
    void backViewController();

    [[nodiscard]] qh::Page *viewController() const { return m_viewController; }
    void setViewController(qh::Page *page) { m_viewController = page; }

    [[nodiscard]] qh::ImageView *expandView() const { return m_expandView; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitleLabel; }
    [[nodiscard]] qh::ScrollView *scrollView() const { return m_scrollView; }
    [[nodiscard]] qreal expandHeight() const { return m_expandHeight; }

Q_SIGNALS:
    // The blurred picture is in place (after each setTitle()).
    void imageBlurred();

private:
    QPointer<qh::ScrollView> m_scrollView;
    QPointer<qh::ImageView> m_expandView;
    qreal m_expandHeight = 0;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_subtitleLabel;
    QPointer<qh::Page> m_viewController;
    QMetaObject::Connection m_observer;
};
