#pragma once

#include "platform/views/page.h"

#include <QImage>

namespace qh {
class ImageView;
}

// A picked photo on black, full screen; "返回", "删除" and a tap anywhere
// close it ("删除" deletes nothing).
class PhotoViewController : public qh::Page
{
    Q_OBJECT
public:
    explicit PhotoViewController(QWidget *parent = nullptr);

    void setAvaratImage(const QImage &image) { m_avaratImage = image; }
    [[nodiscard]] QImage avaratImage() const { return m_avaratImage; }
    [[nodiscard]] qh::ImageView *avaratImageView() const { return m_avaratImageView; }
    void popViewController();

    // Presents `image` inside a plain navigation stack from `presenter`.
    static void present(const QImage &image, qh::Page *presenter);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_avaratImage;
    qh::ImageView *m_avaratImageView = nullptr;
};
