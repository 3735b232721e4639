#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace qh {

// The toolkit's one way to draw a decoration that overhangs its view (a
// badge sticking out over a button's corner, a spinner hanging below a
// bar). Qt clips children to their parent, so the decoration is made a
// sibling of its anchor instead, raised above it, and kept at `frame` in the
// anchor's coordinates: it follows the anchor's moves, size, stacking,
// parent and visibility, and is deleted with it. An anchor without a parent
// (a window of its own) keeps the decoration as a child.
//
//     m_dot = new qh::ImageView;
//     qh::Overhang::attach(button, m_dot, QRectF(36, -4, 8, 8))->setShown(true);
class Overhang : public QObject
{
    Q_OBJECT
public:
    static Overhang *attach(QWidget *anchor, QWidget *decoration, const QRectF &frame);
    // The overhang a decoration was attached with, or null.
    [[nodiscard]] static Overhang *of(const QWidget *decoration);

    [[nodiscard]] QWidget *anchor() const { return m_anchor; }
    [[nodiscard]] QWidget *decoration() const { return m_decoration; }
    [[nodiscard]] QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    // Whether the owner wants it shown; it shows while the anchor does.
    [[nodiscard]] bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // Places it again (after the owner changed the anchor by hand).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Overhang(QWidget *anchor, QWidget *decoration, const QRectF &frame);
    void adopt();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_decoration;
    QRectF m_frame;
    bool m_shown = false;
};

} // namespace qh
