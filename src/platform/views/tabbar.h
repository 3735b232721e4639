#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace qh {

// What a tab shows: title, picture, picture when selected, badge text.
// Each page has one (Page::tabItem()). Pictures are drawn as they are,
// never tinted.
class TabItem : public QObject
{
    Q_OBJECT
public:
    explicit TabItem(QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    [[nodiscard]] QPixmap selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QPixmap &image);
    // Empty text (a null QString) means no badge.
    [[nodiscard]] QString badgeValue() const { return m_badge; }
    void setBadgeValue(const QString &badge);
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QPixmap m_image;
    QPixmap m_selectedImage;
    QString m_badge;
    int m_tag = 0;
};

// The row of tab buttons along the bottom, 49 points high.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    explicit TabBar(QWidget *parent = nullptr);

    void setItems(const QList<TabItem *> &items);
    [[nodiscard]] QList<TabItem *> items() const;
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    [[nodiscard]] QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);
    [[nodiscard]] QColor selectedTitleColor() const { return m_selectedTitleColor; }
    void setSelectedTitleColor(const QColor &color);
    [[nodiscard]] QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    [[nodiscard]] QPixmap backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QPixmap &image);
    // The thin line along the top edge; hidden by a transparent shadow image.
    [[nodiscard]] bool showsTopLine() const { return m_topLine; }
    void setShowsTopLine(bool shows);

    [[nodiscard]] QRect itemRect(int index) const;
    [[nodiscard]] int indexAt(const QPoint &pos) const;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QPointer<TabItem>> m_items;
    int m_selected = -1;
    int m_pressed = -1;
    QColor m_titleColor;
    QColor m_selectedTitleColor;
    QColor m_background;
    QPixmap m_backgroundImage;
    bool m_topLine = true;
};

} // namespace qh
