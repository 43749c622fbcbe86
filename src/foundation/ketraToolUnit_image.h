#pragma once
#include <QByteArray>
#include <QString>

class QLabel;

// Picture files and pictures of the back office's image server. Only BMP, JPEG and PNG are
// loaded, shown, saved or shrunk. Every routine catches its own errors and answers false
// (FileToBase64: the text "error").

// Base64 (RFC 2045) of a file, a CR LF after every 76 characters of output unless
// stripLineBreaks; shrink first re-encodes the picture as a JPEG within the greatest size.
// A missing file gives an empty text.
void FileToBase64(const QString &fileName, bool stripLineBreaks, bool shrink, QString &text, int maxHeight,
                  int maxWidth);
// Scales the picture in stream down to fit maxWidth x maxHeight (a negative width means 300, a
// negative height 400) keeping its proportions, and replaces stream with a JPEG of quality 95.
// False leaves stream unchanged.
bool ShrinkToJpeg(QByteArray &stream, int maxWidth, int maxHeight);
// Size of an existing file, 0 for a missing one.
qint64 FileSize64(const QString &fileName);
// base + path with exactly one "/" at the seam (both trimmed first).
QString JoinUrl(const QString &base, const QString &path);
// "BMP", "JPEG", "PNG", "GIF", "PCX", "PSD", "RAS", "SGI", "TIFF" by the first two bytes
// (at least three bytes needed), else empty.
QString SniffImageFormat(const QByteArray &stream);

// The picture control is a QLabel; its picture is its pixmap.
bool LoadImageFromStream(QLabel *control, const QByteArray &stream);
bool LoadImageFromFile(QLabel *control, const QString &fileName);
// Writes a BMP, JPEG or PNG picture that decodes under fileName (folders made as needed).
bool SaveImageStream(const QString &fileName, const QByteArray &stream);
// HTTP GET of a picture (address URL-encoded, with time-outs); a status outside 2xx fails and
// leaves stream empty.
bool DownloadToStream(const QString &address, QByteArray &stream);

// The local copy of a picture of the image server: <exe dir>/Log/ followed by "Image/" unless
// the relative path holds "image", followed by the address with the base removed. The relative
// path loses its query, any scheme and host, "..", and characters a file name cannot hold, and
// always stays below <exe dir>/Log. Empty when no file name is left.
QString ImageCacheFileName(const QString &address, const QString &base);
// Shows JoinUrl(base, path) in control through the cache.
bool ShowUrlImage(QLabel *control, const QString &base, const QString &path);
// Shows address in control from its cache file, downloading and caching it first when the
// cache file is missing. A picture that cannot be fetched leaves no cache file behind.
bool ShowUrlImageCached(QLabel *control, const QString &address, const QString &base);
// Puts the control's picture on the clipboard; false for a control without a picture.
bool CopyImageToClipboard(QLabel *control);
