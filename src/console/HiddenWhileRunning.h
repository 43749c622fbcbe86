#pragma once
#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

// Hides a button while its action runs and shows it again on every way out. Meanwhile the
// button keeps its place in its row: a reflow would move the next button under the finger of
// an operator or driver who taps the same spot again while the action waits.
class HiddenWhileRunning {
public:
    explicit HiddenWhileRunning(QWidget *widget) : m_widget(widget)
    {
        if (!widget)
            return;
        QSizePolicy policy = widget->sizePolicy();
        m_retained = policy.retainSizeWhenHidden();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        widget->hide();
    }
    ~HiddenWhileRunning()
    {
        if (!m_widget)
            return;
        m_widget->show();
        QSizePolicy policy = m_widget->sizePolicy();
        policy.setRetainSizeWhenHidden(m_retained);
        m_widget->setSizePolicy(policy);
    }
    HiddenWhileRunning(const HiddenWhileRunning &) = delete;
    HiddenWhileRunning &operator=(const HiddenWhileRunning &) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_retained = false;
};
