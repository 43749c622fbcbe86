/*
 * Turns text into a QR picture, in memory or as a BMP file. SaveQrCodeBmp removes the old file,
 * hands a starting image to DrawQrCode and saves what comes back. DrawQrCode encodes the UTF-8
 * bytes with libqrencode and paints one square per dark module. Both turn exceptions into false,
 * and no state is kept between calls.
 */
#include "ketraQRCode.h"

#include "NumberText.h"
#include "ketraLogUnit.h"

#include <qrencode.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
constexpr int kPixelsPerModule = 10;
constexpr int kQuietZone = 1;

struct QrFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
} // namespace

bool DrawQrCode(QImage *bitmap, const QString &text)
{
    if (!bitmap || KtTrim(text).isEmpty())
        return false;
    try {
        const QByteArray data = text.toUtf8();
        // Cleared so that a failure is not logged with an older call's error.
        errno = 0;
        std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
            static_cast<int>(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
            QR_ECLEVEL_L));
        if (!code) {
            // ERANGE: more bytes than the largest version holds at level L.
            LogDebug(QStringLiteral("QR code not drawn (%1 bytes): %2")
                         .arg(data.size())
                         .arg(QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        // The smallest code is 21 modules wide: 21 + 2 * 1 = 23 modules, so 230 pixels a side.
        const int modules = code->width + 2 * kQuietZone;
        const int side = modules * kPixelsPerModule;
        QImage image(side, side, QImage::Format_RGB32);
        if (image.isNull())
            return false;
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < code->width; ++y) {
            for (int x = 0; x < code->width; ++x) {
                // Bit 0 of each module byte is its colour (1 = dark).
                if (code->data[y * code->width + x] & 1)
                    painter.fillRect((x + kQuietZone) * kPixelsPerModule, (y + kQuietZone) * kPixelsPerModule,
                                     kPixelsPerModule, kPixelsPerModule, Qt::black);
            }
        }
        // Painting ends before the image is handed over; a failure up to here leaves the caller's
        // bitmap untouched.
        painter.end();
        *bitmap = image;
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveQrCodeBmp(const QString &fileName, const QString &text, int width, int height)
{
    try {
        const QFileInfo info(fileName);
        QDir().mkpath(info.absolutePath());
        // exists() follows links, so a dangling link needs the second test. The old file goes
        // first so that its code is not taken for the new one after a failed draw.
        if (info.exists() || info.isSymLink())
            QFile::remove(fileName);
        QImage bitmap(qMax(width, 0), qMax(height, 0), QImage::Format_RGB32);
        if (!DrawQrCode(&bitmap, text))
            return false;
        bitmap.save(fileName, "BMP");
        return true;
    } catch (...) {
        return false;
    }
}
