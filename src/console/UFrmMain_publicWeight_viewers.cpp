// The console's secondary windows: the weighing record list, the live-video viewer and the
// version window, and the reprint the record list asks for.
#include "UFrmMain_publicWeight.h"

#include "UFrmBaseWeightList_QDX.h"
#include "UFrmShowVideo.h"
#include "UFrmVersion.h"

bool TFrmMain_publicWeight::ReprintRecord(TPWBaseWeight &record, const QString &mode, const QString &printerName,
                                          bool printTimeNow)
{
    return reprintHook ? reprintHook(record, mode, printerName, printTimeNow)
                       : ReprintTicketByBusinessType(record, mode, printerName, printTimeNow);
}

void TFrmMain_publicWeight::ShowRecordList()
{
    TFrmBaseWeightList_QDX list(this);
    list.exec();
}

bool TFrmMain_publicWeight::ShowVersionWindow()
{
    TFrmVersion version(this);
    version.exec();
    return version.UpdateFlag;
}

void TFrmMain_publicWeight::ShowLiveVideoWindow(int type, const QString &address, const QString &password)
{
    TFrmShowVideo video(this);
    video.CameraType = type;
    video.CameraAddress = address;
    video.CameraPassword = password;
    video.exec();
}
