#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qh {

// A layer that covers a whole window, dims it and takes every touch; the
// content (an alert panel, a sheet) is its child and is placed by a layout
// function whenever the window changes size. It stays above whatever is
// added to the window after it, and while it shows it has the keyboard and
// nothing behind it takes keys, the wheel or touches. Without a window the
// layer is a phone-sized top-level window of its own.
class DimmedOverlay : public QWidget
{
    Q_OBJECT
public:
    using Layout = std::function<void(DimmedOverlay *overlay)>;

    DimmedOverlay(QWidget *window, const QColor &dim);

    void setPlacement(Layout layout) { m_layout = std::move(layout); relayout(); }
    void setOutsideTap(std::function<void()> tap);
    void setDim(const QColor &dim) { m_dim = dim; update(); }
    void relayout();
    [[nodiscard]] bool isOwnWindow() const { return m_ownWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QColor m_dim;
    Layout m_layout;
    std::function<void()> m_outsideTap;
    bool m_ownWindow = false;
};

} // namespace qh
