#pragma once

#include "paper/reportlayout.h"
#include "paper/reportpage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QRawFont;

// Writes pages of the page model (positioned texts and rules, in twips) as a PDF document, one
// sheet of `paper` per page, each text placed and sized exactly as the painter places it on screen.
//
// Qt's own PDF engine draws the Thai marks that the shaper moves into place (a tone mark over an
// upper vowel, say) from glyphs that map to no character, so text copied or extracted from its
// files loses them. Here every text is shaped with Qt, drawn glyph by glyph from the embedded
// TrueType faces (subsets of the glyphs drawn, as CIDFontType2 with Identity-H), and wrapped in a
// marked-content span whose ActualText holds the text's own characters: copying, searching and
// `pdftotext` give back exactly the text that was laid out. Each face also carries a ToUnicode map
// of its plain glyphs.
//
// Pages are written as they are added, so a report of any length never sits in memory:
//
//     ReportPdfWriter pdf(file, paper, title);
//     for (const ReportPage& page : pages)
//         pdf.addPage(page);
//     const bool written = pdf.finish();
//
// Image items (a receipt's QR code) become image XObjects drawn into their boxes with
// interpolation off, so every module keeps its sharp edge at any zoom; the same image on several
// pages is stored once. Receipts and any other page of positioned items go through this writer.
class ReportPdfWriter
{
public:
    ReportPdfWriter(QIODevice& device, const ReportPaper& paper, const QString& title);
    ~ReportPdfWriter();
    ReportPdfWriter(const ReportPdfWriter&) = delete;
    ReportPdfWriter& operator=(const ReportPdfWriter&) = delete;

    // Returns false once the device has refused data.
    bool addPage(const ReportPage& page);
    // Writes the faces, the page tree and the cross-reference table. Returns whether everything
    // reached the device; the writer takes no more pages afterwards.
    bool finish();

private:
    struct Face;
    struct Shaped;

    int newObject();
    void beginObject(int object);
    void write(const QByteArray& bytes);
    void writeStream(int object, const QByteArray& dictionary, const QByteArray& data);
    const Shaped& shape(int font, const QString& text);
    Face& faceFor(const QRawFont& raw);
    void writeFace(const Face& face);
    void addText(QByteArray& content, const ReportItem& item);
    void addImage(QByteArray& content, const ReportItem& item);

    QIODevice& m_device;
    ReportPaper m_paper;
    QString m_title;
    bool m_ok = true;
    bool m_finished = false;
    qint64 m_offset = 0;
    QList<qint64> m_objectOffsets; // by object number - 1; -1 until written
    QList<int> m_pageObjects;
    std::vector<std::unique_ptr<Face>> m_faces;
    QHash<QString, Face*> m_facesByKey;
    QHash<QString, Shaped> m_shaped[int(ReportFont::Total) + 1]; // by report font
    int m_shapedCount = 0;
    QHash<qint64, int> m_imagesByKey; // QImage::cacheKey → its XObject
    QList<int> m_imageObjects;        // the resource name is Im<index + 1>
};

// The same for pages held in memory: writes them to `device` and says whether all was written.
bool WriteReportPdf(QIODevice& device, const QList<ReportPage>& pages, const ReportPaper& paper,
                    const QString& title);
