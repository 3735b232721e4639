#pragma once

#include "platform/views/tableview.h"
#include "shell/qsbaseviewcontroller.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

class QLabel;
class QAbstractButton;

// "设置": push switch, cache size and clearing, rating, recommending,
// feedback and the three information pages.
class QSSetViewController : public QSBaseViewController, public qh::TableViewDataSource, public qh::TableViewDelegate
{
    Q_OBJECT
public:
    // Delay between "清除缓存…" showing and the clearing itself.
    static constexpr int kClearDelayMs = 300;

    QSSetViewController();

    qh::TableView *myTableView = nullptr;
    QPointer<QLabel> lb_size;

    void leftDrawerButtonPress();
    void switchAction(bool on);
    void clearCache_();  // starts the clearing ("clearCache:")
    void clearCache();   // does it
    void _openFeedbackViewController();
    [[nodiscard]] QAbstractButton *pushSwitch() const { return m_switch; }

    int numberOfSections(qh::TableView *table) override;
    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForHeader(qh::TableView *table, int section) override;
    qreal heightForFooter(qh::TableView *table, int section) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<QAbstractButton> m_switch;
};
