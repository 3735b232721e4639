#pragma once

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>


// The view a text input shows with it while it has the focus (the phone's
// input accessory view). Kept weakly: a deleted view simply goes away.
namespace InputAccessory {
[[nodiscard]] QWidget *view(const QWidget *input);
void setView(QWidget *input, QWidget *accessory);
} // namespace InputAccessory

// Gives the text fields and text views of one page a toolbar shown with
// the focused input: "取消" and "完成" for a single input, "上一项", "下一项"
// and "完成" for two or more, moving the focus through the page's inputs.
// "完成" closes the input and runs the page's Done block.
class YKeyboard : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    // Makes a new manager for `page` (a qh::Page, a widget, or an object
    // with an invokable view()) and `done`; replaces the manager, the page
    // and the Done block of any earlier call.
    static YKeyboard *keyboardManagerWithViewController(QObject *page, Callback done);
    // The manager of the latest call (null before the first).
    [[nodiscard]] static YKeyboard *current();

    ~YKeyboard() override;

    void showToolBar();
    // 0: cancel, spacer, done; 1: previous, next, spacer, done.
    void toolbarFunction(int layout);

    void selectCancelTextInput();
    void selectDoneTextInput();
    void selectPreviousTextInput() { isSelectedNext(false); }
    void selectNextTextInput() { isSelectedNext(true); }
    void isSelectedNext(bool next);

    // Editing started (focus came) and ended (focus left) on an input.
    void textFieldViewDidBeginEditing(QWidget *sender);
    void textFieldViewDidEndEditing(QWidget *sender);
    void UITextViewTextDidBeginEditingNotification(QWidget *sender);
    void UITextViewTextDidEndEditingNotification(QWidget *sender);

    // Kept for the owner; the manager never calls them.
    Callback YKeyboardCancleCallback;
    Callback YKeyboardPreCallback;
    Callback YKeyboardNextCallback;

    [[nodiscard]] QWidget *toolbar() const { return m_toolbar; }
    [[nodiscard]] QAbstractButton *previousBtn() const { return m_previousBtn; }
    [[nodiscard]] QAbstractButton *nextBtn() const { return m_nextBtn; }
    [[nodiscard]] QAbstractButton *doneBtn() const { return m_doneBtn; }
    [[nodiscard]] QAbstractButton *cancleBtn() const { return m_cancleBtn; }
    [[nodiscard]] QWidget *placeholderBtn() const { return m_placeholderBtn; }
    // The spacer's width as set (the bar narrows it when it must).
    [[nodiscard]] int placeholderWidth() const
    {
        return m_placeholderBtn ? m_placeholderBtn->property("barWidth").toInt() : 0;
    }
    // The items the toolbar shows now, in order.
    [[nodiscard]] QList<QWidget *> items() const { return m_toolbar ? m_items : QList<QWidget *>{}; }
    [[nodiscard]] QWidget *currentResPonseTextView() const { return m_currentResPonseTextView; }
    [[nodiscard]] QList<QWidget *> textFieldViews() const;

    // The page's inputs: text inputs among the root's children and their
    // children, in order (deeper ones are not looked at).
    [[nodiscard]] QList<QWidget *> collectTextInputs() const;
    [[nodiscard]] static bool isTextInput(const QWidget *widget);
    [[nodiscard]] static bool isTextView(const QWidget *widget);

private:
    YKeyboard();
    void _initView();
    void _initToolbar();
    [[nodiscard]] QWidget *rootView() const;
    void onFocusChanged(QWidget *old, QWidget *now);
    void placeToolbarFor(QWidget *input);

    QPointer<QWidget> m_toolbar;
    // The items live in the bar, which may go with the window it was shown in.
    QPointer<QAbstractButton> m_previousBtn;
    QPointer<QAbstractButton> m_nextBtn;
    QPointer<QAbstractButton> m_doneBtn;
    QPointer<QAbstractButton> m_cancleBtn;
    QPointer<QWidget> m_placeholderBtn;
    QList<QWidget *> m_items;
    QPointer<QWidget> m_textFieldView;
    QPointer<QWidget> m_currentResPonseTextView;
    QList<QPointer<QWidget>> m_textFieldViews;
};
