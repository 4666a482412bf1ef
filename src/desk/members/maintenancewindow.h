#pragma once

#include "widgets/windowparts.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolBar;
class QTreeView;
class RecordListModel;

// The pattern both record-keeping windows share: a list of records and an edit panel in the same
// place, New/Edit/Delete/Save/Cancel with their button states and hint line, the save and delete
// questions, and one dispatcher that buttons, keys, double-clicks and Enter in a last field all go
// through. A window supplies its fields, its checks and its statements.
class MaintenanceWindow : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Browsing = 0, Editing = 1, Entering = 2 };
    using Command = ToolCommand;
    struct Column
    {
        QString header;
        int twips;
        Qt::Alignment alignment;
    };

    static inline const QString BrowsingHint = QStringLiteral("F2=เพิ่มข้อมูล  F3=แก้ไข  F4=ลบข้อมูล  | ESC=ยกเลิก");
    static inline const QString EditingHint = QStringLiteral("F2=บันทึก  ESC=ยกเลิก");
    static inline const QString SavePrompt = QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่");
    static QString deletePrompt(const QString& what);

    // The one command dispatcher, by button key. A command whose button is disabled does nothing.
    void buttonClick(const QString& key);
    // The "Save" command.
    void SaveRecord();

    int editMode() const { return m_editMode; }
    QToolBar* toolbar() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QTreeView* list() const { return m_list; }
    RecordListModel* records() const { return m_records; }
    QFrame* editPanel() const { return m_panel; }
    QLabel* hintLine() const { return m_hint; }
    // The list's focused row, or -1.
    int currentRow() const;

protected:
    struct Fault
    {
        QWidget* field;
        QString message;
    };

    MaintenanceWindow(const QString& name, const QString& title, const QList<Command>& commands,
                      const QList<Column>& columns, QWidget* parent);

    // Enables the named buttons as given; the hint line follows the "Save" button.
    void setButtonStates(const QList<std::pair<QString, bool>>& states);
    // Shows the list in browsing state; the constructor of a window ends with it.
    void browse();
    // Makes a row current, selected and scrolled into view.
    void selectRow(int row);

    virtual void showButtonsFor(Mode mode) = 0;
    // New: the proposed code and empty fields.
    virtual void clearForNew() = 0;
    virtual QWidget* newFocus() const = 0;
    // Edit: loads the record into the panel; false when it is not found.
    virtual bool loadRecord(const QString& code) = 0;
    virtual QString notFoundMessage() const = 0;
    virtual QWidget* editFocus() const = 0;
    // Save: the first wrong entry, then the write, then the list row's cells.
    virtual std::optional<Fault> validate() const = 0;
    virtual void writeRecord() = 0;
    virtual QStringList savedCells() const = 0;
    // Delete: a refusal message for a record that must stay, the delete itself (false when the
    // record was not there), and whether the row that takes the deleted one's place is marked
    // selected or only scrolled into view.
    virtual std::optional<QString> deleteRefusal(const QString& code) const;
    virtual bool deleteRecord(const QString& code) = 0;
    virtual bool selectsAfterDelete() const = 0;
    // Commands and keys a window adds.
    virtual void otherCommand(const QString& key);
    virtual bool otherKey(int key);

private:
    void runNew();
    void runEdit();
    void runDelete();
    void runCancel();
    void showPanel();
    bool handleKey(QKeyEvent* event);

    int m_editMode = Browsing;
    QLabel* m_title = nullptr;
    QToolBar* m_toolbar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTreeView* m_list = nullptr;
    RecordListModel* m_records = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_hint = nullptr;
};
