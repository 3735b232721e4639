#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>

class QWidget;

// The drawing attributes a phone view keeps on its layer (corner radius,
// clipping to bounds, border, a shape mask), for any widget. It lives as a
// child object of the widget, keeps the widget's mask in step with its size
// and draws the border on top of the widget's own content.
class ViewLayer : public QObject
{
    Q_OBJECT
public:
    // The layer of `view`, made on first use; null for a null view.
    static ViewLayer *of(QWidget *view);
    // The layer if one was made, else null (reading never creates one).
    static ViewLayer *find(const QWidget *view);

    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    [[nodiscard]] qreal borderWidth() const { return m_borderWidth; }
    [[nodiscard]] QColor borderColor() const { return m_borderColor; }
    void setBorder(qreal width, const QColor &color);

    // A shape mask in the view's own coordinates (empty: none).
    [[nodiscard]] QPainterPath maskPath() const { return m_maskPath; }
    void setMaskPath(const QPainterPath &path);

    [[nodiscard]] QWidget *view() const;
    // What shows of the view: the mask path, or the rounded bounds when
    // clipping with a corner radius; empty when the whole view shows.
    [[nodiscard]] QPainterPath visibleShape() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ViewLayer(QWidget *view);
    void apply();

    qreal m_cornerRadius = 0;
    bool m_masksToBounds = false;
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
    QPainterPath m_maskPath;
    QPointer<QWidget> m_border;
};
