/*
 * Chooses the voice behind the station's speech: the installed factory probes for an audio output
 * on each call and hands out either a silent voice or an espeak-ng one.
 */
#include "Speech.h"

#include "SpeechEspeak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool AudioOutputAvailable()
{
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (cards.open(QIODevice::ReadOnly)) {
        const QByteArray text = cards.readAll().trimmed();
        // With no card, ALSA's file still holds a line, "--- no soundcards ---", so non-empty text
        // alone proves nothing.
        if (!text.isEmpty() && !text.contains("no soundcards"))
            return true;
    }
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) || QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")))
            return true;
    }
    return false;
}

bool NullVoice::speak(const QString &, int, QString *error)
{
    if (error)
        *error = QStringLiteral("没有音频输出设备");
    return false;
}

void InstallSpeechEngine()
{
    SetVoiceFactory([](QString *error) -> std::unique_ptr<KtVoice> {
        // error stays untouched here; the reason comes later, from the null voice's speak.
        if (!AudioOutputAvailable())
            return std::make_unique<NullVoice>();
        return EspeakVoice::create(error);
    });
}
