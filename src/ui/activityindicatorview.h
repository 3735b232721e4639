#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The small grey spinner of list footers: twelve spokes turning while
// animating, hidden while stopped.
class ActivityIndicatorView : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr);
    ~ActivityIndicatorView() override;

    static constexpr int kSize = 20;

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const;
    // Centres the spinner on `point` of its parent.
    void setCenter(const QPointF &point);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QVariantAnimation> m_animation;
    int m_step = 0;
};
