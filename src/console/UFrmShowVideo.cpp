/*
 * Shows one camera picture in a window that is built in the constructor, opened by FormShow and
 * released by FormClose. The m_open flag links the two, so Logout follows a login attempt once,
 * whether the window is closed, destroyed or both.
 */
#include "UFrmShowVideo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ktCamera.h"

TFrmShowVideo::TFrmShowVideo(QWidget *parent) : TConsoleDialog(parent)
{
    setObjectName(QStringLiteral("FrmShowVideo"));
    setWindowTitle(QStringLiteral("显示视频"));
    resize(1280, 760);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    videoPanel = new QFrame(this);
    videoPanel->setObjectName(QStringLiteral("videoPanel"));
    // Gives the panel a window handle of its own, which Login needs as its drawing target.
    videoPanel->setAttribute(Qt::WA_NativeWindow);
    videoPanel->setStyleSheet(QStringLiteral("background-color: black;"));
    box->addWidget(videoPanel, 1);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(4, 2, 4, 2);
    status->addWidget(new QLabel(QStringLiteral("注意"), this));
    lbl_status = new QLabel(this);
    lbl_status->setObjectName(QStringLiteral("lbl_status"));
    status->addWidget(lbl_status, 1);
    box->addLayout(status);
    FormCreate();
}

TFrmShowVideo::~TFrmShowVideo()
{
    // Freed without a close (the caller's scope ended): the camera still goes offline.
    FormClose();
}

void TFrmShowVideo::FormCreate()
{
    // Runs inside the constructor, so the caller must set type, address and password after
    // construction and before the show.
    CameraType = 0;
    CameraAddress.clear();
    CameraPassword.clear();
}

void TFrmShowVideo::FormShow()
{
    TKTCamera *camera = FindCameraById(cidVideo);
    // Set before the login result is known, so a failed attempt is logged out too.
    m_open = true;
    const bool ok = camera && camera->Login(this, CameraType, videoPanel, CameraPassword, QString(), CameraAddress);
    lbl_status->setText(ok ? QStringLiteral("打开设备 成功！") : QStringLiteral("打开设备 失败！"));
}

void TFrmShowVideo::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    if (TKTCamera *camera = FindCameraById(cidVideo))
        camera->Logout();
}
