#pragma once

#include <QString>

class QIcon;
class QPainter;
class QRectF;
class QWidget;

// The marks of an enrolled station's link in the corner of its button and before its name on the
// board. Told apart by shape as well as colour, and by neither red nor green, the colours of the
// stations' own pictures.
namespace LinkMarks {
enum Mark { None = 0, Linked = 1, Unlinked = 2, Unlocked = 3 };

void paint(QPainter& painter, const QRectF& place, Mark mark);
// The mark alone, 12 pixels square; a null icon for None.
QIcon icon(Mark mark);
// What each mark means, for a tooltip.
QString legendText();
// The marks with their meanings on one line, for a window's panel.
QWidget* legend(QWidget* parent);
} // namespace LinkMarks
