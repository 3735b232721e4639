#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class YAnimationView;

// The kit's own modal status overlay: a transparent layer over the front
// window that takes every touch and shows a small white panel in the
// middle of the screen, with an animated mark and a text (loading dots,
// loading ring, self-hiding error and success messages), a progress disc
// with a percentage, or a notice.
class TRKProgressHUD : public QWidget
{
    Q_OBJECT
public:
    // The panel's show and hide animations run under this key.
    static inline const QString ShowAnimationKey = QStringLiteral("YProgressHUDShowAnimation");
    static constexpr int AutoDismissMs = 1500;

    // The one overlay, made on first use (and again if its window took it
    // down with it).
    static TRKProgressHUD *shareView();

    static void showDefaultAnimationWithStatus(const QString &status);
    static void showLoadCircleAnimationWithStatus(const QString &status);
    // Both close by themselves 1.5 s after the call.
    static void showWithErrorWithStr(const QString &text);
    static void showWithSuccessWithStr(const QString &text);
    // 0...1; a value above 1 closes the overlay.
    static void showProgressWithProgress(float progress);
    // The text in a plain panel (white, or `color`), kept until dismiss().
    static void showNoticeWithStr(const QString &text);
    static void showNoticeWithStr(const QString &text, const QColor &color);
    static void dismiss();

    void showWithStatus(const QString &status, int hudType, float progress);
    void dismissWithIsDelay(bool delay);
    void setLoadHUDWithStr(const QString &text);
    void setProgressHUDWithProgress(float progress);
    void setNoticeViewWithStr(const QString &text);
    // The size `text` takes in the label's present font, in a box of half
    // the screen's width and height, its last visible line truncated.
    [[nodiscard]] QSizeF stringSizeWithStr(const QString &text);

    // Parts, made on first use (the getters) and dropped by the dismissal.
    QWidget *hudView();
    QLabel *noticeLabel();
    YAnimationView *animationView();
    // Without making anything.
    [[nodiscard]] QWidget *currentHudView() const { return m_hudView; }
    [[nodiscard]] QLabel *currentNoticeLabel() const { return m_noticeLabel; }
    [[nodiscard]] YAnimationView *currentAnimationView() const { return m_animationView; }

    [[nodiscard]] int hudType() const { return m_hudType; }
    void setHudType(int type) { m_hudType = type; }
    [[nodiscard]] bool isShow() const { return m_isShow; }
    void setIsShow(bool show) { m_isShow = show; }
    // The value the progress rings show now (-1: no rings).
    [[nodiscard]] float ringProgress() const;

private:
    explicit TRKProgressHUD(const QRect &frame);
    void dropPanelAndMark();
    void putOnWindow();
    void finishDismissal();

    bool m_isShow = false;
    QPointer<QWidget> m_hudView;
    QPointer<QLabel> m_noticeLabel;
    QPointer<YAnimationView> m_animationView;
    int m_hudType = 0;
    QColor m_noticeColor;
};
