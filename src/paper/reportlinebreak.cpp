/*
 * Cuts report text into lines for a width: each newline-separated paragraph is trimmed, blank ones
 * are dropped, and the rest is filled greedily. Pieces grow by ICU break opportunities while the
 * trimmed piece still measures within the width in the report font.
 */
#include "paper/reportlinebreak.h"

#include "paper/reportpainter.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// The places where a line may end, in UTF-16 offsets, the text's end last.
QList<int> breakOpportunities(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // There is one iterator per thread, made on first use. If it cannot be made, the whole text is
    // a single piece.
    static thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createLineInstance(icu::Locale("th"), status));
    QList<int> result;
    if (!iterator || U_FAILURE(status)) {
        result << int(text.size());
        return result;
    }
    const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    iterator->setText(unicode);
    iterator->first();
    for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
        result << int(at);
    return result;
}

void breakParagraph(const QString& paragraph, ReportFont font, int width, QStringList& lines)
{
    int start = 0;
    int end = 0; // the last break that still fits after start
    for (const int at : breakOpportunities(paragraph)) {
        const QString candidate = paragraph.mid(start, at - start).trimmed();
        // Say "aa bb cc" breaks at 3, 6 and 8 and only "aa bb" fits. At 8 the piece is too wide,
        // so "aa bb" is emitted and start moves to 6. The end > start test lets a first word that
        // is too wide stand alone.
        if (end > start && ReportTextWidth(font, candidate) > width) {
            lines << paragraph.mid(start, end - start).trimmed();
            start = end;
        }
        end = at;
    }
    lines << paragraph.mid(start).trimmed();
}

} // namespace

QStringList BreakReportText(const QString& text, ReportFont font, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QString trimmed = paragraph.trimmed();
        if (!trimmed.isEmpty())
            breakParagraph(trimmed, font, width, lines);
    }
    return lines;
}
