/*
 * Turns a text into a QR image through libqrencode. The text's UTF-8 bytes are encoded in 8-bit
 * mode at error-correction level M, with version 0 letting the library pick the size. Each dark
 * module is then painted as a black square on a white grayscale image.
 */
#include "paper/promptpayqr.h"

#include <qrencode.h>

#include <algorithm>

QImage QrCodeImage(const QString& text, int modulePixels)
{
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return QImage();
    constexpr int QuietZone = 4;
    // For example, a code 25 modules wide at 4 pixels per module gives a side of (25 + 8) * 4 =
    // 132 pixels.
    const int side = (code->width + 2 * QuietZone) * modulePixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the low bit of each byte marks a dark module. The higher bits are ignored.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < modulePixels; ++dy) {
                uchar* line = image.scanLine((y + QuietZone) * modulePixels + dy);
                std::fill_n(line + (x + QuietZone) * modulePixels, modulePixels, uchar(0));
            }
        }
    }
    QRcode_free(code);
    return image;
}
