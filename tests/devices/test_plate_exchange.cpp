// The plate exchange file bin/ktConfig.ini: written at a plate arrival by an ICE camera, marked
// when the exit barrier opens, read by the manual plate buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "FakeCameraSdks.h"
#include "Gbk.h"
#include "TestFolder.h"
#include "WinIni.h"
#include "ktCamera.h"

namespace {
// Passes plates from a camera to the manual buttons through the ini file and checks both ends.
// SetUp logs in an ICE camera, plate() fires a reading through the fake SDK, and WritePlateIni,
// ReadPlateIni and MarkPlateIniDone then work on the file in the test's own program folder. The
// slot picks the section, 1 for CAMERA and 2 for CAMERA2, and CarStatus there tells whether the
// plate is still pending. What a successful read finds is handed over through secondReading(), so
// a test has to fire and write a plate, or write the file itself, before it reads.
class PlateExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateCameras();
        // Looks among the cameras made by the line above, so the two cannot change places.
        left = FindCameraById(cidALeft);
        ASSERT_TRUE(left->Login(&console, ctIce, &video, QString(), QString(), QStringLiteral("10.0.0.21")));
    }
    void TearDown() override
    {
        FreeCameras();
        // Runs after the cameras are freed, so that events posted up to then are also dropped
        // before the console object goes away.
        QCoreApplication::removePostedEvents(&console);
    }
    void plate(const QString &text, const QString &colour = QStringLiteral("蓝色"))
    {
        FakeIcePlate p;
        p.plate = Gbk::encode(text);
        p.colour = Gbk::encode(colour);
        // A failing ASSERT in a helper leaves just the helper. The test would go on with the
        // earlier plate, or with none.
        ASSERT_TRUE(sdks.ice.firePlate(left->iceHandle(), p));
    }
    QString iniPath() const { return folder.file("bin/ktConfig.ini"); }
    QString value(const QString &section, const QString &key) const
    {
        // Loads the file anew on each call, so the checks see what is on disk. The default
        // "<missing>" tells an absent key from an empty value.
        WinIniFile ini(iniPath());
        ini.load();
        return ini.value(section, key, QStringLiteral("<missing>"));
    }

    ScopedProgramFolder folder;
    ScopedCameraSdks sdks;
    QObject console;
    QWidget video;
    // Not owned: FreeCameras in TearDown ends the life of this camera.
    TKTCamera *left = nullptr;
};
} // namespace

TEST_F(PlateExchange, WriteReadAndMarkDone)
{
    plate(QStringLiteral("闽A12345"));
    ASSERT_TRUE(left->WritePlateIni(1));
    // MsgHint holds the id of the camera that wrote the plate.
    EXPECT_EQ(value("CAMERA", "MsgHint"), QStringLiteral("21"));
    EXPECT_EQ(value("CAMERA", "CarNumber"), QStringLiteral("闽A12345"));
    EXPECT_EQ(value("CAMERA", "CarColor"), QStringLiteral("蓝色"));
    EXPECT_EQ(value("CAMERA", "CarStatus"), QStringLiteral("0"));
    // The time is parsed back with the expected format, because its exact value is not known to
    // the test.
    EXPECT_EQ(QDateTime::fromString(value("CAMERA", "UpdateTime"), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), true);

    ASSERT_TRUE(left->ReadPlateIni(1));
    EXPECT_EQ(left->secondReading().cameraId, 21);
    EXPECT_EQ(left->secondReading().plate, QStringLiteral("闽A12345"));
    EXPECT_EQ(left->secondReading().colour, QStringLiteral("蓝色"));
    // Another camera of the lane reads the same file.
    EXPECT_TRUE(FindCameraById(cidARight)->ReadPlateIni(0));
    EXPECT_FALSE(left->ReadPlateIni(2)); // lane B has nothing pending

    ASSERT_TRUE(left->MarkPlateIniDone(1));
    EXPECT_EQ(value("CAMERA", "CarStatus"), QStringLiteral("1"));
    // Status 1 means consumed, so the plate that was read twice above is no longer offered.
    EXPECT_FALSE(left->ReadPlateIni(1));
    EXPECT_EQ(left->secondReading().cameraId, 21); // unchanged by a read that finds nothing

    // Lane B uses its own section.
    plate(QStringLiteral("闽B1"));
    ASSERT_TRUE(left->WritePlateIni(2));
    EXPECT_EQ(value("CAMERA2", "CarNumber"), QStringLiteral("闽B1"));
    // Writing slot 2 must not bring the consumed plate of slot 1 back.
    EXPECT_EQ(value("CAMERA", "CarStatus"), QStringLiteral("1"));
}

// Plates whose GBK bytes are also UTF-8 (鲁 is C2 B3) read back as the camera gave them, by the
// manual plate buttons, in a new file and after other plates were written, with and without a
// colour word beside them.
TEST_F(PlateExchange, EveryPlateReadsBackAsTheCameraGaveIt)
{
    // Ten writes go to one file, so just the first meets a new one. The empty colour comes first,
    // so the plate is also tried without other Chinese text beside it.
    for (const QString &colour : {QString(), QStringLiteral("黄色")})
        for (const QString &text : {QStringLiteral("鲁A12345"), QStringLiteral("苏E2Q3D5"), QStringLiteral("鲁B12345"),
                                    QStringLiteral("皖A1234学"), QStringLiteral("鲁AD12345")}) {
            SCOPED_TRACE(text.toStdString());
            plate(text, colour);
            ASSERT_TRUE(left->WritePlateIni(1));
            ASSERT_TRUE(left->ReadPlateIni(1));
            EXPECT_EQ(left->secondReading().plate, text);
            EXPECT_EQ(left->secondReading().colour, colour);
            EXPECT_EQ(IniFileReadNotice(iniPath()), QString());
        }
}

TEST_F(PlateExchange, OnlyConnectedIceCamerasWriteAndOnlySlotsOneAndTwoExist)
{
    plate(QStringLiteral("闽A1"));
    EXPECT_FALSE(left->WritePlateIni(3));
    EXPECT_FALSE(left->MarkPlateIniDone(3));
    EXPECT_FALSE(left->ReadPlateIni(3));
    TKTCamera *monitor = FindCameraById(cidAMid);
    ASSERT_TRUE(monitor->Login(&console, ctDahuaIpc, nullptr, QString(), QString(), QStringLiteral("10.0.0.41")));
    // This camera is logged in, so the refusal comes from its type and not from a missing
    // connection.
    EXPECT_FALSE(monitor->WritePlateIni(1));
    EXPECT_FALSE(FindCameraById(cidBLeft)->WritePlateIni(2)); // never logged in
    // A refused write must not even create the file.
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_FALSE(left->ReadPlateIni(1)); // missing file: nothing pending
    ASSERT_TRUE(left->Logout());
    // The plate fired at the start was never written. After the logout it is refused as well.
    EXPECT_FALSE(left->WritePlateIni(1));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(PlateExchange, PendingRules)
{
    const struct {
        const char *name;
        const char *section;
        // A plate is pending when the id is a number other than 0 and the status is a number other
        // than 1. Nine characters are 18 bytes, so the cut to 16 leaves eight.
        const char *expected; // "" when nothing is pending
    } cases[] = {
        {"pending", "[CAMERA]\r\nMsgHint=31\r\nCarNumber=闽A7\r\nCarStatus=0\r\n", "闽A7"},
        {"status that is no number counts as consumed", "[CAMERA]\r\nMsgHint=31\r\nCarNumber=闽A7\r\nCarStatus=x\r\n", ""},
        {"missing status counts as consumed", "[CAMERA]\r\nMsgHint=31\r\nCarNumber=闽A7\r\n", ""},
        {"status 2 is pending", "[CAMERA]\r\nMsgHint=31\r\nCarNumber=闽A7\r\nCarStatus=2\r\n", "闽A7"},
        {"id that is no number", "[CAMERA]\r\nMsgHint=abc\r\nCarNumber=闽A7\r\nCarStatus=0\r\n", ""},
        {"id 0", "[CAMERA]\r\nMsgHint=0\r\nCarStatus=0\r\n", ""},
        {"other section only", "[CAMERA2]\r\nMsgHint=32\r\nCarStatus=0\r\n", ""},
        {"plate cut to 16 bytes", "[CAMERA]\r\nMsgHint=31\r\nCarNumber=闽闽闽闽闽闽闽闽闽\r\nCarStatus=0\r\n",
         "闽闽闽闽闽闽闽闽"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(iniPath(), Gbk::encode(QString::fromUtf8(c.section)));
        const bool pending = left->ReadPlateIni(1);
        EXPECT_EQ(pending, *c.expected != '\0');
        // A read that finds nothing leaves secondReading() as it was, so the values are compared
        // for pending cases alone.
        if (pending) {
            EXPECT_EQ(left->secondReading().cameraId, 31);
            EXPECT_EQ(left->secondReading().plate, QString::fromUtf8(c.expected));
        }
    }
}

TEST_F(PlateExchange, PlateTextsStayOnOneLine)
{
    // With the line break kept, "[X]" would start a line of its own and be read as a section. The
    // control characters are removed and the rest is joined.
    plate(QStringLiteral("闽A1\r\n[X]\t2"), QStringLiteral("黄\n色"));
    ASSERT_TRUE(left->WritePlateIni(1));
    EXPECT_EQ(value("CAMERA", "CarNumber"), QStringLiteral("闽A1[X]2"));
    EXPECT_EQ(value("CAMERA", "CarColor"), QStringLiteral("黄色"));
    WinIniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("CAMERA")});
    // MsgHint, CarNumber, CarColor, CarStatus and UpdateTime: no part of the plate text has turned
    // into a key.
    EXPECT_EQ(ini.keys("CAMERA").size(), 5);
}
