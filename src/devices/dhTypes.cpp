/*
 * Translates between byte blocks with fixed offsets and Qt values: it fills request blocks for the
 * camera SDK and decodes its answers and traffic event records. All integers are little-endian and
 * texts are GBK. The small read and write helpers check offsets against the block, so a short
 * record yields zeros or empty text instead of a failure. DecodeTrafficEvent builds on them: it
 * picks offsets by event type, copies the sub-blocks out of the record and then takes pictures
 * from the separate buffer. Its result holds copies and flags for the caller to apply.
 */
#include "dhTypes.h"

#include "Gbk.h"
#include "NetCameraSdk.h"
#include "NumberText.h"

#include <cstring>

namespace {
bool inSpan(QByteArrayView bytes, qsizetype offset, qsizetype length)
{
    // Compares with the remaining size instead of adding offset and length, so large values cannot
    // overflow. For 10 bytes, offset 8 with length 4 fails, as 4 is more than the 2 left.
    return offset >= 0 && length >= 0 && offset <= bytes.size() && length <= bytes.size() - offset;
}

// Checked copy of a picture that the record points at: offset and length within the buffer and
// the length within the plate result's picture buffer. Answers an error text when refused.
QString copyPicture(QByteArrayView buffer, int64_t offset, int64_t length, QByteArray *out)
{
    // Offset and length come from the record, so both are checked before any byte is touched. With
    // a buffer of 1000 bytes, offset 600 and length 500 is refused because only 400 remain. A
    // refusal leaves out unchanged.
    if (length <= 0 || length > kPlatePictureBufferSize || offset < 0 || offset > buffer.size()
        || length > buffer.size() - offset) {
        return QStringLiteral("picture offset %1 length %2 outside the buffer of %3 bytes")
            .arg(offset)
            .arg(length)
            .arg(buffer.size());
    }
    *out = QByteArray(buffer.data() + offset, static_cast<qsizetype>(length));
    return QString();
}

// Red, green and blue sit in the three upper bytes and the lowest byte is zero. Only these exact
// values have a name; a slightly different shade such as 0xFE000000 gives an empty text.
QString objectColour(uint32_t value)
{
    switch (value) {
    case 0x00000000u: return QStringLiteral("黑色");
    case 0xFFFFFF00u: return QStringLiteral("白色");
    case 0xFF000000u: return QStringLiteral("红色");
    case 0x00FF0000u: return QStringLiteral("绿色");
    case 0x0000FF00u: return QStringLiteral("蓝色");
    case 0xFFFF0000u: return QStringLiteral("黄色");
    default: return QString();
    }
}

QString translateColourWord(const QString &word)
{
    static const struct {
        const char *english;
        const char *chinese;
    } table[] = {{"Black", "黑色"}, {"White", "白色"}, {"Red", "红色"},
                 {"Green", "绿色"}, {"Blue", "蓝色"}, {"Yellow", "黄色"}};
    for (const auto &row : table) {
        if (word.compare(QLatin1String(row.english), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(row.chinese);
    }
    // Words outside the table pass through unchanged, so a colour already in Chinese is kept.
    return word;
}

bool isRealPlate(const QString &plate)
{
    // The two texts stand for a vehicle without a plate, so they must not count as a plate number.
    return !plate.isEmpty() && plate != QStringLiteral("无牌车") && plate != QStringLiteral("无牌");
}
} // namespace

int32_t DhReadInt32(QByteArrayView bytes, qsizetype offset)
{
    if (!inSpan(bytes, offset, 4))
        return 0;
    // Bytes are read as unsigned, since a char of 0x80 or above could otherwise spread its sign
    // into the higher bytes. Joining them one by one also works at unaligned offsets: 2C 01 00 00
    // gives 300.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + offset);
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)
                                | (uint32_t(p[3]) << 24));
}

uint8_t DhReadByte(QByteArrayView bytes, qsizetype offset)
{
    if (!inSpan(bytes, offset, 1))
        return 0;
    return static_cast<uint8_t>(bytes[offset]);
}

QString DhReadText(QByteArrayView bytes, qsizetype offset, qsizetype width)
{
    if (offset < 0 || offset >= bytes.size() || width <= 0)
        return QString();
    // The field ends at its width, at the end of the data or at the first zero byte, whichever
    // comes first, so a text that fills its field needs no terminator.
    const qsizetype end = qMin(bytes.size(), offset + width);
    qsizetype n = 0;
    while (offset + n < end && bytes[offset + n] != '\0')
        ++n;
    return Gbk::decode(QByteArray(bytes.data() + offset, n));
}

QByteArray DhCopyBlock(QByteArrayView bytes, qsizetype offset, qsizetype length)
{
    // The result has the full length even when the record is short, so fixed offsets into it stay
    // valid. Copying 684 bytes from offset 184 of a 500-byte record gives 316 bytes of data and
    // 368 zeros.
    QByteArray out(length, '\0');
    if (offset < 0 || offset >= bytes.size())
        return out;
    const qsizetype n = qMin(length, bytes.size() - offset);
    std::memcpy(out.data(), bytes.data() + offset, static_cast<size_t>(n));
    return out;
}

void DhWriteInt32(QByteArray &block, qsizetype offset, int32_t value)
{
    // A value that does not fit completely is dropped; nothing is written in part.
    if (offset < 0 || offset + 4 > block.size())
        return;
    // Shifting the unsigned form gives the same bytes for negative values on every platform,
    // lowest byte first: 37777 (0x9391) is stored as 91 93 00 00.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void DhWriteText(QByteArray &block, qsizetype offset, qsizetype width, const QString &text)
{
    if (offset < 0 || width <= 0 || offset + width > block.size())
        return;
    // The whole field is cleared first, so a shorter text leaves no remains of a longer one when a
    // block is reused.
    std::memset(block.data() + offset, 0, static_cast<size_t>(width));
    // One byte of the width is kept back for the terminating zero: a 64-byte field takes at most
    // 63 bytes of GBK, which is fewer characters when they are Chinese.
    const QByteArray gbk = Gbk::cutBytes(Gbk::encode(text), static_cast<int>(width - 1));
    std::memcpy(block.data() + offset, gbk.constData(), static_cast<size_t>(gbk.size()));
}

namespace {
// A zeroed control block that starts with its own size, as every block of the SDK does.
QByteArray SizedBlock(int size)
{
    QByteArray block(size, '\0');
    DhWriteInt32(block, 0, size);
    return block;
}
} // namespace

QByteArray DhLoginRequest(const QString &address, const QString &password)
{
    // The fields follow each other without gaps: address 4 to 67, number 68 to 71, user 72 to 135,
    // password 136 to 199. Changing one width would move all fields after it.
    QByteArray block = SizedBlock(kNetLoginRequestSize);
    DhWriteText(block, 4, 64, address);
    DhWriteInt32(block, 68, 37777);
    DhWriteText(block, 72, 64, QStringLiteral("admin"));
    DhWriteText(block, 136, 64, password);
    return block;
}

QByteArray DhLoginAnswerBlock()
{
    return SizedBlock(kNetLoginAnswerSize);
}

TDhLoginAnswer DhReadLoginAnswer(QByteArrayView answer)
{
    // Fields beyond the end of a short answer read as 0, so a zero here does not prove that the
    // device sent one.
    TDhLoginAnswer a;
    a.channelCount = DhReadInt32(answer, 68);
    a.loginTimeLimit = DhReadByte(answer, 72);
    a.attemptsLeft = DhReadByte(answer, 73);
    a.errorCode = DhReadInt32(answer, 104);
    return a;
}

QByteArray DhNetworkParam()
{
    // Unlike the request blocks, this one does not carry its size at offset 0, so SizedBlock is
    // not used; fields not set below stay zero.
    QByteArray block(kNetParamSize, '\0');
    DhWriteInt32(block, 20, 0x300000); // receive buffer of a connection
    DhWriteInt32(block, 24, 3000);     // wait for sub-connection information, ms
    block[36] = 0;                     // network type
    block[37] = 7;                     // playback buffer
    DhWriteInt32(block, 40, 0x700000); // picture receive buffer
    return block;
}

QByteArray DhOpenGateBlock(int channel, const QString &plate)
{
    // 76 bytes are size, channel, 64 bytes of plate and a last number at 72, which ends exactly at
    // the block's end.
    QByteArray block = SizedBlock(76);
    DhWriteInt32(block, 4, channel);
    DhWriteText(block, 8, 64, plate);
    DhWriteInt32(block, 72, 1);
    return block;
}

QByteArray DhLedVoiceBlock()
{
    return SizedBlock(kDhLedBlockSize);
}

QByteArray DhLedAnswerBlock()
{
    return SizedBlock(4);
}

void DhSetLedDisplay(QByteArray &block, int line, const QString &text)
{
    // A block of another size is replaced by a fresh one; a block of the right size keeps its
    // other fields, so one block can serve several calls.
    if (block.size() != kDhLedBlockSize)
        block = DhLedVoiceBlock();
    DhWriteInt32(block, 4, 1);
    DhWriteInt32(block, 8, line);
    // 256-byte field: at most 255 text bytes and a terminating zero.
    DhWriteText(block, 12, kDhLedDisplayMaxBytes + 1, text);
    DhWriteInt32(block, 268, 0);
    DhWriteInt32(block, 272, 1);
    DhWriteInt32(block, 276, 1);
    DhWriteInt32(block, 280, 3);
    // The numbers at 4 and 8460 are set the opposite way by DhSetLedAnnounce, so on a shared block
    // the later call decides, although the earlier text remains in its own field.
    DhWriteInt32(block, 8460, 0);
}

void DhSetLedAnnounce(QByteArray &block, const QString &text)
{
    if (block.size() != kDhLedBlockSize)
        block = DhLedVoiceBlock();
    DhWriteInt32(block, 4, 0);
    DhWriteInt32(block, 8460, 1);
    // The field runs from 8464 to 8719, directly before the number written next. The text is cut
    // to the announcement limit first; DhWriteText would by itself allow 255 bytes.
    DhWriteText(block, 8464, 256, Gbk::cutToBytes(text, kDhLedAnnounceMaxBytes));
    DhWriteInt32(block, 8720, 0);
}

QDateTime NetTimeToDateTime(QByteArrayView record)
{
    // Seven consecutive integers: year, month, day, hour, minute, second and millisecond, 28 bytes
    // in all.
    const QDate date(DhReadInt32(record, 0), DhReadInt32(record, 4), DhReadInt32(record, 8));
    const QTime time(DhReadInt32(record, 12), DhReadInt32(record, 16), DhReadInt32(record, 20),
                     DhReadInt32(record, 24));
    // A short or zeroed record has month 0 and so ends here too; callers get a valid but fixed
    // date and cannot tell it from a real one.
    if (!date.isValid() || !time.isValid())
        return QDateTime(QDate(2022, 1, 1), QTime(0, 0, 0));
    return QDateTime(date, time);
}

TDhTrafficEvent DecodeTrafficEvent(unsigned eventType, QByteArrayView record, QByteArrayView buffer,
                                   const QString &carNumber, const QString &carColor)
{
    TDhTrafficEvent ev;
    // Read before the type is examined, so an event of an unhandled type still carries its name.
    ev.eventName = DhReadText(record, 4, 128);
    // These start as the caller's car fields and serve the log lines; the junction and manual snap
    // branches replace them with what the record holds.
    QString number = carNumber;
    QString colour = carColor;

    if (eventType == kDhEventTrafficJunction) {
        ev.known = true;
        const QString description =
            ev.eventName + QLatin1Char('-') + QString::number(DhReadInt32(record, 180)) + QLatin1Char('-')
            + QString::number(DhReadInt32(record, 0)) + QLatin1Char('-')
            + NetTimeToDateTime(DhCopyBlock(record, 144, 36)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QLatin1Char('-') + QString::number(buffer.size()) + QLatin1Char('-')
            + QString::number(DhReadInt32(record, 22572)) + QLatin1Char('-')
            + QString::number(DhReadInt32(record, 22576)) + QLatin1Char('-') + KtTrim(DhReadText(record, 7980, 20))
            + QLatin1Char('-') + QString::number(DhReadInt32(record, 22172));

        // The object block starts at 184, so its type text is at 188, its colour value at 412 and
        // its text at 416. When the object is not a plate, plate and colour come from the
        // traffic-car block at 2132 instead, the colour 64 bytes in.
        if (KtTrim(DhReadText(record, 188, 128)).compare(QLatin1String("Plate"), Qt::CaseInsensitive) == 0) {
            ev.plate = DhReadText(record, 416, 128);
            ev.colour = objectColour(static_cast<uint32_t>(DhReadInt32(record, 412)));
        } else {
            ev.plate = DhReadText(record, 2132, 32);
            ev.colour = translateColourWord(DhReadText(record, 2196, 32));
        }
        // Logged before the plate is judged, so vehicles without a plate leave a trace as well.
        ev.logLines << QStringLiteral("交通路口回调成功") + description + QLatin1Char('-') + ev.plate
                           + QLatin1Char('-') + ev.colour;

        ev.objectBlock = DhCopyBlock(record, 184, 684);
        ev.vehicleBlock = DhCopyBlock(record, 968, 684);
        ev.trafficCarBlock = DhCopyBlock(record, 2132, 2728);
        ev.hasFullPictureFlag = true;
        ev.fullPictureFlag = DhReadInt32(record, 22568);
        ev.fullPictureBlock = DhCopyBlock(record, 22572, 788);
        // Offset and length are the first two numbers of the copied block, the same ones the
        // description shows from 22572 and 22576.
        const int32_t fullOffset = DhReadInt32(ev.fullPictureBlock, 0);
        const int32_t fullLength = DhReadInt32(ev.fullPictureBlock, 4);
        ev.logLines << QStringLiteral("交通路口赋值成功") + description + QLatin1Char('-')
                           + QString::number(fullOffset) + QLatin1Char('-') + QString::number(fullLength);

        // Only a real plate sets the car fields and result texts here; for other vehicles the
        // blocks are filled but the full picture is not fetched.
        if (isRealPlate(ev.plate)) {
            ev.countsAsPlate = true;
            ev.setsCarFields = true;
            ev.setsResultTexts = true;
            number = ev.plate;
            colour = ev.colour;
            const QString tail = description + QLatin1Char('-') + number + QLatin1Char('-') + colour;
            // Three outcomes: no picture announced leaves fullPicture as it was, a valid range
            // copies the bytes, and a range outside the buffer marks it Rejected.
            if (ev.fullPictureFlag != 0 && fullLength > 0) {
                if (copyPicture(buffer, fullOffset, fullLength, &ev.fullPictureBytes).isEmpty()) {
                    ev.fullPicture = TDhTrafficEvent::Picture::Copied;
                    ev.logLines << QStringLiteral("交通路口全景图成功") + tail;
                } else {
                    ev.fullPicture = TDhTrafficEvent::Picture::Rejected;
                    ev.logLines << QStringLiteral("交通路口全景图错误") + tail;
                }
            } else {
                ev.logLines << QStringLiteral("交通路口全景图失败") + tail;
            }
        }
    } else if (eventType == kDhEventTrafficGate) {
        ev.known = true;
        ev.objectBlock = DhCopyBlock(record, 184, 684);
        // The vehicle block lies at 932 for gate and manual snap records but at 968 for junctions,
        // so the offsets cannot be shared.
        ev.vehicleBlock = DhCopyBlock(record, 932, 684);
        // No plate is read from a gate record; the number and colour logged are the ones passed in
        // by the caller.
        ev.logLines << QStringLiteral("交通卡口赋值成功") + ev.eventName + QLatin1Char('-') + number
                           + QLatin1Char('-') + colour;
    } else if (eventType == kDhEventManualSnap) {
        ev.known = true;
        ev.plate = DhReadText(record, 1620, 32);
        ev.colour = DhReadText(record, 1684, 32);
        ev.logLines << QStringLiteral("交通手工抓拍回调成功") + ev.eventName + QLatin1Char('-') + ev.plate
                           + QLatin1Char('-') + ev.colour;
        ev.objectBlock = DhCopyBlock(record, 184, 684);
        ev.vehicleBlock = DhCopyBlock(record, 932, 684);
        ev.trafficCarBlock = DhCopyBlock(record, 1620, 2728);
        // The car fields come from the copied traffic-car block (plate at 0, colour at 64).
        number = DhReadText(ev.trafficCarBlock, 0, 32);
        colour = DhReadText(ev.trafficCarBlock, 64, 32);
        ev.plate = number;
        ev.colour = colour;
        ev.setsCarFields = true;
        ev.countsAsPlate = true;
        // The snap carries no full picture: the plate result must not offer the previous
        // event's one for this plate.
        ev.fullPicture = TDhTrafficEvent::Picture::None;
        ev.logLines << QStringLiteral("交通手工抓拍赋值成功") + ev.eventName + QLatin1Char('-') + number
                           + QLatin1Char('-') + colour;
    }

    // Within the object block, byte 427 announces a picture, 428 holds its offset and 432 its
    // length. A negative length passes this test, but copyPicture refuses it and the close-up
    // becomes Rejected.
    if (ev.countsAsPlate && !buffer.isEmpty() && DhReadByte(ev.objectBlock, 427) != 0
        && DhReadInt32(ev.objectBlock, 432) != 0) {
        ev.closeupError = copyPicture(buffer, DhReadInt32(ev.objectBlock, 428), DhReadInt32(ev.objectBlock, 432),
                                      &ev.closeupBytes);
        ev.closeup = ev.closeupError.isEmpty() ? TDhTrafficEvent::Picture::Copied : TDhTrafficEvent::Picture::Rejected;
    }
    // Nor the previous event's close-up, when the snap has none of its own.
    if (eventType == kDhEventManualSnap && ev.closeup == TDhTrafficEvent::Picture::Untouched)
        ev.closeup = TDhTrafficEvent::Picture::None;
    // A junction event without a close-up still has closeup at Untouched here; only the manual
    // snap turns that into None.
    return ev;
}
