#pragma once

#include "live/list/qsnlivelistresult.h"

#include "platform/views/tableviewcell.h"

class QLabel;
class QPushButton;

namespace qh {
class ImageView;
}

// A video row of the live list: broadcaster, cover, title and whether the
// channel is on air.
class QSNLiveCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSNLiveCell(const QString &reuseIdentifier = QStringLiteral("cell"), QWidget *parent = nullptr);

    void setCellData(const QSNLiveListResultPtr &result);

    [[nodiscard]] QLabel *nickName() const { return m_nickName; }
    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] qh::ImageView *avater() const { return m_avater; }
    [[nodiscard]] qh::ImageView *bgimage() const { return m_bgimage; }
    [[nodiscard]] QPushButton *liveBtn() const { return m_liveBtn; }

    // The title colour of "直播中" (the badge's own); "直播已结束" is grey.
    static QColor onAirColor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_nickName = nullptr;
    QLabel *m_title = nullptr;
    qh::ImageView *m_avater = nullptr;
    qh::ImageView *m_bgimage = nullptr;
    QPushButton *m_liveBtn = nullptr;
};
