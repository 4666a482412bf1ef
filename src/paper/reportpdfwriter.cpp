/*
 * Writes report pages straight to a PDF file, with no paint device. Each page becomes a deflated
 * content stream drawn in twips under one scaling matrix. Texts are shaped once per font and text
 * into glyph-showing operators, and every face met while shaping collects the widths and
 * characters of its glyphs. Objects 1 to 4 (catalogue, page tree, shared resources, information)
 * are numbered up front and written by finish, together with the fonts, which can only be subset
 * once every page is in. Calls go: constructor, addPage for each page, then finish.
 */
#include "paper/reportpdfwriter.h"

#include "paper/reportpainter.h"

#include <QGlyphRun>
#include <QIODevice>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <hb-subset.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The page's unit is the twip; PDF's is the point.
constexpr double PointsPerTwip = 1.0 / 20;
// This is the painter's rule width. It is set as the line width while the page matrix is in force,
// so it is in twips: 0.75 point.
constexpr int RuleWidth = 15;
// Shaped texts kept for reuse: dates, times and amounts repeat on every page.
constexpr int ShapedCacheLimit = 50000;

// Writes value rounded to `decimals` places (0 to 4, the size of Scales), dropping trailing zeros,
// and the point too when nothing is left after it. For example, 1.5 at 3 places scales to 1500 and
// is written 1.5. Rounding comes before the sign test, so -0.004 at 2 places gives 0, never -0.
void appendNumber(QByteArray& out, double value, int decimals)
{
    static constexpr long long Scales[] = {1, 10, 100, 1000, 10000};
    const long long scale = Scales[decimals];
    long long scaled = std::llround(value * double(scale));
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    out += QByteArray::number(scaled / scale);
    long long fraction = scaled % scale;
    if (fraction == 0)
        return;
    char digits[8];
    int count = decimals;
    // Digits are filled from the right so leading zeros stay: fraction 5 at 2 places gives 05,
    // written as 0.05.
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    while (count > 0 && digits[count - 1] == '0')
        --count;
    out += '.';
    out.append(digits, count);
}

QByteArray number(double value, int decimals = 2)
{
    QByteArray out;
    appendNumber(out, value, decimals);
    return out;
}

// Writes four upper-case hex digits of the value's low 16 bits, the width of a two-byte glyph code
// and of a UTF-16 unit.
void appendHex4(QByteArray& out, uint value)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const char digits[4] = {Hex[(value >> 12) & 15], Hex[(value >> 8) & 15], Hex[(value >> 4) & 15],
                            Hex[value & 15]};
    out.append(digits, 4);
}

// A text string as PDF wants it for anything beyond Latin-1: UTF-16BE behind a byte-order mark.
QByteArray utf16Hex(const QString& text)
{
    // Reserves 5 bytes of prefix, 1 of suffix and 4 per UTF-16 unit. A surrogate pair goes out as
    // its two units.
    QByteArray out("<FEFF");
    out.reserve(6 + 4 * text.size());
    for (const QChar c : text)
        appendHex4(out, c.unicode());
    out += '>';
    return out;
}

QByteArray deflated(const QByteArray& data)
{
    // qCompress puts the length in front of a zlib stream, which is what FlateDecode reads.
    return qCompress(data, 6).mid(4);
}

// Reads big-endian, as every sfnt table is. The caller keeps at + 1 inside the table.
quint16 read16(const QByteArray& table, int at)
{
    return quint16((uchar(table.at(at)) << 8) | uchar(table.at(at + 1)));
}

qint16 readSigned16(const QByteArray& table, int at)
{
    return qint16(read16(table, at));
}

void append32(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void append16(QByteArray& out, quint16 value)
{
    const char bytes[2] = {char(value >> 8), char(value)};
    out.append(bytes, 2);
}

// Computes the sfnt checksum: the data read as big-endian 32-bit words, a short last word padded
// with zeros, summed with wraparound. Bytes 01 02 03 04 05 sum 0x01020304 and 0x05000000.
quint32 tableChecksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < data.size() ? uchar(data.at(at + i)) : 0);
        sum += word;
    }
    return sum;
}

// The face as a font file again, from its tables: the whole face.
QByteArray fontFile(const QRawFont& raw, bool* cff)
{
    // Only these tables are carried over. Their order is the ascending byte order of the tags
    // (capitals first), which the table directory below keeps.
    static const char* const Tags[] = {"CFF ", "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                       "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    QList<QPair<QByteArray, QByteArray>> tables;
    for (const char* tag : Tags) {
        QByteArray data = raw.fontTable(tag);
        if (data.isEmpty())
            continue;
        // checkSumAdjustment is zeroed before any checksum is taken, so the whole-file sum below
        // can set it.
        if (qstrcmp(tag, "head") == 0 && data.size() >= 12)
            data.replace(8, 4, QByteArray(4, '\0')); // checkSumAdjustment, set below
        tables.append({QByteArray(tag, 4), data});
    }
    *cff = std::any_of(tables.cbegin(), tables.cend(), [](const auto& t) { return t.first == "CFF "; });

    const auto count = quint16(tables.size());
    // power ends as the largest power of two not above the table count. For 15 tables that gives
    // power 8, selector 3, searchRange 128 and rangeShift 240 - 128 = 112.
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    // This is the sfnt version: the CFF-outline tag when a CFF table is present, otherwise the
    // TrueType version.
    append32(out, *cff ? 0x4F54544F : 0x00010000);
    append16(out, count);
    append16(out, quint16(power * 16));
    append16(out, selector);
    append16(out, quint16(count * 16 - power * 16));
    // Tables start after the 12-byte header and one 16-byte directory entry per table. Each is
    // padded to four bytes, so a 5-byte table moves the next offset on by 8.
    quint32 offset = 12 + 16 * count;
    int headAt = -1;
    for (const auto& [tag, data] : tables) {
        out += tag;
        append32(out, tableChecksum(data));
        append32(out, offset);
        append32(out, quint32(data.size()));
        if (tag == "head")
            headAt = int(offset);
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        out += table.second;
        out.append((4 - table.second.size() % 4) % 4, '\0');
    }
    // headAt is a multiple of four, so the adjustment fills one whole word. With it in place the
    // words of the whole file sum to 0xB1B0AFBA.
    if (headAt >= 0) {
        QByteArray adjustment;
        append32(adjustment, 0xB1B0AFBA - tableChecksum(out));
        out.replace(headAt + 8, 4, adjustment);
    }
    return out;
}

// Only the glyphs drawn (and the plain glyph of each character the text layer maps), at their own
// numbers, so that the content streams, the widths and the ToUnicode map keep naming them; the
// whole face when the subsetter refuses it.
QByteArray subsetFontFile(const QByteArray& whole, const QList<quint32>& glyphs,
                          const QList<uint>& characters)
{
    // The blob reads whole in place. whole outlives every HarfBuzz object here, and the result is
    // copied into a QByteArray before they are destroyed.
    const auto blob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>(
        hb_blob_create(whole.constData(), uint(whole.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr),
        &hb_blob_destroy);
    const auto face = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>(hb_face_create(blob.get(), 0),
                                                                             &hb_face_destroy);
    const auto input = std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)>(
        hb_subset_input_create_or_fail(), &hb_subset_input_destroy);
    if (!input)
        return whole;
    // Every glyph drawn is in the glyph set. The unicode set adds the characters the ToUnicode map
    // names, so their plain glyphs stay in the subset too.
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    for (const quint32 glyph : glyphs)
        hb_set_add(glyphSet, glyph);
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (const uint character : characters)
        hb_set_add(unicodes, character);
    // RETAIN_GIDS keeps each glyph at its own number, which the TJ arrays, the /W array and the
    // ToUnicode map already use.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    const auto subset = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>(
        hb_subset_or_fail(face.get(), input.get()), &hb_face_destroy);
    if (!subset)
        return whole;
    const auto result = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>(
        hb_face_reference_blob(subset.get()), &hb_blob_destroy);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(result.get(), &length);
    return length > 0 ? QByteArray(data, length) : whole;
}

// The six capitals before a subset's name that tell it from other subsets of the same face.
QByteArray subsetTag(const QList<quint32>& glyphs)
{
    // The tag is six base-26 digits of the glyph list's hash, A to Z, then '+'. Two faces with the
    // same glyph list get the same tag.
    size_t hash = qHashRange(glyphs.cbegin(), glyphs.cend());
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + hash % 26);
        hash /= 26;
    }
    return tag + '+';
}

// Spaces are removed, and only printable ASCII other than PDF's delimiters and '#' is kept, so the
// name needs no escapes. A name left empty becomes Face.
QByteArray pdfName(QString text)
{
    text.remove(QLatin1Char(' '));
    QByteArray out;
    for (const char c : text.toLatin1()) {
        if (c > ' ' && c < '\x7f' && !QByteArray("()<>[]{}/%#").contains(c))
            out += c;
    }
    return out.isEmpty() ? QByteArray("Face") : out;
}

} // namespace

// Holds one PDF font for each raw font met while shaping. Its object number is taken when it is
// first met, so pages can name it F<number> before finish writes it.
struct ReportPdfWriter::Face {
    int number = 0; // the resource name is F<number>
    int object = 0; // the Type0 font
    QRawFont raw;
    // Filled as glyphs are shaped. Every glyph drawn has an entry, and these keys are the glyphs
    // the subset keeps.
    QMap<quint32, int> widths;    // glyph → advance in 1/1000 of the size
    // Built from the texts' own characters, one per UTF-16 unit. Only the first character seen for
    // a glyph is kept.
    QMap<quint32, uint> unicodes; // plain glyph → its character
};

// These operators are played under a text matrix scaled by the font size, so one shaping serves
// any position and scale.
struct ReportPdfWriter::Shaped {
    QByteArray operators; // text-showing operators from the text's origin, in units of its size
};

// The second line's bytes above 127 mark the file as binary. Objects 1 to 4 are reserved here so
// pages can point at 2 (page tree) and 3 (resources) before finish writes them.
ReportPdfWriter::ReportPdfWriter(QIODevice& device, const ReportPaper& paper, const QString& title)
    : m_device(device), m_paper(paper), m_title(title)
{
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    for (int i = 0; i < 4; ++i)
        newObject(); // catalogue, page tree, resources, document information
}

ReportPdfWriter::~ReportPdfWriter() = default;

// Object numbers start at 1. The offset stays -1 until beginObject writes the object.
int ReportPdfWriter::newObject()
{
    m_objectOffsets.append(-1);
    return int(m_objectOffsets.size());
}

// Records the byte offset where the object starts, for the cross-reference table.
void ReportPdfWriter::beginObject(int object)
{
    m_objectOffsets[object - 1] = m_offset;
    write(QByteArray::number(object) + " 0 obj\n");
}

// After the first short write nothing more is sent and the offset stops counting, so m_ok carries
// the failure to addPage and finish.
void ReportPdfWriter::write(const QByteArray& bytes)
{
    if (!m_ok)
        return;
    if (m_device.write(bytes) != bytes.size())
        m_ok = false;
    m_offset += bytes.size();
}

// /Length is the byte count of data as given, already compressed where the caller deflated it.
void ReportPdfWriter::writeStream(int object, const QByteArray& dictionary, const QByteArray& data)
{
    beginObject(object);
    write("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    write(data);
    write("\nendstream\nendobj\n");
}

// Raw fonts from different glyph runs of the same face share one Face, keyed on family, style
// name, weight and style. The map holds plain pointers to faces owned by m_faces; each Face lives
// on the heap, so the pointers survive the list growing.
ReportPdfWriter::Face& ReportPdfWriter::faceFor(const QRawFont& raw)
{
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                        QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
    if (Face* face = m_facesByKey.value(key))
        return *face;
    auto face = std::make_unique<Face>();
    face->number = int(m_faces.size()) + 1;
    face->object = newObject();
    face->raw = raw;
    m_facesByKey.insert(key, face.get());
    m_faces.push_back(std::move(face));
    return *m_faces.back();
}

// Returns a reference into the cache. It is good only until the next call, which may clear the
// caches or add to them.
const ReportPdfWriter::Shaped& ReportPdfWriter::shape(int font, const QString& text)
{
    QHash<QString, Shaped>& cache = m_shaped[font];
    if (const auto found = cache.constFind(text); found != cache.cend())
        return *found;
    // Past the limit every font's cache is emptied at once, not trimmed; texts are simply shaped
    // again when next met.
    if (m_shapedCount >= ShapedCacheLimit) {
        for (auto& fontCache : m_shaped)
            fontCache.clear();
        m_shapedCount = 0;
    }

    // Lays one unwrapped line in the same twip-sized font the painter measures with, so glyph
    // positions come out in twips.
    QTextLayout layout(text, ReportFontFor(ReportFont(font)));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // Glyph positions sit on the baseline. y is measured from it, upwards positive, and both x and
    // y are divided by the font size to match the 1 Tf below.
    const double baseline = line.y() + line.ascent();

    Shaped shaped;
    QByteArray& ops = shaped.operators;
    // Glyphs along the baseline go into one TJ array, gaps as its numbers; a glyph the shaper
    // raised or lowered (a Thai mark) starts a line of its own with Td.
    double lineX = 0;
    // lineX and lineY are where the current text line began, which Td moves from. penX is where
    // the next glyph lands after the last one's advance.
    double lineY = 0;
    double penX = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        Face& face = faceFor(raw);
        const double size = raw.pixelSize();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();

        // Advances are taken once per glyph, from design metrics, in thousandths of the size: 80
        // twips of advance at size 160 is stored as 500.
        QList<quint32> unknown;
        for (quint32 glyph : glyphs) {
            if (!face.widths.contains(glyph))
                unknown << glyph;
        }
        if (!unknown.isEmpty()) {
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(unknown, QRawFont::UseDesignMetrics);
            for (int i = 0; i < unknown.size(); ++i)
                face.widths.insert(unknown.at(i), int(std::lround(advances.at(i).x() * 1000 / size)));
        }
        // The plain glyph of each character, for readers that take no notice of ActualText.
        bool surrogates = false;
        for (const QChar c : text)
            surrogates = surrogates || c.isSurrogate();
        // With no surrogate pairs each UTF-16 unit is one character, so plain glyph i belongs to
        // text.at(i); a text with a pair adds no plain glyphs. Glyph 0 is never mapped.
        if (!surrogates) {
            const QList<quint32> plain = raw.glyphIndexesForString(text);
            for (int i = 0; i < plain.size() && i < text.size(); ++i) {
                if (plain.at(i) != 0 && !face.unicodes.contains(plain.at(i)))
                    face.unicodes.insert(plain.at(i), text.at(i).unicode());
            }
        }

        // The size is 1 here; the real size comes from the Tm that addText writes.
        ops += "/F" + QByteArray::number(face.number) + " 1 Tf\n";
        bool inArray = false;
        for (int i = 0; i < glyphs.size(); ++i) {
            const double x = positions.at(i).x() / size;
            const double y = (baseline - positions.at(i).y()) / size;
            // A Td is needed when a glyph leaves the current baseline, or, before an array is
            // opened, when it is not where the pen stands. The tolerance of 0.0005 of the size is
            // 0.08 twip at size 160.
            if (std::abs(y - lineY) > 0.0005 || (!inArray && std::abs(x - penX) > 0.0005)) {
                if (inArray) {
                    ops += "] TJ\n";
                    inArray = false;
                }
                // Td moves from the start of the current text line, not from the pen, hence the
                // difference from lineX and lineY.
                appendNumber(ops, x - lineX, 4);
                ops += ' ';
                appendNumber(ops, y - lineY, 4);
                ops += " Td\n";
                lineX = penX = x;
                lineY = y;
            }
            if (!inArray) {
                ops += '[';
                inArray = true;
            } else if (std::abs(x - penX) > 0.0005) {
                appendNumber(ops, (penX - x) * 1000, 1);
            }
            ops += '<';
            // Under Identity-H each two-byte code is the glyph number itself.
            appendHex4(ops, glyphs.at(i));
            ops += '>';
            // The pen advances by the same width that /W gives, so a viewer and this code agree
            // where the next glyph falls.
            penX = x + face.widths.value(glyphs.at(i)) / 1000.0;
        }
        if (inArray)
            ops += "] TJ\n";
    }
    // The limit counts texts, not glyphs.
    ++m_shapedCount;
    return *cache.insert(text, shaped);
}

// Uses the painter's PlaceReportText, so a text is narrowed, scaled or clipped in the PDF as on
// paper. It then plays the cached operators under a matrix built from that placement.
void ReportPdfWriter::addText(QByteArray& content, const ReportItem& item)
{
    const ReportTextPlacement place = PlaceReportText(item);
    const Shaped& shaped = shape(int(item.font), item.text);
    const double size = ReportFontFor(item.font).pixelSize();
    // The clip rectangle is in the page's twip space. re W n sets it without painting, and the q
    // is matched by the Q after EMC.
    if (place.clipped) {
        const QRectF& r = place.clip;
        content += "q ";
        appendNumber(content, r.left(), 2);
        content += ' ';
        appendNumber(content, r.top(), 2);
        content += ' ';
        appendNumber(content, r.width(), 2);
        content += ' ';
        appendNumber(content, r.height(), 2);
        content += " re W n\n";
    }
    // ActualText gives copy and search the item's own text, whatever order and glyphs shaping
    // produced.
    content += "/Span <</ActualText " + utf16Hex(item.text) + ">> BDC\nBT\n";
    appendNumber(content, size * place.xScale, 3);
    content += " 0 0 ";
    // The y size is negated because page space runs downwards; a positive size would set glyphs
    // upside down. A Detail text at 160 twips with xScale 0.8 keeps yScale 1 (0.8 / 0.75 is above
    // 1), giving 128 0 0 -160.
    appendNumber(content, -size * place.yScale, 3);
    content += ' ';
    appendNumber(content, place.origin.x(), 2);
    content += ' ';
    appendNumber(content, place.origin.y(), 2);
    content += " Tm\n";
    content += shaped.operators;
    content += "ET\nEMC\n";
    if (place.clipped)
        content += "Q\n";
}

// Each picture is written once, on first use, as its own XObject keyed by QImage's cacheKey; later
// uses on any page only draw it. Its resource name is Im plus its index from 1, matching the list
// finish writes.
void ReportPdfWriter::addImage(QByteArray& content, const ReportItem& item)
{
    if (item.image.isNull() || item.box.isEmpty())
        return;
    int index = m_imagesByKey.value(item.image.cacheKey(), -1);
    if (index < 0) {
        // PDF images have no alpha here: a transparent picture is laid on white paper first.
        QImage image = item.image;
        if (image.hasAlphaChannel()) {
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, image);
            image = flat;
        }
        // Gray pictures go out with one byte per pixel, others with three.
        const bool gray = image.allGray();
        image = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const qsizetype rowBytes = qsizetype(image.width()) * (gray ? 1 : 3);
        QByteArray samples;
        samples.reserve(rowBytes * image.height());
        // Rows are copied one at a time because QImage pads each scanline to four bytes, while the
        // samples must be tightly packed.
        for (int y = 0; y < image.height(); ++y)
            samples.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
        const int object = newObject();
        writeStream(object,
                    "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) +
                        " /Height " + QByteArray::number(image.height()) + " /ColorSpace " +
                        (gray ? QByteArray("/DeviceGray") : QByteArray("/DeviceRGB")) +
                        " /BitsPerComponent 8 /Interpolate false /Filter /FlateDecode",
                    deflated(samples));
        index = int(m_imageObjects.size());
        m_imageObjects << object;
        m_imagesByKey.insert(item.image.cacheKey(), index);
    }
    // The image fills the unit square with its first row at the top; y runs downwards here.
    const QRect& box = item.box;
    // A box at (100, 200) of 50 by 30 gives 50 0 0 -30 100 230 cm. The unit square's top, y 1,
    // lands at 230 - 30 = 200, the box's top.
    content += "q " + QByteArray::number(box.width()) + " 0 0 " + QByteArray::number(-box.height()) + ' ' +
               QByteArray::number(box.left()) + ' ' + QByteArray::number(box.top() + box.height()) +
               " cm /Im" + QByteArray::number(index + 1) + " Do Q\n";
}

// Refuses any page once finish has run or a write has failed. Each page gets a content stream and
// a page object, both numbered now; all pages share resources object 3.
bool ReportPdfWriter::addPage(const ReportPage& page)
{
    if (m_finished || !m_ok)
        return false;
    QByteArray content;
    content.reserve(64 * 1024);
    // Twips from the printable area's corner, y downwards, to points from the sheet's foot.
    content += "q\n";
    // With the default paper this writes 0.05 0 0 -0.05 31.4 813.55 cm. Twip (0, 0) lands 628
    // twips in from the left and 567 below the sheet's top, and y runs downwards.
    appendNumber(content, PointsPerTwip, 2);
    content += " 0 0 ";
    appendNumber(content, -PointsPerTwip, 2);
    content += ' ';
    appendNumber(content, m_paper.leftMargin * PointsPerTwip, 3);
    content += ' ';
    appendNumber(content, (m_paper.height - m_paper.topMargin) * PointsPerTwip, 3);
    // The line width of 15 is in twips under that matrix. 2 J gives rules square ends that reach
    // past their end points, and 0 G 0 g sets black for lines and text.
    content += " cm\n" + QByteArray::number(RuleWidth) + " w 2 J 0 G 0 g\n";
    for (const ReportItem& item : page.items) {
        if (item.kind == ReportItem::Rule) {
            const QRect& box = item.box;
            content += QByteArray::number(box.left()) + ' ' + QByteArray::number(box.top()) + " m " +
                       QByteArray::number(box.left() + box.width()) + ' ' + QByteArray::number(box.top()) +
                       " l S\n";
        } else if (item.kind == ReportItem::Image) {
            addImage(content, item);
        } else if (!item.text.isEmpty()) {
            addText(content, item);
        }
    }
    content += "Q\n";

    const int contents = newObject();
    writeStream(contents, "/Filter /FlateDecode", deflated(content));
    const int pageObject = newObject();
    beginObject(pageObject);
    // The MediaBox is the sheet in points: 11906 by 16838 twips give 595.3 by 841.9.
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(m_paper.width * PointsPerTwip) + ' ' +
          number(m_paper.height * PointsPerTwip) + "] /Resources 3 0 R /Contents " +
          QByteArray::number(contents) + " 0 R >>\nendobj\n");
    m_pageObjects << pageObject;
    return m_ok;
}

// Must run after the last page, because the glyphs drawn and the characters met decide the subset,
// the widths and the ToUnicode map. It writes four objects besides the Type0 font numbered in
// faceFor.
void ReportPdfWriter::writeFace(const Face& face)
{
    const QRawFont& raw = face.raw;
    const double size = raw.pixelSize();
    // Converts a metric in pixels of the font's size to thousandths of the em.
    const auto scaled = [size](double value) { return number(value * 1000 / size, 0); };
    bool cff = false;
    const QList<quint32> drawn = face.widths.keys();
    const QByteArray file = subsetFontFile(fontFile(raw, &cff), drawn, face.unicodes.values());
    const QByteArray name = subsetTag(drawn) + pdfName(raw.familyName() + QLatin1Char('-') + raw.styleName());

    const QByteArray head = raw.fontTable("head");
    QByteArray box("0 -300 1000 1000");
    // The box comes from head's xMin, yMin, xMax and yMax at bytes 36 to 42, scaled by unitsPerEm
    // at byte 18. A table shorter than 44 bytes leaves the fixed box.
    if (head.size() >= 44) {
        const double unitsPerEm = read16(head, 18);
        const auto unit = [&](int at) { return number(readSigned16(head, at) * 1000 / unitsPerEm, 0); };
        box = unit(36) + ' ' + unit(38) + ' ' + unit(40) + ' ' + unit(42);
    }

    const int cidFont = newObject();
    const int descriptor = newObject();
    const int fileObject = newObject();
    const int toUnicode = newObject();

    beginObject(face.object);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
          QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) +
          " 0 R >>\nendobj\n");

    // Writes one entry per glyph drawn, in glyph order, as "gid [width]". A glyph not listed takes
    // the 1000 of DW.
    QByteArray widths;
    for (auto it = face.widths.cbegin(); it != face.widths.cend(); ++it)
        widths += QByteArray::number(it.key()) + " [" + QByteArray::number(it.value()) + "] ";
    beginObject(cidFont);
    // For TrueType outlines, /CIDToGIDMap /Identity makes each code, already a glyph number, pick
    // that glyph.
    write("<< /Type /Font /Subtype /" + QByteArray(cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /" +
          name +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
          QByteArray::number(descriptor) + " 0 R /DW 1000 /W [" + widths + "]" +
          (cff ? QByteArray() : QByteArray(" /CIDToGIDMap /Identity")) + " >>\nendobj\n");

    beginObject(descriptor);
    write("<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + box +
          "] /ItalicAngle 0 /Ascent " + scaled(raw.ascent()) + " /Descent " + scaled(-raw.descent()) +
          " /CapHeight " + scaled(raw.capHeight()) + " /StemV 80 /" +
          QByteArray(cff ? "FontFile3" : "FontFile2") + ' ' + QByteArray::number(fileObject) +
          " 0 R >>\nendobj\n");

    // A TrueType file declares its uncompressed length. A CFF-based face goes in as a whole
    // OpenType file.
    const QByteArray fileKeys =
        cff ? QByteArray("/Subtype /OpenType") : QByteArray("/Length1 " + QByteArray::number(file.size()));
    writeStream(fileObject, fileKeys + " /Filter /FlateDecode", deflated(file));

    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    const QList<quint32> glyphs = face.unicodes.keys();
    // Mappings go in blocks of at most 100, the limit of one bfchar block: 250 glyphs give blocks
    // of 100, 100 and 50.
    for (qsizetype start = 0; start < glyphs.size(); start += 100) {
        const qsizetype end = std::min<qsizetype>(start + 100, glyphs.size());
        cmap += QByteArray::number(end - start) + " beginbfchar\n";
        for (qsizetype i = start; i < end; ++i) {
            cmap += '<';
            appendHex4(cmap, glyphs.at(i));
            cmap += "> <";
            appendHex4(cmap, face.unicodes.value(glyphs.at(i)));
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writeStream(toUnicode, "/Filter /FlateDecode", deflated(cmap));
}

// Runs once; a second call only returns the result again. Fonts are written first, then resources,
// page tree, catalogue and information into their reserved numbers, then the cross-reference table
// and the trailer.
bool ReportPdfWriter::finish()
{
    if (m_finished)
        return m_ok;
    m_finished = true;

    QByteArray fonts;
    for (const auto& face : m_faces) {
        writeFace(*face);
        fonts += "/F" + QByteArray::number(face->number) + ' ' + QByteArray::number(face->object) + " 0 R ";
    }
    QByteArray images;
    for (int i = 0; i < m_imageObjects.size(); ++i)
        images +=
            "/Im" + QByteArray::number(i + 1) + ' ' + QByteArray::number(m_imageObjects.at(i)) + " 0 R ";
    beginObject(3);
    // Every face and image goes in the one resources dictionary that all pages point at.
    write("<< /Font << " + fonts + ">>" +
          (images.isEmpty() ? QByteArray(" /ProcSet [/PDF /Text]")
                            : " /XObject << " + images + ">> /ProcSet [/PDF /Text /ImageB /ImageC]") +
          " >>\nendobj\n");

    QByteArray kids;
    for (int page : m_pageObjects)
        kids += QByteArray::number(page) + " 0 R ";
    beginObject(2);
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pageObjects.size()) +
          " >>\nendobj\n");
    beginObject(1);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    beginObject(4);
    write("<< /Title " + utf16Hex(m_title) + " /Creator (Brimvale) /Producer (Brimvale) >>\nendobj\n");

    // startxref must give the byte offset where the table begins, taken before it is written.
    const qint64 xref = m_offset;
    // Entry 0 is the head of the free list, so the size is the object count plus one. Each entry
    // is 20 bytes: a ten-digit offset, generation 00000 and n.
    QByteArray table =
        "xref\n0 " + QByteArray::number(m_objectOffsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : m_objectOffsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    write("trailer\n<< /Size " + QByteArray::number(m_objectOffsets.size() + 1) +
          " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return m_ok;
}

// Stops at the first page that fails but still finishes, so the trailer is written. The result is
// false if any write fell short.
bool WriteReportPdf(QIODevice& device, const QList<ReportPage>& pages, const ReportPaper& paper,
                    const QString& title)
{
    ReportPdfWriter writer(device, paper, title);
    for (const ReportPage& page : pages) {
        if (!writer.addPage(page))
            break;
    }
    return writer.finish();
}
