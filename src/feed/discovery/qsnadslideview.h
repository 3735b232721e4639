#pragma once

#include "platform/widgets/imageview.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

namespace qh {
class ScrollView;
class TapGesture;
class Timer;
} // namespace qh

class QSNADSlideView;
class QSNPageControlView;

// One headline picture; a tap opens the headline's article.
class QSNADSlideCell : public qh::ImageView
{
    Q_OBJECT
public:
    explicit QSNADSlideCell(const QRectF &frame = {}, QWidget *parent = nullptr);

    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    [[nodiscard]] QString docid() const { return m_docid; }
    void setDocid(const QString &docid) { m_docid = docid; }
    [[nodiscard]] qh::TapGesture *tapGesture() const { return m_tap; }

    // Pushes the article page of `docid` on the selected tab's stack.
    void __pushTextViewController();

private:
    qint64 m_index = 0;
    QString m_docid;
    qh::TapGesture *m_tap = nullptr;
};

// The content source of a slide view.
class VQSlideViewDelegate
{
public:
    virtual ~VQSlideViewDelegate() = default;
    virtual qint64 columnNumber() = 0;
    // The delegate first asks dequeueReusableCell(). May answer null.
    virtual QSNADSlideCell *slideViewCellForRowAtIndex(QSNADSlideView *slideView, quint64 index) = 0;
    virtual void slideViewInitiatedComplete(QSNADSlideCell *cell, quint64 index) { Q_UNUSED(cell) Q_UNUSED(index) }
    // When the visible page changes (after a reload, after a swipe rests).
    virtual void slideVisibleView(QSNADSlideCell *cell, quint64 index) { Q_UNUSED(cell) Q_UNUSED(index) }
};

// The horizontally paging strip of headline pictures: recycles its cells
// (only the page in view and the next one are in use), turns to the next
// page every 4 seconds on the app clock (back to the first without
// animation), and carries the page indicator along its bottom.
class QSNADSlideView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTurnIntervalMs = 4000;
    static constexpr quint64 kNoPage = 1000;

    explicit QSNADSlideView(const QRectF &frame, QWidget *parent = nullptr);
    ~QSNADSlideView() override;

    [[nodiscard]] qh::ScrollView *mainScrollview() const { return m_scroll; }
    [[nodiscard]] QSNPageControlView *pageView() const { return m_pageView; }
    [[nodiscard]] VQSlideViewDelegate *delegate() const { return m_delegate; }
    // Every assignment reloads, also of the same delegate.
    void setDelegate(VQSlideViewDelegate *delegate);

    void reloadData();
    [[nodiscard]] QSNADSlideCell *dequeueReusableCell();
    [[nodiscard]] bool isVisibleCellForIndex(quint64 index) const;
    [[nodiscard]] QSNADSlideCell *visibleCellForIndex(quint64 index) const;
    [[nodiscard]] qint64 currentPage() const;
    void startScrollImages();
    void stopTime();
    [[nodiscard]] bool isTurning() const;
    void loopTheImages();

    [[nodiscard]] qint64 totaiPageNumber() const { return m_total; }
    [[nodiscard]] int visibleCellCount() const { return int(m_visible.size()); }
    [[nodiscard]] int recycledCellCount() const { return int(m_recycled.size()); }
    [[nodiscard]] quint64 prePageIndex() const { return m_prePageIndex; }

    [[nodiscard]] bool showsScrollViewHorizontalScrollIndicator() const { return m_showsIndicator; }
    void setShowsScrollViewHorizontalScrollIndicator(bool shows);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void recycle();
    void configCellWithCell(QSNADSlideCell *cell, quint64 index);
    void visibleViewDelegateForIndex(quint64 index);

    qh::ScrollView *m_scroll = nullptr;
    QSNPageControlView *m_pageView = nullptr;
    VQSlideViewDelegate *m_delegate = nullptr;
    qint64 m_total = 0;
    QSet<QSNADSlideCell *> m_visible;
    QSet<QSNADSlideCell *> m_recycled;
    // Cells no longer tracked after a reload, taken off the strip.
    quint64 m_prePageIndex = kNoPage;
    qh::Timer *m_timer = nullptr;
    bool m_showsIndicator = false;
};
