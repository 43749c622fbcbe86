#include "ConsoleDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TConsoleDialog::TConsoleDialog(QWidget *parent) : QDialog(parent) {}

void TConsoleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) // back from minimised: nothing new to show
        return;
    m_opened = false;
    // Posted, not run here: exec() shows the window before its modal loop exists, and a close
    // during a request of FormShow could not end a loop that has not started yet.
    QMetaObject::invokeMethod(this, &TConsoleDialog::Open, Qt::QueuedConnection);
}

void TConsoleDialog::Open()
{
    if (!isVisible() || m_opening) // closed before the loop ran, or shown again while opening
        return;
    m_opening = true;
    try {
        FormShow();
    } catch (...) {
    }
    m_opening = false;
    m_opened = true;
    if (m_closeDue) {
        m_closeDue = false;
        Close();
    }
}

void TConsoleDialog::Close()
{
    try {
        FormClose();
    } catch (...) {
    }
}

void TConsoleDialog::done(int result)
{
    if (m_opening)
        m_closeDue = true;
    else
        Close();
    QDialog::done(result);
}

QPushButton *MakeDialogButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLineEdit *MakeDialogEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

void WireClick(QPushButton *button, QObject *context, std::function<void()> handler)
{
    QObject::connect(button, &QPushButton::clicked, context, [handler = std::move(handler)] {
        try {
            handler();
        } catch (...) {
        }
    });
}
