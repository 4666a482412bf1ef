#pragma once

#include <QImage>
#include <QStringList>

// The texts of the codes a real decoder (zbar's zbarimg) finds in the image, in its order.
QStringList DecodeQrCodes(const QImage& image);
