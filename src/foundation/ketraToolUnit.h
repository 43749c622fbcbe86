#pragma once
#include <QString>

#include <functional>
#include <memory>

// Small system services of the station: GUID texts, the registry value of the device id,
// processes by file name, MD5 digests, a millisecond tag, the LAN address rule and speech.
// Every routine catches its own errors.

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex; empty when none could be made.
QString NewGuidString();
// The same without braces (36 characters).
QString NewGuid36();
// 32 upper-case hex digits, no "-". Keeps no state: safe on the camera SDKs' threads.
QString NewGuid32();

// ---- registry ---------------------------------------------------------------------------
// What the station needs of the machine's registry: string values under a key path. The
// station installs its stand-in (src/platform/RegistryFile.h) at start; tests install their
// own. With none installed no key opens.
class KtRegistry {
public:
    virtual ~KtRegistry() = default;
    // True when the key opens; with create, a missing key (and its parents) is made.
    virtual bool openKey(const QString &keyPath, bool create, QString *error) = 0;
    // Writes a string value into an existing key; false with the reason.
    virtual bool writeString(const QString &keyPath, const QString &name, const QString &value, QString *error) = 0;
    // Reads a string value of an existing key: true with the value (empty when absent);
    // false with the reason when it cannot be read (a value of another type, access refused).
    virtual bool readString(const QString &keyPath, const QString &name, QString &value, QString *error) = 0;
};
void SetRegistry(std::shared_ptr<KtRegistry> registry);
std::shared_ptr<KtRegistry> CurrentRegistry();
// "SOFTWARE\KetraERP\<sub-key>", the path below the machine root that the station uses.
QString StationRegistryKey(const QString &subKey);

// Writes a string value under SOFTWARE\KetraERP\<sub-key>, logging under "machine".
bool RegWriteString(const QString &subKey, const QString &name, const QString &value);
// Reads it: value starts empty and stays empty when key or value is missing or unreadable.
void RegReadString(const QString &subKey, const QString &name, QString &value);

// ---- processes ---------------------------------------------------------------------------
// True when a live process runs whose program file name (or its full path) equals fileName,
// compared without regard to case.
bool IsProcessRunning(const QString &fileName);
// Ends the first matching process that belongs to the station's own user; true when it was
// ended. Processes of other users are never touched.
bool KillProcess(const QString &fileName);

// ---- digests, time tag, addresses ------------------------------------------------------------
// MD5 (RFC 1321) of the text's UTF-8 bytes (the station hashes ASCII only), 32 hex digits.
QString Md5Hex(const QString &text);
QString Md5HexLower(const QString &text);
// Milliseconds from 1970-01-01 to the local wall-clock time taken as UTC+8, as decimal text.
QString UnixTimeMs();
// The address's host (AddressHost) is an IPv4 text (ReadIPv4) whose decimal form begins
// "10.", "127.", "172." or "192.168."; the whole of "172." counts, a name never does.
bool IsLanAddress(const QString &address);

// ---- speech -------------------------------------------------------------------------------
// A voice as the station uses it. Flags: 0 speak synchronously (returns when spoken),
// 1 asynchronously (returns at once), 2 purge what is being said before speaking.
class KtVoice {
public:
    enum Flags { SpeakSync = 0, SpeakAsync = 1, PurgeBeforeSpeak = 2 };
    virtual ~KtVoice() = default;
    virtual bool speak(const QString &text, int flags, QString *error) = 0;
    // 2 while speaking, 1 otherwise.
    virtual int runningState() const = 0;
};
// Makes a new voice; null with the reason when none can be made.
using KtVoiceFactory = std::function<std::unique_ptr<KtVoice>(QString *error)>;
// The station installs its speech engine at start (src/platform/Speech*.h); tests install a
// recording fake. With none installed no voice can be made.
void SetVoiceFactory(KtVoiceFactory factory);
std::unique_ptr<KtVoice> CreateVoice(QString *error);

// Speaks the trimmed text with a new voice, synchronously; false for a blank text (no voice
// is made then) and on any failure (logged under "SAPI_SpVoice"; cause, when given, gets the
// failure's reason, e.g. that there is no audio output).
bool Speak(const QString &text, QString *cause = nullptr);
// The same with the given voice (null: false).
bool SpeakWith(const QString &text, KtVoice *voice, QString *cause = nullptr);
