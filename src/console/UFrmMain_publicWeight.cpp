#include "UFrmMain_publicWeight.h"

#include "ketraLogUnit.h"

TFrmMain_publicWeight *FrmMain_publicWeight = nullptr;

TFrmMain_publicWeight::TFrmMain_publicWeight(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrmMain_publicWeight"));
    setWindowTitle(QStringLiteral("duzera"));
    FrmMain_publicWeight = this;
    LogFile(QStringLiteral("station started"), QStringLiteral("ketraMain"), true);
}

TFrmMain_publicWeight::~TFrmMain_publicWeight()
{
    if (FrmMain_publicWeight == this)
        FrmMain_publicWeight = nullptr;
}

TFrmMain_publicWeight *CreateMainConsole()
{
    return new TFrmMain_publicWeight();
}
