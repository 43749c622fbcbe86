#pragma once
#include "ketraToolUnit.h"

// The station's speech: espeak-ng with the Mandarin voice "cmn" where an audio output exists,
// else the null voice, which speaks nothing and says so (every speak fails with its reason),
// so that a station without sound reports its speech as unavailable.

// True when the machine has somewhere to play sound: an ALSA card, or a PulseAudio or
// PipeWire server of this user.
bool AudioOutputAvailable();

class NullVoice : public KtVoice {
public:
    bool speak(const QString &text, int flags, QString *error) override;
    int runningState() const override { return 1; }
};

// Installs the station's voice factory: an espeak-ng voice when an audio output exists at
// the moment a voice is made, else the null voice.
void InstallSpeechEngine();
