#pragma once

#include <QString>

class QDateTime;

// Names the program proposes when it writes a file: Thai like the rest of its words, and never
// holding a character some file system refuses, so the first try of a save always works.
namespace FileNames {

// `text` with every character a file name cannot hold on Linux or Windows (slashes, colons, * ? " < > |,
// control characters) and every blank made "-"; no leading or trailing dot or dash.
QString safe(const QString& text);

// The moment as a file name shows it: "21-09-2569-14.05" (Buddhist-era year).
QString momentText(const QDateTime& moment);

// "<kind>-<detail>.<extension>" in the operator's home folder, made safe: "ปิดยอด-21-09-2569-14.05.pdf".
QString suggestedPath(const QString& kind, const QString& detail, const QString& extension);

// What the operator is told once a file is written.
QString savedMessage(const QString& path);

} // namespace FileNames
