#include <gtest/gtest.h>

#include "TestFolder.h"
#include "ketraQRCode.h"

#include <QFile>
#include <QImage>

namespace {
constexpr int kModule = 10;

bool moduleIsDark(const QImage &img, int mx, int my)
{
    return img.pixel(mx * kModule + kModule / 2, my * kModule + kModule / 2) == qRgb(0, 0, 0);
}

// The 7 x 7 finder pattern with its top-left module at (mx, my): dark border, light ring,
// dark 3 x 3 centre.
bool hasFinderAt(const QImage &img, int mx, int my)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool border = x == 0 || y == 0 || x == 6 || y == 6;
            const bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            if (moduleIsDark(img, mx + x, my + y) != (border || centre))
                return false;
        }
    }
    return true;
}
} // namespace

// Byte-mode capacities at level L: version 1 holds 17 bytes, 2 holds 32, 3 holds 53 and
// 40 holds 2953; the side is (17 + 4 x version + 2 quiet modules) x 10 pixels.
TEST(QrCode, SizeFollowsTheSmallestVersionOfTheUtf8Bytes)
{
    struct Case { QString text; int side; };
    const Case cases[] = {
        {QStringLiteral("1"), 230},
        {QString(17, QLatin1Char('a')), 230},
        {QString(18, QLatin1Char('a')), 270},
        {QString(32, QLatin1Char('a')), 270},
        {QString(33, QLatin1Char('a')), 310},
        {QString(53, QLatin1Char('a')), 310},
        {QString(2953, QLatin1Char('a')), 1790},
        // Untrimmed: two leading blanks make 18 bytes.
        {QStringLiteral("  ") + QString(16, QLatin1Char('a')), 270},
        // Chinese characters count three UTF-8 bytes each: 5 -> 15 bytes, 6 -> 18 bytes.
        {QStringLiteral("中文测试一"), 230},
        {QStringLiteral("中文测试一二"), 270},
    };
    for (const Case &c : cases) {
        QImage img(32, 32, QImage::Format_RGB32);
        ASSERT_TRUE(DrawQrCode(&img, c.text)) << c.text.size();
        EXPECT_EQ(img.width(), c.side) << c.text.size();
        EXPECT_EQ(img.height(), c.side) << c.text.size();
    }
}

TEST(QrCode, PictureHasQuietZoneFindersAndWholeBlackWhiteModules)
{
    QImage img;
    ASSERT_TRUE(DrawQrCode(&img, QStringLiteral("https://example.invalid/ticket?id=20261216001")));
    const int modules = img.width() / kModule;
    ASSERT_EQ(img.width() % kModule, 0);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
            // Every pixel has the colour of its module's centre.
            ASSERT_EQ(p, img.pixel((x / kModule) * kModule + 5, (y / kModule) * kModule + 5)) << x << "," << y;
        }
    }
    for (int i = 0; i < modules; ++i) {
        EXPECT_FALSE(moduleIsDark(img, i, 0));
        EXPECT_FALSE(moduleIsDark(img, 0, i));
        EXPECT_FALSE(moduleIsDark(img, i, modules - 1));
        EXPECT_FALSE(moduleIsDark(img, modules - 1, i));
    }
    EXPECT_TRUE(hasFinderAt(img, 1, 1));
    EXPECT_TRUE(hasFinderAt(img, modules - 8, 1));
    EXPECT_TRUE(hasFinderAt(img, 1, modules - 8));
    EXPECT_FALSE(hasFinderAt(img, modules - 8, modules - 8));
}

TEST(QrCode, RefusedTextsDrawNothing)
{
    const QString refused[] = {QString(), QStringLiteral(" \t \r\n"), QString(2954, QLatin1Char('a')),
                               QString(1000, QChar(0x4E2D))};
    for (const QString &text : refused) {
        QImage img(32, 32, QImage::Format_RGB32);
        img.fill(Qt::red);
        EXPECT_FALSE(DrawQrCode(&img, text)) << text.size();
        EXPECT_EQ(img.size(), QSize(32, 32));
        EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    }
    EXPECT_FALSE(DrawQrCode(nullptr, QStringLiteral("x")));
}

TEST(QrCode, SaveWritesABmpAndReplacesTheOldFile)
{
    ScopedProgramFolder folder;
    const QString file = folder.file(QStringLiteral("Excel/tmp/qr.bmp"));
    ASSERT_TRUE(SaveQrCodeBmp(file, QStringLiteral("hello"), 32, 32));
    EXPECT_TRUE(ReadFileBytes(file).startsWith("BM"));
    QImage saved(file, "BMP");
    EXPECT_EQ(saved.size(), QSize(230, 230));
    QImage drawn;
    ASSERT_TRUE(DrawQrCode(&drawn, QStringLiteral("hello")));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), drawn);

    ASSERT_TRUE(SaveQrCodeBmp(file, QString(40, QLatin1Char('b')), 32, 32));
    EXPECT_EQ(QImage(file, "BMP").size(), QSize(310, 310));
}

// A blank or too long text deletes an old picture of that name and writes none, so that a
// ticket never shows the code of an earlier weighing.
TEST(QrCode, RefusedTextDeletesTheOldFile)
{
    ScopedProgramFolder folder;
    const QString file = folder.file(QStringLiteral("qr.bmp"));
    for (const QString &text : {QStringLiteral("   "), QString(3000, QLatin1Char('z'))}) {
        WriteFileBytes(file, "old");
        EXPECT_FALSE(SaveQrCodeBmp(file, text, 32, 32));
        EXPECT_FALSE(QFile::exists(file));
    }
}
