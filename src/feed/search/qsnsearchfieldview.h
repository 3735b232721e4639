#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

// The search page's title view: a rounded field with a search key and a
// cancel button. It hands the text (as typed, empty allowed) and the cancel
// tap to its owner through two blocks.
class QSNSearchFieldView : public QWidget
{
    Q_OBJECT
public:
    using SearchBlock = std::function<void(const QString &text)>;
    using CancelBlock = std::function<void()>;

    // A new view as its layout describes it.
    [[nodiscard]] static QSNSearchFieldView *loadView();

    void setSearchViewResponseEventWithSearch(SearchBlock search, CancelBlock cancel);

    [[nodiscard]] QLineEdit *searchField() const { return m_searchField; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancelButton; }
    [[nodiscard]] QWidget *backgroundView() const { return m_backgroundView; }

    // The search key: closes the keyboard and hands the text on.
    bool textFieldShouldReturn(QLineEdit *textField);
    void cancelClickEvent(QObject *sender = nullptr);

protected:
    explicit QSNSearchFieldView(QWidget *parent = nullptr);
    void awakeFromNib();
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_backgroundView;
    QPointer<QLineEdit> m_searchField;
    QPointer<QPushButton> m_cancelButton;
    SearchBlock m_searchResponseEventBlock;
    CancelBlock m_cancelButtonClickEventBlock;
};

// A rounded search button that hands its tap to a block.
class QSNSearchbarButton : public QWidget
{
    Q_OBJECT
public:
    [[nodiscard]] static QSNSearchbarButton *loadView();

    void searchButtonClickWithCallBack(std::function<void()> block) { m_searchButtonBlock = std::move(block); }
    void searchButtonClickEvent(QObject *sender = nullptr);
    [[nodiscard]] QPushButton *searchButton() const { return m_searchButton; }

protected:
    explicit QSNSearchbarButton(QWidget *parent = nullptr);
    void awakeFromNib();
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QPushButton> m_searchButton;
    std::function<void()> m_searchButtonBlock;
};
