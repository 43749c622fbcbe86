#pragma once
#include <QImage>
#include <QString>

// QR codes for the weigh tickets: byte mode, UTF-8 text, error-correction level L, the
// smallest version that holds the text, a quiet zone of one module, 10 pixels per module.

// Draws the QR code of text into bitmap, which is resized to the code's size. False (nothing
// drawn) for no bitmap, a text that is blank after trimming, or a text too long for any version.
bool DrawQrCode(QImage *bitmap, const QString &text);
// Deletes fileName, draws the code and saves it as a BMP file (folders made as needed). The
// answer is whether a code was drawn; a failure to save is not reported, the caller checks the
// file. width and height are the starting size only; the code decides the final size.
bool SaveQrCodeBmp(const QString &fileName, const QString &text, int width, int height);
