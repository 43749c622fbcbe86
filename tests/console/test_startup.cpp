// Console start-up (device id, settings written back), the close rule, and the station
// settings list with its read rules.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "ConsoleFixture.h"
#include "SettingsWindowsSupport.h"
#include "UFrmPasswordUpdate.h"
#include "Gbk.h"
#include "InstallSettings.h"
#include "OfficeFake.h"
#include "TicketOffice.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"

namespace {

// One tick of a console timer, delivered as the timer would.
void fireTimer(QTimer *timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

const QRegularExpression kGuid36(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// The timers whose ticks run through a hook inside their busy guard.
struct TickTimer {
    QTimer *TFrmMain_publicWeight::*timer;
    std::function<void()> TFrmMain_publicWeight::*tick;
    bool TFrmMain_publicWeight::*flag;
};
const TickTimer kTickTimers[] = {
    {&TFrmMain_publicWeight::weightTimer, &TFrmMain_publicWeight::weightPollTick, &TFrmMain_publicWeight::weightPollBusy},
    {&TFrmMain_publicWeight::rasterTimer, &TFrmMain_publicWeight::rasterTick, &TFrmMain_publicWeight::rasterTickBusy},
    {&TFrmMain_publicWeight::inputTimer, &TFrmMain_publicWeight::inputTick, &TFrmMain_publicWeight::inputTimerBusy},
    {&TFrmMain_publicWeight::outputTimer, &TFrmMain_publicWeight::outputTick, &TFrmMain_publicWeight::outputTimerBusy},
    {&TFrmMain_publicWeight::inputLikeTimer, &TFrmMain_publicWeight::inputLikeTick, &TFrmMain_publicWeight::inputLikeTimerBusy},
    {&TFrmMain_publicWeight::outputLikeTimer, &TFrmMain_publicWeight::outputLikeTick, &TFrmMain_publicWeight::outputLikeTimerBusy},
};

const QByteArray kUsableInstallation("[INSTALLATION]\r\nOPERATORPASSWORD=246810\r\n");

// ASCII bytes as UTF-16 behind its mark, as a Windows editor saves them.
QByteArray Utf16Le(const QByteArray &ascii)
{
    QByteArray out("\xFF\xFE");
    for (const char ch : ascii)
        out += QByteArray(1, ch) + '\0';
    return out;
}

} // namespace

TEST(ConsoleStartup, EmptySettingsAndRegistryMakeAGuidAndWriteEveryDefault)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();

    EXPECT_TRUE(kGuid36.match(w.deviceId).hasMatch()) << w.deviceId.toStdString();
    EXPECT_EQ(f.registryDeviceId(), w.deviceId);
    EXPECT_EQ(PWLoadometer.code, w.deviceId);

    // Every key of the list is in the file with its default (names upper-cased).
    EXPECT_EQ(f.iniValue(QStringLiteral("MACHINECODE")), w.deviceId);
    const struct {
        const char *key;
        const char *value;
    } defaults[] = {
        {"INPUTOPENGATE", "1"},  {"OUTPUTOPENGATE", "0"}, {"HANDINPUT", "0"},      {"WEIGHTIPRATE", "700"},
        {"AINTERVAL", "10000"},  {"AMAXLIKE", "60"},      {"BMAXLIKE", "60"},      {"ALEFTSCREEN", "0"},
        {"BMIDREFRESH2", "0"},   {"ALEFTTYPE", "23"},     {"ARIGHTTYPE", "1"},     {"RASTERIPRATE", "800"},
        {"RASTER_AENABLED", "0"}, {"PW_PLATFORMURL", "http://127.0.0.1:26000/"}, {"PW_LOGINUSER", "Admin"},
        {"PW_LOGINPWD", ""},     {"LOGDEBUG", "1"},       {"WEIGHTIP", ""},
    };
    for (const auto &d : defaults)
        EXPECT_EQ(f.iniValue(QLatin1String(d.key)), QLatin1String(d.value)) << d.key;
    WinIniFile ini(f.iniPath());
    ini.load();
    EXPECT_EQ(ini.keys(QStringLiteral("FRMMAIN_PUBLICWEIGHT")).size(), static_cast<int>(w.StationSettings().size()));
    // The file holds the back-office password digest: owner only.
    // Both files hold secrets (the password digest, the device id's store): owner only.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(f.iniPath()).permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(f.registry->path()).permissions() & others, QFileDevice::Permissions());
}

TEST(ConsoleStartup, IdFromTheRegistryIsWrittenToTheSettingsFile)
{
    ConsoleFixture f;
    RegWriteString(QStringLiteral("ketraCementCamera"), QStringLiteral("deviceId"), QStringLiteral("REG-ID-1"));
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nWEIGHTIP=10.0.0.9\r\n");
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.deviceId, QStringLiteral("REG-ID-1"));
    EXPECT_EQ(f.iniValue(QStringLiteral("MACHINECODE")), QStringLiteral("REG-ID-1"));
    EXPECT_EQ(f.iniValue(QStringLiteral("WEIGHTIP")), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(f.iniValue(QStringLiteral("AMAXLIKE")), QStringLiteral("60"));
}

TEST(ConsoleStartup, IdInTheSettingsFileLeavesFileAndRegistryAlone)
{
    ConsoleFixture f;
    const QByteArray ini = "[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=INI-ID\r\n";
    f.writeIni(ini);
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.deviceId, QStringLiteral("INI-ID"));
    EXPECT_EQ(ReadFileBytes(f.iniPath()), ini);
    EXPECT_EQ(f.registryDeviceId(), QString());
}

TEST(ConsoleStartup, WindowStateAfterStart)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("duzera"));
    EXPECT_EQ(w.objectName(), QStringLiteral("TFrmMain_publicWeight"));
    EXPECT_EQ(w.versionText, QStringLiteral("22.01.15.134"));
    EXPECT_EQ(w.unitText, QStringLiteral("吨"));
    EXPECT_EQ(w.BtnDownA->text(), QStringLiteral("下地磅"));
    EXPECT_EQ(w.BtnG1->text(), QStringLiteral("光1"));
    EXPECT_EQ(w.edt_MachineCode->text(), QStringLiteral("设备编号:"));
    EXPECT_EQ(w.arriveTypeTexts.size(), 9);
    EXPECT_EQ(w.arriveTypeTexts.first(), QStringLiteral("01内转称重"));
    EXPECT_EQ(w.arriveTypeTexts.join(QLatin1Char(',')),
              QStringLiteral("01内转称重,02重车复磅,03内转发料,15船评铁,40外船过磅,42船销售,44内转发料,30销售提货,32仓库调拨"));
    EXPECT_EQ(w.billTypeTexts.join(QLatin1Char(',')),
              QStringLiteral("05采购收货,采购计量,04销售发货,销售计量,06调拨计量,调拨计量,07手工销售,销售计量,08手工采购,采购计量"));
    const QStringList memo = f.memoLines();
    ASSERT_GE(memo.size(), 2);
    EXPECT_TRUE(memo.last().endsWith(QStringLiteral("ketraCementCamera 开始启动22.01.15.134")));
    // No speech engine, and the memo says why.
    EXPECT_TRUE(memo.first().endsWith(QStringLiteral("启动失败 语音播报提醒（no engine）"))) << memo.first().toStdString();
    EXPECT_TRUE(ReadLogText(QStringLiteral("ketraCementCamera_memo"))
                    .contains(QStringLiteral("开始启动")));
}

// A program folder that takes no file (a full disk, here a file size limit) is told once at
// start, in the memo and in a message, with the folder's path; a writable one is not.
TEST(ConsoleStartup, ProgramFolderThatTakesNoFileIsToldOnce)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "writable");
        ConsoleFixture f;
        {
            std::unique_ptr<ScopedFileSizeLimit> limit(full ? new ScopedFileSizeLimit(0) : nullptr);
            f.open();
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString told = QStringLiteral("程序文件夹无法写入：") + f.folder.path();
        const QStringList said = f.memoLines().filter(told);
        EXPECT_EQ(said.size(), full ? 1 : 0) << f.memoLines().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(f.messages.filter(told).size(), full ? 1 : 0);
        EXPECT_EQ(f.messages.size(), full ? 1 : 0);
        EXPECT_TRUE(QDir(f.folder.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("write-test")).isEmpty());
    }
}

// Each line of the settings file that may not read as the site meant reaches the operator at
// start in a memo line of its own, and the error log, by its own number: a UTF-8 line read in
// its own encoding in a GBK file, and a line that reads about as well either way.
TEST(ConsoleStartup, EachLineTheReaderNamesIsToldInTheMemo)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=INI-ID\r\nPW_LOGINTISSUENAME=" + Gbk::encode(QStringLiteral("测试组织"))
               + "\r\nPRINTCOMPANY=" + QStringLiteral("水泥").toUtf8() + "\r\nACAPTION=" + QStringLiteral("鋼鐵").toUtf8() + "\r\n");
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.printCompany, QStringLiteral("水泥"));
    const QStringList memo = f.memoLines().filter(f.iniPath());
    const QString errors = ReadLogText(QStringLiteral("ErrorLog"));
    ASSERT_EQ(memo.size(), 2) << memo.join(QLatin1Char('|')).toStdString();
    for (const QString &told : {QStringLiteral("第 4 行是 UTF-8 文本，文件其余是 GBK，已按 UTF-8 读作“PRINTCOMPANY=水泥”"),
                                QStringLiteral("第 5 行按 GBK 读作“ACAPTION=閶奸惖”，按 UTF-8 则是“ACAPTION=鋼鐵”")}) {
        EXPECT_EQ(memo.filter(told).size(), 1) << told.toStdString();
        EXPECT_TRUE(errors.contains(f.iniPath() + QLatin1Char(' ') + told)) << told.toStdString();
    }
}

// Without a default operator password that the password window can take, no operator password
// passes until the back office sends one. The start tells it in the memo and the error log,
// naming bin/Installation.ini and how to get it back; the real password window then refuses
// with that cause, never with "操作密码 错误！". A file that gives one is not told.
TEST(ConsoleStartup, InstallationFileWithoutOperatorPasswordIsToldByItsCause)
{
    const QByteArray usable("[INSTALLATION]\r\nOPERATORPASSWORD=246810\r\n");
    QByteArray utf16("\xFF\xFE");
    for (const char ch : usable) {
        utf16 += ch;
        utf16 += '\0';
    }
    const struct {
        const char *name;
        QByteArray file;   // the file's bytes; null: no file, "/": a folder in its place
        const char *cause; // what follows the file's name; nullptr: a usable file
        const char *remedy;
    } cases[] = {
        {"no file", QByteArray(), "不存在", "scripts/build.sh"},
        {"a folder in its place", "/", "是一个文件夹，不是文件", "scripts/build.sh，它把这个 Installation.ini 改名为"},
        {"no OPERATORPASSWORD", "[INSTALLATION]\r\nCAMERAPASSWORD=admin12345\r\n", "中没有默认操作密码 OPERATORPASSWORD",
         "OPERATORPASSWORD=数字密码"},
        {"not digits", "[INSTALLATION]\r\nOPERATORPASSWORD=abc246\r\n",
         "中的默认操作密码 OPERATORPASSWORD 不是纯数字", "OPERATORPASSWORD=数字密码"},
        {"usable", usable, nullptr, nullptr},
        // As some editors save it: the mark is no part of the first section's name.
        {"usable behind a UTF-8 byte order mark", "\xEF\xBB\xBF" + usable, nullptr, nullptr},
        {"usable with LF line ends", QByteArray(usable).replace("\r\n", "\n"), nullptr, nullptr},
        {"UTF-16", utf16, "无法读取：不是 GBK 或 UTF-8 文本", "scripts/build.sh，它把这个 Installation.ini 改名为"},
        // Line ends of a CR alone, and CR mixed with LF and CRLF, read line by line.
        {"usable with CR-only line ends", QByteArray(usable).replace("\r\n", "\r"), nullptr, nullptr},
        {"usable with CR, then CRLF", "[INSTALLATION]\rOPERATORPASSWORD=246810\r\n", nullptr, nullptr},
        {"usable with CR, LF and CRLF mixed", "; x\n[INSTALLATION]\rOPERATORPASSWORD=246810\n", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFixture f;
        const QString path = f.folder.file(QStringLiteral("bin/Installation.ini"));
        // Every build writes the shipped values beside it.
        WriteFileBytes(f.folder.file(QStringLiteral("bin/Installation.default.ini")),
                       "[INSTALLATION]\r\nOPERATORPASSWORD=246810\r\n");
        if (c.file == "/")
            QDir().mkpath(path);
        else if (!c.file.isNull())
            WriteFileBytes(path, c.file);
        TFrmMain_publicWeight &w = f.open();
        w.show();

        const QStringList memo = f.memoLines().filter(path);
        const QString errors = ReadLogText(QStringLiteral("ErrorLog"));
        if (!c.cause) {
            EXPECT_TRUE(memo.isEmpty()) << memo.join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(errors.contains(path));
            // The digits of the file are the ones the password window takes.
            EXPECT_EQ(DefaultOperatorPasswordDigest(), Md5HexLower(Md5HexLower(QStringLiteral("246810"))));
        } else {
            ASSERT_EQ(memo.size(), 1) << f.memoLines().join(QLatin1Char('|')).toStdString();
            const QString told = memo.first().mid(memo.first().indexOf(QStringLiteral("没有默认操作密码")));
            EXPECT_TRUE(told.contains(path + QLatin1Char(' ') + QString::fromUtf8(c.cause))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.remedy))) << told.toStdString();
            // Copying the shipped values over a folder would put them into it.
            if (c.file != "/")
                EXPECT_TRUE(told.contains(QStringLiteral("Installation.default.ini"))) << told.toStdString();
            EXPECT_TRUE(errors.contains(told)) << errors.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("abc246")));
        }

        // The real password window, at the exit button.
        MessageBoxAnswerer boxes;
        w.passwordDialogHook = nullptr;
        OnNextModal<TFrmPasswordUpdate>([](TFrmPasswordUpdate &dialog) {
            for (int d : {1, 3, 5, 7, 9, 0})
                dialog.btn_digit[d]->click();
            dialog.btn_confirm->click();
            if (dialog.isVisible())
                dialog.reject();
        });
        w.BtnClose->click();
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
        if (!c.cause) {
            EXPECT_EQ(boxes.texts.first(), QStringLiteral("操作密码 错误！"));
        } else {
            EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("操作密码无法核对：安装设置文件 ") + path
                                                       + QLatin1Char(' ') + QString::fromUtf8(c.cause)))
                << boxes.texts.first().toStdString();
        }
        EXPECT_TRUE(w.isVisible());
        w.closeAllowed = true;
    }
}

TEST(ConsoleStartup, DefaultTemplatesWhereMissingAndTheTicketOfficeLivesWithTheConsole)
{
    ConsoleFixture f;
    WriteFileBytes(f.folder.file(QStringLiteral("bin/ExcelTemplates/进场过磅单.xlsx")), "default entry");
    WriteFileBytes(f.folder.file(QStringLiteral("bin/ExcelTemplates/出场过磅单.xlsx")), "default exit");
    WriteFileBytes(f.folder.file(QStringLiteral("Excel/出场过磅单.xlsx")), "the site's exit");
    auto office = std::make_shared<FakeOfficeState>();
    InstallTicketOffice([office] { return MakeFakeOffice(office); });

    f.open();
    EXPECT_EQ(ReadFileBytes(f.folder.file(QStringLiteral("Excel/进场过磅单.xlsx"))), "default entry");
    EXPECT_EQ(ReadFileBytes(f.folder.file(QStringLiteral("Excel/出场过磅单.xlsx"))), "the site's exit");
    {
        TicketOfficeLease lease(QDeadlineTimer(30000)); // waits for the start that the console began
        EXPECT_TRUE(lease);
    }
    EXPECT_EQ(office->instancesMade, 1);
    EXPECT_EQ(office->instancesAlive, 1);
    f.window.reset();
    EXPECT_EQ(office->instancesAlive, 0) << "the office ends with the console";
    InstallTicketOffice({});
}

TEST(ConsoleStartup, LaneBAndFlowButtonsStayHiddenWhateverTheSettings)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=X\r\nBENABLED=1\r\nIDCARD_BENABLED=1\r\n"
               "BLEFTIP=192.168.1.30\r\nBLEFTSCREEN=1\r\n");
    TFrmMain_publicWeight &w = f.open();
    w.show();
    w.ReloadConfiguration();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.RzPanel_MidRight->isVisible());
    for (QPushButton *b : {w.BtnNFC, w.BtnBaseClassWeigh, w.BtnNFCShip, w.BtnNFCCheck, w.BtnShipOutside2, w.BtnRepeat})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_TRUE(w.RzPanel_MidLeft->isVisible());
    w.closeAllowed = true;
}

TEST(ConsoleClose, OnlyTheExitButtonCloses)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    w.show();
    EXPECT_FALSE(w.close()); // window manager, Alt+F4, task bar
    EXPECT_TRUE(w.isVisible());

    // Exit with lane A waiting for its first weighing: password, then the question.
    w.lbl_inputPlate->setText(QStringLiteral("进场过磅"));
    f.confirmAnswer = false;
    w.BtnClose->click();
    EXPECT_EQ(f.questions, QStringList{QStringLiteral("未过磅,确定关闭吗？")});
    EXPECT_TRUE(w.isVisible());

    f.confirmAnswer = true;
    w.BtnClose->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.closeAllowed);
}

TEST(ConsoleClose, ExitNeedsTheOperatorPassword)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    w.show();
    QStringList asked;
    w.passwordDialogHook = [&](const QString &expected) {
        asked << expected;
        return false;
    };
    w.BtnClose->click();
    EXPECT_EQ(asked, QStringList{PWOperatePassword});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(f.questions.isEmpty());
    w.closeAllowed = true;
}

// With bin/Installation.ini unreadable at start (and no back office), every pad refuses by the
// file's cause and says that a fixed file counts at once; once the site fixes the file while the
// station runs, the next pad reads it again and the station can be ended from its window.
TEST(ConsoleClose, AFileFixedWhileTheStationRunsCountsAtTheNextPad)
{
    ConsoleFixture f;
    const QByteArray usable = kUsableInstallation;
    const QByteArray utf16 = Utf16Le(usable);
    const QString path = f.folder.file(QStringLiteral("bin/Installation.ini"));
    WriteFileBytes(path, utf16);
    TFrmMain_publicWeight &w = f.open();
    w.show();
    w.passwordDialogHook = nullptr;
    MessageBoxAnswerer boxes;
    const auto exitWith = [&w](const char *digits) {
        OnNextModal<TFrmPasswordUpdate>([digits](TFrmPasswordUpdate &dialog) {
            for (const char *d = digits; *d; ++d)
                dialog.btn_digit[*d - '0']->click();
            dialog.btn_confirm->click();
            if (dialog.isVisible())
                dialog.reject();
        });
        w.BtnClose->click();
    };
    exitWith("246810");
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("操作密码无法核对：安装设置文件 ") + path + QStringLiteral(" 无法读取")))
        << boxes.texts.first().toStdString();
    EXPECT_TRUE(boxes.texts.first().endsWith(QStringLiteral("改好后再点一次即可，无需重启程序")));
    EXPECT_FALSE(boxes.texts.first().contains(QStringLiteral("请重启程序")));

    WriteFileBytes(path, usable);
    boxes.texts.clear();
    exitWith("246810");
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.closeAllowed);
    EXPECT_EQ(PWOperatePassword, Md5HexLower(Md5HexLower(QStringLiteral("246810"))));
}

// The pad says "改好后再点一次即可": once the file is fixed, "确认" again in that same pad takes
// the password and the station ends; while the file is still unreadable, "确认" again tells the
// cause again.
TEST(ConsoleClose, TheSamePadTakesThePasswordOnceTheFileIsFixed)
{
    ConsoleFixture f;
    const QString path = f.folder.file(QStringLiteral("bin/Installation.ini"));
    WriteFileBytes(path, Utf16Le(kUsableInstallation));
    TFrmMain_publicWeight &w = f.open();
    w.show();
    w.passwordDialogHook = nullptr;
    MessageBoxAnswerer boxes;
    QStringList toldBeforeTheFix;
    bool openAtTheFix = false;
    OnNextModal<TFrmPasswordUpdate>([&](TFrmPasswordUpdate &dialog) {
        for (int d : {2, 4, 6, 8, 1, 0})
            dialog.btn_digit[d]->click();
        dialog.btn_confirm->click();
        dialog.btn_confirm->click();
        toldBeforeTheFix = boxes.texts;
        boxes.texts.clear();
        openAtTheFix = dialog.isVisible();
        WriteFileBytes(path, kUsableInstallation);
        dialog.btn_confirm->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    w.BtnClose->click();
    ASSERT_EQ(toldBeforeTheFix.size(), 2) << toldBeforeTheFix.join(QLatin1Char('|')).toStdString();
    for (const QString &told : toldBeforeTheFix) {
        EXPECT_TRUE(told.startsWith(QStringLiteral("操作密码无法核对：安装设置文件 ") + path + QStringLiteral(" 无法读取")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("改好后再点一次即可，无需重启程序"))) << told.toStdString();
    }
    EXPECT_TRUE(openAtTheFix);
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.closeAllowed);
    EXPECT_EQ(PWOperatePassword, Md5HexLower(Md5HexLower(QStringLiteral("246810"))));
}

// ---- settings list --------------------------------------------------------------------------

TEST(ConsoleSettings, ReadRules)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\n"
               "MACHINECODE=ID\r\n"
               "WEIGHTIPRATE=300\r\n"
               "RASTERIPRATE=500\r\n"
               "INPUTOPENGATE=yes\r\n"
               "OUTPUTOPENGATE=yes\r\n"
               "ALEFTTYPE=abc\r\n"
               "ARIGHTTYPE= 21 \r\n"
               "AINTERVAL=100\r\n"
               "AMAXLIKE=   \r\n"
               "IDCARD_AENABLED=   \r\n"
               "AENABLED=1\r\n"
               "HANDINPUT=true\r\n"
               "WEIGHTIP= 192.168.0.8 \r\n"
               "PW_LOGINUSER=\r\n"
               "PW_LOGINPWD=0123456789abcdef0123456789abcdef\r\n"
               "LOGDEBUG=0\r\n");
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.weightIPRate, QStringLiteral("700"));
    EXPECT_EQ(w.rasterIPRate, QStringLiteral("800"));
    EXPECT_EQ(w.inputOpenGate, QStringLiteral("1"));
    EXPECT_EQ(w.outputOpenGate, QStringLiteral("0"));
    EXPECT_EQ(w.aLeftType, QStringLiteral("1"));
    EXPECT_EQ(w.aRightType, QStringLiteral("21"));
    EXPECT_EQ(w.aInterval, QStringLiteral("100")); // no floor here
    EXPECT_EQ(w.aMaxLike, QStringLiteral("60"));   // blanks keep a text's default
    EXPECT_FALSE(w.Idcard_aEnabled);               // blanks make a Boolean false
    EXPECT_TRUE(w.aEnabled);
    EXPECT_FALSE(w.HandInput);
    EXPECT_EQ(w.weightIP, QStringLiteral("192.168.0.8"));
    EXPECT_EQ(PWLoginUser, QStringLiteral("Admin"));
    EXPECT_EQ(PWLoginPassword, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(LogSwitch());
    SetLogSwitch(true);

    // Further read rules on one window.
    const struct {
        const char *key;
        const char *stored;
        QString TFrmMain_publicWeight::*field;
        const char *expected;
    } cases[] = {
        {"WEIGHTIPRATE", "abc", &TFrmMain_publicWeight::weightIPRate, "700"},
        {"WEIGHTIPRATE", "1500", &TFrmMain_publicWeight::weightIPRate, "1500"},
        {"RASTERIPRATE", "900", &TFrmMain_publicWeight::rasterIPRate, "900"},
        {"INPUTOPENGATE", "0", &TFrmMain_publicWeight::inputOpenGate, "0"},
        {"INPUTOPENGATE", "", &TFrmMain_publicWeight::inputOpenGate, "1"},
        {"OUTPUTOPENGATE", "1", &TFrmMain_publicWeight::outputOpenGate, "1"},
        {"ALEFTTYPE", "", &TFrmMain_publicWeight::aLeftType, "23"},
        {"ALEFTTYPE", "21", &TFrmMain_publicWeight::aLeftType, "21"},
        {"PRINTCOMPANY", "Foshan Recycling Co., Ltd.", &TFrmMain_publicWeight::printCompany, "Foshan Recycling Co., Ltd."},
    };
    for (const auto &c : cases) {
        w.SetSettingDefaults();
        f.writeIni(QByteArray("[FRMMAIN_PUBLICWEIGHT]\r\n") + c.key + "=" + c.stored + "\r\n");
        w.LoadSaveSettings(0);
        EXPECT_EQ(w.*c.field, QLatin1String(c.expected)) << c.key << "=" << c.stored;
    }
    // A company line a site emptied stays empty when read, whatever the field held before: the
    // templates' own line prints.
    w.printCompany = QStringLiteral("旧抬头");
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nPRINTCOMPANY=\r\n");
    w.LoadSaveSettings(0);
    EXPECT_EQ(w.printCompany, QString());
}

TEST(ConsoleSettings, DeletedSectionGivesTheDefaults)
{
    ConsoleFixture f;
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nWEIGHTIP=10.1.1.1\r\nAMAXLIKE=5\r\n!@#DelFlag=!@#123\r\n");
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.weightIP, QString());
    EXPECT_EQ(w.aMaxLike, QStringLiteral("60"));
    EXPECT_EQ(w.printCompany, QString()); // the templates' own company line
    // The section was erased at the first read; the start-up then wrote the defaults back.
    EXPECT_EQ(f.iniValue(QStringLiteral("WEIGHTIP")), QString());
    EXPECT_EQ(f.iniValue(QStringLiteral("!@#DELFLAG")), QStringLiteral("<missing>"));
}

TEST(ConsoleSettings, WriteReadRoundTrip)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    w.weightIP = QStringLiteral("127.0.0.1");
    w.aLeftIP = QStringLiteral("192.168.1.21");
    w.aLeftScreen = QStringLiteral("2");
    w.raster_aenabled = true;
    w.raster1_caption = QStringLiteral("X10");
    w.printCompany = QStringLiteral("某某公司");
    w.outputOpenGate = QStringLiteral("1");
    PWBaseUrl = QStringLiteral("http://10.0.0.2:26000/");
    w.LoadSaveSettings(1);
    const QString id = w.deviceId;

    w.SetSettingDefaults();
    w.deviceId.clear();
    PWBaseUrl.clear();
    w.LoadSaveSettings(3); // acts as 0
    EXPECT_EQ(w.deviceId, id);
    EXPECT_EQ(w.weightIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.aLeftIP, QStringLiteral("192.168.1.21"));
    EXPECT_EQ(w.aLeftScreen, QStringLiteral("2"));
    EXPECT_TRUE(w.raster_aenabled);
    EXPECT_EQ(w.raster1_caption, QStringLiteral("X10"));
    EXPECT_EQ(w.printCompany, QStringLiteral("某某公司"));
    EXPECT_EQ(w.outputOpenGate, QStringLiteral("1"));
    EXPECT_EQ(PWBaseUrl, QStringLiteral("http://10.0.0.2:26000/"));
}

// The start-up and the settings save write every key of the list back, but a key whose value
// did not change keeps its line byte for byte: a byte GBK cannot read stays that byte (not "?"),
// blanks around stay. A key that did change is written anew.
TEST(ConsoleSettings, SaveKeepsTheLinesOfUnchangedValues)
{
    ConsoleFixture f;
    const QByteArray company = "PRINTCOMPANY=" + Gbk::encode(QStringLiteral("某某公司")) + "\xff\r\n";
    const QByteArray password = "ALEFTPWD= pw\x81\xff \r\n";
    f.writeIni("[FRMMAIN_PUBLICWEIGHT]\r\nMACHINECODE=DEV-1\r\n" + company + password + "WEIGHTIP=10.0.0.5\r\n");
    TFrmMain_publicWeight &w = f.open();
    EXPECT_EQ(w.aLeftPwd, QStringLiteral("pw\uFFFD\uFFFD"));
    w.weightIP = QStringLiteral("10.0.0.6");
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
    QByteArray saved = ReadFileBytes(f.iniPath());
    EXPECT_TRUE(saved.contains("\r\n" + company)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\n" + password)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\nWEIGHTIP=10.0.0.6\r\n"));

    w.printCompany = QStringLiteral("某某公司二");
    ASSERT_EQ(w.SaveSettingsAfterOk(), QString());
    saved = ReadFileBytes(f.iniPath());
    EXPECT_TRUE(saved.contains("\r\nPRINTCOMPANY=" + Gbk::encode(QStringLiteral("某某公司二")) + "\r\n"));
    EXPECT_TRUE(saved.contains("\r\n" + password));
}

TEST(ConsoleSettings, TimerBusyFlagsAreReleasedOnEveryWayOut)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    for (const TickTimer &t : kTickTimers) {
        int runs = 0;
        bool seenBusy = false;
        bool reentered = false;
        (w.*t.tick) = [&] {
            ++runs;
            seenBusy = w.*t.flag;
            if (runs == 1) {
                // A tick that comes while this one runs returns at once.
                fireTimer(w.*t.timer);
                reentered = runs > 1;
                throw std::runtime_error("service failed");
            }
        };
        fireTimer(w.*t.timer);
        EXPECT_TRUE(seenBusy);
        EXPECT_FALSE(reentered);
        EXPECT_FALSE(w.*t.flag) << (w.*t.timer)->objectName().toStdString();
        fireTimer(w.*t.timer); // the next tick runs again
        EXPECT_EQ(runs, 2);
        (w.*t.tick) = nullptr;
    }
}

TEST(ConsoleReload, ReloadInsideAWaitingTickKeepsOnlyThatTicksFlag)
{
    ConsoleFixture f;
    TFrmMain_publicWeight &w = f.open();
    bool TFrmMain_publicWeight::*const all[] = {
        &TFrmMain_publicWeight::weightPollBusy,   &TFrmMain_publicWeight::rasterTickBusy,
        &TFrmMain_publicWeight::cameraReconnectBusy, &TFrmMain_publicWeight::inputTimerBusy,
        &TFrmMain_publicWeight::inputLikeTimerBusy, &TFrmMain_publicWeight::outputTimerBusy,
        &TFrmMain_publicWeight::outputLikeTimerBusy};
    for (const TickTimer &t : kTickTimers) {
        SCOPED_TRACE((w.*t.timer)->objectName().toStdString());
        int runs = 0;
        bool ownFlagKept = false;
        QStringList othersLeftSet;
        (w.*t.tick) = [&] {
            if (++runs > 1)
                return;
            // While this tick waits on its peer, the reload runs (the wait lets the window run);
            // a flag that no running tick holds is released.
            for (bool TFrmMain_publicWeight::*flag : all)
                w.*flag = true;
            w.ReloadConfiguration();
            ownFlagKept = w.*t.flag;
            for (size_t i = 0; i < std::size(all); ++i)
                if (all[i] != t.flag && w.*all[i])
                    othersLeftSet << QString::number(i);
            // The same timer, firing again during the wait, starts no second tick.
            fireTimer(w.*t.timer);
        };
        fireTimer(w.*t.timer);
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(ownFlagKept);
        EXPECT_TRUE(othersLeftSet.isEmpty()) << othersLeftSet.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(w.*t.flag); // released when the tick ends
        (w.*t.tick) = nullptr;
    }
}
