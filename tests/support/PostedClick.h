#pragma once
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <thread>

// A click that arrives from outside while the GUI thread is busy waiting: a shown button whose
// click appends "click" to seen, and a thread that posts the mouse press and release once
// ready() turns true (at most 10 s), the way the window system queues real input.
//
//   QStringList seen;
//   PostedClick click(seen);
//   click.postWhen([&] { return tickRan.load(); });
//   ... a call that waits and pumps ...
//   click.join();
class PostedClick {
public:
    explicit PostedClick(QStringList &seen);
    ~PostedClick();
    PostedClick(const PostedClick &) = delete;
    PostedClick &operator=(const PostedClick &) = delete;

    // ready() is called on the posting thread.
    void postWhen(std::function<bool()> ready);
    void join();

    QPushButton button;

private:
    std::thread m_poster;
};
