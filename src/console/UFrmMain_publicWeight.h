#pragma once
#include <QMainWindow>

// The station's console window. Its class name and caption ("duzera") identify the running
// station and stay unchanged at run time.
class TFrmMain_publicWeight : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain_publicWeight(QWidget *parent = nullptr);
    ~TFrmMain_publicWeight() override;
};

extern TFrmMain_publicWeight *FrmMain_publicWeight;

// Creates the console as the application's main window (runs its whole start-up).
TFrmMain_publicWeight *CreateMainConsole();
