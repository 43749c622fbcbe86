#pragma once
// Helpers for driving the modal station windows under the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Answers every application message box that opens while it lives and keeps its texts, so that
// a test can click a button that shows one and see what the user would have read.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Sends a key press and release to a widget as the keyboard would (an ignored key travels up to
// the window).
inline void PressKey(QWidget *target, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Types text character by character into a widget.
inline void TypeText(QWidget *target, const QString &text)
{
    for (QChar c : text)
        PressKey(target, c.toUpper().unicode(), QString(c));
}

// A left click (press and release) in the middle of a widget.
inline void ClickWidget(QWidget *target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Runs action once the window's modal loop runs, then exec()s it; the window is closed
// afterwards in any case so that a failing test cannot hang. Returns exec()'s result.
template <class Dialog, class Action>
int ExecWith(Dialog &dialog, Action action)
{
    QPointer<Dialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    QTimer::singleShot(5000, &dialog, [guard] {
        if (guard && guard->isVisible())
            guard->done(-1);
    });
    return dialog.exec();
}

// Screenshots for looking at the windows by eye (not committed): <build>/screens/<name>.png.
inline void SaveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = QStringLiteral(STATION_BINARY_DIR) + QStringLiteral("/screens");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
