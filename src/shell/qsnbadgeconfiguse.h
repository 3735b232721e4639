#pragma once

#include "core/trkmodel.h"

// Connects the tab badges with the content service: fetches which tabs have
// news ("App&a=init", "data" -> "notice" -> "tabBadge", one whole number per
// tab in tab order) and marks them "N", and tells the service when the user
// has seen a tab's news ("App&a=cancelTabBadge" with "index").
class QSNBadgeConfiguse : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(bool isShowNewMessager READ isShowNewMessager WRITE setIsShowNewMessager)
public:
    [[nodiscard]] static QSNBadgeConfiguse *badgeManager();

    // Marks every tab whose count is above 0; tab 3 ("我的") also sets
    // isShowNewMessager. Counts of 0 or less leave a shown badge alone;
    // counts for tabs that do not exist are ignored. A failure marks nothing.
    void GETBadge();
    // Asks the service to stop reporting the tab's news. The badge on screen
    // is the tab bar's; the answer changes nothing.
    void cancelBadgeWithIndex(int index);

    // Whether a badge reply marked the "我的" tab: its news are new messages.
    [[nodiscard]] bool isShowNewMessager() const { return m_isShowNewMessager; }
    void setIsShowNewMessager(bool on) { m_isShowNewMessager = on; }

    // The tab counts of an "App&a=init" reply, in tab order: numbers or
    // numeric texts as whole numbers, anything else 0.
    [[nodiscard]] static QList<qint64> tabBadgeCounts(const QVariant &reply);

Q_SIGNALS:
    // A badge reply has been applied (isShowNewMessager may have changed).
    void badgesRead();

private:
    QSNBadgeConfiguse();
    bool m_isShowNewMessager = false;
};
