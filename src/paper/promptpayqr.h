#pragma once

#include <QImage>
#include <QString>

// The QR code of a text as a black-on-white image, each module `modulePixels` square, with the
// four-module quiet zone readers need. A null image when the text cannot be encoded.
QImage QrCodeImage(const QString& text, int modulePixels);
