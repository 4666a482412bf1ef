/*
 * Drives the member maintenance window frmMember through Qt Test against a fresh TestDatabase in
 * each test, pressing keys and buttons as a user would and checking the list, the edit fields, the
 * stored rows and the messages raised. ScriptedMessages records every error, question and info and
 * supplies the answers. FakeClock fixes the moment that is saved as a member's last date.
 * whenModal hooks a callback into the next modal dialog, so the find, history and menu-opened
 * windows can be driven without blocking. Each test builds its data, opens the window with
 * OPEN_WINDOW, acts on it and closes it, and cleanup then insists that no window is left open.
 */
#include "desk/board/frmrent.h"
#include "desk/members/frmfindmem.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "desk/members/frmmembertype.h"
#include "domain/members.h"
#include "domain/statementpurge.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "windowtesting.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTreeWidget>

using namespace WindowTesting;

namespace {

// Fixed moment handed to FakeClock. Saving a member stamps it as the last date, and a new entry
// takes its date as the default for both date pickers.
const QDateTime Now(QDate(2005, 9, 21), QTime(14, 5, 30));
// Run of 100 spaces that the type list puts between a type's name and its code, so the code sits
// past the visible width of the box and of its popup.
const QString Gap = QString(100, QLatin1Char(' '));
// Buttons enabled while browsing, in the order enabledButtons reports them.
const QStringList BrowsingButtons = {QStringLiteral("New"), QStringLiteral("Edit"), QStringLiteral("Delete"),
                                     QStringLiteral("Find"), QStringLiteral("History"), QStringLiteral("Cancel")};
// While entering or editing, only Save and Cancel stay enabled.
const QStringList EditingButtons = {QStringLiteral("Save"), QStringLiteral("Cancel")};

// Adds three types out of code order, one with a name padded by spaces, so tests can check that
// the list sorts by code and trims names.
void fillTypes(TestDatabase& db)
{
    db.addMemberType(QStringLiteral("02"), QStringLiteral("นักเรียน"), Money::fromBaht(15), Money());
    db.addMemberType(QStringLiteral("100"), QStringLiteral("พิเศษ"), Money::fromBaht(10), Money());
    db.addMemberType(QStringLiteral("01"), QStringLiteral(" รายเดือน "), Money::fromBaht(12), Money());
}

// Declares the window on the stack, so it is destroyed when the test returns. Because QVERIFY
// returns from the enclosing function on failure, the macro only works written directly inside a
// test slot.
#define OPEN_WINDOW(window)                                                                                            \
    frmMember window;                                                                                                  \
    window.show();                                                                                                     \
    QVERIFY(QTest::qWaitForWindowActive(&window))

// Focusing and selecting first makes the typed text replace whatever the field held, such as a
// proposed code, instead of being appended to it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    typeText(field, text);
}

// Matches on the gap plus the code rather than on the code alone, so a short code cannot hit a
// longer one. For example, looking for "00" in an entry that ends in the gap and "100" compares
// the character just before "00", which is '1' rather than a space, so the match fails. Returns -1
// when no entry carries the code, which clears the selection when passed to setCurrentIndex.
int typeIndex(const QComboBox* box, const QString& code)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).endsWith(Gap + code))
            return i;
    }
    return -1;
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies rows to the slot of the
// same name, which reads them with QFETCH.
class TestMemberWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opensWithRegularMembersInCodeOrder();
    void newMembersOneAfterAnother();
    void cardMemberHoldingTheProposalIsRefused();
    void saveFaults_data();
    void saveFaults();
    void editShowsTheStoredType_data();
    void editShowsTheStoredType();
    void editSavesInPlace();
    void deleteOnlyScrollsToTheNextRow();
    void codesAreKeptAsStored();
    void deleteOfAVanishedMemberSaysSo();
    void codesDifferingInLatinCaseAreTheSame();
    void storedTextsAreShownWholeAndKept();
    void findSelectsThePickedMember_data();
    void findSelectsThePickedMember();
    void historyOfTheCurrentMember();
    void keysWhileEditingDoNothing();
    void mainWindowOpensEachWindowAfresh_data();
    void mainWindowOpensEachWindowAfresh();
};

// Runs after every test case, so a test that leaves any window open fails here.
void TestMemberWindow::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestMemberWindow::opensWithRegularMembersInCodeOrder()
{
    TestDatabase db;
    fillTypes(db);
    // Codes 100, 00012 and 7 sort as 00012, 100, 7 as text, but the list is expected as 7, 00012,
    // 100, so loading orders by numeric value. The card member 00050 is left out of the list
    // entirely.
    db.addMember(QStringLiteral("100"), QStringLiteral("ร้อย"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00012"), QStringLiteral("สิบสอง"), QStringLiteral("01"));
    db.addMember(QStringLiteral("7"), QStringLiteral("เจ็ด"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00050"), QStringLiteral("บัตร"), QStringLiteral("01"), QStringLiteral("1"));
    // A null phone must show as an empty cell.
    ExecuteSql(QStringLiteral("Update Member Set MemTel = Null Where MemID = '7'"));
    ExecuteSql(QStringLiteral("Update Member Set MemTel = '081', MemLastDate = '2006-01-01 08:00:00'"
                              " Where MemID = '100'"));
    OPEN_WINDOW(window);

    QCOMPARE(window.windowTitle(), QStringLiteral("ข้อมูลสมาชิก"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("ข้อมูลสมาชิก"));
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("7"), QStringLiteral("00012"), QStringLiteral("100")}));
    // The last column shows the year in the Buddhist era, 543 above the stored year, so a stored
    // 2005 appears as 2548 and the 2006 set above appears as 2549.
    QCOMPARE(row(window.records(), 0), (QStringList{QStringLiteral("7"), QStringLiteral("เจ็ด"), QString(),
                                                    QStringLiteral("01/01/2548")}));
    QCOMPARE(row(window.records(), 2), (QStringList{QStringLiteral("100"), QStringLiteral("ร้อย"), QStringLiteral("081"),
                                                    QStringLiteral("01/01/2549")}));
    QCOMPARE(enabledButtons(window), BrowsingButtons);
    QCOMPARE(window.hintLine()->text(), MaintenanceWindow::BrowsingHint);
    QCOMPARE(window.button(QStringLiteral("Find"))->toolTip(), QStringLiteral("[F9] - ค้นหาข้อมูล"));
    // Opening puts focus on the list, so function keys act on the current row straight away.
    QCOMPARE(QApplication::focusWidget(), window.list());

    // The type list: every type but the built-in one, in code order, the code out of sight.
    const QComboBox* types = window.cboMemType();
    QCOMPARE(types->count(), 3);
    // The name stored with surrounding spaces is shown trimmed, with the code hidden after the
    // gap.
    QCOMPARE(types->itemText(0), QStringLiteral("รายเดือน") + Gap + QStringLiteral("01"));
    QCOMPARE(types->itemText(1), QStringLiteral("นักเรียน") + Gap + QStringLiteral("02"));
    QCOMPARE(types->itemText(2), QStringLiteral("พิเศษ") + Gap + QStringLiteral("100"));
    // No type is preselected while browsing.
    QCOMPARE(types->currentIndex(), -1);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblNote"))->text(),
             QStringLiteral("*** หมายเลข 1-100 สงวนไว้สำหรับเป็นหมายเลขบัตร"));
    window.close();
}

void TestMemberWindow::newMembersOneAfterAnother()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00500"), QStringLiteral("ห้าร้อย"), QStringLiteral("01"));
    db.addMember(QStringLiteral("77"), QStringLiteral("เจ็ดเจ็ด"), QStringLiteral("01"));
    FakeClock clock(Now);
    ScriptedMessages messages;
    OPEN_WINDOW(window);

    // F2 starts a new entry. The proposed code is one past the largest listed code in text order,
    // padded to five digits: "77" sorts after "00500" as text, so 77 + 1 gives 00078.
    press(&window, Qt::Key_F2);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(enabledButtons(window), EditingButtons);
    QCOMPARE(window.hintLine()->text(), MaintenanceWindow::EditingHint);
    QCOMPARE(window.txtMbNo()->text(), QStringLiteral("00078"));
    QCOMPARE(QApplication::focusWidget(), window.txtMbNo());
    QCOMPARE(window.dtpRegDate()->date(), Now.date());
    QCOMPARE(window.dtpLastDate()->date(), Now.date());
    QCOMPARE(window.cboMemType()->currentIndex(), -1);

    // The code is typed with surrounding spaces and only four digits. The saved record has it
    // trimmed and still not padded to five.
    typeInto(window.txtMbNo(), QStringLiteral(" 0200 "));
    press(&window, Qt::Key_Return);
    // Return moves focus from field to field. The name carries an apostrophe and a percent sign,
    // which must reach the database exactly as typed.
    typeText(window.txtMbName(), QStringLiteral(" ปิติ O'Brien 100% "));
    press(&window, Qt::Key_Return);
    typeText(window.txtMbAddr(), QStringLiteral("12 ซอย_5"));
    press(&window, Qt::Key_Return);
    typeText(window.txtMbTel(), QStringLiteral("081-234"));
    press(&window, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window.cboMemType());
    // The popup keeps the box's width, so the codes at the end of the entries stay out of sight.
    window.cboMemType()->showPopup();
    // The popup is a separate top-level widget, so its width is read from the view's window.
    QWidget* popup = window.cboMemType()->view()->window();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->width(), window.cboMemType()->width());
    window.cboMemType()->hidePopup();
    window.cboMemType()->setCurrentIndex(typeIndex(window.cboMemType(), QStringLiteral("100")));
    window.dtpRegDate()->setDate(QDate(2005, 1, 15));
    // The last-date picker is moved to a different day to show that saving ignores it.
    window.dtpLastDate()->setDate(QDate(2001, 1, 1));
    window.cboMemType()->setFocus();
    press(&window, Qt::Key_Return); // Enter in the type list saves

    // Saving asks one confirmation question whose default answer is Yes, and no error may arise.
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(messages.questions(), QStringList{MaintenanceWindow::SavePrompt});
    QVERIFY(messages.records().last().defaultYes);
    // Reads the row back through CounterConnection rather than from the window, so the check sees
    // what was stored.
    const auto saved = Members::find(CounterConnection(), QStringLiteral("0200"));
    QVERIFY(saved);
    QCOMPARE(saved->name, QStringLiteral("ปิติ O'Brien 100%"));
    QCOMPARE(saved->address, QStringLiteral("12 ซอย_5"));
    QCOMPARE(saved->tel, QStringLiteral("081-234"));
    QCOMPARE(saved->typeId, QStringLiteral("100"));
    QCOMPARE(saved->regDate, QDate(2005, 1, 15));
    QCOMPARE(saved->lastDate, Now); // the moment of saving, not the picker
    // A member entered in this window is stored as a non-card member.
    QCOMPARE(saved->isCard, QStringLiteral("0"));

    // The saved member is added at the end of the list, index 2, rather than at its numeric place
    // between 77 and 00500.
    QCOMPARE(row(window.records(), 2), (QStringList{QStringLiteral("0200"), QStringLiteral("ปิติ O'Brien 100%"),
                                                    QStringLiteral("081-234"), QStringLiteral("21/09/2548")}));
    // Ready for the next member; the largest code in text order is still 77.
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(window.txtMbNo()->text(), QStringLiteral("00078"));
    QVERIFY(window.txtMbName()->text().isEmpty());
    QCOMPARE(window.cboMemType()->currentIndex(), -1);
    QCOMPARE(QApplication::focusWidget(), window.txtMbNo());

    // Typing a name, picking the first type and pressing F2 saves the still-proposed 00078. This
    // works only because the window stays in Entering after a save.
    typeInto(window.txtMbName(), QStringLiteral("มานี"));
    window.cboMemType()->setCurrentIndex(0);
    press(&window, Qt::Key_F2);
    QVERIFY(Members::find(CounterConnection(), QStringLiteral("00078")));
    // 77 stays the largest code in text order, so the same code is proposed again.
    QCOMPARE(window.txtMbNo()->text(), QStringLiteral("00078"));
    // Cancel leaves entry mode. The list then holds the two loaded members and the two saved ones.
    window.buttonClick(QStringLiteral("Cancel"));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(window.records()->rowCount(), 4);
    window.close();
}

void TestMemberWindow::cardMemberHoldingTheProposalIsRefused()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00001"), QStringLiteral("บัตรหนึ่ง"), QStringLiteral("01"), QStringLiteral("1"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    QCOMPARE(window.records()->rowCount(), 0);
    // The only member is a card member, so the list is empty and the proposal ignores its code,
    // 00001. Saving that proposal collides with it, so the save is refused as a duplicate and
    // focus goes back to the code field.
    window.buttonClick(QStringLiteral("New"));
    QCOMPARE(window.txtMbNo()->text(), QStringLiteral("00001"));
    typeInto(window.txtMbName(), QStringLiteral("ใหม่"));
    window.cboMemType()->setCurrentIndex(0);
    window.buttonClick(QStringLiteral("Save"));
    QCOMPARE(messages.errors(), QStringList{QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ")});
    QCOMPARE(QApplication::focusWidget(), window.txtMbNo());
    QCOMPARE(db.count(QStringLiteral("Member")), 1);

    // A code beyond the card member's saves, leaving two rows in the table.
    typeInto(window.txtMbNo(), QStringLiteral("00101"));
    window.buttonClick(QStringLiteral("Save"));
    QCOMPARE(db.count(QStringLiteral("Member")), 2);
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

// Rows follow the order in which the window checks fields: code, then name, then type, then
// duplication, with each case keeping the earlier fields valid. The code "  " and the name " " are
// blank only after trimming. "typed" decides whether a type is picked.
void TestMemberWindow::saveFaults_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no code") << QStringLiteral("  ") << QString() << false << QStringLiteral("รหัสสมาชิก ว่างไม่ได้")
                             << QStringLiteral("txtMbNo");
    QTest::newRow("no name") << QStringLiteral("00200") << QStringLiteral(" ") << false
                             << QStringLiteral("ชื่อ-สกุล ว่างไม่ได้") << QStringLiteral("txtMbName");
    QTest::newRow("no type") << QStringLiteral("00200") << QStringLiteral("ก") << false
                             << QStringLiteral("ประเภทสมาชิก ว่างไม่ได้") << QStringLiteral("cboMemType");
    QTest::newRow("code in use") << QStringLiteral("00101") << QStringLiteral("ก") << true
                                 << QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ") << QStringLiteral("txtMbNo");
}

// A refused save asks no question, writes nothing, stays in Entering and moves focus to the
// offending field, which is identified by its objectName.
void TestMemberWindow::saveFaults()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มี"), QStringLiteral("01"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    window.buttonClick(QStringLiteral("New"));
    typeInto(window.txtMbNo(), code);
    typeInto(window.txtMbName(), name);
    if (typed)
        window.cboMemType()->setCurrentIndex(1);
    window.buttonClick(QStringLiteral("Save"));
    QCOMPARE(messages.errors(), QStringList{message});
    QCOMPARE(messages.questions(), QStringList());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

void TestMemberWindow::editShowsTheStoredType_data()
{
    QTest::addColumn<QString>("typeId");
    QTest::addColumn<QString>("shown"); // the code of the selected entry; empty: none
    QTest::newRow("existing type") << QStringLiteral("02") << QStringLiteral("02");
    QTest::newRow("three-digit type") << QStringLiteral("100") << QStringLiteral("100");
    // The built-in type 00 has no entry in the list and 07 was never added, so both cases leave
    // the box with no selection.
    QTest::newRow("built-in type") << QStringLiteral("00") << QString();
    QTest::newRow("deleted type") << QStringLiteral("07") << QString();
}

void TestMemberWindow::editShowsTheStoredType()
{
    QFETCH(QString, typeId);
    QFETCH(QString, shown);
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), typeId);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // F3 edits the current row, which is the only member here.
    press(&window, Qt::Key_F3);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    const QComboBox* types = window.cboMemType();
    // Members::typeCodeOfEntry recovers the code from the entry text, where it is hidden behind
    // the gap.
    QCOMPARE(types->currentIndex() < 0 ? QString() : Members::typeCodeOfEntry(types->currentText()), shown);

    window.buttonClick(QStringLiteral("Save"));
    // A type the list cannot show is not kept silently: the save is refused and focus goes to the
    // type box. The test therefore cancels to get back to browsing.
    if (shown.isEmpty()) {
        QCOMPARE(messages.errors(), QStringList{QStringLiteral("ประเภทสมาชิก ว่างไม่ได้")});
        QCOMPARE(QApplication::focusWidget(), types);
        window.buttonClick(QStringLiteral("Cancel"));
    } else {
        QCOMPARE(messages.errors(), QStringList());
        // With a listed type, saving unchanged writes the same type back and returns to browsing.
        QCOMPARE(Members::find(CounterConnection(), QStringLiteral("00101"))->typeId, typeId);
    }
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    window.close();
}

void TestMemberWindow::editSavesInPlace()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("เดิม"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("สอง"), QStringLiteral("02"));
    // The second member gets a null phone, a null address and a leap-day registration date, to
    // check that nulls load as empty fields and the date loads unchanged.
    ExecuteSql(QStringLiteral("Update Member Set MemTel = Null, MemAddr = Null, MemRegDate = '2004-02-29'"
                              " Where MemID = '00102'"));
    FakeClock clock(Now);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    QTreeView* view = window.list();
    // Double-clicking a row starts editing that row, as F3 does.
    doubleClick(view->viewport(), view->visualRect(window.records()->index(1, 0)).center());

    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    // The code is the row's key and cannot be changed while editing.
    QVERIFY(!window.txtMbNo()->isEnabled());
    QCOMPARE(window.txtMbNo()->text(), QStringLiteral("00102"));
    QCOMPARE(window.txtMbTel()->text(), QString());
    QCOMPARE(window.txtMbAddr()->text(), QString());
    QCOMPARE(window.dtpRegDate()->date(), QDate(2004, 2, 29));
    QCOMPARE(window.dtpLastDate()->date(), QDate(2005, 1, 1));
    QCOMPARE(QApplication::focusWidget(), window.txtMbName());

    typeText(window.txtMbName(), QStringLiteral("สองใหม่"));
    typeInto(window.txtMbTel(), QStringLiteral(" 02-1 "));
    // F2 also saves while editing. After one confirmation the window returns to browsing with
    // focus on the list.
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.questions().size(), 1);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(QApplication::focusWidget(), window.list());
    // The row is updated in place at index 1, and its last date now shows the moment of saving.
    QCOMPARE(row(window.records(), 1), (QStringList{QStringLiteral("00102"), QStringLiteral("สองใหม่"),
                                                    QStringLiteral("02-1"), QStringLiteral("21/09/2548")}));
    const auto saved = Members::find(CounterConnection(), QStringLiteral("00102"));
    QCOMPARE(saved->name, QStringLiteral("สองใหม่"));
    QCOMPARE(saved->lastDate, Now);
    // The address that was null is written back as an empty string, and the phone is written back
    // trimmed.
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemID = '00102' And MemAddr = '' And MemTel = '02-1'")),
             1);
    QCOMPARE(db.count(QStringLiteral("Member")), 2);
    window.close();
}

void TestMemberWindow::deleteOnlyScrollsToTheNextRow()
{
    TestDatabase db;
    fillTypes(db);
    for (const QString& code : {QStringLiteral("00101"), QStringLiteral("00102"), QStringLiteral("00103")})
        db.addMember(code, QStringLiteral("สมาชิก ") + code, QStringLiteral("01"));
    // A statement for the member about to be deleted, to show that deleting a member leaves its
    // statements alone.
    db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00102"), QStringLiteral("สมาชิก 00102"),
                    Now.addSecs(-3600), Now, Money::fromBaht(20));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    makeCurrent(window, 1);
    // F4 asks a question naming the member; with the scripted answer the member is deleted and its
    // row removed.
    press(&window, Qt::Key_F4);

    QCOMPARE(messages.questions(), QStringList{QStringLiteral("ต้องการลบข้อมูล สมาชิก 00102  หรือไม่")});
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("00101"), QStringLiteral("00103")}));
    // The current row stays at index 1, which now holds the next member, 00103, but that row is
    // not selected.
    QCOMPARE(window.currentRow(), 1);
    QVERIFY(!isSelected(window, 1));
    QVERIFY(!Members::find(CounterConnection(), QStringLiteral("00102")));
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmCustID = '00102'")), 1);

    // When the answer is No, the delete is abandoned and nothing changes.
    messages.answer(Messages::No);
    press(&window, Qt::Key_F4);
    QCOMPARE(window.records()->rowCount(), 2);
    QCOMPARE(db.count(QStringLiteral("Member")), 2);
    window.close();
}

void TestMemberWindow::codesAreKeptAsStored()
{
    TestDatabase db;
    fillTypes(db);
    // Codes with a trailing or a leading space are stored verbatim.
    db.addMember(QStringLiteral("00005 "), QStringLiteral("ห้า"), QStringLiteral("01"));
    db.addMember(QStringLiteral(" 00007"), QStringLiteral("เจ็ด"), QStringLiteral("01"));
    FakeClock clock(Now);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // findRecord matches the code together with its space, so lookups use the stored text exactly.
    const int five = window.records()->findRecord(QStringLiteral("00005 "));
    QVERIFY(five >= 0);

    makeCurrent(window, five);
    press(&window, Qt::Key_F3);
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    QCOMPARE(window.txtMbName()->text(), QStringLiteral("ห้า"));
    typeInto(window.txtMbName(), QStringLiteral("ห้าห้า"));
    // The save updates the row keyed "00005 " with its space. A trimmed code would match no row
    // and would raise an error.
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(db.count(QStringLiteral("Member")), 2);
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemID = ? And MemName = ?"),
                      {QStringLiteral("00005 "), QStringLiteral("ห้าห้า")}),
             1);
    QCOMPARE(window.records()->text(five, 0), QStringLiteral("00005 "));

    makeCurrent(window, window.records()->findRecord(QStringLiteral(" 00007")));
    // Deleting " 00007" also uses the code as stored.
    press(&window, Qt::Key_F4);
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    QCOMPARE(codes(window.records()), QStringList{QStringLiteral("00005 ")});
    window.close();
}

void TestMemberWindow::deleteOfAVanishedMemberSaysSo()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("หนึ่ง"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("สอง"), QStringLiteral("01"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // Removes the member from the database after the window has loaded it.
    ExecuteSql(QStringLiteral("Delete From Member Where MemID = '00102'"));
    makeCurrent(window, 1);
    // Deleting a member that no longer exists raises a not-found error, and the row stays in the
    // list because nothing was deleted.
    press(&window, Qt::Key_F4);
    QCOMPARE(messages.errors(), QStringList{QStringLiteral("ไม่พบข้อมูลสมาชิกเลขที่  00102")});
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("00101"), QStringLiteral("00102")}));
    window.close();
}

void TestMemberWindow::codesDifferingInLatinCaseAreTheSame()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("A1"), QStringLiteral("เอ"), QStringLiteral("01"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    press(&window, Qt::Key_F2);
    // The duplicate check ignores Latin case, so "a1" clashes with the stored "A1".
    typeInto(window.txtMbNo(), QStringLiteral("a1"));
    typeInto(window.txtMbName(), QStringLiteral("เอเล็ก"));
    window.cboMemType()->setCurrentIndex(0);
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList{QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ")});
    QCOMPARE(db.count(QStringLiteral("Member")), 1);

    typeInto(window.txtMbNo(), QStringLiteral("b1"));
    press(&window, Qt::Key_F2);
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemID = 'b1'")), 1); // kept as typed
    // A save in entry mode keeps the window entering, so Cancel is needed before closing.
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

void TestMemberWindow::storedTextsAreShownWholeAndKept()
{
    TestDatabase db;
    fillTypes(db);
    // The name and address run past 120 characters and the code to 16 characters, longer than
    // ordinary entries.
    const QString name = QStringLiteral("ชื่อยาว") + QString(120, QLatin1Char('n'));
    const QString address = QStringLiteral("ที่อยู่") + QString(130, QLatin1Char('a'));
    const QString tel = QString(40, QLatin1Char('9'));
    const QString code = QStringLiteral("C") + QString(15, QLatin1Char('1'));
    db.addMember(code, name, QStringLiteral("01"));
    ExecuteSql(QStringLiteral("Update Member Set MemAddr = ?, MemTel = ?"), {address, tel});
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    press(&window, Qt::Key_F3);
    // Opening the edit shows every value in full, so the fields cut nothing on load.
    QCOMPARE(window.txtMbNo()->text(), code);
    QCOMPARE(window.txtMbName()->text(), name);
    QCOMPARE(window.txtMbAddr()->text(), address);
    QCOMPARE(window.txtMbTel()->text(), tel);
    // Saving without changes writes the same values back, and the stored texts come back whole.
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList());
    const auto saved = Members::find(CounterConnection(), code);
    QVERIFY(saved);
    QCOMPARE(saved->name, name);
    QCOMPARE(saved->address, address);
    QCOMPARE(saved->tel, tel);
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    window.close();
}

void TestMemberWindow::findSelectsThePickedMember_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("current"); // the row current afterwards
    // The card member is not listed, so rows 0 to 2 hold 00101, 00102 and 00103, and picking
    // member 00103 makes row 2 current.
    QTest::newRow("listed member") << QStringLiteral("ปิติ") << 2;
    // Picking the card member, which has no row, leaves the current row at 0, and so does
    // cancelling the search.
    QTest::newRow("card member") << QStringLiteral("บัตร") << 0;
    QTest::newRow("no pick") << QString() << 0;
}

void TestMemberWindow::findSelectsThePickedMember()
{
    QFETCH(QString, search);
    QFETCH(int, current);
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00001"), QStringLiteral("บัตร"), QStringLiteral("01"), QStringLiteral("1"));
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("ชูใจ"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00103"), QStringLiteral("ปิติ"), QStringLiteral("01"));
    OPEN_WINDOW(window);

    bool searched = false;
    // whenModal runs the callback on the next modal frmFindMem and sets searched once it has run.
    // The callback ends the dialog with Cancel or OK, so the F9 handler can return.
    whenModal<frmFindMem>(
        [search](frmFindMem* find) {
            if (search.isEmpty()) {
                find->buttonClick(QStringLiteral("Cancel"));
                return;
            }
            // Text1 takes the search text. Find runs the search, and OK returns the picked member
            // to the window.
            find->Text1()->setText(search);
            find->buttonClick(QStringLiteral("Find"));
            find->buttonClick(QStringLiteral("OK"));
        },
        &searched);
    press(&window, Qt::Key_F9);
    QVERIFY(searched);
    QCOMPARE(window.currentRow(), current);
    // The picked row is selected as well as made current.
    QVERIFY(isSelected(window, current));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    window.close();
}

void TestMemberWindow::historyOfTheCurrentMember()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("ชูใจ"), QStringLiteral("01"));
    // Two statements for 00102, one and two hours before Now, plus one for 00101, so the history
    // of row 1 must count exactly two.
    for (int i = 1; i <= 2; ++i)
        db.addStatement(QStringLiteral("2005000000%1").arg(i), QStringLiteral("00102"), QStringLiteral("ชูใจ"),
                        Now.addSecs(-3600 * i), Now, Money::fromBaht(20));
    db.addStatement(QStringLiteral("20050000003"), QStringLiteral("00101"), QStringLiteral("มานี"), Now.addSecs(-60),
                    Now, Money::fromBaht(10));
    OPEN_WINDOW(window);
    makeCurrent(window, 1);

    bool shown = false;
    int rows = -1;
    whenModal<frmHistory>(
        [&rows](frmHistory* history) {
            // Counts the rows in the history list, then rejects the dialog so the button click
            // returns.
            rows = history->findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount();
            history->reject();
        },
        &shown);
    {
        // While old statements are still being taken away the history is not read.
        ScriptedMessages messages;
        // While this StatementPurge lives, History shows only the tidying info and opens nothing.
        // Once the purge object goes out of scope at the closing brace, History opens the dialog.
        StatementPurge purge(CounterConnection(), QStringLiteral("20040921"));
        window.buttonClick(QStringLiteral("History"));
        QVERIFY(!shown);
        QCOMPARE(messages.infos(), QStringList{StatementPurge::TidyingMessage});
    }
    window.buttonClick(QStringLiteral("History"));
    QVERIFY(shown);
    QCOMPARE(rows, 2);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    window.close();
}

void TestMemberWindow::keysWhileEditingDoNothing()
{
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("01"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // F2 enters a new member. While entering, F3, F4, F9 and the History button are all ignored:
    // no dialog opens, no message is raised and the typed name stays.
    press(&window, Qt::Key_F2);
    typeInto(window.txtMbName(), QStringLiteral("ใหม่"));
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F9})
        press(&window, key);
    window.buttonClick(QStringLiteral("History"));
    // Either no modal widget is active or only the member window itself.
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &window);
    QCOMPARE(messages.records().size(), 0);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(window.txtMbName()->text(), QStringLiteral("ใหม่"));
    // Escape cancels the entry without asking and without saving.
    press(&window, Qt::Key_Escape);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    // A second Escape while browsing closes the window, so no explicit close is needed here.
    press(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMemberWindow::mainWindowOpensEachWindowAfresh_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("window");
    QTest::newRow("Member") << QStringLiteral("Member") << QStringLiteral("frmMember");
    QTest::newRow("MemberType") << QStringLiteral("MemberType") << QStringLiteral("frmMemberType");
    QTest::newRow("Find") << QStringLiteral("Find") << QStringLiteral("frmFindMem");
}

void TestMemberWindow::mainWindowOpensEachWindowAfresh()
{
    QFETCH(QString, key);
    QFETCH(QString, window);
    TestDatabase db;
    fillTypes(db);
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("01"));
    FakeClock clock(Now);
    FrmRent main;
    main.load();

    // Each opening sees what the one before it wrote.
    for (const QString& code : {QStringLiteral("05"), QStringLiteral("06")}) {
        bool opened = false;
        int rows = -1;
        // Catches whichever modal QDialog the menu opens, checks by objectName that it is the
        // expected window, and counts its rows before rejecting it.
        whenModal<QDialog>(
            [&](QDialog* dialog) {
                QCOMPARE(dialog->objectName(), window);
                // The find window's results are counted before any search, so they must be empty.
                // A search is then run before the dialog is rejected.
                if (auto* find = qobject_cast<frmFindMem*>(dialog)) {
                    rows = find->results()->rowCount();
                    find->buttonClick(QStringLiteral("Find"));
                } else {
                    // Both maintenance windows are treated as MaintenanceWindow and expose their
                    // list through records().
                    rows = static_cast<MaintenanceWindow*>(dialog)->records()->rowCount();
                }
                dialog->reject();
            },
            &opened);
        main.menuClick(key);
        QVERIFY(opened);
        // Counts are compared with the live database, so the second pass succeeds only if the
        // window was built anew and read the type and member added after the first pass.
        if (window == QLatin1String("frmFindMem"))
            QCOMPARE(rows, 0); // a new search starts empty
        else if (window == QLatin1String("frmMemberType"))
            QCOMPARE(rows, db.count(QStringLiteral("MemberType")));
        else
            QCOMPARE(rows, db.count(QStringLiteral("Member")));
        // Adds type 05 and then 06, and member 00205 and then 00206, for the next opening to see.
        db.addMemberType(code, QStringLiteral("เพิ่ม"), Money::fromBaht(1), Money());
        db.addMember(QStringLiteral("002") + code, QStringLiteral("เพิ่ม"), QStringLiteral("01"));
    }
}

QTEST_MAIN(TestMemberWindow)
#include "tst_memberwindow.moc"
