#pragma once

#include "qsalbumview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QPushButton;

// The photo gallery: an article's pictures full screen, one page each,
// starting at the picture the reader tapped. The opener makes it by class
// name and sets, before pushing it:
//     page->setProperty("imagesDict", QVariantMap{{"imglist", QStringList{...}}});
//     page->setProperty("index", tappedIndex);
// Pulling the first picture 50 points to the right (and no more than 50
// up or down) closes it, as does its back button.
class QSAlbumController : public QSBaseViewController, public QSAlbumViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap imagesDict READ imagesDict WRITE setImagesDict)
    Q_PROPERTY(int index READ index WRITE setIndex)
    Q_PROPERTY(int contentType READ contentType WRITE setContentType)
public:
    static constexpr int kPullToClose = 50;

    Q_INVOKABLE explicit QSAlbumController(QWidget *parent = nullptr);

    [[nodiscard]] QVariantMap imagesDict() const { return m_imagesDict; }
    void setImagesDict(const QVariantMap &imagesDict) { m_imagesDict = imagesDict; }
    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    [[nodiscard]] int contentType() const { return m_contentType; }
    void setContentType(int type) { m_contentType = type; }

    [[nodiscard]] QStringList texts() const { return m_texts; }
    [[nodiscard]] QSAlbumView *albumView() const { return m_albumView; }
    [[nodiscard]] QPushButton *backButton() const { return m_backButton; }
    // The picture index on screen now.
    [[nodiscard]] int currentIndex() const;

    // --- Pager delegate ----------------------------------------------------
    QSAlbumCell *QSAlbumView_cellForIndex(QSAlbumView *albumView, int index) override;
    int cellnum() override { return int(m_texts.size()); }
    void scroll(QSAlbumView *albumView) override;

    void goBackAlbum();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _initViewAndData();
    void requestNetwork();
    void close();

    QVariantMap m_imagesDict;
    int m_index = 0;
    int m_contentType = 0;
    QStringList m_texts;
    QSAlbumView *m_albumView = nullptr;
    QPushButton *m_backButton = nullptr;
    QPointF startPoint;
    bool m_pulling = false;
    bool m_closing = false;
};
