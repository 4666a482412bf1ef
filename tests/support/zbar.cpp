/*
 * Saves the image as a PNG in a temporary folder and runs zbarimg on it, one text per nonempty
 * output line. A failure returns a single parenthesised message instead.
 */
#include "support/zbar.h"

#include <QProcess>
#include <QTemporaryDir>

QStringList DecodeQrCodes(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(path))
        return {QStringLiteral("(image not saved)")};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("(zbarimg did not run: %1)").arg(zbar.errorString())};
    QStringList texts;
    // --raw prints each code's bare text on its own line.
    for (const QString& line : QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            texts << line;
    }
    return texts;
}
