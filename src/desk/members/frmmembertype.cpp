/*
 * Builds the member-type maintenance window: a four-column list of type codes, descriptions and
 * two rent amounts, over an edit panel of four line edits. Every read and write goes through
 * MemberTypes with CounterConnection(); the window only moves texts between that layer and the
 * widgets. The base class fills the panel with clearForNew or loadRecord. On Save it calls
 * validate, writeRecord and savedCells, and on Delete it calls deleteRefusal and then
 * deleteRecord. Built-in types cannot be deleted, and their description is locked while editing.
 */
#include "desk/members/frmmembertype.h"

#include "domain/membertypes.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"
#include "widgets/recordlistmodel.h"
#include "widgets/twips.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

namespace {

// These typing limits go to FieldEntry. addField also uses them to choose a layout: a field
// limited to five characters or fewer gets a narrow fixed width.
constexpr int CodeLimit = 2;
constexpr int DescriptionLimit = 50;
constexpr int AmountLimit = 5;

// Built once on first use. The keys New, Edit, Delete, Save and Cancel are the ones the base class
// dispatches itself, so this window has no extra commands for otherCommand.
const QList<MaintenanceWindow::Command>& commands()
{
    static const QList<MaintenanceWindow::Command> list = {
        {QStringLiteral("New"), QStringLiteral("เพิ่ม"), QStringLiteral("[F2] - เพิ่มข้อมูล"), QStringLiteral("new")},
        {QStringLiteral("Edit"), QStringLiteral("แก้ไข"), QStringLiteral("[F3] -  แก้ไขข้อมูล"), QStringLiteral("edit")},
        {QStringLiteral("Delete"), QStringLiteral("ลบ"), QStringLiteral("[F4] -  ลบข้อมูล"), QStringLiteral("delete")},
        {QStringLiteral("Save"), QStringLiteral("บันทึก"), QStringLiteral("[F2] - บันทึกข้อมูล"), QStringLiteral("save")},
        {QStringLiteral("Cancel"), QStringLiteral(" ยกเลิก  "), QStringLiteral("[ESC] - ยกเลิก"), QStringLiteral("cancel")},
    };
    return list;
}

// Widths are in twips. The base class hands them to setUpReportList when it builds the list view.
const QList<MaintenanceWindow::Column>& columns()
{
    static const QList<MaintenanceWindow::Column> list = {
        {QStringLiteral("รหัส"), 1200, Qt::AlignLeft},
        {QStringLiteral("รายละเอียด"), 4000, Qt::AlignLeft},
        {QStringLiteral("ค่าเช่า/ชม."), 2000, Qt::AlignHCenter},
        {QStringLiteral("ค่าเช่าขั้นต่ำ"), 1200, Qt::AlignHCenter},
    };
    return list;
}

// Puts a right-aligned label in column 0 and the field in column 1. A field limited to 5 or fewer
// characters gets a fixed width of 1200 twips; a longer one spans columns 1 to 3. So the code (2)
// and the amounts (5) are narrow, while the description (50) spans. A unit label sits in column 2,
// beside a narrow field.
QLineEdit* addField(QGridLayout* grid, int row, const QString& name, const QString& label, int limit,
                    Qt::Alignment alignment, const QString& unit = QString())
{
    // Every widget is parented to the edit panel, the grid's widget, so Qt deletes them together
    // with it.
    QWidget* panel = grid->parentWidget();
    grid->addWidget(new QLabel(label, panel), row, 0, Qt::AlignRight);
    auto* field = new QLineEdit(panel);
    field->setObjectName(name);
    field->setAlignment(alignment);
    if (limit <= 5) {
        field->setFixedWidth(twipsToPixels(1200, field));
        grid->addWidget(field, row, 1);
    } else {
        grid->addWidget(field, row, 1, 1, 3);
    }
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, panel), row, 2);
    return field;
}

} // namespace

// The panel and the list must exist before browse shows the list and asks showButtonsFor for the
// browsing buttons.
frmMemberType::frmMemberType(QWidget* parent)
    : MaintenanceWindow(QStringLiteral("frmMemberType"), QStringLiteral("ประเภทสมาชิก"), commands(), columns(), parent)
{
    buildPanel();
    loadList();
    browse();
}

void frmMemberType::buildPanel()
{
    auto* grid = new QGridLayout(editPanel());
    m_txtID = addField(grid, 0, QStringLiteral("txtID"), QStringLiteral("รหัสสมาชิก :"), CodeLimit, Qt::AlignHCenter);
    m_txtDesc = addField(grid, 1, QStringLiteral("txtDesc"), QStringLiteral("รายละเอียด :"), DescriptionLimit,
                         Qt::AlignLeft);
    m_txtRentAmt = addField(grid, 2, QStringLiteral("txtRentAmt"), QStringLiteral("อัตราค่าเช่า :"), AmountLimit,
                            Qt::AlignHCenter, QStringLiteral("บาท/ชม."));
    m_txtMinAmt = addField(grid, 3, QStringLiteral("txtMinAmt"), QStringLiteral("ค่าเช่าขั้นต่ำ :"), AmountLimit,
                           Qt::AlignHCenter, QStringLiteral("บาท"));
    // Column 3 and row 4 take up the spare space, which keeps the fields packed at the top left.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    FieldEntry::install(m_txtID, FieldEntry::Standard, CodeLimit);
    FieldEntry::install(m_txtDesc, FieldEntry::Standard, DescriptionLimit);
    FieldEntry::install(m_txtRentAmt, FieldEntry::Numeric, AmountLimit);
    // Enter in the last field runs Save through buttonClick, so it does nothing while Save is
    // disabled.
    connect(FieldEntry::install(m_txtMinAmt, FieldEntry::Numeric | FieldEntry::EnterToOwner, AmountLimit),
            &FieldEntry::enterPressed, this, [this] { buttonClick(QStringLiteral("Save")); });

    // Tab leaves the list for the code field, then goes down the panel in row order.
    setTabOrder(list(), m_txtID);
    setTabOrder(m_txtID, m_txtDesc);
    setTabOrder(m_txtDesc, m_txtRentAmt);
    setTabOrder(m_txtRentAmt, m_txtMinAmt);
}

void frmMemberType::loadList()
{
    // Each row's first cell is the type code, which runEdit and runDelete read back as the record
    // key.
    const QList<MemberTypeRow> types = MemberTypes::all(CounterConnection());
    QList<QStringList> rows;
    rows.reserve(types.size());
    for (const MemberTypeRow& type : types)
        rows.append({type.id, type.description, type.rentAmt.toPlainString(), type.minRentAmt.toPlainString()});
    records()->setRecords(std::move(rows));
    // selectRow ignores an invalid index, so an empty table leaves no current row.
    selectRow(0);
}

void frmMemberType::SetButtons(bool newOn, bool editOn, bool deleteOn, bool saveOn, bool cancelOn)
{
    setButtonStates({{QStringLiteral("New"), newOn},
                     {QStringLiteral("Edit"), editOn},
                     {QStringLiteral("Delete"), deleteOn},
                     {QStringLiteral("Save"), saveOn},
                     {QStringLiteral("Cancel"), cancelOn}});
}

void frmMemberType::showButtonsFor(Mode mode)
{
    // In the list, New, Edit, Delete and Cancel are on. In either panel mode only Save and Cancel
    // are on, which also switches the hint line to the editing text.
    if (mode == Browsing)
        SetButtons(true, true, true, false, true);
    else
        SetButtons(false, false, false, true, true);
}

void frmMemberType::clearForNew()
{
    // A proposal beyond two digits (after 99) is shown whole: the limit is for typing.
    m_txtID->setText(MemberTypes::nextCode(CounterConnection()));
    m_txtDesc->clear();
    m_txtRentAmt->clear();
    m_txtMinAmt->clear();
    // Both fields are enabled again because an earlier loadRecord may have disabled them.
    m_txtID->setEnabled(true);
    m_txtDesc->setEnabled(true);
}

QWidget* frmMemberType::newFocus() const
{
    return m_txtID;
}

bool frmMemberType::loadRecord(const QString& code)
{
    const std::optional<MemberTypeRow> type = MemberTypes::find(CounterConnection(), code);
    if (!type)
        return false;
    m_txtID->setText(type->id);
    m_txtDesc->setText(type->description);
    m_txtRentAmt->setText(type->rentAmt.toPlainString());
    m_txtMinAmt->setText(type->minRentAmt.toPlainString());
    // The code is the record's key and stays fixed during Edit. A built-in type also keeps its
    // description.
    m_txtID->setEnabled(false);
    m_txtDesc->setEnabled(!MemberTypes::isBuiltIn(code));
    return true;
}

QString frmMemberType::notFoundMessage() const
{
    return MemberTypes::NotFound;
}

QWidget* frmMemberType::editFocus() const
{
    // Focus goes to the description, unless it is locked for a built-in type; then it goes to the
    // rent amount.
    return m_txtDesc->isEnabled() ? static_cast<QWidget*>(m_txtDesc) : m_txtRentAmt;
}

MemberTypeEntry frmMemberType::entry() const
{
    return {m_txtID->text(), m_txtDesc->text(), m_txtRentAmt->text(), m_txtMinAmt->text()};
}

std::optional<MaintenanceWindow::Fault> frmMemberType::validate() const
{
    // The last argument tells the check whether the record is new (Entering) or edited.
    const auto fault = MemberTypes::check(CounterConnection(), entry(), editMode() == Entering);
    if (!fault)
        return std::nullopt;
    // A fault on any field other than the code is reported on the description field, which then
    // gets the focus.
    QWidget* field = fault->field == MemberTypes::Field::Code ? static_cast<QWidget*>(m_txtID) : m_txtDesc;
    return Fault{field, fault->message};
}

void frmMemberType::writeRecord()
{
    // Reached only after validate passed and the operator confirmed the save.
    MemberTypes::save(CounterConnection(), entry(), editMode() == Entering);
}

QStringList frmMemberType::savedCells() const
{
    // The amounts show as typed until the window is opened again.
    // An edited row keeps its stored code, blanks and all: it is the row's key.
    const QString code = editMode() == Entering ? m_txtID->text().trimmed() : m_txtID->text();
    return {code, m_txtDesc->text().trimmed(), m_txtRentAmt->text(), m_txtMinAmt->text()};
}

std::optional<QString> frmMemberType::deleteRefusal(const QString& code) const
{
    // Checked before the delete question is asked, so a built-in type never reaches it.
    if (MemberTypes::isBuiltIn(code))
        return MemberTypes::CannotDelete;
    return std::nullopt;
}

bool frmMemberType::deleteRecord(const QString& code)
{
    // On false, the base class shows the not-found message with the code and keeps the row.
    return MemberTypes::remove(CounterConnection(), code);
}
