/*
 * Builds file names from free text by dropping characters that file systems refuse. It also builds
 * the suggested save path in the home folder and the message shown after a save. momentText and
 * suggestedPath both pass their text through safe().
 */
#include "base/filenames.h"

#include "base/formatting.h"

#include <QDateTime>
#include <QDir>

QString FileNames::safe(const QString& text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        // A run of refused characters and blanks becomes one dash: "a / b" gives "a-b", because
        // the second blank and the slash each find the name already ending in "-".
        const bool bad = c.isSpace() || c.category() == QChar::Other_Control || refused.contains(c);
        if (!bad)
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    // A leading dot hides the file; Windows drops trailing dots.
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    // Trimming can leave nothing: a text made only of dots, blanks or refused characters gives an
    // empty name.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name;
}

QString FileNames::momentText(const QDateTime& moment)
{
    return safe(ThaiDateTimeText(moment));
}

QString FileNames::suggestedPath(const QString& kind, const QString& detail, const QString& extension)
{
    const QString stem = detail.isEmpty() ? kind : kind + QLatin1Char('-') + detail;
    return QDir::home().filePath(safe(stem) + QLatin1Char('.') + extension);
}

QString FileNames::savedMessage(const QString& path)
{
    return QStringLiteral("บันทึกไฟล์ %1 แล้ว").arg(QDir::toNativeSeparators(path));
}
