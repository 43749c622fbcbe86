/*
 * Works out where a window of a wanted size goes on a screen, frame included, and applies it to a
 * widget. The arithmetic touches no widget; fit supplies it with a screen and frame margins, then
 * resizes. A window still hidden is sized at once and also gets an event filter, which checks it
 * again at its first Show event.
 */
#include "WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect FitWindowToArea(const QSize &wanted, const QRect &available, const QMargins &frame)
{
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    // At least 1 pixel each way, even where the frame alone fills the area. Wanted 1000x800 on
    // 1280x720 with a frame 34 high in all gives 1000x686.
    const QSize size(std::max(1, std::min(wanted.width(), available.width() - frameW)),
                     std::max(1, std::min(wanted.height(), available.height() - frameH)));
    // The client area's top left, so that the framed window is centred on the area.
    const int x = available.x() + (available.width() - size.width() - frameW) / 2 + frame.left();
    const int y = available.y() + (available.height() - size.height() - frameH) / 2 + frame.top();
    return QRect(QPoint(std::max(available.x() + frame.left(), x), std::max(available.y() + frame.top(), y)), size);
}

namespace {
QMargins frameOf(const QWidget *w)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    // QRect's right() and bottom() lie one pixel inside the true edge, which cancels out in these
    // differences.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void fit(QWidget *window, const QSize &wanted)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen *screen = window->isVisible() ? window->screen() : owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins frame = window->isVisible() ? frameOf(window) : QMargins();
    // A null frame means none is known yet, so a visible owner's stands in.
    if (frame.isNull() && owner && owner->isVisible())
        frame = frameOf(owner);
    const QRect place = FitWindowToArea(wanted, screen->availableGeometry(), frame);
    window->resize(place.size());
    // move() places the frame's corner, while place holds the client area's.
    if (window->isVisible())
        window->move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

// Fits the window once more when it is first shown: only then is its own frame known.
class FitOnShow : public QObject {
public:
    FitOnShow(QWidget *window, const QSize &wanted) : QObject(window), m_wanted(wanted) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            const QScreen *screen = window->screen();
            if (screen && !screen->availableGeometry().contains(window->frameGeometry()))
                fit(window, m_wanted);
            // Deferred, because this object's own eventFilter is still running.
            deleteLater();
        }
        return false;
    }

private:
    QSize m_wanted;
};
} // namespace

void FitWindowToScreen(QWidget *window, const QSize &wanted)
{
    if (!window)
        return;
    fit(window, wanted);
    if (!window->isVisible())
        window->installEventFilter(new FitOnShow(window, wanted));
}
