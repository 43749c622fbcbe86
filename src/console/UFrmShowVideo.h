#pragma once
#include "ConsoleDialog.h"
#include <QString>

class QFrame;
class QLabel;

// One camera's live video in a large panel, through the camera object kept for it (id 44, no
// lane). The caller sets the camera's type, address and password, shows the window modally and
// frees it; the camera is logged in while the window is open and out when it closes.
class TFrmShowVideo : public TConsoleDialog {
    Q_OBJECT
public:
    explicit TFrmShowVideo(QWidget *parent = nullptr);
    ~TFrmShowVideo() override;

    int CameraType = 0;     // TCameraType code
    QString CameraAddress;
    QString CameraPassword; // admin password; never shown

    QFrame *videoPanel = nullptr; // native child window: the SDK draws into it
    QLabel *lbl_status = nullptr; // "注意": the result of opening the device

    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void FormResize() {}

private:
    bool m_open = false; // logged in (or tried) since the last show
};
