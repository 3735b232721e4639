#pragma once

#include "qsbaseviewcontroller.h"

#include <QPointer>

#include <functional>

namespace qh {
class AppWindow;
class ImageView;
class TapGesture;
class Timer;
}
class timerView;

// The stand-alone launch advertisement on the stored advert of
// QSAdvertiseModel: the launch picture, the advert picture over its top,
// a skip ring, the advert's display time counted down, and its article
// opened on a tap. The start-up sequence does not use it.
class QSAdvertise : public QSBaseViewController
{
    Q_OBJECT
public:
    using Block = std::function<void()>;
    static constexpr int kViewTag = 54871;

    static QSAdvertise *initAdvLast();
    // Tests: forget the page, so the next call makes a new one.
    static void releaseShared();

    // Keeps the close block and asks the model for the picture. The caller
    // puts the page on screen.
    void showADWith(Block closeAdvertise);
    [[nodiscard]] Block closeAdvertise() const { return m_closeAdvertise; }
    void setCloseAdvertise(Block block) { m_closeAdvertise = std::move(block); }

    void timesout();
    void clearAds();
    void tiaoguo();
    void openADLink();

    qh::ImageView *adBgImageView();
    qh::ImageView *adImageView();
    timerView *skipBtn();
    qh::AppWindow *window();
    [[nodiscard]] static QString getImage();

    [[nodiscard]] double timesLeft() const { return _timesout; }
    [[nodiscard]] bool isDisplayTicking() const;

    QSAdvertise();
    ~QSAdvertise() override;

protected:
    void viewDidLoad() override;

private:
    void __configuse();

    Block m_closeAdvertise;
    double _timesout = 0;
    qh::Timer *_timerout = nullptr;
    qh::Timer *_timer = nullptr;
    qh::TapGesture *_tapGestureRecognizer = nullptr;
    QPointer<qh::ImageView> _adBgImageView;
    QPointer<qh::ImageView> _adImageView;
    QPointer<timerView> _timerView;
    QPointer<qh::AppWindow> _window;
};
