/*
 * Drives the member-type maintenance window through its keys, mouse and buttons against a
 * TestDatabase built inside each test. It checks the window's mode, enabled buttons, focus and
 * list rows, and also the rows actually stored. Each test seeds its data, opens the window with
 * OPEN_WINDOW and acts through press, typeText or buttonClick. It then reads the outcome back both
 * from the window and through MemberTypes on CounterConnection. ScriptedMessages records every
 * error and question the window raises and supplies the answer to questions, so a test can assert
 * exactly which prompts appeared.
 */
#include "desk/members/frmmembertype.h"
#include "domain/membertypes.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "windowtesting.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

using namespace WindowTesting;

namespace {

// These are the buttons expected enabled while browsing, in the order enabledButtons reports them.
// The comparison is exact, so a button added to or dropped from the browsing state fails every
// test that uses this list.
const QStringList BrowsingButtons = {QStringLiteral("New"), QStringLiteral("Edit"), QStringLiteral("Delete"),
                                     QStringLiteral("Cancel")};
// In both Entering and Editing only Save and Cancel stay enabled, so one list serves both modes.
const QStringList EditingButtons = {QStringLiteral("Save"), QStringLiteral("Cancel")};

// Seeds types 00, 03 and 05. A fresh TestDatabase already holds type 00, as the codes listed in
// codeWithBlanksIsFound show. After this call the table holds exactly three rows, and later counts
// of 3 depend on that.
void fillTypes(TestDatabase& db)
{
    db.addMemberType(QStringLiteral("00"), QStringLiteral("ทั่วไป"), Money::fromBaht(20), Money());
    // Money::fromUnits counts ten-thousandths of a baht: 125000 units is 12.5 baht, which the list
    // shows as "12.5".
    db.addMemberType(QStringLiteral("03"), QStringLiteral("นักเรียน"), Money::fromUnits(125000), Money::fromBaht(5));
    db.addMemberType(QStringLiteral("05"), QStringLiteral("รายเดือน"), Money::fromBaht(10), Money());
}

// Opens the window shown and active, as the operator sees it.
#define OPEN_WINDOW(window)                                                                                            \
    frmMemberType window;                                                                                              \
    window.show();                                                                                                     \
    QVERIFY(QTest::qWaitForWindowActive(&window))

// Selecting all first makes the typed text overwrite whatever the window put in the field, such as
// a proposed code or a stored description, instead of being inserted beside it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    typeText(field, text);
}

} // namespace

// Each private slot is one test function run by Qt Test. A slot ending in _data supplies the rows
// for the slot of the same name, which reads them with QFETCH.
class TestMemberTypeWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opensBrowsingTheTypes();
    void newProposesTheNextCodeAndSavesOneAfterAnother();
    void longProposalIsShownWhole();
    void saveFaults_data();
    void saveFaults();
    void answeringNoWritesNothing();
    void editingTheBuiltInTypeLocksItsDescription();
    void doubleClickEditsAndEnterInTheLastFieldSaves();
    void editOfAVanishedType();
    void storedValuesAreShownWholeAndKept();
    void tabAndDeleteInTheAmounts();
    void codeWithBlanksIsFound();
    void editingKeysAndCommandsThatDoNothing();
    void deleteMakesTheNextRowCurrent_data();
    void deleteMakesTheNextRowCurrent();
    void deleteRefusals();
    void escapeReturnsThenCloses();
    void emptyTable();
};

// Qt Test calls this after every test function, once that function's local window has gone out of
// scope. Any window still reported by openWindows fails the test that just ran.
void TestMemberTypeWindow::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

// Checks the state right after opening: Browsing mode, the list visible and focused, the edit
// panel hidden, and amounts formatted from stored units, with 20 baht as "20" and a zero amount as
// "0".
void TestMemberTypeWindow::opensBrowsingTheTypes()
{
    TestDatabase db;
    fillTypes(db);
    OPEN_WINDOW(window);

    QCOMPARE(window.windowTitle(), QStringLiteral("ประเภทสมาชิก"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("ประเภทสมาชิก"));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(enabledButtons(window), BrowsingButtons);
    QCOMPARE(window.hintLine()->text(), QStringLiteral("F2=เพิ่มข้อมูล  F3=แก้ไข  F4=ลบข้อมูล  | ESC=ยกเลิก"));
    QVERIFY(window.list()->isVisible());
    QVERIFY(!window.editPanel()->isVisible());
    QCOMPARE(QApplication::focusWidget(), window.list());
    QCOMPARE(window.button(QStringLiteral("Cancel"))->text(), QStringLiteral(" ยกเลิก  "));
    QCOMPARE(window.button(QStringLiteral("Edit"))->toolTip(), QStringLiteral("[F3] -  แก้ไขข้อมูล"));

    const RecordListModel* list = window.records();
    QCOMPARE(list->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ค่าเช่า/ชม."));
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(row(list, 0), (QStringList{QStringLiteral("00"), QStringLiteral("ทั่วไป"), QStringLiteral("20"),
                                        QStringLiteral("0")}));
    QCOMPARE(row(list, 1), (QStringList{QStringLiteral("03"), QStringLiteral("นักเรียน"), QStringLiteral("12.5"),
                                        QStringLiteral("5")}));
    // The first row is current on open, which is why F3 and F4 without makeCurrent act on type 00
    // in later tests.
    QCOMPARE(window.currentRow(), 0);
}

// A save in Entering keeps the window in Entering with the next code proposed, whereas a save in
// Editing returns to Browsing.
void TestMemberTypeWindow::newProposesTheNextCodeAndSavesOneAfterAnother()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);

    press(&window, Qt::Key_F2);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QVERIFY(window.editPanel()->isVisible());
    QVERIFY(!window.list()->isVisible());
    QCOMPARE(enabledButtons(window), EditingButtons);
    QCOMPARE(window.hintLine()->text(), QStringLiteral("F2=บันทึก  ESC=ยกเลิก"));
    // The proposal is the largest code plus one, padded to two digits: 05 gives 06.
    QCOMPARE(window.txtID()->text(), QStringLiteral("06"));
    QCOMPARE(QApplication::focusWidget(), window.txtID());
    QVERIFY(window.txtID()->isEnabled());

    // The operator moves through the fields with Enter; amounts take only what an amount can hold.
    press(&window, Qt::Key_Return);
    // Return moves focus from the code to the description.
    QCOMPARE(QApplication::focusWidget(), window.txtDesc());
    typeText(window.txtDesc(), QStringLiteral(" ผู้ใหญ่ 'VIP' "));
    press(&window, Qt::Key_Return);
    // With the x dropped, the field holds "20.50", which is stored below as 205000 units.
    typeText(window.txtRentAmt(), QStringLiteral("2x0.50"));
    QCOMPARE(window.txtRentAmt()->text(), QStringLiteral("20.50"));
    // Down also advances focus, here from the rent to the minimum amount.
    press(&window, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window.txtMinAmt());
    typeText(window.txtMinAmt(), QStringLiteral("1,000"));
    press(&window, Qt::Key_F2);

    QCOMPARE(messages.errors(), QStringList());
    // Only the save question is asked, with Yes as its default. No answer() was set, and the save
    // still goes through.
    QCOMPARE(messages.questions(), QStringList{QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่")});
    QVERIFY(messages.records().last().defaultYes);
    const auto saved = MemberTypes::find(CounterConnection(), QStringLiteral("06"));
    QVERIFY(saved);
    // Blanks at both ends of the description are trimmed, while the single quotes inside it are
    // stored as typed.
    QCOMPARE(saved->description, QStringLiteral("ผู้ใหญ่ 'VIP'"));
    QCOMPARE(saved->rentAmt, Money::fromUnits(205000));
    // "1,000" is stored as 1 baht. The new list row below still shows the text as typed, "1,000";
    // only a reopened window shows the stored value as "1".
    QCOMPARE(saved->minRentAmt, Money::fromBaht(1));

    // Appended as typed, and the panel is ready for the next type.
    QCOMPARE(row(window.records(), 3), (QStringList{QStringLiteral("06"), QStringLiteral("ผู้ใหญ่ 'VIP'"),
                                                    QStringLiteral("20.50"), QStringLiteral("1,000")}));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    // 06 now exists, so the next proposal is 07 and the other fields are emptied.
    QCOMPARE(window.txtID()->text(), QStringLiteral("07"));
    QVERIFY(window.txtDesc()->text().isEmpty());
    QVERIFY(window.txtRentAmt()->text().isEmpty());
    QVERIFY(window.txtMinAmt()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), window.txtID());

    // A code typed with a leading blank: saved trimmed, appended at the end, not in code order.
    typeInto(window.txtID(), QStringLiteral(" 4"));
    typeInto(window.txtDesc(), QStringLiteral("ครู"));
    window.buttonClick(QStringLiteral("Save"));
    QVERIFY(MemberTypes::find(CounterConnection(), QStringLiteral("4")));
    // The code is saved trimmed as "4" and listed last. The next proposal is 4 plus one, padded to
    // "05", even though 05 already exists.
    QCOMPARE(codes(window.records()),
             (QStringList{QStringLiteral("00"), QStringLiteral("03"), QStringLiteral("05"), QStringLiteral("06"),
                          QStringLiteral("4")}));
    // The largest code is taken in text order, where 4 comes after 06.
    QCOMPARE(window.txtID()->text(), QStringLiteral("05"));

    // Escape in Entering only leaves the panel; the window stays open.
    press(&window, Qt::Key_Escape);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QVERIFY(window.isVisible());

    // Opened again, the amounts show as stored numbers.
    window.close();
    // A second window loads from the store, so amounts come from stored units: 205000 units shows
    // as "20.5" and the minimum typed "1,000" shows as "1".
    frmMemberType reopened;
    QCOMPARE(row(reopened.records(), 3), (QStringList{QStringLiteral("06"), QStringLiteral("ผู้ใหญ่ 'VIP'"),
                                                      QStringLiteral("20.5"), QStringLiteral("1")}));
}

// With 00 and 99 stored, the proposal is 100. Padding to two digits does not cut a longer number,
// and a three-character code saves and is found.
void TestMemberTypeWindow::longProposalIsShownWhole()
{
    TestDatabase db;
    db.addMemberType(QStringLiteral("99"), QStringLiteral("สุดท้าย"), Money::fromBaht(20), Money());
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    window.buttonClick(QStringLiteral("New"));
    QCOMPARE(window.txtID()->text(), QStringLiteral("100"));
    typeInto(window.txtDesc(), QStringLiteral("ร้อย"));
    window.buttonClick(QStringLiteral("Save"));
    QVERIFY(MemberTypes::find(CounterConnection(), QStringLiteral("100")));
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

// Each row is a save the window must refuse. It gives the code and description to type, the exact
// error expected, and the objectName of the field that must hold focus afterwards. A code or
// description of blanks counts as empty, and 03 already exists after fillTypes.
void TestMemberTypeWindow::saveFaults_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no code") << QStringLiteral(" ") << QString() << QStringLiteral("รหัสประเภทสมาชิก ว่างไม่ได้")
                             << QStringLiteral("txtID");
    QTest::newRow("no description") << QStringLiteral("09") << QStringLiteral("  ")
                                    << QStringLiteral("รายละเอียดประเภทสมาชิก  ว่างไม่ได้") << QStringLiteral("txtDesc");
    QTest::newRow("code in use") << QStringLiteral("03") << QStringLiteral("ซ้ำ") << QStringLiteral("รหัสสมาชิกซ้ำ ซ้ำ")
                                 << QStringLiteral("txtID");
}

// Validation runs before the save question. No question is asked and nothing is written, the mode
// stays Entering and the other fields keep their input, as the rent of 15 surviving shows.
void TestMemberTypeWindow::saveFaults()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    window.buttonClick(QStringLiteral("New"));
    typeInto(window.txtID(), code);
    typeInto(window.txtRentAmt(), QStringLiteral("15"));
    // The description is typed last, so focus sits on txtDesc when F2 is pressed. The focus check
    // then shows where the window moved it on each fault.
    typeInto(window.txtDesc(), description);
    press(&window, Qt::Key_F2);

    QCOMPARE(messages.errors(), QStringList{message});
    QCOMPARE(messages.questions(), QStringList());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(window.txtRentAmt()->text(), QStringLiteral("15"));
    QCOMPARE(db.count(QStringLiteral("MemberType")), 3);
    QCOMPARE(window.records()->rowCount(), 3);
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

void TestMemberTypeWindow::answeringNoWritesNothing()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    // Every question in this test is answered No.
    messages.answer(Messages::No);
    OPEN_WINDOW(window);
    makeCurrent(window, 1);
    window.buttonClick(QStringLiteral("Edit"));
    typeInto(window.txtRentAmt(), QStringLiteral("99"));
    window.buttonClick(QStringLiteral("Save"));

    // After No the window stays in Editing with 99 still in the field. The stored rent stays
    // 125000 units and the list row still reads 12.5.
    QCOMPARE(messages.questions().size(), 1);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    QCOMPARE(window.txtRentAmt()->text(), QStringLiteral("99"));
    QCOMPARE(MemberTypes::find(CounterConnection(), QStringLiteral("03"))->rentAmt, Money::fromUnits(125000));
    QCOMPARE(window.records()->text(1, 2), QStringLiteral("12.5"));

    // Cancel drops the panel's content; the list is unchanged.
    window.buttonClick(QStringLiteral("Cancel"));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(window.records()->text(1, 2), QStringLiteral("12.5"));
    window.close();
}

// Type 00 is row 0 and current on open, so F3 edits it directly. For this type both the code and
// the description are disabled, and focus starts on the rent with its text selected.
void TestMemberTypeWindow::editingTheBuiltInTypeLocksItsDescription()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    press(&window, Qt::Key_F3);

    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    QCOMPARE(enabledButtons(window), EditingButtons);
    QVERIFY(!window.txtID()->isEnabled());
    QVERIFY(!window.txtDesc()->isEnabled());
    QCOMPARE(window.txtDesc()->text(), QStringLiteral("ทั่วไป"));
    QCOMPARE(window.txtRentAmt()->text(), QStringLiteral("20"));
    QCOMPARE(QApplication::focusWidget(), window.txtRentAmt());
    QCOMPARE(window.txtRentAmt()->selectedText(), QStringLiteral("20"));

    // Because "20" is selected, typing replaces it rather than appending to it.
    typeText(window.txtRentAmt(), QStringLiteral("22.50"));
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.questions().size(), 1);
    // Saving in Editing returns to Browsing. The row shows the amount as typed, "22.50", while the
    // store holds 225000 units.
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(row(window.records(), 0), (QStringList{QStringLiteral("00"), QStringLiteral("ทั่วไป"),
                                                    QStringLiteral("22.50"), QStringLiteral("0")}));
    QCOMPARE(MemberTypes::find(CounterConnection(), QStringLiteral("00"))->rentAmt, Money::fromUnits(225000));
    window.close();
}

void TestMemberTypeWindow::doubleClickEditsAndEnterInTheLastFieldSaves()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    QTreeView* view = window.list();
    const QRect rect = view->visualRect(window.records()->index(2, 1));
    // Double-clicking a cell, here column 1 of row 2, opens that row's type, 05, for editing.
    doubleClick(view->viewport(), rect.center());

    QCOMPARE(window.editMode(), int(MaintenanceWindow::Editing));
    QCOMPARE(window.txtID()->text(), QStringLiteral("05"));
    // For a type other than 00 the description stays enabled and takes focus. Its text is selected
    // on entry, since typeText below replaces it.
    QVERIFY(window.txtDesc()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), window.txtDesc());
    typeText(window.txtDesc(), QStringLiteral("รายวัน"));
    window.txtMinAmt()->setFocus();
    typeText(window.txtMinAmt(), QStringLiteral("7"));
    // Return in txtMinAmt, the last field, saves rather than moving focus on; the untouched rent
    // keeps "10".
    press(&window, Qt::Key_Return);

    QCOMPARE(messages.questions().size(), 1);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(row(window.records(), 2), (QStringList{QStringLiteral("05"), QStringLiteral("รายวัน"),
                                                    QStringLiteral("10"), QStringLiteral("7")}));
    QCOMPARE(MemberTypes::find(CounterConnection(), QStringLiteral("05"))->description,
             QStringLiteral("รายวัน"));
    window.close();
}

void TestMemberTypeWindow::editOfAVanishedType()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // The type is removed from the store after the list was loaded, so row 2 still shows 05. F3
    // reads the type again, finds nothing, reports the code in an error and stays in Browsing.
    MemberTypes::remove(CounterConnection(), QStringLiteral("05"));
    makeCurrent(window, 2);
    press(&window, Qt::Key_F3);
    QCOMPARE(messages.errors(), QStringList{QStringLiteral("ไม่พบข้อมูลประเภทสมาชิก  05")});
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QVERIFY(window.list()->isVisible());
    window.close();
}

// Editing must neither cut nor round stored data. 1002500 units shows as "100.25" and 5 units as
// "0.0005", and saving without changes writes the same units and the long description back.
void TestMemberTypeWindow::storedValuesAreShownWholeAndKept()
{
    TestDatabase db;
    const QString description = QStringLiteral("รายละเอียดยาว") + QString(60, QLatin1Char('d'));
    db.addMemberType(QStringLiteral("07"), description, Money::fromUnits(1002500), Money::fromUnits(5));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // findRecord locates the row by code, so the test does not depend on where 07 sits next to the
    // seeded 00.
    makeCurrent(window, window.records()->findRecord(QStringLiteral("07")));
    press(&window, Qt::Key_F3);
    QCOMPARE(window.txtDesc()->text(), description);
    QCOMPARE(window.txtRentAmt()->text(), QStringLiteral("100.25"));
    QCOMPARE(window.txtMinAmt()->text(), QStringLiteral("0.0005"));
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.questions().size(), 1);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("07"));
    QCOMPARE(type->description, description);
    QCOMPARE(type->rentAmt, Money::fromUnits(1002500));
    QCOMPARE(type->minRentAmt, Money::fromUnits(5));
    window.close();
}

void TestMemberTypeWindow::tabAndDeleteInTheAmounts()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    // Row 1 is type 03, with rent 12.5 and minimum 5.
    makeCurrent(window, 1);
    press(&window, Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), window.txtDesc());
    press(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.txtRentAmt());
    press(&window, Qt::Key_Delete); // the whole text is selected on entry
    QCOMPARE(window.txtRentAmt()->text(), QString());
    typeText(window.txtRentAmt(), QStringLiteral("15"));
    press(&window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.txtMinAmt());
    // End then Backspace removes the single character "5"; Home then Delete on the now empty field
    // leaves it empty.
    press(&window, Qt::Key_End);
    press(&window, Qt::Key_Backspace);
    press(&window, Qt::Key_Home);
    press(&window, Qt::Key_Delete);
    QCOMPARE(window.txtMinAmt()->text(), QString());
    // Shift+Backtab is sent straight to the field rather than through press, and it moves focus
    // back to the rent.
    QTest::keyClick(window.txtMinAmt(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window.txtRentAmt());
    press(&window, Qt::Key_F2);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("03"));
    // An emptied minimum is stored as a zero Money().
    QCOMPARE(type->rentAmt, Money::fromBaht(15));
    QCOMPARE(type->minRentAmt, Money());
    window.close();
}

void TestMemberTypeWindow::codeWithBlanksIsFound()
{
    TestDatabase db;
    // Codes are matched exactly, including the trailing blank. Editing "05 " updates that row
    // instead of adding one, and F4 deletes it.
    db.addMemberType(QStringLiteral("05 "), QStringLiteral("รายเดือน"), Money::fromBaht(10), Money());
    db.addMemberType(QStringLiteral("06"), QStringLiteral("รายวัน"), Money::fromBaht(10), Money());
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("00"), QStringLiteral("05 "), QStringLiteral("06")}));
    makeCurrent(window, 1);
    press(&window, Qt::Key_F3);
    typeInto(window.txtDesc(), QStringLiteral("รายสัปดาห์"));
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(db.count(QStringLiteral("MemberType")), 3);
    QCOMPARE(MemberTypes::find(CounterConnection(), QStringLiteral("05 "))->description,
             QStringLiteral("รายสัปดาห์"));
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("00"), QStringLiteral("05 "), QStringLiteral("06")}));

    makeCurrent(window, 1);
    press(&window, Qt::Key_F4);
    QCOMPARE(messages.errors(), QStringList());
    QCOMPARE(db.count(QStringLiteral("MemberType")), 2);
    QCOMPARE(codes(window.records()), (QStringList{QStringLiteral("00"), QStringLiteral("06")}));
    window.close();
}

// While entering, F3, F4 and the Delete and New buttons do nothing: there is no message and no
// mode change, and the typed description survives.
void TestMemberTypeWindow::editingKeysAndCommandsThatDoNothing()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    press(&window, Qt::Key_F2);
    typeInto(window.txtDesc(), QStringLiteral("ใหม่"));
    press(&window, Qt::Key_F3);
    press(&window, Qt::Key_F4);
    window.buttonClick(QStringLiteral("Delete"));
    window.buttonClick(QStringLiteral("New"));
    QCOMPARE(messages.records().size(), 0);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Entering));
    QCOMPARE(window.txtDesc()->text(), QStringLiteral("ใหม่"));
    QCOMPARE(window.records()->rowCount(), 3);

    // F2 then saves.
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.questions().size(), 1);
    QCOMPARE(window.records()->rowCount(), 4);
    window.buttonClick(QStringLiteral("Cancel"));
    window.close();
}

// Each row gives the row to delete, the codes left afterwards and the row expected current.
// Deleting the middle row 03 makes 05, now at index 1, current; deleting the last row 05 falls
// back to 03 at index 1.
void TestMemberTypeWindow::deleteMakesTheNextRowCurrent_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("current");
    QTest::newRow("middle row") << 1 << QStringList{QStringLiteral("00"), QStringLiteral("05")} << 1;
    QTest::newRow("last row") << 2 << QStringList{QStringLiteral("00"), QStringLiteral("03")} << 1;
}

void TestMemberTypeWindow::deleteMakesTheNextRowCurrent()
{
    QFETCH(int, deleted);
    QFETCH(QStringList, left);
    QFETCH(int, current);
    TestDatabase db;
    fillTypes(db);
    // A member of type 03 lets the test check that a delete leaves Member rows alone.
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("03"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    makeCurrent(window, deleted);
    const QString description = window.records()->text(deleted, 1);
    press(&window, Qt::Key_F4);

    // The delete question embeds the row's description, which was read before the delete.
    QCOMPARE(messages.questions(), QStringList{QStringLiteral("ต้องการลบข้อมูล ") + description + QStringLiteral("  หรือไม่")});
    QVERIFY(messages.records().last().defaultYes);
    QCOMPARE(codes(window.records()), left);
    QCOMPARE(window.currentRow(), current);
    QVERIFY(isSelected(window, current));
    QCOMPARE(db.count(QStringLiteral("MemberType")), 2);
    // Members of a deleted type keep its code.
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemTypeID = '03'")), 1);
    window.close();
}

void TestMemberTypeWindow::deleteRefusals()
{
    TestDatabase db;
    fillTypes(db);
    ScriptedMessages messages;
    OPEN_WINDOW(window);

    // The built-in type: refused before any question.
    press(&window, Qt::Key_F4);
    QCOMPARE(messages.errors(), QStringList{QStringLiteral("ไม่สามารถลบประเภทสมาชิกนี้ได้")});
    QCOMPARE(messages.questions(), QStringList());

    // No to the question.
    messages.clear();
    // The earlier error was cleared, so the checks below cover only this attempt. With No, the row
    // stays in both the list and the store.
    messages.answer(Messages::No);
    makeCurrent(window, 1);
    window.buttonClick(QStringLiteral("Delete"));
    QCOMPARE(messages.questions().size(), 1);
    QCOMPARE(window.records()->rowCount(), 3);
    QCOMPARE(db.count(QStringLiteral("MemberType")), 3);
    window.close();
}

// Escape works in two steps. From Entering it goes back to Browsing with focus on the list; from
// Browsing it hides the window with a Rejected result.
void TestMemberTypeWindow::escapeReturnsThenCloses()
{
    TestDatabase db;
    fillTypes(db);
    OPEN_WINDOW(window);
    press(&window, Qt::Key_F2);
    press(&window, Qt::Key_Escape);
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QVERIFY(window.isVisible());
    QCOMPARE(QApplication::focusWidget(), window.list());
    press(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
}

void TestMemberTypeWindow::emptyTable()
{
    TestDatabase db;
    // Deleting every row with SQL also removes the built-in 00. With no rows, F3, F4 and a
    // double-click do nothing and raise no message.
    ExecuteSql(QStringLiteral("Delete From MemberType"));
    ScriptedMessages messages;
    OPEN_WINDOW(window);
    QCOMPARE(window.records()->rowCount(), 0);
    press(&window, Qt::Key_F3);
    press(&window, Qt::Key_F4);
    doubleClick(window.list()->viewport(), QPoint(10, 10));
    QCOMPARE(window.editMode(), int(MaintenanceWindow::Browsing));
    QCOMPARE(messages.records().size(), 0);
    press(&window, Qt::Key_F2);
    // With no codes at all, the first proposal is 01.
    QCOMPARE(window.txtID()->text(), QStringLiteral("01"));

    // After deleting the last remaining row the list is empty and nothing is current.
    typeInto(window.txtDesc(), QStringLiteral("เดียว"));
    // No answer() is set, so the save question lets this save through.
    press(&window, Qt::Key_F2);
    press(&window, Qt::Key_Escape);
    QCOMPARE(window.records()->rowCount(), 1);
    makeCurrent(window, 0);
    // Deleting the only row leaves currentRow at -1.
    press(&window, Qt::Key_F4);
    QCOMPARE(window.records()->rowCount(), 0);
    QCOMPARE(window.currentRow(), -1);
    QCOMPARE(db.count(QStringLiteral("MemberType")), 0);
    window.close();
}

// Creates the application object the window needs and runs every private slot in declaration
// order, with cleanup after each one.
QTEST_MAIN(TestMemberTypeWindow)
#include "tst_membertypewindow.moc"
