#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// An image view that can turn its picture about its centre, the way a
// spinner picture turns while something loads.
class RotatingImageView : public QWidget
{
    Q_OBJECT
public:
    explicit RotatingImageView(QWidget *parent = nullptr);
    ~RotatingImageView() override;

    void setImage(const QImage &image);
    [[nodiscard]] QImage image() const { return m_image; }

    // Turns from 0 to 2 pi every `periodMs`, without end, under `key`.
    void startRotation(const QString &key, int periodMs);
    void stopRotation(const QString &key);
    [[nodiscard]] bool isRotating(const QString &key) const;
    // The current turn in radians (0 at rest).
    [[nodiscard]] qreal rotation() const { return m_rotation; }
    void setRotation(qreal radians);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    qreal m_rotation = 0;
    QString m_key;
    QPointer<QVariantAnimation> m_animation;
};
