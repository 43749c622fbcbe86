#pragma once
// Driving the settings windows: the modal windows they open are answered from a timer while
// the caller's modal loop runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>

#include "../foundation/test_dialogs_support.h"

// Runs action once on the first window of type W that becomes the active modal window; stops
// looking after limitMs. The action usually ends by closing the window.
template <class W> void OnNextModal(std::function<void(W &)> action, int limitMs = 10000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, limitMs] {
        W *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w && clock->elapsed() < limitMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (w)
            action(*w);
    });
    timer->start();
}

// Closes the first modal window of type W that opens, without confirming; limitMs as above.
template <class W> void RejectNextModal(int limitMs = 10000)
{
    OnNextModal<W>([](W &w) { w.reject(); }, limitMs);
}

// Lets the event loop run for ms milliseconds.
inline void PumpEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Lets the event loop run until done() holds; false when it did not within limitMs.
inline bool WaitUntil(const std::function<bool()> &done, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The colour painted in the middle of a widget (invalid when it cannot be grabbed).
inline QColor CentreColour(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// A left double click in the middle of a widget.
inline void DoubleClickWidget(QWidget *target)
{
    ClickWidget(target);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &twice);
}
