/*
 * Builds two search widgets. QSNSearchFieldView is a rounded text field with a cancel button, and
 * QSNSearchbarButton is a rounded search button. Each is assembled in its constructor, styled in
 * awakeFromNib and laid out in resizeEvent, and loadView does all three at a default size. The
 * return key and cancel clicks reach the owner only through blocks stored by
 * setSearchViewResponseEventWithSearch, and a bar-button click calls m_searchButtonBlock.
 */
#include "feed/search/qsnsearchfieldview.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
// This is the width reserved at the right edge for the cancel button.
constexpr int kCancelWidth = 50;
} // namespace

QSNSearchFieldView::QSNSearchFieldView(QWidget *parent)
    : QWidget(parent)
{
    m_backgroundView = new QWidget(this);
    // The object name matches the "#backgroundView" selector in awakeFromNib, so the border and
    // rounding apply to this widget only and not to the field inside it.
    m_backgroundView->setObjectName(QStringLiteral("backgroundView"));
    m_searchField = new QLineEdit(m_backgroundView);
    m_searchField->setPlaceholderText(QStringLiteral("搜索文章、青禾号"));
    m_searchField->setFrame(false);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setFlat(true);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    // With NoFocus, clicking cancel never moves keyboard focus onto the button.
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:15px;border:none;background:transparent;}"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelClickEvent(m_cancelButton); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_searchField); });
}

QSNSearchFieldView *QSNSearchFieldView::loadView()
{
    auto *view = new QSNSearchFieldView;
    view->resize(320, 30);
    // The styles come from awakeFromNib, so a view made with the constructor alone stays unstyled.
    view->awakeFromNib();
    return view;
}

void QSNSearchFieldView::awakeFromNib()
{
    m_backgroundView->setStyleSheet(QStringLiteral(
        "#backgroundView{background:white;border:0.7px solid rgb(221,221,221);border-radius:14px;}"));
    // A plain QWidget paints its style-sheet background and border only with this attribute set.
    m_backgroundView->setAttribute(Qt::WA_StyledBackground, true);
    // The caret in the platform's blue; the search key is the return key.
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;font-size:14px;color:#333333;}"));
    QPalette pal = m_searchField->palette();
    pal.setColor(QPalette::Text, QColor(51, 51, 51));
    pal.setColor(QPalette::Highlight, QColor(0, 122, 255));
    m_searchField->setPalette(pal);
}

void QSNSearchFieldView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    // The field is at most 28 high and centred, so a height of 30 puts it at y = 1.
    const int fieldHeight = qMin(h, 28);
    // For example, a width of 320 gives a 258-wide background (320 − 50 − 12) and a 238-wide field
    // at x = 12 inside it.
    m_backgroundView->setGeometry(8, (h - fieldHeight) / 2, qMax(0, width() - kCancelWidth - 12), fieldHeight);
    m_searchField->setGeometry(12, 0, qMax(0, m_backgroundView->width() - 20), fieldHeight);
    m_cancelButton->setGeometry(width() - kCancelWidth, 0, kCancelWidth, h);
}

void QSNSearchFieldView::setSearchViewResponseEventWithSearch(SearchBlock search, CancelBlock cancel)
{
    // Both blocks are replaced together, and an empty block silences its event.
    m_searchResponseEventBlock = std::move(search);
    m_cancelButtonClickEventBlock = std::move(cancel);
}

bool QSNSearchFieldView::textFieldShouldReturn(QLineEdit *textField)
{
    // Focus is cleared before the search block runs, whatever text it receives.
    m_searchField->clearFocus();
    if (m_searchResponseEventBlock)
        m_searchResponseEventBlock(textField ? textField->text() : QString());
    // This always returns true.
    return true;
}

void QSNSearchFieldView::cancelClickEvent(QObject *)
{
    m_searchField->clearFocus();
    if (m_cancelButtonClickEventBlock)
        m_cancelButtonClickEventBlock();
}

QSNSearchbarButton::QSNSearchbarButton(QWidget *parent)
    : QWidget(parent)
{
    m_searchButton = new QPushButton(QStringLiteral("搜索"), this);
    // The name matches the "#searchButton" selector in awakeFromNib.
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { searchButtonClickEvent(m_searchButton); });
}

QSNSearchbarButton *QSNSearchbarButton::loadView()
{
    auto *view = new QSNSearchbarButton;
    view->resize(280, 32);
    view->awakeFromNib();
    return view;
}

void QSNSearchbarButton::awakeFromNib()
{
    m_searchButton->setStyleSheet(QStringLiteral(
        "#searchButton{background:white;color:#999999;font-size:14px;border:0.6px solid rgb(221,221,221);"
        "border-radius:16px;}"));
}

void QSNSearchbarButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button fills the whole widget at every size.
    m_searchButton->setGeometry(rect());
}

void QSNSearchbarButton::searchButtonClickEvent(QObject *)
{
    if (m_searchButtonBlock)
        m_searchButtonBlock();
}
