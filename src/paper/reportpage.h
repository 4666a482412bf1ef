#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

// One page of a laid-out report: positioned texts, rules and images, in twips from the top-left corner
// of the printable area. Nothing here depends on a paint device.

enum class ReportBand { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter };

enum class ReportFont { CafeName, Title, Heading, Detail, PageFooter, Total };

struct ReportItem
{
    enum Kind { Text, Rule, Image };

    Kind kind = Text;
    ReportBand band = ReportBand::Detail;
    QString name; // the box's name (lblTitle, txtRecNo, …); empty for headings and rules
    QRect box;    // a rule is a box of height 0 along its top edge
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    ReportFont font = ReportFont::Detail;
    int row = -1; // the report row a detail box shows, counted from 0
    // A free text (a customer's name) is cut at the box's edges. Any other text is narrowed to fit
    // its box, never cut: a shortened number would read as a wrong one.
    bool clipped = false;
    QImage image; // an image item's picture, stretched to its box pixel for pixel (no smoothing)
};

struct ReportPage
{
    int index = 0; // from 0
    int pageCount = 0;
    QList<ReportItem> items;

    // The first item with this name (on a detail band: of this row), or null.
    const ReportItem* find(const QString& name, int row = -1) const;
    // The texts of the named boxes in page order (one per row for a detail box).
    QStringList texts(const QString& name) const;
    QList<const ReportItem*> bandItems(ReportBand band) const;
};
