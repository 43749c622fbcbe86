#pragma once
#include "ketraToolUnit.h"

#include <memory>

// A voice of the espeak-ng engine ("cmn"), playing through the engine's own audio output.
// The engine is one per process; every voice shares it.
class EspeakVoice : public KtVoice {
public:
    // Starts the engine on first use; null with the reason when it or the voice cannot start.
    static std::unique_ptr<KtVoice> create(QString *error);
    bool speak(const QString &text, int flags, QString *error) override;
    int runningState() const override;

private:
    EspeakVoice() = default;
};
