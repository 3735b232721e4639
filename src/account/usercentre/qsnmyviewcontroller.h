#pragma once

#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"
#include "qsnmylistmodel.h"
#include "shell/qsbaseviewcontroller.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

class QLabel;
class QPushButton;
#include "platform/widgets/imageview.h"

namespace qh {
class ImageView;
class TapGesture;
} // namespace qh

// The content of the "我的" tab: the user card (the table's header) over the
// grouped menu table.
class QSPersonalCenterView : public QWidget
{
    Q_OBJECT
public:
    using ClickEvent = std::function<void(qint64 code)>;
    static constexpr int kAvatarButtonTag = 123122;

    explicit QSPersonalCenterView(const QRect &frame, QWidget *parent = nullptr);

    qh::TableView *pcTableView = nullptr;
    QPointer<QWidget> loginBgView;
    QPointer<qh::ImageView> avatarImg;
    QPointer<QLabel> nicknameLabel;
    QPointer<QLabel> summaryLabel;
    ClickEvent clickBtnEvent;

    void removeView();
    void loginView();
    void unloginView(ClickEvent event);
    // The logged-out card's buttons (null while logged in).
    [[nodiscard]] QPushButton *avatarButton() const { return m_avatarButton; }
    [[nodiscard]] QPushButton *loginButton() const { return m_loginButton; }

private:
    void _initLoginBgView();
    void reg(QPushButton *sender);
    void clickEvent(QPushButton *sender);
    QWidget *card();
    QPointer<QPushButton> m_avatarButton;
    QPointer<QPushButton> m_loginButton;
};

// One menu row: a fixed row (icon name and title) or a remote one.
class QSPersonalCenterCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSPersonalCenterCell(const QString &reuseIdentifier);
    void setIndexPath(const qh::IndexPath &indexPath) { m_path = indexPath; }
    void setIconObj(const QVariant &iconObj);
    void setTextObj(const QVariant &textObj);
    [[nodiscard]] qh::ImageView *iconView() const { return m_icon; }
    [[nodiscard]] qh::ImageView *flagView() const { return m_flag; }
    void prepareForReuse() override;

protected:
    void layoutStockViews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    qh::IndexPath m_path;
    qh::ImageView *m_icon = nullptr;
    qh::ImageView *m_flag = nullptr;
};

// The fourth tab "我的": the user card and the user-centre menu.
class QSNMyViewController : public QSBaseViewController, public qh::TableViewDataSource, public qh::TableViewDelegate,
                            public QSNGoToLoginPage
{
    Q_OBJECT
    Q_INTERFACES(QSNGoToLoginPage)
public:
    QSNMyViewController();
    QSNMyViewController(const QString &nibName, QObject *bundle);
    ~QSNMyViewController() override;

    void _initViewAndData();
    void isLogin();
    void requestData();
    void editInfo();
    void showInfoSet();
    void _openFeedbackViewController();
    void __goToLogin() override;

    // Sections of the menu as they show: texts and the parallel icons.
    [[nodiscard]] QList<QVariantList> setTexts() const { return _setTexts; }
    [[nodiscard]] QList<QVariantList> setIcons() const { return _setIcons; }
    [[nodiscard]] qint64 indexNum() const { return _indexNum; }
    [[nodiscard]] QSPersonalCenterView *pcView() const { return _pcView; }

    // Table.
    int numberOfSections(qh::TableView *table) override;
    int numberOfRows(qh::TableView *table, int section) override;
    qh::TableViewCell *cellForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForRow(qh::TableView *table, const qh::IndexPath &indexPath) override;
    qreal heightForHeader(qh::TableView *table, int section) override;
    qreal heightForFooter(qh::TableView *table, int section) override;
    void didSelectRow(qh::TableView *table, const qh::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void init();
    void wxLoginSuccess();
    // Puts up the message entry while the badge configuration reports new
    // private messages for the logged-in user, and takes it down otherwise.
    void showMessage();
    void dropRemoteSection();
    // The menu's fixed sections for the session now.
    void buildSections();
    void pushByName(const QString &className);

    qint64 _indexNum = 0;
    QList<QVariantList> _setIcons;
    QList<QVariantList> _setTexts;
    bool m_hasRemoteSection = false;
    QSNMyListModel *_model = nullptr;
    QSPersonalCenterView *_pcView = nullptr;
    quint64 m_requestSerial = 0;
};
