#pragma once
#include "ketraToolUnit.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// A recording voice for tests. All voices made by one FakeSpeech share its record.
class FakeSpeech {
public:
    struct Record {
        QMutex mutex;
        QStringList spoken;    // "<flags>:<text>" of every speak call
        int voicesMade = 0;
        QString createError;   // non-empty: making a voice fails with it
        QString speakError;    // non-empty: speaking fails with it
        int runningState = 1;  // what runningState() answers
    };

    class Voice : public KtVoice {
    public:
        explicit Voice(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
        bool speak(const QString &text, int flags, QString *error) override
        {
            QMutexLocker lock(&m_record->mutex);
            m_record->spoken << QStringLiteral("%1:%2").arg(flags).arg(text);
            if (m_record->speakError.isEmpty())
                return true;
            if (error)
                *error = m_record->speakError;
            return false;
        }
        int runningState() const override
        {
            QMutexLocker lock(&m_record->mutex);
            return m_record->runningState;
        }

    private:
        std::shared_ptr<Record> m_record;
    };

    FakeSpeech() : m_record(std::make_shared<Record>()) {}

    // The factory to hand to SetVoiceFactory.
    KtVoiceFactory factory() const
    {
        std::shared_ptr<Record> record = m_record;
        return [record](QString *error) -> std::unique_ptr<KtVoice> {
            QMutexLocker lock(&record->mutex);
            if (!record->createError.isEmpty()) {
                if (error)
                    *error = record->createError;
                return nullptr;
            }
            ++record->voicesMade;
            return std::make_unique<Voice>(record);
        };
    }
    Record &record() { return *m_record; }

private:
    std::shared_ptr<Record> m_record;
};
