// Console services: the memo and its log, the operator-password gate, the message dialogs,
// speech and the announcement that reaches memo, voice and the lane cameras' boards.
#include "UFrmMain_publicWeight.h"

#include <QDateTime>
#include <QTextCursor>

#include "NumberText.h"
#include "UFrmChoiseMessage.h"
#include "UFrmChoiseMessage3.h"
#include "UFrmDialogKit.h"
#include "UFrmOKMessage.h"
#include "InstallSettings.h"
#include "UFrmPasswordUpdate.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"
#include "ktCamera.h"

void TFrmMain_publicWeight::AddMemoLog(const QString &text, bool noMemo)
{
    if (!noMemo && edt_memo) {
        QTextCursor cursor(edt_memo->document()); // a new cursor stands at the start
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH:mm ")) + text;
        // Inside an edit block the cursor does not lay the line out just to remember its own
        // column; the memo lays it out when it shows it.
        cursor.beginEditBlock();
        cursor.insertText(edt_memo->document()->isEmpty() ? line : line + QLatin1Char('\n'));
        cursor.endEditBlock();
    }
    LogFile(text, appKey + QStringLiteral("_memo"), true);
}

bool TFrmMain_publicWeight::CheckOperatorPassword(const QString &expectedDigest)
{
    if (KtTrim(PWBaseConfigs[TPWConfigKey::operatePWD].configName) == QLatin1String("0"))
        return true;
    return AskOperatorPassword(expectedDigest);
}

bool TFrmMain_publicWeight::AskOperatorPassword(const QString &given)
{
    // Without a password from the back office, the installation's default is read again each
    // time a pad opens and at each "确认" of a pad that has none: a file fixed while the station
    // runs counts at once, so that the station can always be ended from its window.
    const auto findExpected = [this](QString &reason) {
        if (PWOperatePassword.isEmpty())
            PWOperatePassword = DefaultOperatorPasswordDigest();
        if (PWOperatePassword.isEmpty()) {
            const QString problem = InstallOperatorPasswordProblem();
            reason = QStringLiteral("操作密码无法核对：")
                     + (problem.isEmpty() ? QStringLiteral("没有可核对的操作密码") : problem)
                     + QStringLiteral("。改好后再点一次即可，无需重启程序");
        }
        return PWOperatePassword;
    };
    QString reason;
    const QString expectedDigest = given.isEmpty() ? findExpected(reason) : given;
    if (passwordDialogHook)
        return passwordDialogHook(expectedDigest);
    TFrmPasswordUpdate dialog(this);
    dialog.TitleText = QStringLiteral("输入操作密码");
    dialog.ExpectedValue = expectedDigest;
    dialog.NoPasswordReason = reason;
    if (expectedDigest.isEmpty())
        dialog.FindExpectedValue = findExpected;
    dialog.exec();
    return dialog.Confirmed;
}

namespace {

// One modal question; true when the operator confirmed.
template <class Dialog> bool askWith(QWidget *owner, const QString &text)
{
    Dialog dialog(owner);
    dialog.MessageText = text;
    dialog.exec();
    return dialog.Confirmed;
}

} // namespace

bool TFrmMain_publicWeight::AskConfirm(const QString &text)
{
    return confirmDialogHook ? confirmDialogHook(text) : askWith<TFrmChoiseMessage>(this, text);
}

bool TFrmMain_publicWeight::AskConfirm3(const QString &text)
{
    return confirmDialogHook ? confirmDialogHook(text) : askWith<TFrmChoiseMessage3>(this, text);
}

void TFrmMain_publicWeight::ShowOKMessage(const QString &text)
{
    if (okMessageHook) {
        okMessageHook(text);
        return;
    }
    TFrmOKMessage dialog(this);
    dialog.MessageText = text;
    dialog.exec();
}

void TFrmMain_publicWeight::ShowMessageBox(const QString &text)
{
    if (okMessageHook)
        okMessageHook(text);
    else
        ShowAppMessage(this, text);
}

void TFrmMain_publicWeight::StartSpeech()
{
    voiceReady = false;
    QString cause;
    if (::Speak(QStringLiteral("正在启动过磅服务请稍等"), &cause)) {
        try {
            QString error;
            m_voice = CreateVoice(&error); // a voice that cannot be made is noticed by Speak
        } catch (...) {
        }
        voiceReady = true;
        AddMemoLog(QStringLiteral("成功启动 语音播报提醒"));
    } else {
        // The cause (no audio output, no engine) tells the site what to mend.
        AddMemoLog(QStringLiteral("启动失败 语音播报提醒") + (KtTrim(cause).isEmpty() ? QString() : QStringLiteral("（%1）").arg(KtTrim(cause))));
    }
}

void TFrmMain_publicWeight::SetVoice(std::unique_ptr<KtVoice> voice)
{
    m_voice = std::move(voice);
    voiceReady = m_voice != nullptr;
}

bool TFrmMain_publicWeight::Speak(const QString &text)
{
    if (!voiceReady || !speechEnabled)
        return true;
    try {
        if (!m_voice)
            return false;
        // A new prompt cuts the one being spoken off instead of queueing behind it.
        if (m_voice->runningState() == 2)
            m_voice->speak(QString(), KtVoice::PurgeBeforeSpeak, nullptr);
        QString error;
        return m_voice->speak(text, KtVoice::SpeakAsync, &error);
    } catch (...) {
        return false;
    }
}
bool TFrmMain_publicWeight::Announce(const QString &text, int target)
{
    AddMemoLog(text);
    const bool spoken = Speak(text);
    auto announceOn = [&text](int id) {
        try {
            if (TKTCamera *cam = FindCameraById(id))
                cam->Announce(text);
        } catch (...) {
        }
    };
    if (target == 0 || target == 1) {
        announceOn(cidALeft);
        announceOn(cidARight);
    }
    if (target == 0 || target == 2) {
        announceOn(cidBLeft);
        announceOn(cidBRight);
    }
    return spoken;
}

void TFrmMain_publicWeight::AnnounceForLaneA(quint64 epoch, const QString &text, int target)
{
    if (epoch == laneEpochA)
        Announce(text, target);
    else
        AddMemoLog(text);
}
