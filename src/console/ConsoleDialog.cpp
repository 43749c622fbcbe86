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
    try {
        FormShow();
    } catch (...) {
    }
}

void TConsoleDialog::done(int result)
{
    try {
        FormClose();
    } catch (...) {
    }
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
