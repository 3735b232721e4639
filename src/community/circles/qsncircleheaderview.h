#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace qh {
class ScrollView;
}

// The rounded title button of the circle strip and menu. Its touch area
// reaches at least 44 points across and 88 points up and down around its
// centre.
class QSNButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QSNButton(QWidget *parent = nullptr);

    // Whether `point` (in the button's coordinates) counts as a touch.
    [[nodiscard]] bool pointInside(const QPointF &point) const;

    void setTitleColor(const QColor &color);
    [[nodiscard]] QColor titleColor() const { return m_titleColor; }
    void setBorderColor(const QColor &color);
    [[nodiscard]] QColor borderColor() const { return m_borderColor; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] qreal cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_titleColor = QColor(102, 102, 102);
    QColor m_borderColor = QColor(221, 221, 221);
    qreal m_radius = 16;
};

// The title strip of the circles page: one rounded button per category
// on a sideways scrolling strip, the current one in red, and a button that
// drops a menu of all categories over the screen.
class QSNCircleHeaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTagBase = 12333;
    static constexpr qreal kStripHeight = 56;

    explicit QSNCircleHeaderView(QWidget *parent = nullptr);
    // Only this initialiser sets circleTitlesButtonClickBlock.
    explicit QSNCircleHeaderView(std::function<void(qint64)> buttonClickBlock, QWidget *parent = nullptr);
    ~QSNCircleHeaderView() override;

    // Builds the strip, then the menu.
    void setTitles(const QStringList &titles);
    // Marks the title of the page at offset `x` of the pages.
    void configButtonWithOffsetx(qreal x);
    // A title or a menu button was tapped.
    void clickBtn(QAbstractButton *button);
    void __showMenuView();
    void __hiddenMenuView();
    void __setScrolleTitleButton();

    // The button carrying tag 12333 + index in the strip, or null.
    [[nodiscard]] QSNButton *titleButtonWithTag(int tag) const;

    [[nodiscard]] qh::ScrollView *headerScrollView() const { return m_headerScrollView; }
    [[nodiscard]] const QList<QSNButton *> &bntArray() const { return m_bntArray; }
    [[nodiscard]] const QList<QSNButton *> &coverBntArray() const { return m_coverBntArray; }
    [[nodiscard]] QWidget *coverView() const { return m_coverView; }
    [[nodiscard]] QWidget *showMenuView() const { return m_showMenuView; }
    [[nodiscard]] QAbstractButton *menuButton() const { return m_menuButton; }
    [[nodiscard]] QAbstractButton *menuCloseButton() const { return m_closeButton; }
    [[nodiscard]] bool isMenuShown() const;

    quint64 previousPage = 0;
    bool isClickTitleButton = false;
    std::function<void(qreal)> slideTitleViewScrollBlock;
    std::function<void(qreal)> slideViewWillScrollEndBlock;
    std::function<void(qint64)> slideTitleViewClickButtonBlock;
    std::function<void(qint64)> circleTitlesButtonClickBlock;

    // Calls circleTitlesButtonClickBlock (nothing calls it in the app).
    void __titlesButtonClickEvents(QAbstractButton *button);

private:
    void loadNavView(const QStringList &titles);
    void loadCoverView(const QStringList &titles);
    void stripTapped(const QPointF &viewPoint);
    void hostMenu();

    qh::ScrollView *m_headerScrollView = nullptr;
    QWidget *m_stripBackground = nullptr;
    QAbstractButton *m_menuButton = nullptr;
    QList<QSNButton *> m_bntArray;
    QList<QSNButton *> m_coverBntArray;
    QPointer<QWidget> m_showMenuView;
    QWidget *m_coverView = nullptr;
    QAbstractButton *m_closeButton = nullptr;
};
