// Decoding of the network cameras' intelligent-picture event records: every offset against a
// small fixture, and records whose offsets or lengths point outside their buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "Gbk.h"
#include "dhTypes.h"

namespace {
// An event record built field by field at the offsets the devices use.
struct Record {
    QByteArray bytes;
    // The zero fill matters: fields a test does not set read as 0 or as empty text. The default
    // size reaches past the highest offset used here, 22576 plus 4 bytes.
    explicit Record(int size = 23360) : bytes(size, '\0') {}
    Record &i32(int offset, int32_t value)
    {
        DhWriteInt32(bytes, offset, value);
        return *this;
    }
    // Writes the GBK bytes without a terminator and relies on the zeros behind them. A shorter
    // text leaves the tail of a longer one standing, and an empty text changes nothing. The caller
    // must keep offset plus length inside the record.
    Record &text(int offset, const QString &value)
    {
        const QByteArray gbk = Gbk::encode(value);
        std::memcpy(bytes.data() + offset, gbk.constData(), static_cast<size_t>(gbk.size()));
        return *this;
    }
    Record &byte(int offset, char value)
    {
        bytes[offset] = value;
        return *this;
    }
    // Writes seven consecutive 32-bit values, 28 bytes in all. The last one, the milliseconds at
    // offset + 24, is set to 0, so a test that wants another value must write it afterwards.
    Record &time(int offset, int y, int mo, int d, int h, int mi, int s)
    {
        const int values[] = {y, mo, d, h, mi, s, 0};
        for (int i = 0; i < 7; ++i)
            i32(offset + 4 * i, values[i]);
        return *this;
    }
};

// Junction record with a plate object; the full picture and the close-up point into buffer.
Record junction(const QString &plate, uint32_t colour = 0x0000FF00u)
{
    // The base for most junction tests; they overwrite single fields afterwards. Several offsets
    // lie in the object block at 184: its type text at 188, the colour at 412, the plate at 416
    // and the close-up fields from 611 on.
    Record r;
    r.text(4, QStringLiteral("TrafficJunction")).i32(180, 77).i32(0, 1).time(144, 2026, 12, 16, 8, 30, 5);
    r.text(188, QStringLiteral("plate")).text(416, plate).i32(412, static_cast<int32_t>(colour));
    // The spaces around the lane name are deliberate: the log description is expected to show it
    // trimmed, as "lane1".
    r.text(7980, QStringLiteral(" lane1 ")).i32(22172, 9);
    r.i32(22568, 1).i32(22572, 10).i32(22576, 6); // full picture: 6 bytes at 10
    r.byte(184 + 427, 1).i32(184 + 428, 20).i32(184 + 432, 4); // close-up: 4 bytes at 20
    return r;
}

// 28 bytes: "FULLPC" at 10 to 15 and "CLOS" at 20 to 23, with filler around them, so an offset
// that is off by one copies a visible wrong character.
const QByteArray kBuffer = QByteArray("0123456789FULLPCxxxxCLOSyyyy");
} // namespace

TEST(TrafficEvent, JunctionWithPlateObject)
{
    const TDhTrafficEvent ev =
        DecodeTrafficEvent(23, junction(QStringLiteral("闽A12345")).bytes, kBuffer, QString(), QString());
    EXPECT_TRUE(ev.countsAsPlate);
    EXPECT_TRUE(ev.setsResultTexts);
    EXPECT_EQ(ev.plate, QStringLiteral("闽A12345"));
    EXPECT_EQ(ev.colour, QStringLiteral("蓝色"));
    EXPECT_EQ(ev.fullPicture, TDhTrafficEvent::Picture::Copied);
    EXPECT_EQ(ev.fullPictureBytes, QByteArray("FULLPC"));
    EXPECT_EQ(ev.closeup, TDhTrafficEvent::Picture::Copied);
    EXPECT_EQ(ev.closeupBytes, QByteArray("CLOS"));
    // The blocks are cut out at fixed sizes, whatever the record holds in them.
    EXPECT_EQ(ev.objectBlock.size(), 684);
    EXPECT_EQ(ev.vehicleBlock.size(), 684);
    EXPECT_EQ(ev.trafficCarBlock.size(), 2728);
    EXPECT_EQ(ev.fullPictureBlock.size(), 788);
    // The buffer size filled in is 28, so the text ends in "08:30:05-28-10-6-lane1-9".
    const QString description =
        QStringLiteral("TrafficJunction-77-1-2026-12-16 08:30:05-%1-10-6-lane1-9").arg(kBuffer.size());
    ASSERT_EQ(ev.logLines.size(), 3);
    EXPECT_EQ(ev.logLines[0], QStringLiteral("交通路口回调成功") + description + QStringLiteral("-闽A12345-蓝色"));
    EXPECT_EQ(ev.logLines[1], QStringLiteral("交通路口赋值成功") + description + QStringLiteral("-10-6"));
    EXPECT_EQ(ev.logLines[2], QStringLiteral("交通路口全景图成功") + description + QStringLiteral("-闽A12345-蓝色"));
}

TEST(TrafficEvent, JunctionColours)
{
    // Colours match as whole values with red in the top byte and a low byte of 0. So 0xFFFFFF00 is
    // white, but 0xFFFFFFFF matches nothing and gives an empty text, as does 0x12345678.
    const struct {
        uint32_t value;
        const char *colour;
    } objectColours[] = {{0, "黑色"},          {0xFFFFFF00u, "白色"}, {0xFF000000u, "红色"}, {0x00FF0000u, "绿色"},
                         {0x0000FF00u, "蓝色"}, {0xFFFF0000u, "黄色"}, {0x12345678u, ""},     {0xFFFFFFFFu, ""}};
    for (const auto &c : objectColours) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecodeTrafficEvent(23, junction(QStringLiteral("闽A1"), c.value).bytes, kBuffer, {}, {}).colour,
                  QString::fromUtf8(c.colour));
    }

    // Without a plate object the traffic-car texts serve; colour words are translated.
    const struct {
        // Known words match in upper or lower case; an unknown one such as "Purple" passes through
        // unchanged.
        const char *word;
        const char *colour;
    } words[] = {{"Yellow", "黄色"}, {"yellow", "黄色"}, {"WHITE", "白色"}, {"Purple", "Purple"}, {"", ""}};
    for (const auto &w : words) {
        SCOPED_TRACE(w.word);
        Record r = junction(QString());
        // Writing "Vehicle" over "plate" at 188 means the object no longer counts as a plate, so
        // the texts at 2132 and 2196 are used instead.
        r.text(188, QStringLiteral("Vehicle")).text(2132, QStringLiteral("闽B7")).text(2196, QString::fromUtf8(w.word));
        const TDhTrafficEvent ev = DecodeTrafficEvent(23, r.bytes, kBuffer, {}, {});
        EXPECT_EQ(ev.plate, QStringLiteral("闽B7"));
        EXPECT_EQ(ev.colour, QString::fromUtf8(w.colour));
    }
}

TEST(TrafficEvent, JunctionWithoutARealPlateIsNoPlate)
{
    for (const QString &plate : {QStringLiteral("无牌车"), QStringLiteral("无牌"), QString()}) {
        SCOPED_TRACE(plate.toStdString());
        // A previous plate "闽A0" is passed in to show that it does not stand in for the missing
        // one.
        const TDhTrafficEvent ev = DecodeTrafficEvent(23, junction(plate).bytes, kBuffer, QStringLiteral("闽A0"), {});
        EXPECT_TRUE(ev.known);
        EXPECT_FALSE(ev.countsAsPlate);
        EXPECT_FALSE(ev.setsCarFields);
        EXPECT_EQ(ev.fullPicture, TDhTrafficEvent::Picture::Untouched);
        EXPECT_EQ(ev.closeup, TDhTrafficEvent::Picture::Untouched);
        // One line fewer than with a plate: no picture is looked at, so no picture result is
        // logged.
        EXPECT_EQ(ev.logLines.size(), 2);
    }
}

// The two pictures are judged separately: refusing one must not keep the other from being copied.
// Untouched means there was nothing to copy, Rejected that the record pointed outside the buffer
// or over the size limit.
TEST(TrafficEvent, PicturesOutsideTheirBuffersAreRefused)
{
    const struct {
        const char *name;
        int fullFlag, fullOffset, fullLength;
        int closeOffset, closeLength;
        TDhTrafficEvent::Picture full, closeup;
        const char *fullLine;
    } cases[] = {
        {"no full picture flag", 0, 10, 6, 20, 4, TDhTrafficEvent::Picture::Untouched,
         TDhTrafficEvent::Picture::Copied, "交通路口全景图失败"},
        {"full picture length 0", 1, 10, 0, 20, 4, TDhTrafficEvent::Picture::Untouched,
         TDhTrafficEvent::Picture::Copied, "交通路口全景图失败"},
        {"full picture offset past the buffer", 1, 1000, 6, 20, 4, TDhTrafficEvent::Picture::Rejected,
         TDhTrafficEvent::Picture::Copied, "交通路口全景图错误"},
        {"full picture running over the end", 1, 25, 6, 20, 4, TDhTrafficEvent::Picture::Rejected,
         TDhTrafficEvent::Picture::Copied, "交通路口全景图错误"},
        {"negative full picture offset", 1, -4, 6, 20, 4, TDhTrafficEvent::Picture::Rejected,
         TDhTrafficEvent::Picture::Copied, "交通路口全景图错误"},
        {"close-up past the buffer", 1, 10, 6, 26, 4, TDhTrafficEvent::Picture::Copied,
         TDhTrafficEvent::Picture::Rejected, "交通路口全景图成功"},
        {"negative close-up length", 1, 10, 6, 20, -1, TDhTrafficEvent::Picture::Copied,
         TDhTrafficEvent::Picture::Rejected, "交通路口全景图成功"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Record r = junction(QStringLiteral("闽A12345"));
        // Overwrites what junction() set. Against the 28-byte buffer, offset 25 with length 6 ends
        // at 31 and a close-up at 26 with length 4 ends at 30, so both run over although they
        // start inside.
        r.i32(22568, c.fullFlag).i32(22572, c.fullOffset).i32(22576, c.fullLength);
        r.i32(184 + 428, c.closeOffset).i32(184 + 432, c.closeLength);
        const TDhTrafficEvent ev = DecodeTrafficEvent(23, r.bytes, kBuffer, {}, {});
        EXPECT_TRUE(ev.countsAsPlate); // the message is posted all the same
        EXPECT_EQ(ev.fullPicture, c.full);
        EXPECT_EQ(ev.closeup, c.closeup);
        EXPECT_TRUE(ev.logLines.last().startsWith(QString::fromUtf8(c.fullLine))) << ev.logLines.last().toStdString();
        // The error text is filled exactly when the close-up was rejected.
        EXPECT_EQ(ev.closeupError.isEmpty(), c.closeup != TDhTrafficEvent::Picture::Rejected);
        if (c.full == TDhTrafficEvent::Picture::Rejected) {
            EXPECT_TRUE(ev.fullPictureBytes.isEmpty());
        }
    }

    // A picture larger than the 1 MiB result buffer is refused even when the buffer holds it.
    const QByteArray big(kPlatePictureBufferSize + 16, 'p');
    Record r = junction(QStringLiteral("闽A12345"));
    // The buffer has 16 bytes to spare, so the range is valid and just the size limit can refuse
    // it. The exact limit, tested next, is still accepted.
    r.i32(22572, 0).i32(22576, kPlatePictureBufferSize + 1);
    EXPECT_EQ(DecodeTrafficEvent(23, r.bytes, big, {}, {}).fullPicture, TDhTrafficEvent::Picture::Rejected);
    r.i32(22576, kPlatePictureBufferSize);
    EXPECT_EQ(DecodeTrafficEvent(23, r.bytes, big, {}, {}).fullPicture, TDhTrafficEvent::Picture::Copied);

    // Without a picture buffer no close-up is looked for.
    EXPECT_EQ(DecodeTrafficEvent(23, junction(QStringLiteral("闽A1")).bytes, QByteArray(), {}, {}).closeup,
              TDhTrafficEvent::Picture::Untouched);
}

TEST(TrafficEvent, GateManualSnapAndOthers)
{
    Record gate;
    // The vehicle block starts at 932, so the mark lands at index 10 of the copied block.
    gate.text(4, QStringLiteral("TrafficGate")).text(932 + 10, QStringLiteral("V"));
    const TDhTrafficEvent g = DecodeTrafficEvent(24, gate.bytes, kBuffer, QStringLiteral("闽A9"), QStringLiteral("黄色"));
    EXPECT_TRUE(g.known);
    EXPECT_FALSE(g.countsAsPlate);
    EXPECT_FALSE(g.setsCarFields);
    EXPECT_EQ(g.vehicleBlock.mid(10, 1), QByteArray("V"));
    // The gate record brings no plate of its own here; the line shows the previous plate and
    // colour passed to the call.
    EXPECT_EQ(g.logLines, QStringList{QStringLiteral("交通卡口赋值成功TrafficGate-闽A9-黄色")});

    Record snap;
    snap.text(4, QStringLiteral("ManSnap")).text(1620, QStringLiteral("闽C5")).text(1684, QStringLiteral("白色"));
    const TDhTrafficEvent s = DecodeTrafficEvent(280, snap.bytes, kBuffer, {}, {});
    EXPECT_TRUE(s.countsAsPlate);
    EXPECT_TRUE(s.setsCarFields);
    // The snap's plate goes to the car fields but not to the result texts, unlike a junction
    // plate, which sets both.
    EXPECT_FALSE(s.setsResultTexts);
    EXPECT_EQ(s.plate, QStringLiteral("闽C5"));
    EXPECT_EQ(s.colour, QStringLiteral("白色"));
    // It brings no full picture and, here, no close-up: the plate result is to hold none of
    // either, not the previous event's.
    EXPECT_EQ(s.fullPicture, TDhTrafficEvent::Picture::None);
    EXPECT_EQ(s.closeup, TDhTrafficEvent::Picture::None);
    EXPECT_EQ(s.logLines.last(), QStringLiteral("交通手工抓拍赋值成功ManSnap-闽C5-白色"));
    // A manual snap counts as a plate whatever its plate text.
    EXPECT_TRUE(DecodeTrafficEvent(280, Record().bytes, kBuffer, {}, {}).countsAsPlate);

    // The event code alone decides: a complete junction record under an unknown code is not
    // decoded.
    EXPECT_FALSE(DecodeTrafficEvent(99, junction(QStringLiteral("闽A1")).bytes, kBuffer, {}, {}).known);
}

TEST(TrafficEvent, ShortRecordsAndUnendedTextsStayInBounds)
{
    // A record that ends early reads as zeros; nothing is read past it.
    const TDhTrafficEvent ev = DecodeTrafficEvent(23, junction(QStringLiteral("闽A1")).bytes.left(500), kBuffer, {}, {});
    // The plate at 416 lies before the cut at 500 and survives; the picture flag at 22568 lies
    // beyond it, reads as 0 and gives Untouched.
    EXPECT_EQ(ev.plate, QStringLiteral("闽A1"));
    EXPECT_EQ(ev.fullPicture, TDhTrafficEvent::Picture::Untouched);
    EXPECT_EQ(ev.fullPictureBlock, QByteArray(788, '\0'));

    // A plate field with no terminating zero is read within its own 32 bytes.
    Record r = junction(QString());
    // Turns "plate" into "xlate", which is enough to make the decoder fall back to the text at
    // 2132.
    r.text(188, QStringLiteral("x"));
    // Fills 64 bytes, up to 2195, so a read that went on past 32 would return more letters.
    std::memset(r.bytes.data() + 2132, 'A', 64);
    EXPECT_EQ(DecodeTrafficEvent(23, r.bytes, kBuffer, {}, {}).plate, QString(32, QLatin1Char('A')));
}

TEST(TrafficEvent, NetTime)
{
    Record r(36);
    // The 500 ms must come after time(), which writes 0 there.
    r.time(0, 2026, 2, 28, 23, 59, 59).i32(24, 500);
    EXPECT_EQ(NetTimeToDateTime(r.bytes), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59, 500)));
    const QDateTime fallback(QDate(2022, 1, 1), QTime(0, 0));
    // A date or time that does not exist, such as 30 February, hour 24 or month 0, gives the fixed
    // fallback instead of an invalid QDateTime.
    r.time(0, 2026, 2, 30, 0, 0, 0);
    EXPECT_EQ(NetTimeToDateTime(r.bytes), fallback);
    r.time(0, 2026, 1, 1, 24, 0, 0);
    EXPECT_EQ(NetTimeToDateTime(r.bytes), fallback);
    EXPECT_EQ(NetTimeToDateTime(QByteArray(8, '\0')), fallback);
}
