#pragma once

class QWidget;

// Layout sizes are given in twips (1/1440 inch); this turns one into pixels on the widget's screen.
int twipsToPixels(int twips, const QWidget* widget);
