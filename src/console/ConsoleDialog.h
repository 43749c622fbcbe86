#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

// What the console's secondary windows and the card screens share: each is a modal dialog that
// runs FormShow when shown and FormClose when it ends, however it ends (close, Esc, reject or
// accept); nothing either throws leaves the event.
//
// FormShow's requests wait pumping window messages, so the window can be closed while they wait.
// FormShow therefore runs from a call posted when the window is shown: under exec() it starts
// inside the modal loop, and a close during its requests ends that loop. A close while FormShow
// runs defers FormClose until FormShow is back; FormShow checks isVisible() before each further
// request and stops once the window is closed.
class TConsoleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConsoleDialog(QWidget *parent = nullptr);

    virtual void FormShow() {}
    virtual void FormClose() {}
    void done(int result) override;
    // FormShow has run since the window was last shown.
    bool Opened() const { return m_opened; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Open();
    void Close();
    bool m_opened = false;
    bool m_opening = false;   // FormShow is running
    bool m_closeDue = false;  // closed while FormShow ran: FormClose follows it
};

// A button or edit of these windows under its own name; no button is clicked by Enter.
QPushButton *MakeDialogButton(QWidget *parent, const char *name, const QString &caption);
QLineEdit *MakeDialogEdit(QWidget *parent, const char *name, bool readOnly = false);
// Runs handler on each click; nothing it throws leaves the slot.
void WireClick(QPushButton *button, QObject *context, std::function<void()> handler);
