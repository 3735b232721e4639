#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <QWidget>

namespace qh {

class ActionSheet;

class ActionSheetDelegate
{
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheet(ActionSheet *sheet, int buttonIndex) = 0;
};

// A sheet of buttons rising from the bottom of a window, with an optional
// title line and a cancel button set apart at the bottom. Two numberings
// are in use by callers:
//   CancelLast  - the listed buttons 0, 1, ... then cancel (the system sheet)
//   CancelFirst - cancel 0, then the listed buttons 1, 2, ...
// The tapped index is reported once (handler, delegate, clicked()); a tap
// on the dimmed area outside the buttons counts as cancel. A sheet deletes
// itself after it closes, so make it with new.
class ActionSheet : public QObject
{
    Q_OBJECT
public:
    enum CancelPosition { CancelLast, CancelFirst };
    using Handler = std::function<void(int buttonIndex)>;

    ActionSheet(const QString &title, const QString &cancelButtonTitle,
                const QStringList &otherButtonTitles,
                CancelPosition position = CancelLast, QObject *parent = nullptr);
    ~ActionSheet() override;

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] int numberOfButtons() const { return int(m_buttons.size()); }
    [[nodiscard]] QStringList buttonTitles() const { return m_buttons; } // by index
    [[nodiscard]] QString buttonTitle(int index) const { return m_buttons.value(index); }
    [[nodiscard]] int cancelButtonIndex() const { return m_cancelIndex; } // -1: none

    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int tag() const { return m_tag; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setDelegate(ActionSheetDelegate *delegate);

    void show(QWidget *window = nullptr);
    void dismiss(); // closes without an answer
    [[nodiscard]] bool isVisible() const { return m_visible; }
    [[nodiscard]] QWidget *widget() const { return m_overlay; }

    bool pressButton(int index);
    bool pressButton(const QString &title);

    [[nodiscard]] static ActionSheet *lastShown();

Q_SIGNALS:
    void clicked(int buttonIndex);
    void dismissed();

private:
    void finish(int index);

    QString m_title;
    QStringList m_buttons;
    int m_cancelIndex = -1;
    int m_tag = 0;
    Handler m_handler;
    ActionSheetDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_visible = false;
    bool m_answered = false;
    QPointer<QWidget> m_overlay;
};

} // namespace qh
