#pragma once

#include "platform/views/page.h"
#include "platform/views/tableview.h"

#include <QPointer>

// A small page that runs the newer refresh controls on a plain table with
// no request behind it: a refresh finishes after 5 seconds; a load-more
// adds 10 rows after 5 seconds and then says everything is loaded.
class QSNWebViewViewController : public qh::Page, public qh::TableViewDataSource, public qh::TableViewDelegate
{
    Q_OBJECT
public:
    explicit QSNWebViewViewController(QWidget *parent = nullptr);
    ~QSNWebViewViewController() override;

    void viewDidLoad() override;

    void pull();
    void f();
    void a();
    void stop();

    [[nodiscard]] qh::TableView *tableView() const { return m_tableView; }
    [[nodiscard]] long aaa() const { return m_aaa; }

    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

    // Makes the page known to the page registry by its class name.
    static void registerPage();

private:
    QPointer<qh::TableView> m_tableView;
    long m_aaa = 15;
};
