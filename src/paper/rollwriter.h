#pragma once

#include "paper/rollsheet.h"

#include <QList>
#include <QString>

// Writes a roll sheet from the top down: every text wrapped within the paper's printable width,
// never cut and never past the edge. Texts of several lines repeat their item's name on each line.
class RollWriter
{
public:
    explicit RollWriter(int paperMillimetres);

    // A text centred across the roll.
    void centred(const QString& name, const QString& text, ReportFont font = ReportFont::Detail);
    // A text from the left edge.
    void left(const QString& name, const QString& text, ReportFont font = ReportFont::Detail);
    // A caption at the left ("lbl" + name) and its value at the right edge ("txt" + name); a value
    // too long for the room beside its caption goes on over more lines, each at the right edge.
    void pair(const QString& name, const QString& caption, const QString& value,
              ReportFont font = ReportFont::Detail);
    // The same with the two boxes named as given.
    void line(const QString& leftName, const QString& leftText, const QString& rightName,
              const QString& rightText, ReportFont font = ReportFont::Detail);
    // Blank room down the roll.
    void space(int twips) { m_top += twips; }
    void rule();
    // A line to sign on, room above it, and its caption ("lbl" + name) centred under it.
    void signature(const QString& name, const QString& caption);

    int width() const { return m_width; }
    RollSheet finish();

private:
    void add(const QString& name, int left, int width, const QString& text, Qt::Alignment alignment,
             ReportFont font);
    void addRule(int left, int width);

    RollSheet m_sheet;
    int m_width;
    int m_top = 0;
};
