#pragma once
// A console window in a fresh program folder, with the camera SDK fakes, a registry file in
// that folder and a recording voice.
#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <memory>

#include "FakeCameraSdks.h"
#include "RegistryFile.h"
#include "TestFolder.h"
#include "UFrmMain_publicWeight.h"
#include "WinIni.h"
#include "ketraToolUnit.h"

// Records what the console says; runningState() answers speaking while `speaking` is on.
class RecordingVoice : public KtVoice {
public:
    struct Said {
        QString text;
        int flags;
    };
    bool speak(const QString &text, int flags, QString *) override
    {
        log->push_back({text, flags});
        return true;
    }
    int runningState() const override { return *speaking ? 2 : 1; }
    std::shared_ptr<std::vector<Said>> log = std::make_shared<std::vector<Said>>();
    std::shared_ptr<bool> speaking = std::make_shared<bool>(false);
};

class ConsoleFixture {
public:
    ConsoleFixture()
    {
        registry = std::make_shared<FileRegistry>(folder.file(QStringLiteral("registry/Registry.ini")));
        SetRegistry(registry);
        // The start-up speech test finds no engine: the console starts without a voice.
        SetVoiceFactory([](QString *error) -> std::unique_ptr<KtVoice> {
            if (error)
                *error = QStringLiteral("no engine");
            return nullptr;
        });
    }
    ~ConsoleFixture()
    {
        window.reset();
        SetRegistry(nullptr);
        SetVoiceFactory(nullptr);
    }

    QString iniPath() const { return folder.file(QStringLiteral("bin/FormLayout.ini")); }
    void writeIni(const QByteArray &text) { WriteFileBytes(iniPath(), text); }
    QString iniValue(const QString &key) const
    {
        WinIniFile ini(iniPath());
        ini.load();
        return ini.value(QStringLiteral("FRMMAIN_PUBLICWEIGHT"), key, QStringLiteral("<missing>"));
    }
    QString registryDeviceId() const
    {
        QString v;
        RegReadString(QStringLiteral("ketraCementCamera"), QStringLiteral("deviceId"), v);
        return v;
    }
    TFrmMain_publicWeight &open()
    {
        window = std::make_unique<TFrmMain_publicWeight>();
        window->passwordDialogHook = [](const QString &) { return true; };
        window->confirmDialogHook = [this](const QString &text) {
            questions << text;
            return confirmAnswer;
        };
        window->okMessageHook = [this](const QString &text) { messages << text; };
        return *window;
    }
    // Installs a recording voice as the console's own.
    RecordingVoice *giveVoice()
    {
        auto voice = std::make_unique<RecordingVoice>();
        RecordingVoice *raw = voice.get();
        window->SetVoice(std::move(voice));
        return raw;
    }
    QStringList memoLines() const
    {
        return window->edt_memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ScopedProgramFolder folder;
    ScopedCameraSdks sdks;
    std::shared_ptr<FileRegistry> registry;
    std::unique_ptr<TFrmMain_publicWeight> window;
    QStringList questions;
    QStringList messages;
    bool confirmAnswer = true;
};
