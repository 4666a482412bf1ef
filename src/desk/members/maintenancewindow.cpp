/*
 * Implements the shared list-and-panel maintenance dialog. One integer mode (Browsing, Editing or
 * Entering) decides what each command does, and the stacked widget shows the list while browsing
 * and the panel otherwise. Toolbar actions, double-clicks and the F2, F3, F4 and Escape keys all
 * end in buttonClick. buttonClick drops any command whose action is missing or disabled, so each
 * subclass's showButtonsFor is what really gates commands. Subclass hooks run in a fixed order:
 * clearForNew then newFocus; loadRecord then editFocus; validate, writeRecord, savedCells;
 * deleteRefusal, deleteRecord, selectsAfterDelete.
 */
#include "desk/members/maintenancewindow.h"

#include "base/messages.h"
#include "widgets/recordlistmodel.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

QString MaintenanceWindow::deletePrompt(const QString& what)
{
    // The record's description goes between the two fixed parts of the question.
    return QStringLiteral("ต้องการลบข้อมูล ") + what + QStringLiteral("  หรือไม่");
}

MaintenanceWindow::MaintenanceWindow(const QString& name, const QString& title, const QList<Command>& commands,
                                     const QList<Column>& columns, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    m_title = makeTitleLabel(title, QStringLiteral("lblTitle"), this);
    layout->addWidget(m_title);

    m_toolbar = makeCommandBar(QStringLiteral("Toolbar1"), commands, this);
    // Each action's object name is used as its command key, so button() and buttonClick find
    // actions under those names.
    connect(m_toolbar, &QToolBar::actionTriggered, this, [this](QAction* action) { buttonClick(action->objectName()); });
    layout->addWidget(m_toolbar);

    m_stack = new QStackedWidget(this);
    QStringList headers;
    QList<Qt::Alignment> alignments;
    QList<int> widths;
    // The column list is split into parallel lists: headers and alignments for the model, widths
    // for the view.
    for (const Column& column : columns) {
        headers << column.header;
        alignments << column.alignment;
        widths << column.twips;
    }
    m_records = new RecordListModel(headers, alignments, this);
    m_list = new QTreeView(m_stack);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setModel(m_records);
    m_list->setMinimumWidth(setUpReportList(m_list, widths) + 24);
    // A double-click goes through the dispatcher, so it is ignored while Edit is disabled.
    connect(m_list, &QTreeView::doubleClicked, this, [this] { buttonClick(QStringLiteral("Edit")); });
    m_stack->addWidget(m_list);

    m_panel = new QFrame(m_stack);
    m_panel->setObjectName(QStringLiteral("Frame1"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_stack->addWidget(m_panel);
    layout->addWidget(m_stack, 1);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblMenuHelp"));
    layout->addWidget(m_hint);

    // Keys are caught for the whole dialog and passed to handleKey, whose result says whether the
    // key was used.
    WindowKeys::install(this, [this](QKeyEvent* event) { return handleKey(event); });
}

QAction* MaintenanceWindow::button(const QString& key) const
{
    const QList<QAction*> actions = m_toolbar->actions();
    for (QAction* action : actions) {
        // A linear search by object name. It returns null for a key the window never declared, and
        // buttonClick treats that like a disabled command.
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

int MaintenanceWindow::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MaintenanceWindow::buttonClick(const QString& key)
{
    QAction* action = button(key);
    // Stopping here makes keys and double-clicks obey the same button states as the toolbar.
    if (!action || !action->isEnabled())
        return;
    if (key == QLatin1String("New"))
        runNew();
    else if (key == QLatin1String("Edit"))
        runEdit();
    else if (key == QLatin1String("Delete"))
        runDelete();
    else if (key == QLatin1String("Save"))
        SaveRecord();
    else if (key == QLatin1String("Cancel"))
        runCancel();
    else
        otherCommand(key);
}

void MaintenanceWindow::setButtonStates(const QList<std::pair<QString, bool>>& states)
{
    for (const auto& [key, enabled] : states) {
        if (QAction* action = button(key))
            action->setEnabled(enabled);
    }
    const QAction* save = button(QStringLiteral("Save"));
    // The hint line depends on Save alone: Save being enabled is taken to mean a panel is open.
    m_hint->setText(save && save->isEnabled() ? EditingHint : BrowsingHint);
}

void MaintenanceWindow::browse()
{
    m_editMode = Browsing;
    m_stack->setCurrentWidget(m_list);
    showButtonsFor(Browsing);
    m_list->setFocus();
}

void MaintenanceWindow::showPanel()
{
    m_stack->setCurrentWidget(m_panel);
    // Called after m_editMode is set, so the subclass shows the buttons for Editing or Entering.
    showButtonsFor(Mode(m_editMode));
}

void MaintenanceWindow::selectRow(int row)
{
    const QModelIndex index = m_records->index(row, 0);
    // A row out of range, including row 0 of an empty list, gives an invalid index and changes
    // nothing.
    if (!index.isValid())
        return;
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
}

void MaintenanceWindow::runNew()
{
    // The mode is set only after clearForNew, so the subclass still sees the previous mode while
    // clearing. newFocus must return a widget, since it is used without a null check.
    clearForNew();
    m_editMode = Entering;
    showPanel();
    newFocus()->setFocus();
}

void MaintenanceWindow::runEdit()
{
    const int row = currentRow();
    // Edit works only from the list, and only when there is a current row.
    if (m_editMode != Browsing || row < 0)
        return;
    const QString code = m_records->text(row, 0);
    if (!loadRecord(code)) {
        ShowError(notFoundMessage() + code);
        return;
    }
    m_editMode = Editing;
    showPanel();
    editFocus()->setFocus();
}

void MaintenanceWindow::SaveRecord()
{
    if (m_editMode == Browsing)
        return;
    // On a fault nothing is written; the panel stays open with focus on the faulty field.
    if (const std::optional<Fault> fault = validate()) {
        ShowError(fault->message);
        fault->field->setFocus();
        return;
    }
    if (AskYesNo(SavePrompt, true) != Messages::Yes)
        return;
    writeRecord();
    const QStringList cells = savedCells();
    // A new record is appended and the panel is cleared at once for the next entry. An edited
    // record overwrites the list's current row, and the list is shown again.
    if (m_editMode == Entering) {
        m_records->appendRecord(cells);
        runNew();
    } else {
        m_records->updateRecord(currentRow(), cells);
        browse();
    }
}

void MaintenanceWindow::runDelete()
{
    const int row = currentRow();
    if (m_editMode != Browsing || row < 0)
        return;
    const QString code = m_records->text(row, 0);
    if (const std::optional<QString> refusal = deleteRefusal(code)) {
        ShowError(*refusal);
        return;
    }
    // The question names the record by its second column.
    if (AskYesNo(deletePrompt(m_records->text(row, 1)), true) != Messages::Yes)
        return;
    if (!deleteRecord(code)) {
        ShowError(notFoundMessage() + code);
        return;
    }
    m_records->removeRecord(row);
    const int rows = m_records->rowCount();
    // Deleting the only row leaves no current row.
    if (rows == 0)
        return;
    // Example: with 5 rows left after deleting row 4, the current row becomes 3. After deleting
    // row 2, it becomes the new row 2, which was row 3.
    const QModelIndex now = m_records->index(qMin(row, rows - 1), 0);
    if (selectsAfterDelete()) {
        selectRow(now.row());
    } else {
        // The view selects the row that takes a removed one's place; this window only moves to it.
        m_list->selectionModel()->setCurrentIndex(now, QItemSelectionModel::Clear);
        m_list->scrollTo(now);
    }
}

void MaintenanceWindow::runCancel()
{
    // Escape in a panel drops the edit without saving. In the list it closes the dialog as
    // rejected.
    if (m_editMode != Browsing)
        browse();
    else
        reject();
}

std::optional<QString> MaintenanceWindow::deleteRefusal(const QString&) const
{
    return std::nullopt;
}

void MaintenanceWindow::otherCommand(const QString&) {}

bool MaintenanceWindow::otherKey(int)
{
    return false;
}

bool MaintenanceWindow::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        // F2 means New in the list and Save in a panel, matching the two hint lines.
        buttonClick(m_editMode == Browsing ? QStringLiteral("New") : QStringLiteral("Save"));
        return true;
    case Qt::Key_F3:
        // F3 and F4 are reported as handled even in a panel, where they do nothing.
        if (m_editMode == Browsing)
            buttonClick(QStringLiteral("Edit"));
        return true;
    case Qt::Key_F4:
        if (m_editMode == Browsing)
            buttonClick(QStringLiteral("Delete"));
        return true;
    case Qt::Key_Escape:
        buttonClick(QStringLiteral("Cancel"));
        return true;
    default:
        // Other keys go to the subclass; false lets the key carry on as usual.
        return otherKey(event->key());
    }
}
