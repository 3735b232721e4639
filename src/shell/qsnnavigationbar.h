#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;


namespace qh {
class BarButton;
class Page;
class ScrollView;
} // namespace qh

class QSNNavigationBarSpinner;

// The 64-point bar that pages with a large picture header lay over their
// content in place of the stack's own bar. It is transparent while the
// header is in view and takes on the brand colour as the list scrolls up
// (plain mode) or fades out as the header is pulled down (theme mode, which
// both of its pages use). Only the background's and the title's alpha move;
// they always move together.
class QSNNavigationBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isTheme READ isTheme WRITE setIsTheme)
public:
    // Offsets (points) of the fade, the snap and the pull trigger.
    static constexpr qreal kThemeFadeRange = 180;
    static constexpr qreal kPlainFadeRange = 100;
    static constexpr qreal kPullTriggerOffset = -250;
    static constexpr int kSpinnerStopDelayMs = 3000;

    // A new bar of the screen's width and 64 points high. The page is only
    // a parent for ownership; the bar keeps no reference to it.
    [[nodiscard]] static QSNNavigationBar *customeNavigationBarWithViewController(QWidget *page);
    QSNNavigationBar(const QRect &frame, QWidget *page);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;

    // Adds another right button; an earlier one stays on the bar. The
    // action runs on tap while `target` lives.
    void setRightButtonWithTarget(QObject *target, std::function<void()> action, const QString &imageName);

    // YES starts the spinner at once; NO stops it after three seconds (on
    // the app clock). A later YES does not cancel a pending stop.
    void isShowActivityIndicatorView(bool show);
    void stop();
    [[nodiscard]] bool isSpinnerAnimating() const;
    // The spinner; it hangs half below the bar, beside it in the bar's parent.
    [[nodiscard]] QWidget *spinnerView() const;

    // Calls `block` with !isRefresh once the list is pulled 250 points down.
    void refreshWithScroll(qh::ScrollView *scrollView, bool isRefresh, const std::function<void(bool)> &block);
    void scrollViewDidScroll(qh::ScrollView *scrollView);
    void scrollViewWillScrollEnd(qh::ScrollView *scrollView);

    // The same three rules on a plain vertical content offset.
    void refreshWithOffset(qreal y, bool isRefresh, const std::function<void(bool)> &block);
    void scrollToOffset(qreal y);
    void scrollEndAtOffset(qreal y);

    [[nodiscard]] bool isTheme() const { return m_isTheme; }
    void setIsTheme(bool isTheme) { m_isTheme = isTheme; }

    // Alpha of the background and the title (always equal).
    [[nodiscard]] qreal barAlpha() const { return m_alpha; }

    // The fade and the snap as pure functions of the offset.
    [[nodiscard]] static qreal fadeAlpha(qreal y, bool theme);
    [[nodiscard]] static qreal snapAlpha(qreal y, bool theme);
    // s(v): sizes follow the screen height above 480 points.
    [[nodiscard]] static qreal scaled(qreal v);

    // Pops the selected tab's stack, whatever stack the bar's page is in.
    Q_INVOKABLE void __popViewController();

    [[nodiscard]] qh::BarButton *backButton() const { return m_lefButton; }
    [[nodiscard]] qh::BarButton *rightButton() const { return m_rightButton; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void __configuseView();
    void setAlphas(qreal alpha);

    qh::BarButton *m_lefButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QSNNavigationBarSpinner *m_activityIndicatorView = nullptr;
    qh::BarButton *m_rightButton = nullptr;
    bool m_isTheme = false;
    qreal m_alpha = 0;
};
