/*
 * Queues a mouse press and release to a button from a second thread, so that the click runs only
 * when the GUI thread next processes events.
 */
#include "PostedClick.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <chrono>

PostedClick::PostedClick(QStringList &seen)
{
    button.resize(80, 30);
    button.show();
    QObject::connect(&button, &QPushButton::clicked, [&seen] { seen << QStringLiteral("click"); });
}

// The thread uses the button, and destroying a std::thread not yet joined would end the program.
PostedClick::~PostedClick()
{
    join();
}

void PostedClick::postWhen(std::function<bool()> ready)
{
    // Needs join() before a second call, for the same reason. After 10 s the click is posted even
    // if ready() is still false.
    m_poster = std::thread([this, ready = std::move(ready)] {
        QElapsedTimer waited;
        waited.start();
        while (!ready() && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const QPointF at(10, 10);
        const QPointF global = button.mapToGlobal(at);
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                             Qt::NoButton, Qt::NoModifier));
    });
}

void PostedClick::join()
{
    if (m_poster.joinable())
        m_poster.join();
}
