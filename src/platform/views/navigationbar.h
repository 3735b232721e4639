#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace qh {

// The bar at the top of a navigation stack: status-bar strip plus a 44-point
// row with a left item, a centred title (or title view) and a right item.
// Background colour and its alpha are separate so a page can fade the bar
// without losing its colour.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationBar(QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);       // borrowed, not owned
    [[nodiscard]] QWidget *leftItem() const { return m_left; }
    void setLeftItem(QWidget *item);        // borrowed, not owned
    [[nodiscard]] QWidget *rightItem() const { return m_right; }
    void setRightItem(QWidget *item);       // borrowed, not owned

    [[nodiscard]] QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] qreal backgroundAlpha() const { return m_alpha; }
    void setBackgroundAlpha(qreal alpha);
    [[nodiscard]] QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    // Colour of text items that set none of their own.
    [[nodiscard]] QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);
    // Translucent bars let the page extend under them.
    [[nodiscard]] bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    // The 1-point line under the bar (a QLabel, as image views are here).
    [[nodiscard]] QLabel *hairline() const { return m_hairline; }
    [[nodiscard]] QLabel *titleLabel() const { return m_titleLabel; }

    // Height with the status-bar strip.
    [[nodiscard]] static qreal barHeight();

Q_SIGNALS:
    void tapped(const QPointF &pos); // a tap on the bar itself, in bar points
    void appearanceChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();

    QLabel *m_titleLabel = nullptr;
    QLabel *m_hairline = nullptr;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    QColor m_background;
    QColor m_titleColor;
    QColor m_tint;
    qreal m_alpha = 1.0;
    bool m_translucent = false;
    bool m_pressed = false;
};

} // namespace qh
