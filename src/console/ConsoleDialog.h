#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

// What the console's secondary windows share: each is a top-level modal dialog (so the console's
// Ctrl keys stay out of it) that runs FormShow when shown and FormClose when it ends, however it
// ends (close, Esc, reject or accept); nothing either throws leaves the event.
class TConsoleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConsoleDialog(QWidget *parent = nullptr);

    virtual void FormShow() {}
    virtual void FormClose() {}
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};

// A button or edit of these windows under its own name; no button is clicked by Enter.
QPushButton *MakeDialogButton(QWidget *parent, const char *name, const QString &caption);
QLineEdit *MakeDialogEdit(QWidget *parent, const char *name, bool readOnly = false);
// Runs handler on each click; nothing it throws leaves the slot.
void WireClick(QPushButton *button, QObject *context, std::function<void()> handler);
