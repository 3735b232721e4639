#pragma once

#include <QObject>
#include <QPointF>

#include <functional>

class QWidget;

// A tap on a view: a press and a release inside it with little movement in
// between. The recogniser lives as long as the view it watches.
class TapRecognizer : public QObject
{
    Q_OBJECT
public:
    static TapRecognizer *attach(QWidget *view, std::function<void()> action);

    [[nodiscard]] QWidget *view() const;
    // What a tap does; tests call it in place of a finger.
    void tap();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapRecognizer(QWidget *view, std::function<void()> action);
    std::function<void()> m_action;
    bool m_pressed = false;
    QPointF m_pressPos;
};
