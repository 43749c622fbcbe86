/*
 * Tests the picture helpers end to end: format sniffing, Base64 text, shrinking to JPEG, address
 * joining, loading into a QLabel, saving, the clipboard, and the cached download. Pictures are
 * encoded in memory in one plain colour, so a test needs no image files and can judge results by
 * size, bytes or a single pixel. Tests that touch the disk first create a ScopedProgramFolder, and
 * the cache paths they expect lie below its Log folder. Download tests prepare the answers of a
 * LoopbackHttpServer, call ShowUrlImage, then compare the label, the cache file and the requests
 * the server recorded.
 */
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "TestFolder.h"
#include "ketraToolUnit_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {
// Returns a w by h picture in the given file format. The fixed fill colour matters to
// CopyToClipboard, which looks for the same RGB value after a PNG round trip; PNG is lossless, so
// it must match exactly.
QByteArray encodePicture(int w, int h, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// Yields the invalid QSize (-1 x -1) when the bytes do not decode, so a comparison with a real
// size fails instead of needing a separate check.
QSize decodedSize(const QByteArray &bytes, const char *format)
{
    QImage img;
    return img.loadFromData(bytes, format) ? img.size() : QSize();
}

// The content type stays image/png even when a test sends JPEG, GIF or plain text, so the expected
// results rest on the status and the body.
LoopbackHttpServer::Answer answer(int status, const QByteArray &body)
{
    LoopbackHttpServer::Answer a;
    a.status = status;
    a.body = body;
    a.contentType = "image/png";
    return a;
}

// The length is given because the literal holds NUL bytes; without it the array would end after
// the first seven bytes.
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
} // namespace

// Three bytes must be present even where two would tell the format: FFD8FF is JPEG but FFD8 alone
// gives an empty name. The JSON text stands for a server reply that must not pass as a picture.
TEST(ImageFormat, SniffedByTheFirstTwoBytes)
{
    struct Case { QByteArray bytes; const char *format; };
    const Case cases[] = {
        {QByteArray::fromHex("424D00"), "BMP"},  {QByteArray::fromHex("FFD8FF"), "JPEG"},
        {QByteArray::fromHex("89504E"), "PNG"},  {QByteArray::fromHex("474946"), "GIF"},
        {QByteArray::fromHex("0A0500"), "PCX"},  {QByteArray::fromHex("384250"), "PSD"},
        {QByteArray::fromHex("59A600"), "RAS"},  {QByteArray::fromHex("01DA00"), "SGI"},
        {QByteArray::fromHex("494900"), "TIFF"}, {QByteArray::fromHex("4D4D00"), ""},
        {QByteArray::fromHex("FFD8"), ""},       // fewer than three bytes
        {QByteArray(), ""},                      {QByteArray("{\"code\":0}"), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SniffImageFormat(c.bytes), QString::fromLatin1(c.format)) << c.bytes.toHex().constData();
}

// Base64 lines of 76 characters, each full line followed by CR LF (also the last one).
TEST(FileToBase64, WrapsAfterEvery76Characters)
{
    ScopedProgramFolder folder;
    // Base64 turns each started group of 3 bytes into 4 characters, so 57 bytes fill a line of 76
    // exactly and 56 do so with padding. 58 bytes make 80 characters, split into 76 and 4, and the
    // text then ends without a break.
    struct Case { int bytes; QList<int> lines; bool endsWithBreak; };
    const Case cases[] = {
        {0, {}, false},          {1, {4}, false},         {54, {72}, false},
        {56, {76}, true},        {57, {76}, true},        {58, {76, 4}, false},
        {114, {76, 76}, true},   {115, {76, 76, 4}, false},
    };
    for (const Case &c : cases) {
        QByteArray data(c.bytes, '\0');
        // The factor 37 is odd, so the values do not repeat within 256 bytes and a lost or swapped
        // piece shows up in the decoded data.
        for (int i = 0; i < c.bytes; ++i)
            data[i] = static_cast<char>(i * 37 + 11);
        const QString file = folder.file(QStringLiteral("image/p%1.jpg").arg(c.bytes));
        WriteFileBytes(file, data);

        // Old content shows that the call replaces the text rather than appending to it; the case
        // of 0 bytes must leave it empty.
        QString text = QStringLiteral("previous");
        FileToBase64(file, false, false, text, 780, 1380);
        // A text ending in CR LF splits into its lines plus one empty string, and an empty text
        // into a single empty string. That last entry is no line and is removed below, so 57 bytes
        // give {76} and not {76, 0}.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(text.endsWith(QStringLiteral("\r\n")), c.endsWithBreak) << c.bytes;
        if (c.endsWithBreak || text.isEmpty())
            lines.removeLast();
        QList<int> lengths;
        for (const QString &line : lines)
            lengths.append(static_cast<int>(line.size()));
        EXPECT_EQ(lengths, c.lines) << c.bytes;
        // fromBase64 skips characters outside its alphabet by default, so the line breaks need not
        // be removed first.
        EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), data) << c.bytes;

        // With the second argument true the same data comes as one unbroken line.
        FileToBase64(file, true, false, text, 780, 1380);
        EXPECT_EQ(text, QString::fromLatin1(data.toBase64())) << c.bytes;
    }
}

TEST(FileToBase64, MissingFileGivesEmptyTextUnreadableGivesError)
{
    ScopedProgramFolder folder;
    QString text = QStringLiteral("previous");
    FileToBase64(folder.file(QStringLiteral("image/none.jpg")), false, false, text, 780, 1380);
    EXPECT_EQ(text, QString());

    // A folder under the picture's name exists but cannot be read as a file, which separates the
    // "error" result from the empty one of a missing file.
    QDir().mkpath(folder.file(QStringLiteral("image/adir.jpg")));
    FileToBase64(folder.file(QStringLiteral("image/adir.jpg")), false, false, text, 780, 1380);
    EXPECT_EQ(text, QStringLiteral("error"));
}

// The width 2000 is cut to 1380, a factor of 0.69, so the height becomes 690 and stays below 780.
// The 1380 bounds the width here although it is the last argument; ShrinkToJpeg takes its maximum
// width first, so the two calls must not be given the same order.
TEST(FileToBase64, ShrinkSendsAJpegWithinTheGreatestSize)
{
    ScopedProgramFolder folder;
    const QString file = folder.file(QStringLiteral("image/big.png"));
    WriteFileBytes(file, encodePicture(2000, 1000, "PNG"));
    QString text;
    FileToBase64(file, true, true, text, 780, 1380);
    const QByteArray jpeg = QByteArray::fromBase64(text.toLatin1());
    EXPECT_EQ(SniffImageFormat(jpeg), QStringLiteral("JPEG"));
    EXPECT_EQ(decodedSize(jpeg, "JPEG"), QSize(1380, 690));
}

TEST(ShrinkToJpeg, TargetSizes)
{
    // The tighter of the two limits sets one factor for both sides. For 1000 x 2000 the height
    // decides: 780 / 2000 = 0.39 gives 390 x 780. For 1381 x 780 the width decides, and the height
    // comes to 779.4, cut to 779.
    struct Case { QSize source; int maxW, maxH; QSize target; const char *format; };
    const Case cases[] = {
        {{2000, 1000}, 1380, 780, {1380, 690}, "PNG"},
        {{1000, 2000}, 1380, 780, {390, 780}, "BMP"},
        {{1381, 780}, 1380, 780, {1380, 779}, "JPEG"},   // the cut drops the fraction
        {{100, 50}, 1380, 780, {100, 50}, "PNG"},        // fits: own size, still re-encoded
        {{600, 800}, -1, -1, {300, 400}, "PNG"},         // negative maxima mean 300 x 400
    };
    for (const Case &c : cases) {
        QByteArray stream = encodePicture(c.source.width(), c.source.height(), c.format);
        // The stream is replaced in place, so the checks below read the result from the same
        // variable; the assertion stops the test before they would examine the source picture.
        ASSERT_TRUE(ShrinkToJpeg(stream, c.maxW, c.maxH)) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(SniffImageFormat(stream), QStringLiteral("JPEG"));
        EXPECT_EQ(decodedSize(stream, "JPEG"), c.target) << c.source.width() << "x" << c.source.height();
    }
}

TEST(ShrinkToJpeg, RefusedStreamsStayUnchanged)
{
    // The wide PNG is valid and decodes, but fitting 10000 to 1380 scales its height of 1 to
    // 0.138, which is cut to 0.
    const QByteArray refused[] = {QByteArray(), kGif, QByteArray::fromHex("FFD8FF00112233"),
                                  encodePicture(10000, 1, "PNG")};   // would be 0 pixels high
    for (const QByteArray &bytes : refused) {
        // Works on a copy, as the original is needed afterwards to prove that a refusal changed
        // nothing.
        QByteArray stream = bytes;
        EXPECT_FALSE(ShrinkToJpeg(stream, 1380, 780)) << bytes.left(8).toHex().constData();
        EXPECT_EQ(stream, bytes);
    }
}

TEST(JoinUrl, OneSlashAtTheSeam)
{
    // The first four cases pair a base with and without its closing slash with a path with and
    // without its leading one. The last adds blanks and a tab around both parts, which must go
    // before the slashes are judged.
    struct Case { const char *base, *path, *joined; };
    const Case cases[] = {
        {"http://srv:8080/", "/upload/a.jpg", "http://srv:8080/upload/a.jpg"},
        {"http://srv:8080", "upload/a.jpg", "http://srv:8080/upload/a.jpg"},
        {"http://srv:8080/", "upload/a.jpg", "http://srv:8080/upload/a.jpg"},
        {"http://srv:8080", "/upload/a.jpg", "http://srv:8080/upload/a.jpg"},
        {"  http://srv:8080/ ", "\t/upload/a.jpg ", "http://srv:8080/upload/a.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JoinUrl(QString::fromLatin1(c.base), QString::fromLatin1(c.path)), QString::fromLatin1(c.joined));
}

TEST(ImageControl, LoadsOnlyBmpJpegAndPng)
{
    ScopedProgramFolder folder;
    for (const char *format : {"BMP", "JPEG", "PNG"}) {
        QLabel label;
        EXPECT_TRUE(LoadImageFromStream(&label, encodePicture(40, 30, format))) << format;
        EXPECT_EQ(label.pixmap().size(), QSize(40, 30)) << format;

        // The file holds 20 x 10 pixels where the stream held 40 x 30, so a label still showing
        // the earlier picture would fail the size check.
        const QString file = folder.file(QStringLiteral("pic.") + QString::fromLatin1(format));
        WriteFileBytes(file, encodePicture(20, 10, format));
        EXPECT_TRUE(LoadImageFromFile(&label, file)) << format;
        EXPECT_EQ(label.pixmap().size(), QSize(20, 10)) << format;
    }
    // A fresh label that never held a picture, so the null pixmap checked after the loop shows
    // that none of the refused streams set one.
    QLabel label;
    for (const QByteArray &bytes : {kGif, QByteArray::fromHex("89504E470D0A1A0A0000"), QByteArray()})
        EXPECT_FALSE(LoadImageFromStream(&label, bytes)) << bytes.toHex().constData();
    EXPECT_TRUE(label.pixmap().isNull());
    // The picture itself is valid, so only the missing control can cause the refusal.
    EXPECT_FALSE(LoadImageFromStream(nullptr, encodePicture(4, 4, "PNG")));
    EXPECT_FALSE(LoadImageFromFile(&label, folder.file(QStringLiteral("none.png"))));
    EXPECT_FALSE(LoadImageFromFile(&label, QString()));
}

TEST(ImageControl, SaveKeepsTheBytesOfPicturesThatDecode)
{
    ScopedProgramFolder folder;
    const QByteArray jpeg = encodePicture(64, 48, "JPEG");
    const QString file = folder.file(QStringLiteral("Log/a/b/c.jpg"));
    ASSERT_TRUE(SaveImageStream(file, jpeg));
    // Equal bytes mean the stream is stored as it came; decoding only decides whether it is
    // stored, and the picture is not encoded again.
    EXPECT_EQ(ReadFileBytes(file), jpeg);

    const QByteArray refused[] = {kGif, QByteArray::fromHex("FFD8FF00112233"), QByteArray()};
    for (const QByteArray &bytes : refused) {
        // The three refused streams share one file name, so a file left by an earlier one would
        // also fail the later checks.
        const QString name = folder.file(QStringLiteral("Log/x/refused.jpg"));
        EXPECT_FALSE(SaveImageStream(name, bytes)) << bytes.toHex().constData();
        EXPECT_FALSE(QFile::exists(name));
    }
    EXPECT_FALSE(SaveImageStream(QString(), jpeg));
}

TEST(ImageControl, CopyToClipboard)
{
    QLabel label;
    // A label without a picture is refused just like a null control.
    EXPECT_FALSE(CopyImageToClipboard(&label));
    EXPECT_FALSE(CopyImageToClipboard(nullptr));
    ASSERT_TRUE(LoadImageFromStream(&label, encodePicture(16, 12, "PNG")));
    EXPECT_TRUE(CopyImageToClipboard(&label));
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(16, 12));
    EXPECT_EQ(copied.pixel(3, 3), qRgb(30, 120, 200));
}

// Cache file names stay below <exe dir>/Log whatever the address holds.
TEST(ImageCache, FileNamesStayBelowTheLogFolder)
{
    // ImageCacheFileName receives no folder, so the program folder must be in place before it is
    // called.
    ScopedProgramFolder folder;
    const QString log = QDir::cleanPath(folder.file(QStringLiteral("Log")));
    // The base, or a foreign host with its port, is removed along with query and fragment. In
    // these cases a rest with a lower case image folder goes directly below Log, any other below
    // Log/Image. Parent steps are dropped, not resolved: a/..\..\..\b.png keeps its a and becomes
    // a/b.png. A null relative marks an address that leaves no file name, for which the result is
    // empty.
    struct Case { const char *address, *base, *relative; };
    const Case cases[] = {
        {"http://srv:8080/upload/image/2026/a.jpg", "http://srv:8080", "upload/image/2026/a.jpg"},
        {"http://srv:8080/upload/pic/a.jpg", "http://srv:8080", "Image/upload/pic/a.jpg"},
        // The base goes whatever its case; "image" counts only in lower case.
        {"HTTP://SRV:8080/upload/Image/a.jpg", "http://srv:8080", "Image/upload/Image/a.jpg"},
        {"http://srv:8080/files/image/a.jpg", "http://srv:8080/files/", "image/a.jpg"},
        {"http://srv/../../../etc/passwd", "http://srv", "Image/etc/passwd"},
        {"http://srv/a/..\\..\\..\\b.png", "http://srv", "Image/a/b.png"},
        {"http://srv/image/a.jpg?name=../../x.png#top", "http://srv", "image/a.jpg"},
        {"http://other.host:9/p/a.png", "http://srv", "Image/p/a.png"},
        {"http://srv/c:/Windows/a.png", "http://srv", "Image/c/Windows/a.png"},
        {"http://srv/", "http://srv", nullptr},
        {"http://srv/../..", "http://srv", nullptr},
    };
    for (const Case &c : cases) {
        const QString name = ImageCacheFileName(QString::fromLatin1(c.address), QString::fromLatin1(c.base));
        if (!c.relative)
            EXPECT_EQ(name, QString()) << c.address;
        else
            EXPECT_EQ(name, log + QLatin1Char('/') + QString::fromLatin1(c.relative)) << c.address;
    }
}

TEST(ShowUrlImage, DownloadsOnceThenShowsFromTheCache)
{
    ScopedProgramFolder folder;
    LoopbackHttpServer server;
    const QByteArray png = encodePicture(32, 24, "PNG");
    const QByteArray jpeg = encodePicture(30, 20, "JPEG");
    server.setAnswer("/upload/image/a.png", answer(200, png));
    server.setAnswer("/upload/pic/b.jpg", answer(200, jpeg));
    // The base ends in a slash while one path starts with a slash and the other does not, so both
    // seams must lead to the addresses prepared above.
    const QString base = server.baseUrl() + QLatin1Char('/');

    struct Case { const char *path; const char *cacheFile; QByteArray bytes; QSize size; };
    const Case cases[] = {
        {"/upload/image/a.png", "Log/upload/image/a.png", png, {32, 24}},
        {"upload/pic/b.jpg", "Log/Image/upload/pic/b.jpg", jpeg, {30, 20}},
    };
    for (const Case &c : cases) {
        // The first round downloads and fills the cache file; the second uses a new, empty label,
        // so its picture must have been loaded again.
        for (int round = 0; round < 2; ++round) {
            QLabel label;
            EXPECT_TRUE(ShowUrlImage(&label, base, QString::fromLatin1(c.path))) << c.path << " " << round;
            EXPECT_EQ(label.pixmap().size(), c.size) << c.path;
            EXPECT_EQ(ReadFileBytes(folder.file(QString::fromLatin1(c.cacheFile))), c.bytes) << c.path;
        }
    }
    // Four calls for two pictures: a request in the second round would raise the count to 4.
    EXPECT_EQ(server.requests().size(), 2u);   // one download per picture
}

// Failed downloads, error pages and refused formats leave the control empty and no cache file,
// so that the next call tries again.
TEST(ShowUrlImage, FailuresCacheNothing)
{
    ScopedProgramFolder folder;
    LoopbackHttpServer server;
    const QByteArray png = encodePicture(8, 8, "PNG");
    server.setAnswer("/image/gone.png", answer(404, "not found"));
    server.setAnswer("/image/error.png", answer(500, png));   // an error status is no picture
    server.setAnswer("/image/anim.gif", answer(200, kGif));
    server.setAnswer("/image/broken.jpg", answer(200, QByteArray::fromHex("FFD8FF0011")));

    for (const char *path : {"/image/gone.png", "/image/error.png", "/image/anim.gif", "/image/broken.jpg"}) {
        // The second round shows that a failure is not remembered: four addresses asked twice make
        // the 8 requests counted below.
        for (int round = 0; round < 2; ++round) {
            QLabel label;
            EXPECT_FALSE(ShowUrlImage(&label, server.baseUrl(), QString::fromLatin1(path))) << path;
            EXPECT_TRUE(label.pixmap().isNull()) << path;
        }
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Log") + QString::fromLatin1(path)))) << path;
    }
    EXPECT_EQ(server.requests().size(), 8u);

    // Clears the 8 requests above, so that the final check sees only what the next four calls
    // send.
    server.clearRequests();
    QLabel label;
    // The word null, in either case and with blanks around it, counts as no address, and a blank
    // base or a null control also ends the call before a request goes out.
    EXPECT_FALSE(ShowUrlImage(&label, QStringLiteral("null"), QStringLiteral("/image/a.png")));
    EXPECT_FALSE(ShowUrlImageCached(&label, QStringLiteral(" NULL "), server.baseUrl()));
    EXPECT_FALSE(ShowUrlImageCached(&label, server.baseUrl() + "/image/gone.png", QStringLiteral("  ")));
    EXPECT_FALSE(ShowUrlImageCached(nullptr, server.baseUrl() + "/image/gone.png", server.baseUrl()));
    EXPECT_TRUE(server.requests().empty());
}

// Blanks and Chinese characters of a picture address are percent-encoded on the wire; the
// cache keeps the readable name; a hostile path is cached below the log folder.
TEST(ShowUrlImage, AddressesAreEncodedAndCachedInsideTheLogFolder)
{
    ScopedProgramFolder folder;
    LoopbackHttpServer server;
    const QByteArray png = encodePicture(8, 8, "PNG");
    // The default answer serves whatever target arrives, so a wrongly encoded address shows in the
    // recorded target and not as a failed download.
    server.setDefaultAnswer(answer(200, png));

    QLabel label;
    EXPECT_TRUE(ShowUrlImage(&label, server.baseUrl(), QStringLiteral("/image/京A 12345.png")));
    EXPECT_TRUE(ShowUrlImage(&label, server.baseUrl(), QStringLiteral("/../../../escape.png?v=1")));
    const auto seen = server.requests();
    // Guards the access to seen[0] below.
    ASSERT_EQ(seen.size(), 2u);
    // The character 京 is E4 BA AC in UTF-8 and the blank becomes %20; the letter A between them
    // stays as it is.
    EXPECT_EQ(seen[0].target, "/image/%E4%BA%ACA%2012345.png");
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("Log/image/京A 12345.png"))), png);
    // The parent steps and the query are gone from the name, and as no image folder is left in the
    // path, the file lands below Log/Image.
    EXPECT_EQ(ReadFileBytes(folder.file(QStringLiteral("Log/Image/escape.png"))), png);
    // Checks the places that one and two parent steps up from Log would reach: the program folder
    // and the folder above it.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("escape.png"))));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).absoluteFilePath(QStringLiteral("../escape.png"))));
}

// Window messages run during the download; a viewer closed meanwhile takes its control along.
TEST(ShowUrlImage, ControlDestroyedDuringTheDownloadIsNotTouched)
{
    ScopedProgramFolder folder;
    LoopbackHttpServer server;
    server.setDefaultAnswer(answer(200, encodePicture(8, 8, "PNG")));
    auto *label = new QLabel;
    SetMessagePumpHook([&] {
        // Waits until the server has seen the request, so the label goes while the download is
        // under way. Setting it to null keeps later runs of the hook from deleting it twice.
        if (label && !server.requests().empty()) {
            delete label;
            label = nullptr;
        }
    });
    EXPECT_FALSE(ShowUrlImage(label, server.baseUrl(), QStringLiteral("/image/a.png")));
    // The hook refers to local variables of this test and must be removed before they go out of
    // scope.
    SetMessagePumpHook({});
    // Proves that the hook ran and deleted the label; without this the test could pass without
    // covering the case.
    EXPECT_EQ(label, nullptr);
    // The server's answer was a valid picture, yet nothing is cached once the control is gone.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Log/image/a.png"))));
}
