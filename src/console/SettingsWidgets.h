#pragma once
// Small builders the settings windows share: every control carries its name.
#include <QObject>
#include <QPushButton>
#include <QString>

template <class W> W *Named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// A named button that Enter never clicks; clicked runs slot on receiver.
template <class R, class Slot>
QPushButton *MakeSettingsButton(QWidget *parent, const char *name, const QString &caption, R *receiver, Slot slot)
{
    auto *b = Named(new QPushButton(caption, parent), QLatin1String(name));
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, receiver, slot);
    return b;
}
