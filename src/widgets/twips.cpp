/*
 * Converts twips to pixels at the widget's horizontal DPI, rounding to nearest.
 */
#include "widgets/twips.h"

#include <QWidget>

int twipsToPixels(int twips, const QWidget* widget)
{
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}
