// The settings dispatcher and the station settings window: copying the settings in and out,
// the OK checks, the curtain test against a libmodbus PLC on loopback, and the windows it opens.
#include <gtest/gtest.h>

#include <iostream>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ConsoleFixture.h"
#include "FakeWeightService.h"
#include "Gbk.h"
#include "LoopbackSocket.h"
#include "ModbusTestServer.h"
#include "OfficeFake.h"
#include "PrintersFake.h"
#include "SettingsWindowsSupport.h"
#include "UFrmConfig_carCamera.h"
#include "UFrmLocalPrinter.h"
#include "UFrmUrlTest.h"
#include "UnitPLC_XinJe.h"
#include "UnitPublicWeight.h"
#include "ktCamera.h"

namespace
{

using Win = TFrmConfig_carCamera;

QByteArray stationIni()
{
    return QByteArray(
        "[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=127.0.0.1\r\nWEIGHTIPRATE=900\r\n"
        "AENABLED=1\r\nACAPTION=comm\r\nAINTERVAL=10000\r\n"
        "BENABLED=1\r\nBLEFTIP=192.168.1.22\r\nBLEFTSCREEN=3\r\nBMIDIP=192.168.1.23\r\nBMIDSCREEN=4\r\n"
        "ALEFTIP=192.168.1.21\r\nALEFTTYPE=1\r\nALEFTSCREEN=1\r\nALEFTENABLED=1\r\nALEFTPWD=cam-secret\r\n");
}

int iceOpensTo(FakeIceSdk &ice, const QString &address)
{
    std::lock_guard<std::mutex> lock(ice.lock());
    int n = 0;
    for (const auto &o : ice.opens)
        n += o.address == address;
    return n;
}

// A window filled from the console's settings and shown (not modally), as the dispatcher does.
struct OpenWindow {
    explicit OpenWindow(TFrmMain_publicWeight &console) : console(console)
    {
        console.CopyStationSettings(win, true);
        win.show();
    }
    // OK; true when it passed and the values went back to the console.
    bool ok()
    {
        win.BtnYes->click();
        if (win.Confirmed)
            console.CopyStationSettings(win, false);
        return win.Confirmed;
    }
    TFrmMain_publicWeight &console;
    Win win;
};

// Pastes text over what an edit holds, as Ctrl+V does.
void PasteInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keySequence(edit, QKeySequence::Paste);
    ASSERT_EQ(edit->text(), text);
}

// Every station setting as "KEY=value", in the order of the keys.
QStringList SettingTexts(TFrmMain_publicWeight &w)
{
    QStringList out;
    for (const TFrmMain_publicWeight::SettingKey &k : w.StationSettings())
        out << k.name + QLatin1Char('=') + k.get();
    return out;
}

// Opens the station settings window through the dispatcher, types text into one edit, OK.
void OkWithText(TFrmMain_publicWeight &w, QLineEdit *Win::*edit, const QString &text)
{
    OnNextModal<Win>([edit, text](Win &win) {
        (win.*edit)->setText(text);
        win.BtnYes->click();
    });
    w.ShowSettingsDialog(1);
}

// What a start does with the file: the defaults, then every key read.
void ReadAsAStart(TFrmMain_publicWeight &w)
{
    w.SetSettingDefaults();
    w.LoadSaveSettings(0);
}

} // namespace

TEST(SettingsDispatcher, StationWindowOkSavesReconnectsAndRetimes)
{
    ConsoleFixture f;
    f.writeIni(stationIni());
    TFrmMain_publicWeight &w = f.open();
    ASSERT_TRUE(w.RzPanel_MidRight->isHidden());
    w.weightTimer->setInterval(900);

    bool seen = false;
    OnNextModal<Win>([&](Win &win) {
        seen = true;
        // Copied in, lane B locked out because its panel is hidden.
        EXPECT_EQ(win.cameras[Win::camALeft].ip->text(), QStringLiteral("192.168.1.21"));
        EXPECT_EQ(win.cameras[Win::camALeft].type->currentText(), QStringLiteral("华夏智信"));
        EXPECT_EQ(win.cameras[Win::camALeft].pwd->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(win.GroupBoxB->isHidden());
        EXPECT_FALSE(win.ckb_weight_bEnabled->isChecked());
        EXPECT_FALSE(win.ckb_weight_bEnabled->isEnabled());
        for (Win::Camera cam : {Win::camBLeft, Win::camBRight, Win::camBMid, Win::camBMid2}) {
            EXPECT_TRUE(win.cameras[cam].ip->text().isEmpty());
            EXPECT_FALSE(win.cameras[cam].ip->isEnabled());
        }
        EXPECT_EQ(win.LogoUrl, PublicWeight_BuildUrl(QStringLiteral("logo.jpg")));
        win.edt_weightIPRate->setText(QStringLiteral("250"));
        win.edt_weight_aInterval->setText(QStringLiteral("12000"));
        win.cameras[Win::camALeft].ip->setText(QStringLiteral("192.168.1.121"));
        win.cameras[Win::camALeft].type->setCurrentIndex(1);
        win.BtnYes->click();
    });
    w.ShowSettingsDialog(1);
    ASSERT_TRUE(seen);

    // The weight rate's floor is the one a start applies: the rate OK set survives a restart.
    EXPECT_EQ(f.iniValue(QStringLiteral("WEIGHTIPRATE")), QStringLiteral("700"));
    EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QStringLiteral("12000"));
    EXPECT_EQ(f.iniValue(QStringLiteral("ALEFTIP")), QStringLiteral("192.168.1.121"));
    EXPECT_EQ(f.iniValue(QStringLiteral("ALEFTTYPE")), QStringLiteral("23"));
    EXPECT_EQ(f.iniValue(QStringLiteral("ALEFTPWD")), QStringLiteral("cam-secret"));
    EXPECT_EQ(f.iniValue(QStringLiteral("BENABLED")), QStringLiteral("0"));
    EXPECT_EQ(f.iniValue(QStringLiteral("BLEFTIP")), QString());
    EXPECT_EQ(f.iniValue(QStringLiteral("BMIDIP")), QString());
    EXPECT_EQ(f.iniValue(QStringLiteral("BMIDSCREEN")), QStringLiteral("0"));
    // Reconnected with the new settings (the left camera is now a Dahua ITC), retimed.
    {
        std::lock_guard<std::mutex> lock(f.sdks.net.lock());
        ASSERT_FALSE(f.sdks.net.logins.empty());
    }
    EXPECT_EQ(w.weightTimer->interval(), 700);
    EXPECT_EQ(w.inputTimer->interval(), 12000);
    EXPECT_EQ(w.rasterTimer->interval(), 800);
}

TEST(SettingsDispatcher, CancelOrEscChangesNothing)
{
    for (bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "取消");
        ConsoleFixture f;
        f.writeIni(stationIni());
        TFrmMain_publicWeight &w = f.open();
        const QByteArray before = ReadFileBytes(f.iniPath());
        const int opensBefore = iceOpensTo(f.sdks.ice, QStringLiteral("192.168.1.21"));
        OnNextModal<Win>([byEsc](Win &win) {
            win.edt_weightIPRate->setText(QStringLiteral("5000"));
            win.cameras[Win::camALeft].ip->clear();
            if (byEsc)
                PressKey(&win, Qt::Key_Escape);
            else
                win.BtnCancle->click();
        });
        w.ShowSettingsDialog(1);
        EXPECT_EQ(ReadFileBytes(f.iniPath()), before);
        EXPECT_EQ(w.weightIPRate, QStringLiteral("900"));
        EXPECT_EQ(w.aLeftIP, QStringLiteral("192.168.1.21"));
        EXPECT_EQ(iceOpensTo(f.sdks.ice, QStringLiteral("192.168.1.21")), opensBefore);
    }
}

// Opening the station settings window writes nothing, and a Cancel leaves the file's bytes as
// they are, whatever a hand edit left in it while the station ran: the device id removed, the
// section emptied, the section marked deleted. The station runs on as it did.
TEST(SettingsDispatcher, OpeningAndCancelWriteNothingWhateverTheFileHolds)
{
    const struct {
        const char *name;
        QByteArray edited;
    } cases[] = {
        {"the device id removed", QByteArray(stationIni()).replace("MACHINECODE=DEV\r\n", "")},
        {"the section emptied", "[FRMMAIN_PUBLICWEIGHT]\r\n"},
        {"the section marked deleted", stationIni() + "!@#DELFLAG=!@#123\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFixture f;
        f.writeIni(stationIni());
        TFrmMain_publicWeight &w = f.open();
        f.writeIni(c.edited);
        const QStringList running = SettingTexts(w);
        OnNextModal<Win>([](Win &win) { win.BtnCancle->click(); });
        w.ShowSettingsDialog(1);
        EXPECT_EQ(ReadFileBytes(f.iniPath()), c.edited);
        EXPECT_EQ(SettingTexts(w), running);
        // An OK then saves what the window shows (what a start would take), and a start reads
        // it back: one section, the device id in it, the change kept.
        OkWithText(w, &Win::edt_weight_aInterval, QStringLiteral("12000"));
        const QByteArray saved = ReadFileBytes(f.iniPath());
        EXPECT_EQ(saved.count("[FRMMAIN_PUBLICWEIGHT]"), 1);
        EXPECT_FALSE(saved.contains("DELFLAG"));
        EXPECT_EQ(f.iniValue(QStringLiteral("MACHINECODE")), QStringLiteral("DEV"));
        EXPECT_EQ(w.aInterval, QStringLiteral("12000"));
        const QStringList afterOk = SettingTexts(w);
        ReadAsAStart(w);
        EXPECT_EQ(SettingTexts(w), afterOk);
    }
}

// Files as editors save them: UTF-8 without a byte order mark (an editor's "UTF-8"), GBK (an
// editor's "ANSI"), lines ending at CR alone with a last LF. Each is read as written at the start
// (the Chinese header too), shown so in the window, and an OK of another field changes that line
// alone: no mark added, no second section, each line keeping its end.
TEST(SettingsDispatcher, FilesAsEditorsSaveThemAreReadAndKeptInTheirForm)
{
    const QString company = QStringLiteral("福州建材有限公司");
    const QByteArray body("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=127.0.0.1\r\nAINTERVAL=10000\r\n"
                          "PRINTCOMPANY=@\r\n");
    const struct {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"UTF-8 without a mark", QByteArray(body).replace("@", company.toUtf8())},
        {"GBK", QByteArray(body).replace("@", Gbk::encode(company))},
        {"CR lines and a last LF", QByteArray(body).replace("@", Gbk::encode(company)).replace("\r\n", "\r").chopped(1) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFixture f;
        f.writeIni(c.file);
        TFrmMain_publicWeight &w = f.open();
        EXPECT_EQ(w.printCompany, company);
        EXPECT_EQ(w.weightIP, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(w.deviceId, QStringLiteral("DEV"));
        EXPECT_TRUE(f.memoLines().filter(f.iniPath()).isEmpty()) << f.memoLines().join(QLatin1Char('|')).toStdString();
        MessageBoxAnswerer boxes;
        ASSERT_EQ(w.SaveSettingsAfterOk(), QString()); // every key in the file
        const QByteArray before = ReadFileBytes(f.iniPath());
        EXPECT_TRUE(before.startsWith(c.file.left(c.file.indexOf("AINTERVAL")))) << before.toStdString();
        EXPECT_EQ(before.count("[FRMMAIN_PUBLICWEIGHT]"), 1);
        EXPECT_EQ(before.count("PRINTCOMPANY"), 1);

        OnNextModal<Win>([&company](Win &win) {
            EXPECT_FALSE(win.lbl_fileProblem->isVisible());
            EXPECT_EQ(win.edt_printCompany->text(), company);
            win.edt_weight_aInterval->setText(QStringLiteral("12000"));
            win.BtnYes->click();
        });
        w.ShowSettingsDialog(1);
        QByteArray expected = before;
        expected.replace("AINTERVAL=10000", "AINTERVAL=12000");
        EXPECT_EQ(ReadFileBytes(f.iniPath()), expected);
        ReadAsAStart(w);
        EXPECT_EQ(w.aInterval, QStringLiteral("12000"));
        EXPECT_EQ(w.printCompany, company);
    }
}

// A ticket header of hanzi whose GBK bytes are also UTF-8, typed into the window of a station
// whose file holds only ASCII: the running station (and so the next ticket) and the next start
// read it as typed, and nothing is told.
TEST(SettingsDispatcher, AHeaderTypedInTheWindowReadsBackAsTyped)
{
    for (const QString &company : {QStringLiteral("石狮砂石"), QStringLiteral("泰山石业"), QStringLiteral("鲁")}) {
        SCOPED_TRACE(company.toStdString());
        ConsoleFixture f;
        f.writeIni(stationIni());
        TFrmMain_publicWeight &w = f.open();
        OnNextModal<Win>([&company](Win &win) {
            win.edt_printCompany->setText(company);
            win.BtnYes->click();
        });
        w.ShowSettingsDialog(1);
        EXPECT_EQ(w.printCompany, company);
        w.printCompany.clear();
        ReadAsAStart(w);
        EXPECT_EQ(w.printCompany, company);
        EXPECT_EQ(f.iniValue(QStringLiteral("PRINTCOMPANY")), company);
        EXPECT_TRUE(f.memoLines().filter(f.iniPath()).isEmpty()) << f.memoLines().join(QLatin1Char('|')).toStdString();
    }
}

// A full disk (here a file size limit) at OK: the station settings window stays open as edited
// and says the settings were not saved; the file and the running station keep the old values,
// so nothing changes at the next start. OK again, once the file can be written, saves. The
// windows that close before the save (back office) say it after closing.
TEST(SettingsDispatcher, FailedSaveKeepsTheWindowOpenAndTheSettingsAsTheyWere)
{
    ConsoleFixture f;
    f.writeIni(stationIni());
    TFrmMain_publicWeight &w = f.open();
    const QByteArray before = ReadFileBytes(f.iniPath());
    MessageBoxAnswerer boxes;
    bool stayedOpen = false;
    OnNextModal<Win>([&](Win &win) {
        win.edt_weight_aInterval->setText(QStringLiteral("12000"));
        win.ckb_printExcel->setChecked(true);
        {
            ScopedFileSizeLimit full(64);
            win.BtnYes->click();
        }
        stayedOpen = win.isVisible() && !win.Confirmed;
        EXPECT_EQ(w.aInterval, QStringLiteral("10000")) << "the running station keeps what the file holds";
        EXPECT_FALSE(w.printToExcel);
        EXPECT_EQ(win.edt_weight_aInterval->text(), QStringLiteral("12000")) << "the window keeps the edit";
        win.BtnYes->click();
    });
    w.ShowSettingsDialog(1);
    EXPECT_TRUE(stayedOpen);
    const QString notSaved = QStringLiteral("设置未保存：无法写入 ") + f.iniPath();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.texts.first().startsWith(notSaved)) << boxes.texts.first().toStdString();
    EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QStringLiteral("12000")) << "saved by the second OK";
    EXPECT_EQ(w.aInterval, QStringLiteral("12000"));
    EXPECT_TRUE(w.printToExcel);

    // The windows that made their login before the save (the wizard, the address switch): a
    // failed save leaves the running station as the file still holds it, the login included, over
    // a full disk, a file the reader cannot take, or a folder in the file's place.
    QByteArray utf16("\xFF\xFE");
    for (const char ch : before) {
        utf16 += ch;
        utf16 += '\0';
    }
    for (int kind : {2, 4}) {
        for (const char *how : {"full disk", "UTF-16", "folder"}) {
            SCOPED_TRACE(std::string(how) + " " + std::to_string(kind));
            f.writeIni(before);
            ReadAsAStart(w);
            const QStringList running = SettingTexts(w);
            const int intervalBefore = w.inputTimer->interval();
            const QString userBefore = PWLoginUser, urlBefore = PWBaseUrl;
            w.settingsWindowHook = [&w](int) {
                w.aInterval = QStringLiteral("15000");
                PublicWeight_Configure(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("other"), QStringLiteral("9"),
                                       false, QStringLiteral("digest"));
                return true;
            };
            f.messages.clear();
            const QByteArray held = QByteArray(how) == "UTF-16" ? utf16 : before;
            if (QByteArray(how) == "folder") {
                QFile::remove(f.iniPath());
                QDir().mkpath(f.iniPath());
                w.ShowSettingsDialog(kind);
                EXPECT_TRUE(QFileInfo(f.iniPath()).isDir());
                QDir(f.iniPath()).removeRecursively();
            } else {
                f.writeIni(held);
                ScopedFileSizeLimit full(QByteArray(how) == "full disk" ? 64 : 1 << 20);
                w.ShowSettingsDialog(kind);
                EXPECT_EQ(ReadFileBytes(f.iniPath()), held);
            }
            ASSERT_EQ(f.messages.size(), 1);
            EXPECT_TRUE(f.messages.first().startsWith(QStringLiteral("设置未保存："))) << f.messages.first().toStdString();
            EXPECT_EQ(SettingTexts(w), running);
            EXPECT_EQ(PWLoginUser, userBefore);
            EXPECT_EQ(PWBaseUrl, urlBefore);
            EXPECT_EQ(w.inputTimer->interval(), intervalBefore);
        }
    }
    w.settingsWindowHook = nullptr;
}

// A failed save is told by what the system shows as its cause, with the fix on this station,
// and by what the system said: the program's file size limit, an unchangeable file or folder
// (chattr +i, which stops root too). The window stays open and the file keeps what it held.
TEST(SettingsDispatcher, AFailedSaveIsToldByItsRealCause)
{
    ConsoleFixture f;
    f.writeIni(stationIni());
    TFrmMain_publicWeight &w = f.open();
    const QByteArray before = ReadFileBytes(f.iniPath());
    const QString bin = QFileInfo(f.iniPath()).absolutePath();
    enum How { SizeLimit, UnchangeableFile, UnchangeableFolder };
    const struct {
        How how;
        const char *name;
        QString cause, fix;
    } cases[] = {
        {SizeLimit, "a file size limit", QStringLiteral("本程序能写的文件大小被限制在 64 字节"), QStringLiteral("ulimit -f")},
        {UnchangeableFile, "an unchangeable file", f.iniPath() + QStringLiteral(" 被设为不可更改"),
         QStringLiteral("chattr -i -a '%1'").arg(f.iniPath())},
        {UnchangeableFolder, "an unchangeable folder", bin + QStringLiteral(" 被设为不可更改"),
         QStringLiteral("chattr -i -a '%1'").arg(bin)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxAnswerer boxes;
        bool attributeSet = true, stayedOpen = false;
        OnNextModal<Win>([&](Win &win) {
            win.edt_weight_aInterval->setText(QStringLiteral("12000"));
            if (c.how == SizeLimit) {
                ScopedFileSizeLimit full(64);
                win.BtnYes->click();
            } else {
                ScopedUnchangeable locked(c.how == UnchangeableFile ? f.iniPath() : bin);
                attributeSet = locked.ok();
                if (attributeSet)
                    win.BtnYes->click();
            }
            stayedOpen = win.isVisible() && !win.Confirmed;
            win.BtnCancle->click();
        });
        w.ShowSettingsDialog(1);
        if (!attributeSet) {
            std::cout << "not shown here: this file system or process cannot set " << c.name << "\n";
            continue;
        }
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
        const QString told = boxes.texts.first();
        EXPECT_TRUE(told.startsWith(QStringLiteral("设置未保存：无法写入 ") + f.iniPath() + QStringLiteral("：") + c.cause))
            << told.toStdString();
        EXPECT_TRUE(told.contains(c.fix)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("（系统："))) << told.toStdString();
        EXPECT_EQ(ReadFileBytes(f.iniPath()), before);
        EXPECT_EQ(w.aInterval, QStringLiteral("10000"));
    }
}

// A technician edits the file by hand while the station runs, then changes another field in the
// settings window: the window shows the file's values (the hand edit), and after OK the running
// station uses exactly what the file holds, as its next start will. A cancelled window changes
// nothing. The windows that save after closing (back office) take the file's values the same way.
TEST(SettingsDispatcher, AfterASaveTheStationRunsOnWhatTheFileHolds)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=192.168.1.8\r\nAINTERVAL=10000\r\n"
               "IDCARD_AENABLED=0\r\n");
    TFrmMain_publicWeight &w = f.open();
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString()); // every key in the file
    MessageBoxAnswerer boxes;
    auto handEdit = [&f](const QByteArray &from, const QByteArray &to) {
        QByteArray text = ReadFileBytes(f.iniPath());
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        f.writeIni(text.replace(from, to));
    };
    handEdit("WEIGHTIP=192.168.1.8\r\n", "WEIGHTIP=192.168.1.9\r\n");
    handEdit("AINTERVAL=10000\r\n", "AINTERVAL=20000\r\n");
    handEdit("MACHINECODE=DEV\r\n", "MACHINECODE=DEV2\r\n");
    const QByteArray edited = ReadFileBytes(f.iniPath());

    OnNextModal<Win>([](Win &win) {
        EXPECT_EQ(win.edt_weightIp->text(), QStringLiteral("192.168.1.9"));
        EXPECT_EQ(win.edt_weight_aInterval->text(), QStringLiteral("20000"));
        win.edt_weightIPRate->setText(QStringLiteral("900"));
        win.BtnCancle->click();
    });
    w.ShowSettingsDialog(1);
    EXPECT_EQ(ReadFileBytes(f.iniPath()), edited);
    EXPECT_EQ(w.weightIP, QStringLiteral("192.168.1.8")) << "a cancelled window changes nothing";
    EXPECT_EQ(w.weightIPRate, QStringLiteral("700"));
    EXPECT_EQ(PWLoadometer.code, QStringLiteral("DEV"));

    OkWithText(w, &Win::edt_weightIPRate, QStringLiteral("900"));
    EXPECT_EQ(f.iniValue(QStringLiteral("WEIGHTIPRATE")), QStringLiteral("900"));
    EXPECT_EQ(f.iniValue(QStringLiteral("WEIGHTIP")), QStringLiteral("192.168.1.9"));
    EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QStringLiteral("20000"));
    EXPECT_EQ(w.weightIP, QStringLiteral("192.168.1.9"));
    EXPECT_EQ(w.aInterval, QStringLiteral("20000"));
    EXPECT_EQ(w.inputTimer->interval(), 20000);
    EXPECT_EQ(PWLoadometer.code, QStringLiteral("DEV2")) << "the back office knows the station by the file's id";
    const QStringList running = SettingTexts(w);
    ReadAsAStart(w);
    EXPECT_EQ(SettingTexts(w), running) << "the next start uses what the running station uses";

    // The back-office wizard saves its login values; a hand edit of a station line made
    // meanwhile runs too, retimed.
    handEdit("AINTERVAL=20000\r\n", "AINTERVAL=30000\r\n");
    const QString userBefore = PWLoginUser;
    w.settingsWindowHook = [](int) {
        PWLoginUser = QStringLiteral("operator2");
        return true;
    };
    w.ShowSettingsDialog(2);
    EXPECT_EQ(f.iniValue(QStringLiteral("PW_LOGINUSER")), QStringLiteral("operator2"));
    EXPECT_EQ(w.aInterval, QStringLiteral("30000"));
    EXPECT_EQ(w.inputTimer->interval(), 30000);
    const QStringList afterWizard = SettingTexts(w);
    ReadAsAStart(w);
    EXPECT_EQ(SettingTexts(w), afterWizard);

    // A key deleted by hand: after the next save the station runs on the default a start takes
    // for it, not on the value it ran before.
    handEdit("AINTERVAL=30000\r\n", "");
    w.settingsWindowHook = [](int) {
        PWLoginUser = QStringLiteral("operator3");
        return true;
    };
    w.ShowSettingsDialog(2);
    EXPECT_EQ(w.aInterval, QStringLiteral("10000"));
    EXPECT_EQ(w.inputTimer->interval(), 10000);
    const QStringList afterDeletion = SettingTexts(w);
    ReadAsAStart(w);
    EXPECT_EQ(SettingTexts(w), afterDeletion);
    w.settingsWindowHook = nullptr;
    PWLoginUser = userBefore;
}

// Change, OK, change back, OK: the file holds the second value, for the windows that save after
// closing (the second value is the one the file held before the first save) and for the station
// settings window.
TEST(SettingsDispatcher, TwoSavesInARowBothReachTheFile)
{
    ConsoleFixture f;
    f.writeIni(stationIni());
    TFrmMain_publicWeight &w = f.open();
    MessageBoxAnswerer boxes;
    for (const char *value : {"15000", "10000"}) {
        w.settingsWindowHook = [&w, value](int) {
            w.aInterval = QLatin1String(value);
            return true;
        };
        w.ShowSettingsDialog(4);
        EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QLatin1String(value));
        EXPECT_EQ(w.aInterval, QLatin1String(value));
    }
    w.settingsWindowHook = nullptr;
    for (const char *value : {"12000", "10000"}) {
        OkWithText(w, &Win::edt_weight_aInterval, QLatin1String(value));
        EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QLatin1String(value));
        EXPECT_EQ(w.aInterval, QLatin1String(value));
    }
}

// A settings file written with LF line ends stays LF, a CRLF one CRLF: an OK of one field
// changes that line alone, and an OK that changed nothing leaves the file as it was (its bytes
// and its time).
TEST(SettingsDispatcher, AnOkKeepsTheFilesLineEndsAndOneWithoutChangeWritesNothing)
{
    for (const QByteArray eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        ConsoleFixture f;
        f.writeIni(QByteArray("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=127.0.0.1\r\nAINTERVAL=10000\r\n")
                       .replace("\r\n", eol));
        TFrmMain_publicWeight &w = f.open();
        ASSERT_EQ(w.SaveSettingsAfterOk(), QString()); // every key in the file
        const QByteArray before = ReadFileBytes(f.iniPath());
        ASSERT_GT(before.count('\n'), 70);
        EXPECT_EQ(before.count("\r\n"), eol == "\n" ? 0 : before.count('\n')) << "new lines take the file's line end";
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        {
            QFile file(f.iniPath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        const QDateTime written = QFileInfo(f.iniPath()).lastModified();

        OnNextModal<Win>([](Win &win) { win.BtnYes->click(); });
        w.ShowSettingsDialog(1);
        EXPECT_EQ(ReadFileBytes(f.iniPath()), before);
        EXPECT_EQ(QFileInfo(f.iniPath()).lastModified(), written) << "an OK that changed nothing writes nothing";

        OkWithText(w, &Win::edt_weight_aInterval, QStringLiteral("12000"));
        QByteArray expected = before;
        expected.replace("AINTERVAL=10000" + eol, "AINTERVAL=12000" + eol);
        ASSERT_NE(expected, before);
        EXPECT_EQ(ReadFileBytes(f.iniPath()), expected);
    }
}

// A settings file saved with a UTF-8 byte order mark: its first section is read at the start,
// and an OK keeps the mark and that one section. One the reader cannot take (UTF-16) is told
// by its cause at the start and at OK, and left as it is.
TEST(SettingsDispatcher, TheSettingsFilesByteOrderMarkIsReadAndKept)
{
    const QByteArray bom("\xEF\xBB\xBF");
    {
        ConsoleFixture f;
        f.writeIni(bom + stationIni());
        TFrmMain_publicWeight &w = f.open();
        EXPECT_EQ(w.weightIP, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(w.deviceId, QStringLiteral("DEV"));
        MessageBoxAnswerer boxes;
        OkWithText(w, &Win::edt_weight_aInterval, QStringLiteral("12000"));
        const QByteArray after = ReadFileBytes(f.iniPath());
        EXPECT_TRUE(after.startsWith(bom + "[FRMMAIN_PUBLICWEIGHT]\r\n")) << after.toStdString();
        EXPECT_EQ(after.count("[FRMMAIN_PUBLICWEIGHT]"), 1);
        EXPECT_TRUE(after.contains("\r\nAINTERVAL=12000\r\n"));
        w.weightIP.clear();
        ReadAsAStart(w);
        EXPECT_EQ(w.weightIP, QStringLiteral("127.0.0.1"));
    }
    {
        ConsoleFixture f;
        QByteArray utf16("\xFF\xFE");
        for (const char ch : stationIni()) {
            utf16 += ch;
            utf16 += '\0';
        }
        f.writeIni(utf16);
        TFrmMain_publicWeight &w = f.open();
        const QString cause = QStringLiteral("不是 GBK 或 UTF-8 文本");
        EXPECT_FALSE(f.memoLines().filter(f.iniPath()).filter(cause).isEmpty())
            << f.memoLines().join(QLatin1Char('|')).toStdString();
        MessageBoxAnswerer boxes;
        OnNextModal<Win>([&](Win &win) {
            // Said in the window, before anything is typed.
            EXPECT_TRUE(win.lbl_fileProblem->isVisible());
            EXPECT_TRUE(win.lbl_fileProblem->text().contains(f.iniPath())) << win.lbl_fileProblem->text().toStdString();
            EXPECT_TRUE(win.lbl_fileProblem->text().contains(cause)) << win.lbl_fileProblem->text().toStdString();
            win.edt_weight_aInterval->setText(QStringLiteral("12000"));
            win.BtnYes->click();
            EXPECT_TRUE(win.isVisible());
            win.reject();
        });
        w.ShowSettingsDialog(1);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("设置未保存：本地配置文件 ") + f.iniPath() + QLatin1Char(' ') + cause))
            << boxes.texts.first().toStdString();
        EXPECT_EQ(ReadFileBytes(f.iniPath()), utf16);
    }
}

// A rule that a change in the window breaks is refused at OK, naming it; only a break among
// values nobody touched is kept and said under the untouched heading.
TEST(SettingsDispatcher, ARuleAChangeBreaksIsRefusedNotCalledUntouched)
{
    const struct {
        const char *name;
        QByteArray file;
        std::function<void(Win &)> change;
        const char *refusal;
    } cases[] = {
        {"an address typed into a monitor whose stored screen another monitor shows",
         "AMIDIP=192.168.1.31\r\nAMIDSCREEN=2\r\nAMIDSCREEN2=2\r\n",
         [](Win &win) { win.cameras[Win::camAMid2].ip->setText(QStringLiteral("192.168.1.32")); },
         "地磅A 左监控 屏幕重复！请核对"},
        {"curtain supervision ticked over a stored input the PLC does not have",
         "RASTERIP=192.168.1.50\r\nRASTER1_CAPTION=X9\r\nRASTER2_CAPTION=X1\r\n",
         [](Win &win) { win.ckb_raster_aenabled->setChecked(true); }, "光栅1 的输入 X9 不是PLC的输入"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFixture f;
        f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\n" + c.file);
        TFrmMain_publicWeight &w = f.open();
        ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
        const QByteArray before = ReadFileBytes(f.iniPath());
        MessageBoxAnswerer boxes;
        bool refused = false;
        OnNextModal<Win>([&](Win &win) {
            c.change(win);
            win.BtnYes->click();
            refused = win.isVisible() && !win.Confirmed;
            win.reject();
        });
        w.ShowSettingsDialog(1);
        EXPECT_TRUE(refused);
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.texts.first().startsWith(QString::fromUtf8(c.refusal))) << boxes.texts.first().toStdString();
        EXPECT_FALSE(boxes.texts.first().contains(QStringLiteral("未改动")));
        EXPECT_EQ(ReadFileBytes(f.iniPath()), before);
    }
}

// OK judges what the technician changed, and only what was changed goes to the file. Stored
// values the controls cannot show, or show in another form (a curtain input in lower case, a
// screen 7, a zero-padded screen or interval, camera type 22), and values that cannot pass
// today's checks (a header byte GBK cannot read, a password holding such bytes, an entry printer
// the print system does not list now, a weight service address that names no host, a monitor
// without a screen, an input the PLC does not have) do not block a change of the weight rate:
// they go back to the file byte for byte, the running station keeps using them, and only what
// cannot work is said after the save. A value the technician did change is still checked.
TEST(SettingsDispatcher, UntouchedStoredValuesNeverBlockOkAndStayByteForByte)
{
    ConsoleFixture f;
    SetPrinterList(std::make_shared<FixedPrinterList>(QStringList{QStringLiteral("Kitchen")}));
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nWEIGHTIP=10.0.0.999\r\nWEIGHTIPRATE=0900\r\n"
               "PRINTCOMPANY=" + Gbk::encode(QStringLiteral("某某公司")) + "\xff\r\n"
               "INPUTPRINTER=Office-Z\r\nOUTPUTPRINTER=kitchen\r\n"
               "ALEFTIP=192.168.1.21\r\nALEFTPWD=pw\x81\xff\r\nALEFTSCREEN=7\r\nALEFTTYPE=22\r\n"
               "AMIDIP=192.168.1.31\r\nAMIDSCREEN=02\r\nAMIDIP2=192.168.1.32\r\nAINTERVAL=05000\r\n"
               "AMIDIP3=192.168.1.34\r\nAMIDSCREEN3=03\r\n"
               "RASTERIP=192.168.1.50\r\nRASTER_AENABLED=1\r\nRASTER1_CAPTION=x0\r\nRASTER2_CAPTION=X8\r\n");
    TFrmMain_publicWeight &w = f.open();
    // Every key of the list in the file, so that the only change an OK can make shows.
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
    const QByteArray before = ReadFileBytes(f.iniPath());
    ASSERT_TRUE(before.contains("\xff\r\nINPUTPRINTER=Office-Z\r\n")) << before.toStdString();
    ASSERT_TRUE(before.contains("\r\nWEIGHTIPRATE=0900\r\n")) << "a read rule's form is not written back";
    MessageBoxAnswerer boxes;

    // A changed header is checked as ever: the character the file cannot hold is named.
    OnNextModal<Win>([](Win &win) {
        EXPECT_EQ(win.rasterLists[0]->currentText(), QStringLiteral("X0")) << "shown as the PLC reads it";
        win.edt_printCompany->setText(win.edt_printCompany->text() + QStringLiteral("二"));
        win.BtnYes->click();
        EXPECT_TRUE(win.isVisible());
        win.reject();
    });
    w.ShowSettingsDialog(1);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("打印抬头 含有配置文件存不下的字符：\uFFFD")});
    EXPECT_EQ(ReadFileBytes(f.iniPath()), before);
    // So is a monitor whose address is changed while it still has no screen.
    boxes.texts.clear();
    OnNextModal<Win>([](Win &win) {
        win.cameras[Win::camAMid2].ip->setText(QStringLiteral("192.168.1.33"));
        win.BtnYes->click();
        EXPECT_TRUE(win.isVisible());
        win.reject();
    });
    w.ShowSettingsDialog(1);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("必选显示屏幕")});
    EXPECT_EQ(ReadFileBytes(f.iniPath()), before);

    boxes.texts.clear();
    bool closed = false;
    OnNextModal<Win>([&closed](Win &win) {
        win.edt_weightIPRate->setText(QStringLiteral("1000"));
        win.BtnYes->click();
        closed = !win.isVisible() && win.Confirmed;
        if (!closed)
            win.reject();
    });
    w.ShowSettingsDialog(1);
    ASSERT_TRUE(closed) << boxes.texts.join(QLatin1Char('|')).toStdString();
    QByteArray expected = before;
    expected.replace("WEIGHTIPRATE=0900\r\n", "WEIGHTIPRATE=1000\r\n");
    EXPECT_EQ(ReadFileBytes(f.iniPath()), expected);
    EXPECT_EQ(w.weightIPRate, QStringLiteral("1000"));
    // The running station keeps what it read.
    const std::pair<QString *, const char *> kept[] = {
        {&w.inputPrinter, "Office-Z"}, {&w.outputPrinter, "kitchen"}, {&w.raster1_caption, "x0"},
        {&w.aLeftScreen, "7"},         {&w.aLeftType, "22"},          {&w.aMidScreen, "02"},
        {&w.aInterval, "05000"},       {&w.weightIP, "10.0.0.999"},   {&w.aMidScreen3, "03"},
    };
    for (const auto &[field, value] : kept)
        EXPECT_EQ(*field, QString::fromUtf8(value));
    EXPECT_TRUE(w.raster_aenabled);
    // Said: only what cannot work, each once.
    ASSERT_EQ(boxes.texts.size(), 1);
    const QString said = boxes.texts.first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("设置已保存。"))) << said.toStdString();
    const QStringList notes = said.split(QLatin1Char('\n')).mid(1);
    // A screen the station does not show ("02", "7", "03") is none, and is said with the stored
    // value, also for the cameras that need no screen.
    const QStringList expectedNotes{
        QStringLiteral("打印抬头 含有无法识别的字节"), QStringLiteral("地磅IP【10.0.0.999】无法使用：主机“10.0.0.999”不是有效的IPv4地址"),
        QStringLiteral("A左监控头 必选显示屏幕（文件中为 02）"), QStringLiteral("A右监控头 必选显示屏幕（文件中为 0）"),
        QStringLiteral("A左摄像头 屏幕（文件中为 7）不是 屏幕1 到 屏幕4 之一，该摄像头的画面不显示"),
        QStringLiteral("A中监控头 屏幕（文件中为 03）不是 屏幕1 到 屏幕4 之一，该摄像头的画面不显示"),
        QStringLiteral("光栅2 的输入 X8 不是PLC的输入"), QStringLiteral("入口打印机：打印机 Office-Z 现在不在打印机列表中")};
    ASSERT_EQ(notes.size(), expectedNotes.size()) << said.toStdString();
    for (const QString &note : expectedNotes)
        EXPECT_TRUE(said.contains(note)) << note.toStdString() << "\n" << said.toStdString();
    SetPrinterList(nullptr);
}

// A stored printer name in another case than its queue (a queue re-created as "Kitchen"): an OK
// that changed something else keeps it as stored and says nothing, and the entry ticket prints
// on that queue, found by the lookup the office makes.
TEST(SettingsDispatcher, AStoredPrinterInAnotherCasePrintsOnItsQueue)
{
    ConsoleFixture f;
    SetPrinterList(std::make_shared<FixedPrinterList>(QStringList{QStringLiteral("Office-A"), QStringLiteral("Kitchen")}));
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV\r\nINPUTPRINTER=kitchen\r\n");
    TFrmMain_publicWeight &w = f.open();
    MessageBoxAnswerer boxes;
    OkWithText(w, &Win::edt_weight_aInterval, QStringLiteral("12000"));
    EXPECT_EQ(f.iniValue(QStringLiteral("AINTERVAL")), QStringLiteral("12000"));
    EXPECT_EQ(f.iniValue(QStringLiteral("INPUTPRINTER")), QStringLiteral("kitchen"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();

    FakeOfficeInstaller office;
    office.state().askPrintSystem = true;
    office.state().templates[QStringLiteral("进场过磅单.xlsx")] = {{"sheet1", {{{2, 1}, QStringLiteral("进场过磅单")}}}};
    WriteFileBytes(PWExcelDir + QStringLiteral("/进场过磅单.xlsx"), "template");
    TPWBaseWeight rec;
    rec.carNo = QStringLiteral("闽A12345");
    rec.arriveNo = QStringLiteral("in01");
    w.PrintLaneATicket(rec, true);
    EXPECT_EQ(office.state().printedOn, QStringList{QStringLiteral("Kitchen")})
        << f.memoLines().join(QLatin1Char('\n')).toStdString();
    SetPrinterList(nullptr);
}

TEST(SettingsDispatcher, PlateWrongPasswordAndOtherKindsOpenNoWindow)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    int asked = 0;
    bool answer = false;
    w.passwordDialogHook = [&](const QString &) {
        ++asked;
        return answer;
    };
    // Any window that opens is noted and closed.
    bool windowOpened = false;
    OnNextModal<QDialog>(
        [&](QDialog &d) {
            windowOpened = true;
            d.reject();
        },
        300);

    // A plate on a lane: refused before the password.
    w.edt_carNo_output->setText(QStringLiteral("苏B12345"));
    w.ShowSettingsDialog(1);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(f.memoLines().first().endsWith(QStringLiteral("地磅上有车牌号,不能改配置")));
    w.edt_carNo_output->clear();

    // Wrong password: nothing opens.
    for (int kind : {1, 2, 4})
        w.ShowSettingsDialog(kind);
    EXPECT_EQ(asked, 3);

    // Kind 3 only shows the test-weight button; kinds out of range ask nothing.
    answer = true;
    w.BtnTestA->hide();
    w.ShowSettingsDialog(3);
    EXPECT_FALSE(w.BtnTestA->isHidden());
    for (int kind : {0, 5})
        w.ShowSettingsDialog(kind);
    EXPECT_EQ(asked, 4);
    PumpEventsFor(400);
    EXPECT_FALSE(windowOpened);
}

TEST(StationWindow, CopyInAndOutCases)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    MessageBoxAnswerer boxes; // what cannot work among the values kept is said after OK
    struct Case {
        const char *name;
        std::function<void()> set;        // station fields before the window
        std::function<void(Win &)> shown; // what the window shows
        std::function<void()> stored;     // station fields after OK
    };
    // shown: what the window shows, and what the technician changes there. A field whose
    // control was left as it was keeps its value exactly, also where the control cannot show it.
    const std::vector<Case> cases = {
        {"gates: any word but 0 ticks the entry gate, only 1 the exit gate; a changed box stores 1 or 0",
         [&] {
             w.inputOpenGate = QStringLiteral("yes");
             w.outputOpenGate = QStringLiteral("yes");
         },
         [](Win &win) {
             EXPECT_TRUE(win.ckb_inputOpenGate->isChecked());
             EXPECT_FALSE(win.ckb_outputOpenGate->isChecked());
             win.ckb_outputOpenGate->setChecked(true);
         },
         [&] {
             EXPECT_EQ(w.inputOpenGate, QStringLiteral("yes"));
             EXPECT_EQ(w.outputOpenGate, QStringLiteral("1"));
         }},
        {"a screen no item is (7, x, 03: the station shows none of them) selects no item, shows the stored text "
         "and stays",
         [&] {
             w.aLeftIP = QStringLiteral("192.168.1.30");
             w.aLeftScreen = QStringLiteral("7");
             w.aMidScreen3 = QStringLiteral("x");
             w.aRightIP = QStringLiteral("192.168.1.31");
             w.aRightScreen = QStringLiteral("03");
         },
         [](Win &win) {
             const std::pair<Win::Camera, const char *> shown[] = {
                 {Win::camALeft, "7"}, {Win::camAMid3, "x"}, {Win::camARight, "03"}};
             for (const auto &[cam, stored] : shown) {
                 EXPECT_EQ(win.cameras[cam].screen->currentIndex(), -1) << stored;
                 EXPECT_EQ(win.cameras[cam].screen->placeholderText(), QStringLiteral("文件中为 ") + QLatin1String(stored));
             }
             EXPECT_EQ(win.cameras[Win::camAMid].screen->currentText(), QStringLiteral("不显示"));
             EXPECT_TRUE(win.cameras[Win::camAMid].screen->placeholderText().isEmpty());
         },
         [&] {
             EXPECT_EQ(w.aLeftScreen, QStringLiteral("7"));
             EXPECT_EQ(w.aRightScreen, QStringLiteral("03"));
             // Kept, and said: a camera with an address whose screen is none of 1 to 4 is not shown.
             ASSERT_EQ(boxes.texts.size(), 1);
             EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("A右摄像头 屏幕（文件中为 03）不是 屏幕1 到 屏幕4 之一")))
                 << boxes.texts.first().toStdString();
             // A camera without an address has no screen: the window's own rule.
             EXPECT_EQ(w.aMidScreen3, QStringLiteral("0"));
         }},
        {"type codes: 22 (no item) shows itself and stays 22; a changed list stores its code",
         [&] {
             w.aLeftType = QStringLiteral("22");
             w.aRightType = QStringLiteral("21");
         },
         [](Win &win) {
             EXPECT_EQ(win.cameras[Win::camALeft].type->currentIndex(), -1);
             EXPECT_EQ(win.cameras[Win::camALeft].type->placeholderText(), QStringLiteral("文件中为 22"));
             EXPECT_EQ(win.cameras[Win::camARight].type->currentText(), QStringLiteral("大华IPC"));
             win.cameras[Win::camARight].type->setCurrentIndex(1);
         },
         [&] {
             EXPECT_EQ(w.aLeftType, QStringLiteral("22"));
             EXPECT_EQ(w.aRightType, QStringLiteral("23"));
         }},
        {"curtain inputs: one in any case is selected, an unknown one none, both kept; channels typed",
         [&] {
             w.rasterIP = QStringLiteral("192.168.1.5");
             w.raster1_caption = QStringLiteral("x12");
             w.raster2_caption = QStringLiteral("X9");
             w.aCaption = QStringLiteral("scale-7");
         },
         [](Win &win) {
             EXPECT_EQ(win.rasterLists[0]->currentText(), QStringLiteral("X12"));
             EXPECT_EQ(win.rasterLists[1]->currentIndex(), -1);
             EXPECT_EQ(win.rasterLists[1]->placeholderText(), QStringLiteral("文件中为 X9"));
             EXPECT_EQ(win.cmbb_weight_aCaption->currentText(), QStringLiteral("scale-7"));
         },
         [&] {
             EXPECT_EQ(w.raster1_caption, QStringLiteral("x12"));
             EXPECT_EQ(w.raster2_caption, QStringLiteral("X9"));
             EXPECT_EQ(w.aCaption, QStringLiteral("scale-7"));
         }},
        {"typed texts: header and curtain address trimmed, the curtain rate as its number",
         [&] { w.printToExcel = true; },
         [](Win &win) {
             EXPECT_TRUE(win.ckb_printExcel->isChecked());
             win.edt_printCompany->setText(QStringLiteral(" 过磅单 "));
             win.edt_rasterIp->setText(QStringLiteral(" 192.168.1.5 "));
             win.edt_rasterIPRate->setText(QStringLiteral("0900"));
         },
         [&] {
             EXPECT_EQ(w.printCompany, QStringLiteral("过磅单"));
             EXPECT_EQ(w.rasterIP, QStringLiteral("192.168.1.5"));
             EXPECT_EQ(w.rasterIPRate, QStringLiteral("900"));
             EXPECT_TRUE(w.printToExcel);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        w.SetSettingDefaults();
        c.set();
        OpenWindow o(w);
        c.shown(o.win);
        ASSERT_TRUE(o.ok());
        c.stored();
    }
}

TEST(StationWindow, FloorsAndRefusals)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    MessageBoxAnswerer boxes;
    auto cam = [](Win &win, Win::Camera c, const char *ip, int screen) {
        win.cameras[c].ip->setText(QLatin1String(ip));
        win.cameras[c].screen->setCurrentIndex(screen);
    };
    struct Case {
        const char *name;
        std::function<void(Win &)> edit;
        QString message; // empty: accepted
        QString focus;   // object name of the refused field
    };
    const std::vector<Case> cases = {
        {"weight service outside the LAN", [](Win &win) { win.edt_weightIp->setText(QStringLiteral("8.8.8.8")); },
         QStringLiteral("过磅服务 必须是局域网ip eg: 127.0.0.1（地磅IP【8.8.8.8】不是局域网地址，应以 10.、127.、172. 或 "
                        "192.168. 开头）"),
         QStringLiteral("edt_weightIp")},
        {"curtain PLC outside the LAN", [](Win &win) { win.edt_rasterIp->setText(QStringLiteral("8.8.4.4:502")); },
         QStringLiteral("光栅服务 必须是局域网ip eg: 192.168.0.1（光栅IP【8.8.4.4:502】不是局域网地址，应以 10.、127.、172. "
                        "或 192.168. 开头）"),
         QStringLiteral("edt_rasterIp")},
        {"curtain PLC at a host name", [](Win &win) { win.edt_rasterIp->setText(QStringLiteral("plc.example.com")); },
         QStringLiteral("光栅IP【plc.example.com】无法使用：“plc.example.com”是主机名，这里只能填IPv4地址（应为局域网IPv4地址，"
                        "可填 地址 或 地址:端口，如 192.168.1.10）"),
         QStringLiteral("edt_rasterIp")},
        {"lane A monitor without a screen", [&](Win &win) { cam(win, Win::camAMid2, "10.0.0.2", 0); },
         QStringLiteral("必选显示屏幕"), QStringLiteral("cmbb_aMid2Screen")},
        {"lane B monitor 2 without a screen", [&](Win &win) { cam(win, Win::camBMid2, "10.0.0.9", 0); },
         QStringLiteral("必选显示屏幕(不重复)"), QStringLiteral("cmbb_bMid2Screen")},
        {"lane B monitor 2 with its own screen, monitor 1 unset",
         [&](Win &win) { cam(win, Win::camBMid2, "10.0.0.9", 2); }, QString(), QString()},
        {"lane B left plate camera without a screen", [&](Win &win) { cam(win, Win::camBLeft, "10.0.0.5", 0); },
         QStringLiteral("必选显示屏幕3+1"), QStringLiteral("cmbb_bLeftScreen")},
        {"two plate cameras on one screen",
         [&](Win &win) {
             cam(win, Win::camALeft, "10.0.0.1", 2);
             cam(win, Win::camBRight, "10.0.0.6", 2);
         },
         QStringLiteral("地磅A 左车牌 屏幕重复！请核对"), QStringLiteral("cmbb_aLeftScreen")},
        {"two monitors on one screen",
         [&](Win &win) {
             cam(win, Win::camAMid2, "10.0.0.3", 4);
             cam(win, Win::camBMid, "10.0.0.7", 4);
         },
         QStringLiteral("地磅A 右监控 屏幕重复！请核对"), QStringLiteral("cmbb_aMid2Screen")},
        {"a plate camera and a monitor share a screen; monitor 3 compares with none",
         [&](Win &win) {
             cam(win, Win::camALeft, "10.0.0.1", 1);
             cam(win, Win::camAMid, "10.0.0.2", 1);
             cam(win, Win::camAMid3, "10.0.0.4", 1);
         },
         QString(), QString()},
        {"supervised lane A without curtain 2",
         [](Win &win) {
             win.edt_rasterIp->setText(QStringLiteral("192.168.1.5"));
             win.ckb_raster_aenabled->setChecked(true);
             win.rasterLists[0]->setCurrentIndex(1);
         },
         QStringLiteral("光栅2不能为空！"), QStringLiteral("edt_raster2")},
        {"supervised lane B without curtain 3",
         [](Win &win) {
             win.edt_rasterIp->setText(QStringLiteral("192.168.1.5"));
             win.ckb_raster_bEnabled->setChecked(true);
         },
         QStringLiteral("光栅3不能为空！"), QStringLiteral("edt_raster3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.SetSettingDefaults();
        OpenWindow o(w);
        c.edit(o.win);
        boxes.texts.clear();
        auto edits = [&o] {
            QStringList texts;
            for (QLineEdit *e : o.win.findChildren<QLineEdit *>())
                texts << e->objectName() + QLatin1Char('=') + e->text();
            return texts;
        };
        const QStringList typed = edits();
        const bool passed = o.ok();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(passed);
            EXPECT_TRUE(boxes.texts.isEmpty());
            continue;
        }
        EXPECT_FALSE(passed);
        EXPECT_FALSE(o.win.isHidden());
        EXPECT_EQ(edits(), typed); // the window stays with the values as edited
        EXPECT_EQ(boxes.texts, QStringList{c.message});
        ASSERT_NE(o.win.focusWidget(), nullptr);
        EXPECT_EQ(o.win.focusWidget()->objectName(), c.focus);
    }

    // Floors applied silently; an empty host and an empty PLC untick what depends on them; a
    // camera without an address loses its lists; no reader, no ID-assisted plate.
    w.SetSettingDefaults();
    OpenWindow o(w);
    o.win.edt_weightIPRate->setText(QStringLiteral("250"));
    o.win.edt_rasterIPRate->setText(QStringLiteral("500"));
    o.win.edt_weight_aInterval->setText(QStringLiteral("100"));
    o.win.edt_weight_bMaxLike->setText(QString());
    o.win.edt_weightIp->clear();
    o.win.ckb_weight_aEnabled->setChecked(true);
    o.win.ckb_raster_aenabled->setChecked(true);
    o.win.ckb_idcard_aCarNo->setChecked(true);
    o.win.cameras[Win::camAMid3].screen->setCurrentIndex(2);
    o.win.cameras[Win::camAMid3].mode->setCurrentIndex(1);
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(w.weightIPRate, QStringLiteral("700"));
    EXPECT_EQ(w.rasterIPRate, QStringLiteral("800"));
    EXPECT_EQ(w.aInterval, QStringLiteral("5000"));
    EXPECT_EQ(w.bMaxLike, QStringLiteral("30"));
    EXPECT_FALSE(w.aEnabled);
    EXPECT_FALSE(w.raster_aenabled);
    EXPECT_FALSE(w.Idcard_aCarNo);
    EXPECT_EQ(w.aMidScreen3, QStringLiteral("0"));
    EXPECT_EQ(w.aMidEnabled3, QStringLiteral("0"));

    // The rate edits take digits only.
    OpenWindow typed(w);
    typed.win.edt_weightIPRate->clear();
    typed.win.edt_weightIPRate->setFocus();
    TypeText(typed.win.edt_weightIPRate, QStringLiteral("-7a0."));
    EXPECT_EQ(typed.win.edt_weightIPRate->text(), QStringLiteral("70"));

    // 默认: the local weight service, both channels off, nothing else.
    typed.win.ckb_weight_aEnabled->setChecked(true);
    typed.win.edt_rasterIp->setText(QStringLiteral("192.168.1.5"));
    typed.win.BtnDefault->click();
    EXPECT_EQ(typed.win.edt_weightIp->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(typed.win.ckb_weight_aEnabled->isChecked());
    EXPECT_EQ(typed.win.edt_rasterIp->text(), QStringLiteral("192.168.1.5"));
}

TEST(StationWindow, CurtainTestPaintsTheInputs)
{
    ModbusTestServer plc;
    ASSERT_TRUE(plc.start());
    plc.setInputs(QStringLiteral("10000000 1000")); // X0 and X10 on
    Win win;
    win.plc->RetryPauseMs = 10;
    // The PLC's port as a technician types it.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(plc.port());
    win.edt_rasterIp->setText(address);
    const QStringList inputs{QStringLiteral("X0"), QStringLiteral("X1"), QString(), QStringLiteral("X10")};
    for (int i = 0; i < 4; ++i)
        win.rasterLists[i]->setCurrentIndex(win.rasterLists[i]->findText(inputs[i]));
    win.show();
    auto colours = [&] {
        QList<QColor> out;
        for (QComboBox *list : win.rasterLists)
            out << list->palette().color(QPalette::Text);
        return out;
    };
    const QList<QColor> read{Qt::red, Qt::blue, Qt::black, Qt::red};

    win.BtnRasterTest->click();
    EXPECT_EQ(win.rasterTestResult, QString());
    EXPECT_EQ(colours(), read);

    // A PLC that answers with exceptions: the read failed, no curtain is shown clear.
    plc.setBehaviour(ModbusTestServer::Behaviour::Exception);
    win.BtnRasterTest->click();
    EXPECT_TRUE(win.rasterTestResult.startsWith(QStringLiteral("读取光栅输入失败: 127.0.0.1")));
    EXPECT_EQ(colours(), (QList<QColor>{Qt::black, Qt::black, Qt::black, Qt::black}));

    // Refused connection: the colours stay as they were.
    plc.setBehaviour(ModbusTestServer::Behaviour::Answer);
    win.BtnRasterTest->click();
    ASSERT_EQ(colours(), read);
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort());
    win.edt_rasterIp->setText(nobody);
    win.BtnRasterTest->click();
    EXPECT_EQ(win.rasterTestResult, QStringLiteral("连上不网口PLC地址: ") + nobody);
    EXPECT_EQ(colours(), read);

    // An address the PLC cannot have: nothing is tried.
    const int connections = plc.connectionCount();
    win.edt_rasterIp->setText(QStringLiteral("http://127.0.0.1"));
    win.BtnRasterTest->click();
    EXPECT_EQ(plc.connectionCount(), connections);
}

TEST(StationWindow, WebTestsAndPrinterPicks)
{
    ScopedProgramFolder folder;
    SetPrinterList(
        std::make_shared<FixedPrinterList>(QStringList{QStringLiteral("Office-A"), QStringLiteral("Kitchen")}));
    MessageBoxAnswerer boxes;
    Win win;
    win.show();

    // No logo address: said so, no page.
    win.LogoUrl = QStringLiteral("logo.jpg");
    win.BtnServerIp->click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("未配置后台信息与logo.jpg图片")});

    QStringList pages;
    auto recordPage = [&] {
        OnNextModal<TFrmUrlTest>([&](TFrmUrlTest &page) {
            pages << page.windowTitle() + QLatin1Char('|') + page.UrlText;
            page.RzPanel1->click();
        });
    };
    win.LogoUrl = QStringLiteral("http://127.0.0.1:9/logo.jpg");
    recordPage();
    win.BtnServerIp->click();
    WriteFileBytes(folder.file(QStringLiteral("bin/Installation.ini")),
                   "[INSTALLATION]\r\nSEARCHPAGE=http://127.0.0.1:9/\r\n");
    recordPage();
    win.BtnBaidu->click();
    EXPECT_EQ(pages, (QStringList{QStringLiteral("测试打开 - logo图片|http://127.0.0.1:9/logo.jpg"),
                                  QStringLiteral("测试打开 - 百度一下|http://127.0.0.1:9/")}));

    // Printers: the picker starts on the trimmed setting; its choice replaces the edit.
    win.edt_inputPrinter->setText(QStringLiteral(" office-a "));
    QString ticked;
    OnNextModal<TFrmLocalPrinter>([&](TFrmLocalPrinter &picker) {
        ticked = picker.AdvGrid1->item(0, TFrmLocalPrinter::colChosen)->text();
        picker.AdvGrid1DblClickCell(1, TFrmLocalPrinter::colChosen);
        picker.btn1->click();
    });
    DoubleClickWidget(win.edt_inputPrinter);
    EXPECT_EQ(ticked, TFrmLocalPrinter::TickText());
    EXPECT_EQ(win.edt_inputPrinter->text(), QStringLiteral("Kitchen"));

    // The entry printer has its "..." as the exit printer has; the choice is the queue's own name.
    win.edt_inputPrinter->setText(QStringLiteral(" office-a "));
    OnNextModal<TFrmLocalPrinter>([](TFrmLocalPrinter &picker) { picker.btn1->click(); });
    win.BtnInputPrinter->click();
    EXPECT_EQ(win.edt_inputPrinter->text(), QStringLiteral("Office-A"));

    win.edt_outputPrinter->setText(QStringLiteral("Kitchen"));
    RejectNextModal<TFrmLocalPrinter>();
    win.BtnOutputPrinter->click();
    EXPECT_EQ(win.edt_outputPrinter->text(), QStringLiteral("Kitchen"));
    OnNextModal<TFrmLocalPrinter>([](TFrmLocalPrinter &picker) { picker.btnDefault->click(); });
    win.BtnOutputPrinter->click();
    EXPECT_EQ(win.edt_outputPrinter->text(), QString());
    SetPrinterList(nullptr);
}

TEST(StationWindow, SpeechTestSaysWhenItFails)
{
    MessageBoxAnswerer boxes;
    Win win;
    win.show();
    auto voice = std::make_shared<RecordingVoice>();
    SetVoiceFactory([voice](QString *) -> std::unique_ptr<KtVoice> {
        auto v = std::make_unique<RecordingVoice>();
        v->log = voice->log;
        return v;
    });
    win.BtnSpVoice->click();
    ASSERT_EQ(voice->log->size(), 1u);
    EXPECT_EQ(voice->log->front().text, QStringLiteral("正在测试文字转语音，请稍等"));
    EXPECT_TRUE(boxes.texts.isEmpty());

    SetVoiceFactory([](QString *error) -> std::unique_ptr<KtVoice> {
        if (error)
            *error = QStringLiteral("no engine");
        return nullptr;
    });
    win.BtnSpVoice->click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("文字转语音 播放失败")});
    SetVoiceFactory(nullptr);
}

TEST(StationWindow, TabFollowsTheRowsAndEndsOnTheButtons)
{
    ConsoleFixture f;
    f.open();
    Win win;
    win.show();
    win.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    // The named control that has the focus (an editable list's own edit has no name).
    auto focused = [] {
        QWidget *w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    const std::pair<const char *, const char *> steps[] = {
        {"edt_printCompany", "ckb_printExcel"},
        {"ckb_printExcel", "edt_inputPrinter"}, // the hidden hand-input box is passed over
        {"edt_inputPrinter", "BtnInputPrinter"},
        {"BtnInputPrinter", "edt_outputPrinter"},
        {"edt_outputPrinter", "BtnOutputPrinter"},
        {"BtnOutputPrinter", "ckb_inputOpenGate"},
        {"ckb_inputOpenGate", "ckb_outputOpenGate"},
        {"ckb_outputOpenGate", "edt_weightIp"},
        {"edt_weightIPRate", "ckb_idcard_aEnabled"},
        {"ckb_idcard_aCarNo", "edt_rasterIp"},
        {"ckb_raster_bEnabled", "edt_raster1"},
        {"edt_raster4", "ckb_weight_aEnabled"},
        {"ckb_weight_aEnabled", "cmbb_weight_aCaption"},
        {"cmbb_weight_aCaption", "edt_weight_aInterval"},
        {"edt_weight_aMaxLike", "edt_weight_aleftIp"},
        {"edt_weight_aleftIp", "cmbb_aLeftScreen"},
        {"cmbb_aLeftRefresh", "cmbb_aLeftType"},
        {"cmbb_aLeftType", "edt_aLeftPwd"},
        {"edt_aLeftPwd", "edt_weight_arightIp"},
        {"cmbb_aMidRefresh", "edt_aMidPwd"},
        {"edt_aMid3Pwd", "ckb_weight_bEnabled"},
        {"edt_weight_bMaxLike", "edt_weight_bleftIp"},
        {"cmbb_bLeftRefresh", "edt_weight_bRightIp"},
        {"cmbb_bMid2Refresh", "BtnDefault"},
        {"BtnDefault", "BtnSpVoice"},
        {"BtnRasterTest", "BtnServerIp"}, // the hidden scale test button is passed over
        {"BtnBaidu", "BtnYes"},
        {"BtnYes", "BtnCancle"},
    };
    for (const auto &[from, to] : steps) {
        auto *start = win.findChild<QWidget *>(QLatin1String(from));
        ASSERT_NE(start, nullptr) << from;
        start->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), QLatin1String(from));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(), QLatin1String(to)) << "Tab from " << from;
    }
}

// What a technician types or pastes into the real window, OK'd through the dispatcher: either
// refused in words (nothing saved, nothing changed) or used by the running station exactly as
// a restart reads it back from the file, and usable by its reader: the weight poll reaches the
// service, the PLC client reaches the PLC, the ticket finds its printer.
TEST(StationWindow, TypedValuesAreUsedAsARestartReadsThemOrRefused)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    SetPrinterList(
        std::make_shared<FixedPrinterList>(QStringList{QStringLiteral("Kitchen"), QStringLiteral("Office-A")}));
    FakeWeightService scale;
    scale.set(QStringLiteral("comm"), 12345, true);
    const QString scalePort = QString::number(QUrl(scale.address()).port());
    ModbusTestServer plcServer;
    ASSERT_TRUE(plcServer.start());
    plcServer.setInputs(QStringLiteral("01"));
    MessageBoxAnswerer boxes;

    // The weight poll reaches the fake service and shows its reading.
    auto polled = [&] {
        const int before = scale.polls();
        w.Edt_weightValue.clear();
        w.PollWeights();
        EXPECT_EQ(scale.polls(), before + 1) << w.WeightServiceUrl().toStdString();
        EXPECT_EQ(w.Edt_weightValue, QStringLiteral("12.345"));
    };
    auto pollOn = [](Win &win) {
        win.ckb_weight_aEnabled->setChecked(true);
        win.cmbb_weight_aCaption->setCurrentText(QStringLiteral("comm"));
    };
    const QString longHeader(1100, QChar(0x78C5)); // 磅: 2200 GBK bytes
    const QString addressHint = QStringLiteral("（应为局域网IPv4地址，可填 地址、地址:端口 或 http://地址:端口/getdata，如 192.168.1.10）");
    const QString plcHint = QStringLiteral("（应为局域网IPv4地址，可填 地址 或 地址:端口，如 192.168.1.10）");
    struct Case {
        const char *name;
        std::function<void(Win &)> type;
        QString refusal; // empty: accepted
        std::function<void()> used = [] {}; // checked after OK and again after the restart
    };
    const std::vector<Case> cases = {
        {"plain Chinese, typed",
         [](Win &win) {
             win.edt_printCompany->clear();
             TypeText(win.edt_printCompany, QStringLiteral("闽侯建材有限公司"));
         },
         {},
         [&] { EXPECT_EQ(w.printCompany, QStringLiteral("闽侯建材有限公司")); }},
        {"300 characters", [](Win &win) { PasteInto(win.edt_printCompany, QString(300, QChar(0x78C5))); }, {},
         [&] { EXPECT_EQ(w.printCompany, QString(300, QChar(0x78C5))); }},
        {"= ; [ ] # inside a value",
         [](Win &win) { PasteInto(win.edt_printCompany, QStringLiteral("A=1; [B] #2 过磅")); }, {},
         [&] { EXPECT_EQ(w.printCompany, QStringLiteral("A=1; [B] #2 过磅")); }},
        {"blanks around a header", [](Win &win) { PasteInto(win.edt_printCompany, QStringLiteral("  过磅单 ")); }, {},
         [&] { EXPECT_EQ(w.printCompany, QStringLiteral("过磅单")); }},
        {"blanks around a camera address",
         [](Win &win) { PasteInto(win.cameras[Win::camALeft].ip, QStringLiteral(" 192.168.1.21 ")); }, {},
         [&] { EXPECT_EQ(w.aLeftIP, QStringLiteral("192.168.1.21")); }},
        {"a blank inside a camera password",
         [](Win &win) { PasteInto(win.cameras[Win::camALeft].pwd, QStringLiteral("cam pass")); }, {},
         [&] { EXPECT_EQ(w.aLeftPwd, QStringLiteral("cam pass")); }},
        {"a bare weight-service host",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("127.0.0.1")); }, {},
         [&] { EXPECT_EQ(w.WeightServiceUrl(), QStringLiteral("http://127.0.0.1:44444/getdata")); }},
        {"host:port with blanks around",
         [&](Win &win) {
             PasteInto(win.edt_weightIp, QStringLiteral(" 127.0.0.1:") + scalePort + QLatin1Char(' '));
             pollOn(win);
         },
         {}, polled},
        {"a full address", [&](Win &win) { PasteInto(win.edt_weightIp, scale.address()); }, {}, polled},
        {"a full address with its path",
         [&](Win &win) { PasteInto(win.edt_weightIp, scale.address() + QStringLiteral("/getdata")); }, {}, polled},
        {"the curtain PLC at host:port",
         [&](Win &win) {
             PasteInto(win.edt_rasterIp, QStringLiteral("127.0.0.1:%1").arg(plcServer.port()));
             win.ckb_raster_aenabled->setChecked(true);
             win.rasterLists[0]->setCurrentText(QStringLiteral("X0"));
             win.rasterLists[1]->setCurrentText(QStringLiteral("X1"));
         },
         {},
         [&] {
             w.plc->Disconnect();
             w.ConnectDevices(0);
             EXPECT_TRUE(w.plc->Connected());
             EXPECT_EQ(w.plc->Host(), QStringLiteral("127.0.0.1"));
             ASSERT_TRUE(w.plc->ReadArea(QStringLiteral("X"), 12));
             QString x1;
             w.plc->GetInput(w.raster2_caption, x1);
             EXPECT_EQ(x1, QStringLiteral("1"));
         }},
        {"an exact printer name", [](Win &win) { PasteInto(win.edt_inputPrinter, QStringLiteral("Office-A")); }, {},
         [&] { EXPECT_EQ(PrinterQueueFor(w.inputPrinter), QStringLiteral("Office-A")); }},
        {"a printer name in another case, with blanks",
         [](Win &win) { PasteInto(win.edt_outputPrinter, QStringLiteral(" office-a ")); }, {},
         [&] {
             EXPECT_EQ(w.outputPrinter, QStringLiteral("Office-A"));
             EXPECT_EQ(PrinterQueueFor(w.outputPrinter), QStringLiteral("Office-A"));
         }},

        {"a printer that is not installed",
         [](Win &win) { PasteInto(win.edt_inputPrinter, QStringLiteral("Office-Z")); },
         QStringLiteral("入口打印机：打印机 Office-Z 未安装")},
        {"characters outside GBK",
         [](Win &win) { PasteInto(win.edt_printCompany, QStringLiteral("公司\U00020000😀")); },
         QStringLiteral("打印抬头 含有配置文件存不下的字符：\U00020000 😀")},
        {"a pasted line break", [](Win &win) { PasteInto(win.edt_printCompany, QStringLiteral("闽侯\n建材")); },
         QStringLiteral("打印抬头 不能含有换行（配置文件存不下）")},
        // A NUL would make the whole file unreadable at the next start.
        {"a NUL", [](Win &win) { win.edt_printCompany->setText(QStringLiteral("闽侯") + QChar(0) + QStringLiteral("建材")); },
         QStringLiteral("打印抬头 不能含有控制字符 U+0000（配置文件存不下）")},
        {"another control character",
         [](Win &win) { win.edt_printCompany->setText(QStringLiteral("闽侯\x1f建材")); },
         QStringLiteral("打印抬头 不能含有控制字符 U+001F（配置文件存不下）")},
        {"longer than the file reads back", [&](Win &win) { PasteInto(win.edt_printCompany, longHeader); },
         QStringLiteral("打印抬头 太长：配置文件只能读回 2047 字节（约 1023 个汉字），现有 2200 字节")},
        {"blanks around a camera password",
         [](Win &win) { PasteInto(win.cameras[Win::camAMid].pwd, QStringLiteral("secret ")); },
         QStringLiteral("A左监控头 admin密码 首尾不能有空格（重启后读回时会被去掉）")},
        {"a password's characters are not shown",
         [](Win &win) { PasteInto(win.cameras[Win::camALeft].pwd, QStringLiteral("pw😀")); },
         QStringLiteral("A左摄像头 admin密码 含有配置文件存不下的字符")},
        {"blanks around a channel name",
         [](Win &win) { win.cmbb_weight_aCaption->setCurrentText(QStringLiteral("comm ")); },
         QStringLiteral("A端口 首尾不能有空格（重启后读回时会被去掉）")},
        {"a port typed twice",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("192.168.1.5:44444:44444")); },
         QStringLiteral("地磅IP【192.168.1.5:44444:44444】无法使用：“192.168.1.5:44444:44444”中的“:”多于一个") + addressHint},
        {"another path", [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("http://192.168.1.5:44444/x")); },
         QStringLiteral("地磅IP【http://192.168.1.5:44444/x】无法使用：路径只能是 /getdata") + addressHint},
        {"a weight service at five dotted numbers",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("192.168.1.5.6")); },
         QStringLiteral("地磅IP【192.168.1.5.6】无法使用：主机“192.168.1.5.6”不是有效的IPv4地址，应为四段 0 到 255 的数字，"
                        "这里有 5 段") + addressHint},
        {"a weight service host with a part that is only a dash",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("10.-")); },
         QStringLiteral("地磅IP【10.-】无法使用：主机名“10.-”不是有效的主机名") + addressHint},
        {"a weight service name whose last part is a number",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("http://scale.10:44444")); },
         QStringLiteral("地磅IP【http://scale.10:44444】无法使用：主机“scale.10”不是有效的IPv4地址，应为四段 0 到 255 的数字，"
                        "这里有 2 段") + addressHint},
        {"a weight service at a number above 255",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("10.999.1.1")); },
         QStringLiteral("地磅IP【10.999.1.1】无法使用：主机“10.999.1.1”不是有效的IPv4地址，第2段“999”不是 0 到 255 的十进制数")
             + addressHint},
        {"a weight service address with an empty user part",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("http://@10.0.0.5")); },
         QStringLiteral("地磅IP【http://***@10.0.0.5】无法使用：不能带用户名或密码（不能含“@”）") + addressHint},
        // No character of a password reaches the refusal: not as a port, not as a full-width one.
        {"a weight service address whose password holds a slash",
         [](Win &win) { PasteInto(win.edt_weightIp, QStringLiteral("op:Qa2/x@192.168.1.5")); },
         QStringLiteral("地磅IP【***@192.168.1.5】无法使用：不能带用户名或密码（不能含“@”）") + addressHint},
        {"a curtain PLC address whose password holds a full-width letter",
         [](Win &win) { PasteInto(win.edt_rasterIp, QStringLiteral("op:Qa2Ｐ@192.168.1.5")); },
         QStringLiteral("光栅IP【***@192.168.1.5】无法使用：只能填 地址 或 地址:端口") + plcHint},
        {"a curtain PLC at a number above 255",
         [](Win &win) { PasteInto(win.edt_rasterIp, QStringLiteral("10.999.1.1")); },
         QStringLiteral("光栅IP【10.999.1.1】无法使用：主机“10.999.1.1”不是有效的IPv4地址，第2段“999”不是 0 到 255 的十进制数")
             + plcHint},
        {"a curtain PLC at five dotted numbers with a port",
         [](Win &win) { PasteInto(win.edt_rasterIp, QStringLiteral("192.168.1.5.6:502")); },
         QStringLiteral("光栅IP【192.168.1.5.6:502】无法使用：主机“192.168.1.5.6”不是有效的IPv4地址，应为四段 0 到 255 的数字，"
                        "这里有 5 段") + plcHint},
        {"a curtain PLC host ending in a dash",
         [](Win &win) { PasteInto(win.edt_rasterIp, QStringLiteral("plc-.site")); },
         QStringLiteral("光栅IP【plc-.site】无法使用：主机名“plc-.site”不是有效的主机名") + plcHint},
        {"a PLC port that is no number",
         [](Win &win) { PasteInto(win.edt_rasterIp, QStringLiteral("192.168.1.5:plc")); },
         QStringLiteral("光栅IP【192.168.1.5:plc】无法使用：端口“plc”应为 1 到 65535 的数字") + plcHint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = SettingTexts(w);
        const QByteArray fileBefore = ReadFileBytes(f.iniPath());
        boxes.texts.clear();
        bool stayedOpen = false;
        OnNextModal<Win>([&](Win &win) {
            c.type(win);
            win.BtnYes->click();
            stayedOpen = win.isVisible();
            win.reject();
        });
        w.ShowSettingsDialog(1);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(boxes.texts, QStringList{c.refusal});
            EXPECT_EQ(SettingTexts(w), before);
            EXPECT_EQ(ReadFileBytes(f.iniPath()), fileBefore);
            continue;
        }
        ASSERT_FALSE(stayedOpen) << boxes.texts.join(QLatin1Char('|')).toStdString();
        c.used();
        const QStringList running = SettingTexts(w);
        ReadAsAStart(w);
        EXPECT_EQ(SettingTexts(w), running);
        c.used();
    }
    SetPrinterList(nullptr);
}

// Device addresses typed with the typos of device labels and hurried hands, through the real
// window's OK for both fields: refused naming the field, what was typed and why (a full-width
// character by name), or taken as typed. Names are refused there, as are letters for digits,
// hex and exponent parts that a resolver would read as a number.
TEST(StationWindow, DeviceAddressesAreReadAsTheirDigitsSay)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    MessageBoxAnswerer boxes;
    const struct {
        const char *typed;
        const char *why; // null: taken
    } cases[] = {
        {"192.168.1.1O", "第4段“1O”不是 0 到 255 的十进制数"},
        {"192.168.1.l0", "第4段“l0”不是 0 到 255 的十进制数"},
        {"127.0.0.0x10", "第4段“0x10”不是 0 到 255 的十进制数"},
        {"192.168.010.0x10", "第4段“0x10”不是 0 到 255 的十进制数"},
        {"192.168.1.1e2", "第4段“1e2”不是 0 到 255 的十进制数"},
        {"10.scale.lan", "“10.scale.lan”是主机名，这里只能填IPv4地址"},
        {"8.8.8.8", "不是局域网地址"},
        {"192.168.1.8:", "“:”后缺少端口"},
        {"127.0.0.1：502", "含全角字符“：”（应为半角“:”）"},
        {"１２７.0.0.1", "含全角字符“１”（应为半角数字）"},
        {"127.0.0.10", nullptr},
        {"127.0.0.010", nullptr},
        {"192.168.001.010:502", nullptr},
    };
    const struct {
        QLineEdit *Win::*edit;
        QString field;
        QString TFrmMain_publicWeight::*stored;
    } fields[] = {{&Win::edt_weightIp, QStringLiteral("地磅IP"), &TFrmMain_publicWeight::weightIP},
                  {&Win::edt_rasterIp, QStringLiteral("光栅IP"), &TFrmMain_publicWeight::rasterIP}};
    for (const auto &field : fields) {
        for (const auto &c : cases) {
            const QString typed = QString::fromUtf8(c.typed);
            SCOPED_TRACE(field.field.toStdString() + " " + c.typed);
            const QString before = w.*field.stored;
            boxes.texts.clear();
            bool stayedOpen = false;
            OnNextModal<Win>([&](Win &win) {
                PasteInto(win.*field.edit, typed);
                win.BtnYes->click();
                stayedOpen = win.isVisible();
                win.reject();
            });
            w.ShowSettingsDialog(1);
            if (!c.why) {
                EXPECT_FALSE(stayedOpen) << boxes.texts.join('|').toStdString();
                EXPECT_EQ(w.*field.stored, typed);
                continue;
            }
            EXPECT_TRUE(stayedOpen);
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts.first().contains(field.field + QStringLiteral("【") + typed + QStringLiteral("】")))
                << boxes.texts.first().toStdString();
            EXPECT_TRUE(boxes.texts.first().contains(QString::fromUtf8(c.why))) << boxes.texts.first().toStdString();
            EXPECT_EQ(w.*field.stored, before);
        }
    }
}
