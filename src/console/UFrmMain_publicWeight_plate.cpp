// The plate message: a plate camera's WM_CAMERA_PLATE is turned into a queued plate of its
// lane and, on lane A, into the lane's plate arrival.
#include "UFrmMain_publicWeight.h"

#include "NumberText.h"
#include "PlateRules.h"
#include "ketraLogUnit.h"
#include "ktCamera.h"

// The raw plate is stored first, so when the rules throw, the caller still gets the plate as the
// camera read it.
void TFrmMain_publicWeight::NormalizePlate(const QString &plate, const QString &colour, QString &result) const
{
    result = plate;
    try {
        result = PlateRules::NormalizePlate(plate, colour);
    } catch (...) {
    }
}

// A failing rule counts as "not internal".
bool TFrmMain_publicWeight::IsInternalPlate(const QString &plate) const
{
    try {
        return PlateRules::IsInternalPlate(plate);
    } catch (...) {
        return false;
    }
}

// The cast relies on WM_CAMERA_PLATE being posted with a TCameraPlateEvent. The event ends here
// even when its handling throws; other types go to the base class.
void TFrmMain_publicWeight::customEvent(QEvent *event)
{
    if (event->type() == WM_CAMERA_PLATE) {
        try {
            WMPlateRecognised(static_cast<TCameraPlateEvent *>(event)->cameraId());
        } catch (...) {
        }
        return;
    }
    QMainWindow::customEvent(event);
}

// Takes one recognition from the camera, reads it by the camera's message type, stores the picture
// and puts the plate in the queue of the lane the camera belongs to. Unknown cameras and those
// without a status are dropped.
void TFrmMain_publicWeight::WMPlateRecognised(int cameraId)
{
    LogFile(QStringLiteral("车牌号消息接受-") + QString::number(cameraId), QStringLiteral("tketraCamera"), true);
    TKTCamera *camera = FindPlateCameraById(cameraId);
    if (!camera)
        return;
    try {
        if (!camera->GetStatus())
            return;
        // One copy under the camera's lock: plate, colour and picture of one recognition.
        const TCameraPlateResult result = camera->CopyPlateResult();
        // A message type other than the three below leaves plate and colour empty.
        QString plate, colour, pictureFile;
        if (camera->msgType == ctIce) {
            plate = result.plate;
            colour = result.colour;
        } else if (camera->msgType == ctDahuaIpc || camera->msgType == ctDahuaItc) {
            plate = KtTrim(result.carNumber);
            colour = KtTrim(result.carColor);
        }
        // Picture bytes are written to a file here; without them the camera's own carImage text is
        // used as the picture name.
        if (!result.picture.isEmpty())
            camera->SavePicture(plate, result.picture, pictureFile, true, int(result.picture.size()));
        else
            pictureFile = result.carImage;
        const QString reading = plate + QLatin1Char('-') + colour + QLatin1Char('-') + pictureFile;
        LogTag(reading, QStringLiteral("aketraCamera"));

        // A lane accepts the plate only if that particular camera is enabled; a setting that is
        // empty or no number counts as 0, so disabled.
        const bool laneA = (cameraId == cidALeft && StrToIntDef(aLeftEnabled, 0) > 0)
                           || (cameraId == cidARight && StrToIntDef(aRightEnabled, 0) > 0);
        const bool laneB = (cameraId == cidBLeft && StrToIntDef(bLeftEnabled, 0) > 0)
                           || (cameraId == cidBRight && StrToIntDef(bRightEnabled, 0) > 0);
        // Queues a real plate on a lane and shows it on the camera's display line 1.
        auto queue = [&](QLineEdit *box, QString &image, TKTCamera *&queued) {
            // Box, picture and camera are set together, since they describe the same truck. The
            // camera shows the normalised plate, not the raw reading.
            QString normal;
            NormalizePlate(plate, colour, normal);
            box->setText(normal);
            image = pictureFile;
            queued = camera;
            camera->SendLedCommand(normal, kLedDisplayCommand, 1);
            return normal;
        };
        if (laneA && !PlateRules::IsNoPlate(plate)) {
            const QString normal = queue(edt_inputPlate, Edt_inputPlateImage, queuedCameraA);
            // With any other setting the plate just waits in the box and no arrival is started.
            if (inputOpenGate == QLatin1String("1")) {
                LogTag(normal + QLatin1Char('-') + colour + QLatin1Char('-') + pictureFile + QStringLiteral("触发过磅A"),
                       QStringLiteral("aketraCamera"));
                PlateArrivedA(normal, pictureFile, false, camera);
            }
        }
        // Lane B logs the reading even when no plate was recognised, and it only queues: no
        // arrival is started from here.
        if (laneB) {
            LogTag(reading, QStringLiteral("bketraCamera"));
            if (!PlateRules::IsNoPlate(plate))
                queue(edt_outputPlate, Edt_outputPlateImage, queuedCameraB);
        }
    } catch (const std::exception &e) {
        LogTag(QStringLiteral("车牌自动识别报错！") + QString::fromLocal8Bit(e.what()), QStringLiteral("ketraCamera"));
    } catch (...) {
        LogTag(QStringLiteral("车牌自动识别报错！"), QStringLiteral("ketraCamera"));
    }
}
