/*
 * Builds the window pieces shared across the program. Command toolbars get one action per
 * ToolCommand, with an icon from the program's resources and the command's key as objectName.
 * Title labels get enlarged bold type. Tree views are set up as read-only, single-row report lists
 * whose column widths come from twips. Dialogs are run modal to their owner.
 */
#include "widgets/windowparts.h"

#include "widgets/twips.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QToolBar>
#include <QTreeView>

// The icons are resources of the static ui library, which are not registered on their own.
static void registerIcons()
{
    // Runs before every icon lookup in addCommand, so ":/icons/..." paths resolve even when no
    // toolbar has been made yet.
    Q_INIT_RESOURCE(brimvale);
}

QToolBar* makeCommandBar(const QString& name, const QList<ToolCommand>& commands, QWidget* parent,
                         Qt::ToolButtonStyle style)
{
    // The toolbar is parented to `parent`, which owns it, and its objectName is the same as its
    // title.
    auto* bar = new QToolBar(name, parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setToolButtonStyle(style);
    for (const ToolCommand& command : commands)
        addCommand(bar, command);
    return bar;
}

QAction* addCommand(QToolBar* bar, const ToolCommand& command)
{
    registerIcons();
    // The icon path is built from the bare name: an icon "save" becomes ":/icons/save.svg".
    QAction* action = bar->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(command.icon)), command.caption);
    // Windows find and dispatch commands by this objectName, so keys should be unique within one
    // bar.
    action->setObjectName(command.key);
    if (!command.toolTip.isEmpty())
        action->setToolTip(command.toolTip);
    return action;
}

QLabel* makeTitleLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    // Half as large again: a 9 pt font becomes 13.5 pt.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    return label;
}

int setUpReportList(QTreeView* view, const QList<int>& columnTwips)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this, the last column would stretch to fill the view, and the returned total would
    // no longer match the widths actually shown.
    view->header()->setStretchLastSection(false);
    int total = 0;
    // Only the listed columns are sized and summed; any further columns keep their default width.
    // For example, {1440, 720} at 96 DPI gives 96 + 48 = 144 pixels.
    for (int column = 0; column < columnTwips.size(); ++column) {
        const int pixels = twipsToPixels(columnTwips.at(column), view);
        view->setColumnWidth(column, pixels);
        total += pixels;
    }
    return total;
}

int runModalToOwner(QDialog& dialog)
{
    // Window modality needs an owner window to be modal to, so a dialog without a parent keeps its
    // default modality.
    if (dialog.parentWidget())
        dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}
