/*
 * Exports a ReportDocument to PDF or CSV through a QSaveFile, which writes to a temporary file and
 * replaces the target only on commit. Each exporter walks the document once and reports progress
 * through the optional callback. Each also tells a stop asked for by progress (Cancelled, no
 * message) apart from a write failure (Failed, with the optional error text).
 */
#include "paper/reportexport.h"

#include "paper/reportdocument.h"
#include "paper/reportpdfwriter.h"

#include <QSaveFile>

namespace {

ReportOutput fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return ReportOutput::Failed;
}

// A text that a spreadsheet would take for a formula is kept a text.
QString csvField(QString text, bool isText)
{
    // A leading =, +, - or @ on a text gets an apostrophe before any quoting, so =1,2 becomes
    // '=1,2 and is then wrapped in quotes.
    if (isText && !text.isEmpty() &&
        (text.front() == QLatin1Char('=') || text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-') ||
         text.front() == QLatin1Char('@')))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled inside the surrounding quotes, so a"b,c is written "a""b,c".
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

} // namespace

ReportOutput ExportReportPdf(ReportDocument& document, const QString& path, const ReportProgress& progress,
                             QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    ReportPdfWriter writer(file, document.paper(), document.title());
    const int total = document.pageCount();
    bool written = true;
    // written keeps the writer's last result, so a write failure ends the walk. A false from
    // progress also ends it but leaves written true; that is how a cancel is told apart from a
    // failure below.
    const bool complete = document.forEachPage(0, total - 1, [&](const ReportPage& page) {
        written = writer.addPage(page);
        return written && (!progress || progress(page.index + 1, total));
    });
    written = writer.finish() && written;
    if (!written || !complete) {
        // The message is read first; cancelWriting then ensures the target is never replaced, so
        // an existing file stays as it was.
        const QString message = file.errorString();
        file.cancelWriting();
        return written ? ReportOutput::Cancelled : fail(error, message);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return ReportOutput::Done;
}

ReportOutput ExportReportCsv(ReportDocument& document, const QString& path, const ReportProgress& progress,
                             QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());

    const ReportLayout& layout = document.layout();
    const QByteArray lineEnd("\r\n");
    QByteArray out("\xEF\xBB\xBF");
    QStringList cells;
    for (const ReportColumn& column : layout.columns)
        cells << csvField(column.heading, true);
    out += cells.join(QLatin1Char(',')).toUtf8() + lineEnd;

    const int total = document.rowCount();
    const bool complete = document.forEachRow([&](int row, const ReportRow& values) {
        cells.clear();
        for (int c = 0; c < layout.columns.size(); ++c) {
            const ReportFormat format = layout.columns.at(c).format;
            // Amounts go out as plain numbers taken from the stored value, not as the page's
            // rounded whole-baht text with its thousands commas.
            if (format == ReportFormat::Amount || format == ReportFormat::AmountBlank)
                cells << Money::fromVariant(document.cellValue(c, row, values)).toPlainString();
            else
                cells << csvField(document.cellText(c, row, values), format == ReportFormat::Text);
        }
        out += cells.join(QLatin1Char(',')).toUtf8() + lineEnd;
        // Output is held in memory and flushed once it passes 1 MiB (1 << 20 bytes). A short write
        // returns false and stops the walk.
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
        // Progress is reported only at rows 1000, 2000 and so on; the call after commit reports
        // the full count.
        return !progress || (row + 1) % 1000 != 0 || progress(row + 1, total);
    });
    if (!complete) {
        // Either the operator stopped it or the disk refused the data.
        const bool failed = file.error() != QFileDevice::NoError;
        const QString message = file.errorString();
        file.cancelWriting();
        return failed ? fail(error, message) : ReportOutput::Cancelled;
    }
    if (file.write(out) != out.size() || !file.commit())
        return fail(error, file.errorString());
    if (progress)
        progress(total, total);
    return ReportOutput::Done;
}
