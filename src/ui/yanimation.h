#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ProgressView;

// Runs one of four effects on a view it is handed: the login loader (the
// view swells, curves its corners and turns into a disc with a spinning
// ring), the warning shake, the click zoom (every tap shrinks the view to
// 90 % for a moment) and the sideways entry. The view's frame stands for
// the phone layer's bounds and position, ViewLayer for its corner radius
// and mask, qh::ViewTransform for its scale.
class YAnimation : public QObject
{
    Q_OBJECT
public:
    static inline const QString LoginLoaderKey = QStringLiteral("KLoingLoaderAnimation");
    static inline const QString WarningKey = QStringLiteral("KWarningAnimation");
    // Corner-radius animations and the entry share this key on a view, so
    // each replaces whatever ran there before.
    static inline const QString LayerKey = QString();

    using Finished = std::function<void()>;

    explicit YAnimation(QObject *parent = nullptr);
    ~YAnimation() override;

    // --- Login loader --------------------------------------------------------
    void showLoginLoaderAnimationWithView(QWidget *view, const QColor &color);
    // Ignored while a loader runs on this object.
    void setLoaderAnimationView(QWidget *view, const QColor &color);
    void startLoginLoaderAnimation();
    void maskLayer();
    // The ring view of the running loader, made on first use.
    ProgressView *progressView();
    // Ignored while no loader runs.
    void stopYAnimationLoginLoaderAnimaiton();

    // --- Shake, click zoom, entry ----------------------------------------------
    void showWarningAnimationWithView(QWidget *view, Finished finished);
    // Arms the view: each click (a button) or tap (any other view) zooms it.
    void startButtonScaleAnimationTouchUpInsideWithView(QWidget *view, Finished finished);
    void clickZoomAnimation();
    // Direction 1 enters from the left edge, 2 from the screen's right edge;
    // any other direction moves nothing.
    void YAnimationShowTranslationAnimationWithView(QWidget *view, int direction, Finished finished);

    // The shake and the entry report their stop here, finished or not.
    void animationDidStop(bool finished);

    [[nodiscard]] Finished animationFinished() const { return m_animationFinished; }
    void setAnimationFinished(Finished finished) { m_animationFinished = std::move(finished); }

    // --- State (read by the category and by tests) -------------------------------
    [[nodiscard]] QWidget *showAnimationView() const { return m_showAnimationView; }
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] double originalH() const { return m_originalH; }
    [[nodiscard]] double originalW() const { return m_originalW; }
    [[nodiscard]] double originalCornerRadius() const { return m_originalCornerRadius; }
    [[nodiscard]] QWidget *maskView() const { return m_maskView.get(); }
    [[nodiscard]] ProgressView *currentProgressView() const { return m_progressView; }
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    [[nodiscard]] bool isLoadAnimation() const { return m_isLoadAnimation; }

    // The corner radius a view keeps once its animations end (the phone
    // layer's model value); ViewLayer shows the animated one meanwhile.
    [[nodiscard]] static double cornerRadiusOf(const QWidget *view);

private:
    void growTo(double factorW, double factorH, int durationMs, std::function<void(bool)> done);
    void resizeAboutCentre(const QSizeF &size, int durationMs, std::function<void(bool)> done);

    QPointer<QWidget> m_showAnimationView;
    double m_scale = 0;
    double m_originalH = 0;
    double m_originalW = 0;
    double m_originalCornerRadius = 0;
    QPointer<ProgressView> m_progressView;
    std::unique_ptr<QWidget> m_maskView;
    QColor m_backgroundColor;
    bool m_isLoadAnimation = false;
    // Counts loader starts; a start's late steps only act for their own run.
    quint64 m_loaderRun = 0;
    Finished m_animationFinished;
};

// One effect object per view, kept on the view, with a flag that refuses a
// new effect while one is showing. Kinds: 0 login loader, 1 warning shake,
// 2 click zoom, 3 sideways entry.
// Nothing in the app runs these effects.
namespace UIViewYAnimation {

// The view's effect object (null until its first effect) and the flag.
// Both are dynamic properties of the view ("animation", "isShowAnimation"),
// so setting them sends the view a change event.
[[nodiscard]] YAnimation *animation(const QWidget *view);
void setAnimation(QWidget *view, YAnimation *animation);
[[nodiscard]] bool isShowAnimation(const QWidget *view);
void setIsShowAnimation(QWidget *view, bool showing);

void YAnimationShowLoginLoaderAnimationWithBackgroundColor(QWidget *view, const QColor &color);
void YAnimationStopLoginLoaderAnimation(QWidget *view);
void YAnimationShowWarningAnimation(QWidget *view);
void YAnimationShowClickZoomAnimation(QWidget *view);
void YAnimationShowTranslationAnimationWithDirection(QWidget *view, int direction);

void initYAnimationWithColor(QWidget *view, const QColor &color, int kind, int direction);
void startYAnimationWithAnimationType(QWidget *view, int kind, const QColor &color, int direction);

} // namespace UIViewYAnimation
