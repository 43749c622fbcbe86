/*
 * Checks the station's speech output: what reaches a voice, what a failed call returns and which
 * line it leaves in the log. The first two tests put a fake engine behind Speak() through
 * SetVoiceFactory(), so that errors can be set and spoken texts read back; the last two go through
 * the station's own engine code without needing sound. The factory is shared state, so a test that
 * sets it also holds a guard that clears it again. Log lines are read from the program folder that
 * such a test opens first.
 */
#include <gtest/gtest.h>

#include "Gbk.h"
#include "Speech.h"
#include "SpeechEspeak.h"
#include "SpeechFake.h"
#include "TestFolder.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace {
QStringList speechLog()
{
    QString text = Gbk::decode(ReadFileBytes(LogFileNameForTag(QStringLiteral("SAPI_SpVoice"))));
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Each log line has 20 characters in front of its message; cutting them off lets the tests
    // compare whole messages for equality.
    for (QString &l : lines)
        l = l.mid(20);
    return lines;
}

// Clears the factory when the test leaves its scope, also when a failed ASSERT or a skip returns
// early, so no later test speaks through a fake that is gone.
struct SpeechGuard {
    ~SpeechGuard() { SetVoiceFactory(nullptr); }
};
} // namespace

TEST(Speech, SpeakMakesAVoicePerCallAndSpeaksSynchronously)
{
    ScopedProgramFolder folder;
    SpeechGuard guard;
    FakeSpeech speech;
    SetVoiceFactory(speech.factory());

    EXPECT_FALSE(Speak(QStringLiteral("   ")));
    EXPECT_EQ(speech.record().voicesMade, 0) << "a blank text makes no voice";
    EXPECT_TRUE(Speak(QStringLiteral("  正在启动过磅服务请稍等 ")));
    EXPECT_TRUE(Speak(QStringLiteral("再次")));
    EXPECT_EQ(speech.record().voicesMade, 2);
    EXPECT_EQ(speech.record().spoken, (QStringList{QStringLiteral("0:正在启动过磅服务请稍等"), QStringLiteral("0:再次")}));
    EXPECT_TRUE(speechLog().isEmpty());
}

TEST(Speech, FailuresAreLoggedUnderTheSpeechTag)
{
    ScopedProgramFolder folder;
    SpeechGuard guard;
    FakeSpeech speech;
    SetVoiceFactory(speech.factory());

    speech.record().createError = QStringLiteral("engine missing");
    EXPECT_FALSE(Speak(QStringLiteral("a")));
    speech.record().createError.clear();
    speech.record().speakError = QStringLiteral("device busy");
    EXPECT_FALSE(Speak(QStringLiteral("b")));
    EXPECT_FALSE(SpeakWith(QStringLiteral("c"), nullptr));
    EXPECT_FALSE(SpeakWith(QStringLiteral(" "), nullptr)) << "blank: false, nothing logged";
    SetVoiceFactory(nullptr);
    EXPECT_FALSE(Speak(QStringLiteral("d")));
    EXPECT_EQ(speechLog(), (QStringList{QStringLiteral("加载报错engine missing"), QStringLiteral("播放报错device busy"),
                                        QStringLiteral("播放报错no voice"), QStringLiteral("加载报错no speech engine installed")}));

    // With the switch off the call fails as before but adds no line, so the count stays at the
    // four from above. The switch goes back on before the check.
    SetLogSwitch(false);
    EXPECT_FALSE(Speak(QStringLiteral("e")));
    SetLogSwitch(true);
    EXPECT_EQ(speechLog().size(), 4) << "speech failures follow the logging switch";
}

TEST(Speech, StationEngineWithoutAudioOutputReportsFailure)
{
    ScopedProgramFolder folder;
    SpeechGuard guard;
    if (AudioOutputAvailable())
        GTEST_SKIP() << "this machine has an audio output";
    InstallSpeechEngine();
    QString error;
    std::unique_ptr<KtVoice> voice = CreateVoice(&error);
    ASSERT_NE(voice, nullptr) << "the null voice stands in";
    EXPECT_EQ(voice->runningState(), 1);
    QString cause;
    EXPECT_FALSE(Speak(QStringLiteral("正在测试文字转语音，请稍等"), &cause));
    EXPECT_EQ(cause, QStringLiteral("没有音频输出设备")) << "the caller learns why";
    EXPECT_EQ(speechLog(), QStringList{QStringLiteral("播放报错没有音频输出设备")});
}

TEST(Speech, EspeakEngineStartsWithTheMandarinVoice)
{
    // Starts the real engine and loads "cmn" (nothing is spoken): a missing voice or engine
    // data shows here rather than as a silent station.
    QString error;
    std::unique_ptr<KtVoice> voice = EspeakVoice::create(&error);
    ASSERT_NE(voice, nullptr) << error.toStdString();
    EXPECT_EQ(voice->runningState(), 1);
}
