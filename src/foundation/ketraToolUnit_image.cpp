/*
 * Loads, shrinks, encodes, downloads and caches pictures and shows them in a QLabel. The first
 * bytes of a stream, not a file name, decide its format, and only BMP, JPEG and PNG are decoded.
 * ShowUrlImage joins the address and passes it to ShowUrlImageCached, which downloads when no
 * cache file exists, shows and saves the bytes, then shows the saved file. An existing cache file
 * is used without asking the server again, so a picture changed under the same address does not
 * appear until that file is gone. Label and clipboard work belongs on the GUI thread.
 */
#include "ketraToolUnit_image.h"

#include "HttpTransport.h"
#include "ProgramFolder.h"
#include "SaveFile.h"
#include "ketraLogUnit.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {
constexpr int kBase64LineLength = 76;
constexpr int kDownloadTimeoutMs = 10000;
constexpr int kJpegQuality = 95;

// SniffImageFormat names more formats than these three; the others are recognised but refused
// here.
bool isLoadableFormat(const QString &format)
{
    return format == QLatin1String("BMP") || format == QLatin1String("JPEG") || format == QLatin1String("PNG");
}

// The word null, in any letter case, counts as no address, so neither the cache nor a download is
// tried with it.
bool isEmptyOrNull(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

// Decodes a picture of one of the loadable formats, told by its first bytes.
bool decodePicture(const QByteArray &stream, QImage &image)
{
    const QString format = SniffImageFormat(stream);
    if (!isLoadableFormat(format))
        return false;
    return image.loadFromData(stream, format.toLatin1().constData()) && !image.isNull();
}
} // namespace

QString SniffImageFormat(const QByteArray &stream)
{
    // Two bytes decide, yet a stream of fewer than three is answered like an unknown one, with an
    // empty name.
    if (stream.size() < 3)
        return {};
    struct Magic { quint8 first, second; const char *name; };
    static const Magic magics[] = {
        {0x42, 0x4D, "BMP"}, {0xFF, 0xD8, "JPEG"}, {0x89, 0x50, "PNG"},
        {0x47, 0x49, "GIF"}, {0x0A, 0x05, "PCX"},  {0x38, 0x42, "PSD"},
        {0x59, 0xA6, "RAS"}, {0x01, 0xDA, "SGI"},  {0x49, 0x49, "TIFF"},
    };
    const auto b0 = static_cast<quint8>(stream[0]);
    const auto b1 = static_cast<quint8>(stream[1]);
    for (const Magic &m : magics) {
        if (b0 == m.first && b1 == m.second)
            return QString::fromLatin1(m.name);
    }
    return {};
}

// stream is replaced only at the very end, so after false the caller still holds the original
// bytes. A picture within the limits keeps its size but is still encoded again as JPEG, even when
// it came as PNG.
bool ShrinkToJpeg(QByteArray &stream, int maxWidth, int maxHeight)
{
    try {
        if (stream.isEmpty())
            return false;
        // Only negative limits take the defaults; a zero is kept and goes into the sizing below.
        if (maxWidth < 0)
            maxWidth = 300;
        if (maxHeight < 0)
            maxHeight = 400;
        QImage picture;
        if (!decodePicture(stream, picture))
            return false;
        // 64 bits, so that the products of side and limit below cannot overflow an int.
        const qint64 w = picture.width();
        const qint64 h = picture.height();
        qint64 targetW = w;
        qint64 targetH = h;
        if (w > maxWidth || h > maxHeight) {
            // rw = maxWidth / w and rh = maxHeight / h, compared and applied in whole numbers
            // so that the cut to a whole pixel count is exact.
            if (maxWidth <= 0 || qint64(maxWidth) * h > qint64(maxHeight) * w) {
                // Here the height is the tighter limit. With limits 300 x 400 a 1000 x 2000
                // picture gives 300 * 2000 = 600000, above 400 * 1000 = 400000, and becomes 1000 *
                // 400 / 2000 = 200 wide and 400 high.
                targetH = maxHeight;
                targetW = w * maxHeight / h;
            } else {
                // Here the width is the tighter limit, or both are equal. With limits 300 x 400 a
                // 4000 x 3000 picture gives 900000 against 1600000 and becomes 300 wide and 3000 *
                // 300 / 4000 = 225 high.
                targetW = maxWidth;
                targetH = h * maxWidth / w;
            }
        }
        // Whole-number division can reach zero: 10000 x 10 cut to a width of 300 gives a height of
        // 10 * 300 / 10000 = 0, and the picture is refused.
        if (targetW <= 0 || targetH <= 0 || targetW > 32767 || targetH > 32767)
            return false;
        QImage bitmap(static_cast<int>(targetW), static_cast<int>(targetH), QImage::Format_RGB32);
        if (bitmap.isNull())
            return false;
        // JPEG has no transparency: clear areas of a PNG come out white, where an unfilled image
        // would hold undefined pixels.
        bitmap.fill(Qt::white);
        {
            // The block ends the painter before the bitmap is saved.
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(bitmap.rect(), picture);
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "JPEG", kJpegQuality) || jpeg.isEmpty())
            return false;
        stream = jpeg;
        return true;
    } catch (...) {
        return false;
    }
}

void FileToBase64(const QString &fileName, bool stripLineBreaks, bool shrink, QString &text, int maxHeight,
                  int maxWidth)
{
    // A missing file leaves this empty text, while one that cannot be opened or read gives the
    // word "error", so callers have both to test for. maxHeight comes before maxWidth in this
    // parameter list, the reverse of ShrinkToJpeg.
    text.clear();
    try {
        if (!QFileInfo::exists(fileName))
            return;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            text = QStringLiteral("error");
            return;
        }
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            text = QStringLiteral("error");
            return;
        }
        // When shrinking fails, data is unchanged and the original bytes are encoded.
        if (shrink)
            ShrinkToJpeg(data, maxWidth, maxHeight);
        const QByteArray encoded = data.toBase64();
        if (stripLineBreaks) {
            text = QString::fromLatin1(encoded);
            return;
        }
        QByteArray wrapped;
        wrapped.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
        // Each full line gets a line break, even the last: 57 bytes make 76 characters and end in
        // a break, while 60 bytes make 80, so one break and then 4 characters without one.
        for (qsizetype pos = 0; pos < encoded.size(); pos += kBase64LineLength) {
            const QByteArray line = encoded.mid(pos, kBase64LineLength);
            wrapped.append(line);
            if (line.size() == kBase64LineLength)
                wrapped.append("\r\n");
        }
        text = QString::fromLatin1(wrapped);
    } catch (...) {
        text = QStringLiteral("error");
    }
}

qint64 FileSize64(const QString &fileName)
{
    // Zero stands alike for an empty file, a missing one and a folder.
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

QString JoinUrl(const QString &base, const QString &path)
{
    QString b = base.trimmed();
    const QString p = path.trimmed();
    const bool baseSlash = b.endsWith(QLatin1Char('/'));
    const bool pathSlash = p.startsWith(QLatin1Char('/'));
    // "a/" with "/b" loses one slash and "a" with "b" gains one, both giving "a/b"; with a slash
    // on just one side the parts are joined as they are.
    if (baseSlash && pathSlash)
        b.chop(1);
    else if (!baseSlash && !pathSlash)
        b.append(QLatin1Char('/'));
    return b + p;
}

bool LoadImageFromStream(QLabel *control, const QByteArray &stream)
{
    try {
        if (!control || stream.isEmpty())
            return false;
        const QString format = SniffImageFormat(stream);
        if (!isLoadableFormat(format))
            return false;
        // Cleared only once the format is accepted: an unknown stream leaves the old picture in
        // place, but one that then fails to decode leaves the label blank.
        control->clear();
        QImage picture;
        if (!picture.loadFromData(stream, format.toLatin1().constData()) || picture.isNull())
            return false;
        control->setPixmap(QPixmap::fromImage(picture));
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadImageFromFile(QLabel *control, const QString &fileName)
{
    try {
        if (!control || fileName.isEmpty() || !QFileInfo(fileName).isFile())
            return false;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        return LoadImageFromStream(control, file.readAll());
    } catch (...) {
        return false;
    }
}

bool SaveImageStream(const QString &fileName, const QByteArray &stream)
{
    try {
        if (stream.isEmpty() || fileName.isEmpty())
            return false;
        // Decoded only as a test, so that bytes which are no picture are turned away before a
        // folder or file is made.
        QImage picture;
        if (!decodePicture(stream, picture))
            return false;
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
            return false;
        // The bytes that decoded are kept as they are (no second JPEG compression); the file
        // appears whole or not at all, as a cached picture is never refreshed.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // A short write is given up, which leaves an earlier file of this name as it was.
        if (file.write(stream) != stream.size()) {
            file.cancelWriting();
            return false;
        }
        return CommitWhole(file);
    } catch (...) {
        return false;
    }
}

bool DownloadToStream(const QString &address, QByteArray &stream)
{
    try {
        const QString trimmed = address.trimmed();
        if (isEmptyOrNull(trimmed))
            return false;
        // Cleared only after the address test: a blank or null address leaves the caller's bytes
        // alone, while a later failure leaves stream empty.
        stream.clear();
        // Blanks and non-ASCII characters of the address are percent-encoded; existing escapes stay.
        const QUrl url(trimmed, QUrl::TolerantMode);
        if (!url.isValid())
            return false;
        QByteArray bytes;
        QString error;
        if (!HttpDownload(QString::fromLatin1(url.toEncoded()), bytes, &error, kDownloadTimeoutMs)) {
            LogDebug(QStringLiteral("picture download failed: %1 %2").arg(HttpAddressShown(trimmed), error));
            return false;
        }
        stream = bytes;
        return true;
    } catch (...) {
        stream.clear();
        return false;
    }
}

QString ImageCacheFileName(const QString &address, const QString &base)
{
    // With base "B/", the address "B/pic/a.jpg?v=2" becomes Log/Image/pic/a.jpg and
    // "B/image/a.jpg" becomes Log/image/a.jpg, provided CleanPathComponent keeps the segments as
    // they are. An empty answer means that the picture has no cache file.
    QString relative = address.trimmed();
    const QString trimmedBase = base.trimmed();
    if (!trimmedBase.isEmpty())
        relative.remove(trimmedBase, Qt::CaseInsensitive);
    // The query and fragment name no file.
    static const QRegularExpression queryPart(QStringLiteral("[?#].*$"));
    // Cut before the split, so a slash inside the query makes no folder. Addresses that differ
    // only in their query share one cache file.
    relative.remove(queryPart);
    // An address that is not below the base keeps its scheme and host: neither becomes a folder.
    static const QRegularExpression schemeAndHost(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:[/\\\\]{2}[^/\\\\]*"));
    relative.remove(schemeAndHost);
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString clean = CleanPathComponent(segment);
        if (!clean.isEmpty())
            parts.append(clean);
    }
    if (parts.isEmpty())
        return {};
    const QString cleanRelative = parts.join(QLatin1Char('/'));
    const QString logFolder = QDir::cleanPath(ExePath(QStringLiteral("Log")));
    QString folder = logFolder;
    // The test is case-sensitive and covers the whole relative path, file name included:
    // "my_image.png" lands directly in Log, but "Image/a.png" in Log/Image/Image.
    if (!cleanRelative.contains(QLatin1String("image")))
        folder += QLatin1String("/Image");
    const QString fileName = QDir::cleanPath(folder + QLatin1Char('/') + cleanRelative);
    // Checked after cleanPath has resolved any "..". The closing slash matters, as a neighbouring
    // folder such as Log2 would otherwise pass.
    if (!fileName.startsWith(logFolder + QLatin1Char('/')))
        return {};
    return fileName;
}

bool ShowUrlImage(QLabel *control, const QString &base, const QString &path)
{
    return ShowUrlImageCached(control, JoinUrl(base, path), base);
}

bool ShowUrlImageCached(QLabel *control, const QString &address, const QString &base)
{
    try {
        const QString trimmedAddress = address.trimmed();
        const QString trimmedBase = base.trimmed();
        if (!control || isEmptyOrNull(trimmedAddress) || isEmptyOrNull(trimmedBase))
            return false;
        const QString cacheFile = ImageCacheFileName(trimmedAddress, trimmedBase);
        // The download pumps window messages; the window that owns the control may close then.
        const QPointer<QLabel> guarded(control);
        bool result = false;
        if (cacheFile.isEmpty() || !QFileInfo(cacheFile).isFile()) {
            QByteArray data;
            // The label is tested after the download, as the pointer turns null once the label is
            // destroyed. Only bytes that could be shown go on to be saved.
            result = DownloadToStream(trimmedAddress, data) && guarded && LoadImageFromStream(guarded, data);
            if (result && !cacheFile.isEmpty())
                result = SaveImageStream(cacheFile, data);
        }
        if (!guarded)
            return false;
        // Looked up again because the file may have been written just now; loading it then decides
        // the answer.
        if (!cacheFile.isEmpty() && QFileInfo(cacheFile).isFile())
            return LoadImageFromFile(guarded, cacheFile);
        // Reached when there is no cache file. A picture without a cache name counts as shown, but
        // one that was shown and could not be saved gives false.
        return result;
    } catch (...) {
        return false;
    }
}

bool CopyImageToClipboard(QLabel *control)
{
    try {
        if (!control)
            return false;
        const QPixmap picture = control->pixmap();
        // A label without a picture leaves the clipboard as it was.
        if (picture.isNull())
            return false;
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setImage(picture.toImage());
        return true;
    } catch (...) {
        return false;
    }
}
