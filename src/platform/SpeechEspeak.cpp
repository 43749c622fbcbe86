/*
 * Speaks through one process-wide espeak-ng engine. Creating a voice starts the engine, and the
 * voices hold no state of their own, so g_engineMutex serialises creating, speaking and asking the
 * state across all of them.
 */
#include "SpeechEspeak.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QMutex>

#include <mutex>

namespace {
QMutex g_engineMutex;
std::once_flag g_initOnce;
espeak_ng_STATUS g_initStatus = ENS_OK;

QString statusText(espeak_ng_STATUS status)
{
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

espeak_ng_STATUS startEngine()
{
    // The outcome is kept for the life of the process: a failed start is not tried again, and
    // later calls get the same status.
    std::call_once(g_initOnce, [] {
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        g_initStatus = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        if (g_initStatus == ENS_OK)
            g_initStatus = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SPEAK_AUDIO, 0, nullptr);
        if (g_initStatus == ENS_OK)
            g_initStatus = espeak_ng_SetVoiceByName("cmn");
    });
    return g_initStatus;
}
} // namespace

std::unique_ptr<KtVoice> EspeakVoice::create(QString *error)
{
    QMutexLocker lock(&g_engineMutex);
    const espeak_ng_STATUS status = startEngine();
    if (status != ENS_OK) {
        if (error)
            *error = statusText(status);
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<KtVoice>(new EspeakVoice());
}

bool EspeakVoice::speak(const QString &text, int flags, QString *error)
{
    QMutexLocker lock(&g_engineMutex);
    // Cancelling comes before the empty check, so an empty text with PurgeBeforeSpeak just stops
    // the current speech.
    if (flags & PurgeBeforeSpeak)
        espeak_ng_Cancel();
    if (text.isEmpty())
        return true;
    const QByteArray utf8 = text.toUtf8();
    // The size counts the closing null: "你好" is 6 bytes in UTF-8, so 7 are passed.
    espeak_ng_STATUS status =
        espeak_ng_Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (status == ENS_OK && !(flags & SpeakAsync))
        status = espeak_ng_Synchronize();
    if (status != ENS_OK) {
        if (error)
            *error = statusText(status);
        return false;
    }
    return true;
}

int EspeakVoice::runningState() const
{
    QMutexLocker lock(&g_engineMutex);
    return espeak_IsPlaying() ? 2 : 1;
}
