#pragma once

#include "qsncirclescrollcontentviewcontroller.h"
#include "qsncirclescrollview.h"

#include "shell/qsbaseviewcontroller.h"

#include <QPointer>
#include <memory>

class QSNCircleModel;

// The circles page "圈子": one sliding column per circle category under a
// strip of category titles with a drop-down menu of all categories, and a
// search button on the bar.
class QSNCircleViewController : public QSBaseViewController, public QSNCircleViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("QSNCircleViewController");
    static inline const QString kSearchPageClass = QStringLiteral("QSNSearchViewController");

    Q_INVOKABLE explicit QSNCircleViewController(QWidget *parent = nullptr);
    ~QSNCircleViewController() override;

    void __initViewAndData() override;
    void __seatchFuntion();

    qint64 columnNumber() override;
    QSNCircleScrollContentViewController *orderListSlideView(QSNCircleScrollView *slideView, quint64 index) override;
    void slideViewInitiatedComplete(QSNCircleScrollContentViewController *cell, quint64 index) override;
    void slideVisibleView(QSNCircleScrollContentViewController *cell, quint64 index) override;

    [[nodiscard]] QSNCircleScrollView *circleScrollView() const { return m_circleScrollView; }
    [[nodiscard]] QSNCircleStates datas() const { return m_datas; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QSNCircleScrollView> m_circleScrollView;
    QSNCircleStates m_datas;
    std::unique_ptr<QSNCircleModel> m_model;
    bool m_built = false;
};
