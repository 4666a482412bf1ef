#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QAction;
class QDialog;
class QLabel;
class QToolBar;
class QTreeView;
class QWidget;

// The pieces every window of the program builds alike.

// One toolbar command. Its key is the action's objectName, by which the window dispatches; an
// empty tooltip leaves the caption as the tooltip.
struct ToolCommand
{
    QString key;
    QString caption;
    QString toolTip;
    QString icon; // a name under :/icons/, without ".svg"
};

// A toolbar of keyed commands with the program's icons, named `name`.
QToolBar* makeCommandBar(const QString& name, const QList<ToolCommand>& commands, QWidget* parent,
                         Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon);
QAction* addCommand(QToolBar* bar, const ToolCommand& command);

// A window's title line, in large bold type.
QLabel* makeTitleLabel(const QString& text, const QString& name, QWidget* parent);

// A list in report view: whole rows, one selected at a time, read-only, no tree decoration, column
// widths given in twips (call it once the view has its model or columns). Gives the columns' total
// width in pixels.
int setUpReportList(QTreeView* view, const QList<int>& columnTwips);

// Runs a dialog modal to its own window only (and the windows that window is modal to), so that a
// time-up alert raised meanwhile stays usable. A dialog without a parent window stays modal to the
// whole program. Gives the dialog's result.
int runModalToOwner(QDialog& dialog);
