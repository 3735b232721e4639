#pragma once

#include "qsbaseviewcontroller.h"

#include <QPointer>

#include <functional>

namespace qh {
class Timer;
}
class QSNAdvertiseModel;
class QSNAdvertiseView;

// The launch advertisement shown on every start but the first: the launch
// picture, then the current advert ("Adv&a=startup") with its countdown
// ring. It closes (runs closeAdvertiseBlock) when the advert's display time
// has run out, when the service has not answered within 4 seconds, or when
// the user taps an advert that names an article or a link, which then
// opens on the tab bar's visible stack.
class QSNAdvertiseViewController : public QSBaseViewController
{
    Q_OBJECT
public:
    using Block = std::function<void()>;
    enum class State { Waiting, Showing, Closed };
    Q_ENUM(State)

    // The one page of the run.
    static QSNAdvertiseViewController *initAdvertise();
    // Tests: forget the page, so the next call makes a new one.
    static void releaseShared();

    void setCloseAdvertiseBlock(Block block) { m_closeAdvertiseBlock = std::move(block); }
    [[nodiscard]] Block closeAdvertiseBlock() const { return m_closeAdvertiseBlock; }
    void setFinishAdvertiseBlock(Block block) { m_finishAdvertiseBlock = std::move(block); }
    [[nodiscard]] Block finishAdvertiseBlock() const { return m_finishAdvertiseBlock; }
    void setFailureAdvertiseBlock(Block block) { m_failureAdvertiseBlock = std::move(block); }
    [[nodiscard]] Block failureAdvertiseBlock() const { return m_failureAdvertiseBlock; }

    void _configuseView();
    void _requestNetworking(qint64 page);
    void _advertiseTimeout();
    void _setAdImage();
    void _closeAdvertise();
    void _clickAdvertise();

    // "simgurl", "mimgurl" or "imgurl": the advert field holding the
    // picture for this screen (or for a screen `height` points tall).
    [[nodiscard]] static QString selectImageOfScreen();
    [[nodiscard]] static QString selectImageOfScreen(qreal height);

    [[nodiscard]] QSNAdvertiseView *advertiseView() const { return _advertiseView; }
    [[nodiscard]] QSNAdvertiseModel *advertiseModel() const { return _advertiseModel; }
    [[nodiscard]] double timeout() const { return _timeout; }
    [[nodiscard]] double adTimeInterval() const { return _adTimeInterval; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] int closeCount() const { return m_closeCount; }

    QSNAdvertiseViewController();
    ~QSNAdvertiseViewController() override;

protected:
    void viewDidLoad() override;
    // Esc and Return are the desktop's tap on the countdown ring.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void runClose();

    QSNAdvertiseView *_advertiseView = nullptr;
    QSNAdvertiseModel *_advertiseModel = nullptr;
    double _timeout = 0;
    qh::Timer *_outTimer = nullptr;
    double _adTimeInterval = 0;
    qh::Timer *_adTimer = nullptr;
    Block m_closeAdvertiseBlock;
    Block m_finishAdvertiseBlock;
    Block m_failureAdvertiseBlock;
    State m_state = State::Waiting;
    int m_closeCount = 0;
};
