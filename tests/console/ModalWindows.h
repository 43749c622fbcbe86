#pragma once
// Tests drive the station's modal windows while their exec() runs: the action gets the window
// once it is the active modal window (and, for a console window, has run its opening steps), and
// is expected to close it. The watch ends with the returned handle, so that an action never
// outlives what it refers to.
#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>

#include "ConsoleDialog.h"
#include "FakeBackOffice.h"
#include "UnitPublicWeight.h"

template <class W> [[nodiscard]] std::unique_ptr<QTimer> WhenModal(std::function<void(W *)> action)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer *raw = poll.get();
    QObject::connect(raw, &QTimer::timeout, [raw, action] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            if constexpr (std::is_base_of_v<TConsoleDialog, W>) {
                if (!w->Opened())
                    return;
            }
            raw->stop();
            action(w);
        }
    });
    poll->start();
    return poll;
}

// Shows a window outside any modal loop and runs its opening steps, which a window posts from its
// show so that they start inside the loop of exec().
inline void ShowAndOpen(QWidget &window)
{
    window.show();
    QCoreApplication::sendPostedEvents();
}

// The main back office on loopback with a valid token, so that each call goes out alone.
inline void UseMainOffice(const FakeBackOffice &office)
{
    PWBaseUrl = office.baseUrl();
    PWToken = QStringLiteral("tok");
    PWTokenExpiry = QDateTime::currentDateTime().addSecs(3600);
}
