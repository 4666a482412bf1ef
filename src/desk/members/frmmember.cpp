/*
 * A member maintenance window built on MaintenanceWindow. The base runs the list, command bar and
 * edit modes, and calls the overrides here to clear, load, check, save and delete a record. The
 * list reads only member keys up front and fetches row texts for the keys it shows. Type entries
 * carry their code after 100 blanks: TypeEntryDelegate hides it, and typeCodeOfEntry reads it
 * back. Find and History work only while browsing, and each runs its own modal window.
 */
#include "desk/members/frmmember.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "desk/members/frmfindmem.h"
#include "desk/members/frmhistory.h"
#include "domain/members.h"
#include "domain/membertypes.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "domain/statementpurge.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"
#include "widgets/recordlistmodel.h"
#include "widgets/thaidateedit.h"
#include "widgets/windowparts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// Most characters the member code field takes.
constexpr int CodeLimit = 13;

// The first field of each command is the key that buttonClick, SetButtons and otherCommand compare
// against.
const QList<MaintenanceWindow::Command>& commands()
{
    static const QList<MaintenanceWindow::Command> list = {
        {QStringLiteral("New"), QStringLiteral("เพิ่ม"), QStringLiteral("[F2] - เพิ่มข้อมูล"), QStringLiteral("new")},
        {QStringLiteral("Edit"), QStringLiteral("แก้ไข"), QStringLiteral("[F3] -  แก้ไขข้อมูล"), QStringLiteral("edit")},
        {QStringLiteral("Delete"), QStringLiteral("ลบ"), QStringLiteral("[F4] -  ลบข้อมูล"), QStringLiteral("delete")},
        {QStringLiteral("Find"), QStringLiteral("ค้นหา"), QStringLiteral("[F9] - ค้นหาข้อมูล"), QStringLiteral("find")},
        {QStringLiteral("History"), QStringLiteral("ประวัติ"), QStringLiteral("ประวัติการใช้บริการ"), QStringLiteral("history")},
        {QStringLiteral("Save"), QStringLiteral("บันทึก"), QStringLiteral("[F2] - บันทึกข้อมูล"), QStringLiteral("save")},
        {QStringLiteral("Cancel"), QStringLiteral(" ยกเลิก  "), QStringLiteral("[ESC] - ยกเลิก"), QStringLiteral("cancel")},
    };
    return list;
}

// Column order matches the cells built in loadList and savedCells: code, name, phone, contact
// date.
const QList<MaintenanceWindow::Column>& columns()
{
    static const QList<MaintenanceWindow::Column> list = {
        {QStringLiteral("รหัสสมาชิก"), 1200, Qt::AlignLeft},
        {QStringLiteral("ชื่อ-สกุล"), 4000, Qt::AlignLeft},
        {QStringLiteral("โทรศัพท์"), 2000, Qt::AlignLeft},
        {QStringLiteral("วันที่ติดต่อ"), 1200, Qt::AlignHCenter},
    };
    return list;
}

QString contactText(QDate date)
{
    // A record without a contact date shows an empty cell, not a date text.
    return date.isValid() ? DateToThaiText(date) : QString();
}

// The type list's entries are the description, 100 blanks and the code. Blanks alone would not hide
// the code here: the popup widens to its longest entry. So the list draws only the description and
// its popup keeps the box's width.
class TypeEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cuts at the last run of 100 blanks. "Regular" followed by 100 blanks and "07" draws as
        // "Regular". Text without such a run is drawn whole.
        const qsizetype gap = option->text.lastIndexOf(QString(100, QLatin1Char(' ')));
        if (gap >= 0)
            option->text.truncate(gap);
    }
};

class TypeListBox : public QComboBox
{
public:
    explicit TypeListBox(QWidget* parent) : QComboBox(parent) { setItemDelegate(new TypeEntryDelegate(this)); }

    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        // Resizes only when the popup is a window of its own. The width becomes the box's, and the
        // height is kept.
        if (popup != window())
            popup->resize(width(), popup->height());
    }
};

QDateEdit* newDatePicker(QWidget* parent, const QString& name)
{
    auto* picker = new ThaiDateEdit(parent);
    picker->setObjectName(name);
    return picker;
}

} // namespace

frmMember::frmMember(QWidget* parent)
    : MaintenanceWindow(QStringLiteral("frmMember"), QStringLiteral("ข้อมูลสมาชิก"), commands(), columns(), parent)
{
    // The panel must exist before loadTypes fills its type box. The list is loaded before browse
    // sets the browsing state.
    buildPanel();
    loadTypes();
    loadList();
    browse();
}

void frmMember::buildPanel()
{
    QWidget* panel = editPanel();
    auto* grid = new QGridLayout(panel);
    const auto addLabel = [&](int row, const QString& text) {
        grid->addWidget(new QLabel(text, panel), row, 0, Qt::AlignRight);
    };
    const auto addLine = [&](int row, const QString& name, const QString& label, int limit) {
        addLabel(row, label);
        auto* field = new QLineEdit(panel);
        field->setObjectName(name);
        FieldEntry::install(field, FieldEntry::Standard, limit);
        return field;
    };

    m_txtMbNo = addLine(0, QStringLiteral("txtMbNo"), QStringLiteral("รหัสสมาชิก :"), CodeLimit);
    m_txtMbNo->setAlignment(Qt::AlignHCenter);
    grid->addWidget(m_txtMbNo, 0, 1);
    auto* note = new QLabel(ReservationNote, panel);
    note->setObjectName(QStringLiteral("lblNote"));
    grid->addWidget(note, 0, 2);

    m_txtMbName = addLine(1, QStringLiteral("txtMbName"), QStringLiteral("ชื่อ-สกุล :"), 100);
    grid->addWidget(m_txtMbName, 1, 1, 1, 2);
    m_txtMbAddr = addLine(2, QStringLiteral("txtMbAddr"), QStringLiteral("ที่อยู่ :"), 100);
    grid->addWidget(m_txtMbAddr, 2, 1, 1, 2);
    m_txtMbTel = addLine(3, QStringLiteral("txtMbTel"), QStringLiteral("เบอร์โทร :"), 30);
    grid->addWidget(m_txtMbTel, 3, 1);

    addLabel(4, QStringLiteral("ประเภทสมาชิก :"));
    m_cboMemType = new TypeListBox(panel);
    m_cboMemType->setObjectName(QStringLiteral("cboMemType"));
    // Sized for 30 characters rather than for the longest entry, which the hidden blanks would
    // make very wide.
    m_cboMemType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cboMemType->setMinimumContentsLength(30);
    // Filtered so that Enter in the type box saves; see eventFilter.
    m_cboMemType->installEventFilter(this);
    grid->addWidget(m_cboMemType, 4, 1);

    addLabel(5, QStringLiteral("วันที่เป็นสมาชิก :"));
    m_dtpRegDate = newDatePicker(panel, QStringLiteral("dtpRegDate"));
    grid->addWidget(m_dtpRegDate, 5, 1, Qt::AlignLeft);
    addLabel(6, QStringLiteral("วันที่ติดต่อล่าสุด :"));
    m_dtpLastDate = newDatePicker(panel, QStringLiteral("dtpLastDate"));
    grid->addWidget(m_dtpLastDate, 6, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);

    // Tab runs from the list through the fields in the panel's top-to-bottom order.
    setTabOrder(list(), m_txtMbNo);
    setTabOrder(m_txtMbNo, m_txtMbName);
    setTabOrder(m_txtMbName, m_txtMbAddr);
    setTabOrder(m_txtMbAddr, m_txtMbTel);
    setTabOrder(m_txtMbTel, m_cboMemType);
    setTabOrder(m_cboMemType, m_dtpRegDate);
    setTabOrder(m_dtpRegDate, m_dtpLastDate);
}

void frmMember::loadTypes()
{
    const QList<MemberTypeRow> types = MemberTypes::offeredToMembers(CounterConnection());
    for (const MemberTypeRow& type : types)
        m_cboMemType->addItem(Members::typeEntryText(type.description, type.id));
    // No type is shown until one is picked. entry then gives an empty type code.
    m_cboMemType->setCurrentIndex(-1);
}

void frmMember::loadList()
{
    // Only the keys are read now; a row's texts when it is shown.
    RecordListModel::Source source;
    // Only keys are read now. cells is called with the keys of the rows needed and returns each
    // key's texts in column order.
    source.keys = Members::regularMemberKeys(CounterConnection());
    source.cells = [](const QList<qint64>& keys) {
        const QHash<qint64, MemberListRow> members = Members::membersByKey(CounterConnection(), keys);
        QHash<qint64, QStringList> cells;
        cells.reserve(members.size());
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            cells.insert(it.key(), {it->id, it->name, it->tel, contactText(it->lastContact)});
        return cells;
    };
    // Lets the model turn a member code into its key.
    source.keyOf = [](const QString& code) { return Members::memberKey(CounterConnection(), code); };
    records()->setSource(std::move(source));
    selectRow(0);
}

void frmMember::SetButtons(bool newOn, bool editOn, bool deleteOn, bool findOn, bool saveOn, bool cancelOn,
                           bool historyOn)
{
    setButtonStates({{QStringLiteral("New"), newOn},
                     {QStringLiteral("Edit"), editOn},
                     {QStringLiteral("Delete"), deleteOn},
                     {QStringLiteral("Find"), findOn},
                     {QStringLiteral("Save"), saveOn},
                     {QStringLiteral("Cancel"), cancelOn},
                     {QStringLiteral("History"), historyOn}});
}

void frmMember::showButtonsFor(Mode mode)
{
    // Browsing enables every command except Save. Entering or editing enables only Save and
    // Cancel.
    if (mode == Browsing)
        SetButtons(true, true, true, true, false, true, true);
    else
        SetButtons(false, false, false, false, true, true, false);
}

void frmMember::clearForNew()
{
    // A new record starts with the next code, and the code field stays enabled so it can be
    // changed.
    m_txtMbNo->setText(Members::nextCode(CounterConnection()));
    m_txtMbName->clear();
    m_txtMbAddr->clear();
    m_txtMbTel->clear();
    m_cboMemType->setCurrentIndex(-1);
    m_dtpRegDate->setDate(Clock::today());
    m_dtpLastDate->setDate(Clock::today());
    m_txtMbNo->setEnabled(true);
}

QWidget* frmMember::newFocus() const
{
    return m_txtMbNo;
}

bool frmMember::loadRecord(const QString& code)
{
    const std::optional<MemberRow> member = Members::find(CounterConnection(), code);
    if (!member)
        return false;
    m_txtMbNo->setText(member->id);
    m_txtMbName->setText(member->name);
    m_txtMbAddr->setText(member->address);
    m_txtMbTel->setText(member->tel);
    // A date the record lacks shows as today.
    m_dtpRegDate->setDate(member->regDate.isValid() ? member->regDate : Clock::today());
    // The last contact is a date-time; only its date is shown.
    m_dtpLastDate->setDate(member->lastDate.isValid() ? member->lastDate.date() : Clock::today());
    // Cleared first, so a type code that is not in the list leaves the box empty instead of
    // keeping the previous record's type.
    m_cboMemType->setCurrentIndex(-1);
    for (int i = 0; i < m_cboMemType->count(); ++i) {
        // Matches by the code read back from each entry, not by the visible description.
        if (Members::typeCodeOfEntry(m_cboMemType->itemText(i)) == member->typeId) {
            m_cboMemType->setCurrentIndex(i);
            break;
        }
    }
    // The code cannot be changed while editing.
    m_txtMbNo->setEnabled(false);
    return true;
}

QString frmMember::notFoundMessage() const
{
    return Members::NotFound;
}

QWidget* frmMember::editFocus() const
{
    return m_txtMbName;
}

MemberEntry frmMember::entry() const
{
    // A box with no type picked reads as empty, so the entry carries a null type code.
    const QString typeText = m_cboMemType->currentText().trimmed();
    return {m_txtMbNo->text(),
            m_txtMbName->text(),
            m_txtMbAddr->text(),
            m_txtMbTel->text(),
            typeText.isEmpty() ? QString() : Members::typeCodeOfEntry(typeText),
            m_dtpRegDate->date()};
}

std::optional<MaintenanceWindow::Fault> frmMember::validate() const
{
    // The flag tells check whether this is a new record or an edit of an existing one.
    const auto fault = Members::check(CounterConnection(), entry(), editMode() == Entering);
    if (!fault)
        return std::nullopt;
    // A Type fault, like any field not matched here, points at the type box.
    switch (fault->field) {
    case Members::Field::Code:
        return Fault{m_txtMbNo, fault->message};
    case Members::Field::Name:
        return Fault{m_txtMbName, fault->message};
    case Members::Field::Type:
        break;
    }
    return Fault{m_cboMemType, fault->message};
}

void frmMember::writeRecord()
{
    // The last contact is the moment of saving, whatever its picker shows.
    Members::save(CounterConnection(), entry(), editMode() == Entering, Clock::now());
}

QStringList frmMember::savedCells() const
{
    // An edited row keeps its stored code, blanks and all: it is the row's key.
    const QString code = editMode() == Entering ? m_txtMbNo->text().trimmed() : m_txtMbNo->text();
    // The contact column shows today, matching the moment writeRecord passes to save.
    return {code, m_txtMbName->text().trimmed(), m_txtMbTel->text().trimmed(), DateToThaiText(Clock::today())};
}

std::optional<QString> frmMember::deleteRefusal(const QString&) const
{
    // The refusal depends on the operator's role alone; the member code plays no part.
    return Permissions::refusal(OperatorSession::current().role, OwnerCommand::DeleteMember);
}

bool frmMember::deleteRecord(const QString& code)
{
    return Members::remove(CounterConnection(), code);
}

void frmMember::otherCommand(const QString& key)
{
    // Find and History do nothing while a record is being entered or edited.
    if (editMode() != Browsing)
        return;
    if (key == QLatin1String("Find"))
        runFind();
    else if (key == QLatin1String("History"))
        runHistory();
}

bool frmMember::otherKey(int key)
{
    // The Find button's tooltip promises F9.
    if (key != Qt::Key_F9)
        return false;
    // F9 is reported as handled even while editing, so the base never acts on it.
    if (editMode() == Browsing)
        buttonClick(QStringLiteral("Find"));
    return true;
}

bool frmMember::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cboMemType && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter in the type box saves and is consumed, so the box does not act on it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            buttonClick(QStringLiteral("Save"));
            return true;
        }
    }
    return MaintenanceWindow::eventFilter(watched, event);
}

void frmMember::runFind()
{
    frmFindMem window(this);
    runModalToOwner(window);
    // The pick is read from the window's fields after it closes. Cancel leaves SelectedFlag false.
    if (!window.SelectedFlag)
        return;
    const int row = records()->findRecord(window.retMemID);
    // A code this list does not hold leaves the selection where it was.
    if (row >= 0)
        selectRow(row);
}

void frmMember::runHistory()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString code = records()->text(row, 0);
    // A row with a blank code opens no history.
    if (code.trimmed().isEmpty())
        return;
    // While statements are being tidied, the history is not opened; an information message is
    // shown instead.
    if (StatementPurge::tidying()) {
        ShowInfo(StatementPurge::TidyingMessage);
        return;
    }
    frmHistory window(this);
    window.InitForm(code);
    // Emitted before the window runs, so connected handlers can wire it first. The pointer refers
    // to a stack window and is valid only during this call.
    emit historyOpened(&window);
    runModalToOwner(window);
}
