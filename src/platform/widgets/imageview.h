#pragma once

#include "platform/widgets/imageloader.h"

#include <QColor>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qh {

// A view that shows one picture, scaled by its content mode and clipped to
// rounded corners, optionally loaded from a URL with a placeholder shown
// until the picture arrives. A newer setImageUrl()/setImage() wins over a
// load still under way (rows that are reused never show a stale picture).
class ImageView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };
    Q_ENUM(ContentMode)
    using Completion = std::function<void(const ImageResult &)>;

    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    void setImage(const QImage &image);
    [[nodiscard]] QImage image() const { return m_image; }
    // True when the view shows the placeholder of a load under way or failed.
    [[nodiscard]] bool showsPlaceholder() const { return m_showsPlaceholder; }

    // Shows `placeholder` (may be null) and loads `url`; `completion` gets the
    // result once (also for a failure, with a null image). An empty URL only
    // shows the placeholder and reports an error.
    void setImageUrl(const QUrl &url, const QImage &placeholder = {}, Completion completion = {});
    [[nodiscard]] QUrl imageUrl() const { return m_url; }
    void cancelLoad();

    void setContentMode(ContentMode mode);
    [[nodiscard]] ContentMode contentMode() const { return m_mode; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] qreal cornerRadius() const { return m_radius; }
    void setBorder(qreal width, const QColor &color);
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_background; }

    // Where the picture is drawn for the current size and mode.
    [[nodiscard]] QRectF imageRect() const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QUrl m_url;
    quint64 m_ticket = 0;
    bool m_showsPlaceholder = false;
    ContentMode m_mode = ContentMode::ScaleToFill;
    qreal m_radius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
    QColor m_background = Qt::transparent;
};

} // namespace qh
