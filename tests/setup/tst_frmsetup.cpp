/*
 * Drives the setup dialog the way an operator would, through key presses, the scripted message
 * boxes and a test database. Each test checks what the dialog stores and how the main window's
 * rental board is rebuilt afterwards. A test first builds a Shop, which writes the settings row
 * and any seeded rentals before the main window loads. It then opens a SettingsWindow, whose
 * board-changed signal is wired to the main window's rebuild slot. Answers and typed inputs are
 * queued on ScriptedMessages before the key press that triggers them, and the shown messages are
 * read back in order afterwards. Small helpers read stored state by SQL and the board's buttons by
 * state, and cleanup requires every window to be closed.
 */
#include "base/stations.h"
#include "desk/board/frmrent.h"
#include "desk/board/stationbuttonbar.h"
#include "desk/setup/frmsetup.h"
#include "desk/setup/stationsetuppanel.h"
#include "domain/accounts.h"
#include "domain/fullreset.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "domain/stationenrolments.h"
#include "link/stationbundle.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// A fixed instant for the FakeClock, so elapsed times, hour cells and the backup file name come
// out the same on every run; seeded rentals are placed at offsets in seconds from it.
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 0, 10));

// A shop whose main window has started on its database, with a settings window opened from it.
struct Shop {
    // The members are constructed in declaration order, so the database, clock and scripted
    // messages all exist before the main window is built, and they are destroyed after it.
    TestDatabase db;
    FakeClock clock{Now};
    ScriptedMessages messages;
    // Declared last so that it is constructed on top of the ready database, fake clock and
    // scripted messages.
    FrmRent main;

    // The order matters: settings first, then the optional fill that adds rentals, statements or
    // members, and load last, so the board shows whatever the fill wrote.
    explicit Shop(int stations, const std::function<void(TestDatabase&)>& fill = {})
    {
        // The two amounts are the rent rate and the minimum charge; opensWithTheStoredSettings
        // shows them as the rate field (overwritten there) and the minimum field "5".
        db.setSettings(QStringLiteral("Lucky Net"), Money::fromBaht(20), Money::fromBaht(5), stations);
        if (fill)
            fill(db);
        main.load();
    }
};

// The settings window as the main window opens it: a changed board is rebuilt.
struct SettingsWindow : frmSetup {
    // The dialog is parented to the main window, and the connection makes a saved change of
    // station count call the main window's rebuild, so tests can check the board after a save.
    explicit SettingsWindow(FrmRent& main) : frmSetup(&main)
    {
        connect(this, &frmSetup::stationBoardChanged, &main, &FrmRent::RebuildStationBoard);
    }
};

// Finds a line edit by object name anywhere below the window; Qt gives nullptr when no child has
// that name.
QLineEdit* field(QWidget& window, const char* name)
{
    return window.findChild<QLineEdit*>(QLatin1String(name));
}

// The reset check box, which asks for a full wipe of the data as part of the save.
QCheckBox* check1(QWidget& window)
{
    return window.findChild<QCheckBox*>(QStringLiteral("Check1"));
}

// Focus and key assertions need an active window, so this waits until the window manager has
// activated it.
void showWindow(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Types into a field as the operator does: the field is entered (selecting its text) and the
// characters go through its key filter.
void type(QWidget& window, const char* name, const QString& text)
{
    // Focusing first matters because the field selects its whole text on entry; the select and
    // Backspace then clear it, and keyClicks sends each character through the field's input
    // filter, so refused characters never appear.
    QLineEdit* edit = field(window, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Reads the station count currently stored in the settings table, independently of what the dialog
// shows.
int storedCount()
{
    return SelectValue(QStringLiteral("Select CafeComNum From CafeSetup")).toInt();
}

// Stations whose Computer row carries status '1', which the tests treat as a rental in progress;
// the ordering lets results be compared with sorted lists.
QStringList occupiedStations()
{
    QStringList ids;
    QSqlQuery rows =
        OpenRecordset(QStringLiteral("Select ComID From Computer Where ComRecSts = '1' Order By ComID"));
    while (rows.next())
        ids << rows.value(0).toString();
    return ids;
}

// Object names such as "COM16" for buttons the bar shows but disables, for example buttons beyond
// the station count.
QStringList disabledButtons(const FrmRent& main)
{
    QStringList keys;
    for (QToolButton* button : main.stationButtons()->buttons()) {
        if (!button->isEnabled())
            keys << button->objectName();
    }
    return keys;
}

// Object names of buttons currently showing the occupied image.
QStringList occupiedButtons(const FrmRent& main)
{
    QStringList keys;
    for (QToolButton* button : main.stationButtons()->buttons()) {
        if (StationButtonBar::image(button) == StationButtonBar::Occupied)
            keys << button->objectName();
    }
    return keys;
}

// The exact text of the code prompt during a reset, including the CRLF between its two lines;
// tests compare it whole.
const QString ResetPrompt = QStringLiteral("ต้องการล้างข้อมูลระบบทั้งหมด เพื่อเริ่มต้นใช้ระบบใหม่ หรือไม่\r\n"
                                           "คีย์รหัส 41209  เพื่อยืนยันการล้างข้อมูล");
} // namespace

// Each private slot is one test, and a slot ending in _data supplies rows that its partner runs
// once each with QFETCH.
class TestFrmSetup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opensWithTheStoredSettings();
    void emptyTableGivesTheDefaultRowAndEmptyFields();
    void fieldsTakeTheirOwnInput();
    void enterMovesOnExceptInTheCountField();
    void tabAndDeleteInTheNumberFields();
    void storedValuesAreShownWholeAndKept();
    void saveAndCancelCommands_data();
    void saveAndCancelCommands();
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void countIsCorrectedBeforeTheQuestion_data();
    void countIsCorrectedBeforeTheQuestion();
    void noToTheQuestionKeepsTheWindowAsItIs();
    void loweringTheCountRebuildsTheBoard();
    void raisingTheCountKeepsTheRentals();
    void unchangedCountLeavesTheBoardAlone();
    void resetAnswer_data();
    void resetAnswer();
    void resetWithANewCountBuildsTheNewBoard();
    void resetAsksFirstWhenRentalsRun_data();
    void resetAsksFirstWhenRentalsRun();
    void resetWithoutACopyDeletesNothing();
    void openedFromTheMainWindow();
    void enrolAStationOntoAStick_data();
    void enrolAStationOntoAStick();
};

// QtTest runs this after every test function and every data row, so each test must close or reject
// the windows it opened.
void TestFrmSetup::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

// The stored address has surrounding blanks and must be shown trimmed; the rate 12.5 must be shown
// as written, with no padding of decimals.
void TestFrmSetup::opensWithTheStoredSettings()
{
    Shop shop(14);
    // Changed after the main window has loaded but before the dialog is built, which proves the
    // dialog reads the table when it opens rather than copying the main window's values.
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeAddress = ' 12 Soi 4 ', CafeRentRate = 12.5"));
    SettingsWindow window(shop.main);
    QCOMPARE(window.windowTitle(), QStringLiteral("กำหนดค่าเริ่มต้น"));
    QCOMPARE(field(window, "txtCafe")->text(), QStringLiteral("Lucky Net"));
    QCOMPARE(field(window, "txtAddr")->text(), QStringLiteral("12 Soi 4"));
    QCOMPARE(field(window, "txtRentRate")->text(), QStringLiteral("12.5"));
    QCOMPARE(field(window, "txtMinAmt")->text(), QStringLiteral("5"));
    QCOMPARE(field(window, "txtComNum")->text(), QStringLiteral("14"));
    QCOMPARE(check1(window)->text(), QStringLiteral("ล้างข้อมูลทั้งหมดเพื่อเริ่มต้นใช้ระบบใหม่"));
    QVERIFY(!check1(window)->isChecked());

    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    // Each expected label is checked on its own, and QVERIFY2 names the missing text when one is
    // absent.
    for (const char* text : {"ค่าเริ่มต้น", "ชื่อร้าน :", "ที่อยู่ :", "อัตราค่าเช่า(ทั่วไป) :", "บาท/ชม.",
                             "ค่าเช่าขั้นต่ำ(ทั่วไป) :", "บาท", "จำนวนเครื่องคอม :", "เครื่อง (ไม่เกิน 54 เครื่อง)"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);

    // The toolbar commands are found as actions by object name; saveAndCancelCommands triggers
    // them by these same names.
    const auto* save = window.findChild<QAction*>(QStringLiteral("Save"));
    const auto* cancel = window.findChild<QAction*>(QStringLiteral("Cancel"));
    QVERIFY(save && cancel);
    QCOMPARE(save->text(), QStringLiteral("บันทึก"));
    QCOMPARE(save->toolTip(), QStringLiteral("[F2] - บันทึกข้อมูล"));
    QCOMPARE(cancel->text(), QStringLiteral(" ยกเลิก  "));
    QCOMPARE(cancel->toolTip(), QStringLiteral("[ESC] - ยกเลิก"));
}

// With the settings row deleted, the dialog shows every field empty but still writes a default row
// with a default name and a count of 10.
void TestFrmSetup::emptyTableGivesTheDefaultRowAndEmptyFields()
{
    Shop shop(10);
    ExecuteSql(QStringLiteral("Delete From CafeSetup"));
    SettingsWindow window(shop.main);
    for (const char* name : {"txtCafe", "txtAddr", "txtRentRate", "txtMinAmt", "txtComNum"})
        QVERIFY2(field(window, name)->text().isEmpty(), name);
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"),
                           QStringLiteral("CafeName = 'Internet Cafe' And CafeComNum = 10")),
             1);
}

// Each case types into one field and checks the text kept and the horizontal alignment: text
// fields are left-aligned, and number fields are centred and filtered.
void TestFrmSetup::fieldsTakeTheirOwnInput()
{
    Shop shop(10);
    SettingsWindow window(shop.main);
    showWindow(window);
    struct Case {
        const char* name;
        QString typed;
        QString shown;
        Qt::Alignment alignment;
    };
    const QString longText(120, QLatin1Char('x'));
    // Examples: 120 x's are cut to 100; "1a2 -.5" loses the letter, the blank and the minus,
    // leaving "12.5"; "1,000.50" keeps the comma but stops at five characters, giving "1,000".
    const Case cases[] = {
        {"txtCafe", longText, longText.left(100), Qt::AlignLeft},
        {"txtAddr", QStringLiteral("12/3 Soi 4-5"), QStringLiteral("12/3 Soi 4-5"), Qt::AlignLeft},
        // Amounts and the count refuse letters, blanks and the minus sign, and hold five characters.
        {"txtRentRate", QStringLiteral("1a2 -.5"), QStringLiteral("12.5"), Qt::AlignHCenter},
        {"txtMinAmt", QStringLiteral("1,000.50"), QStringLiteral("1,000"), Qt::AlignHCenter},
        {"txtComNum", QStringLiteral("-x15"), QStringLiteral("15"), Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        type(window, c.name, c.typed);
        QCOMPARE(field(window, c.name)->text(), c.shown);
        QCOMPARE(field(window, c.name)->alignment() & Qt::AlignHorizontal_Mask, c.alignment);
    }
    // Refused keystrokes are dropped silently; no message box appears for any of them.
    QVERIFY(shop.messages.records().isEmpty());
    // Rejecting closes the window, which cleanup requires.
    window.reject();
}

// Enter and Down each move to the next field, and Up moves back; Enter in the count field is left
// out here because it saves instead of moving on.
void TestFrmSetup::enterMovesOnExceptInTheCountField()
{
    Shop shop(10);
    SettingsWindow window(shop.main);
    showWindow(window);
    const char* order[] = {"txtCafe", "txtAddr", "txtRentRate", "txtMinAmt", "txtComNum"};
    QLineEdit* first = field(window, order[0]);
    first->setFocus();
    // An odd i presses Return and an even i presses Down, so the four moves alternate: Return,
    // Down, Return, Down.
    for (int i = 1; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Return : Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), field(window, order[i]));
        // The field entered has its whole text selected.
        QCOMPARE(field(window, order[i])->selectedText(), field(window, order[i])->text());
    }
    // Up from the count field goes back one field, to the minimum charge.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), field(window, "txtMinAmt"));
    QVERIFY(shop.messages.records().isEmpty());
    QVERIFY(window.isVisible());
    window.reject();
}

// Tab walks from the address through the three number fields and on to the reset check box;
// Shift+Tab twice from the check box lands on the minimum charge.
void TestFrmSetup::tabAndDeleteInTheNumberFields()
{
    Shop shop(10);
    SettingsWindow window(shop.main);
    showWindow(window);
    field(window, "txtAddr")->setFocus();
    const char* order[] = {"txtRentRate", "txtMinAmt", "txtComNum"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(window, name));
        // Delete removes the selection, so an empty result proves that Tab also selected the whole
        // text on entry.
        QTest::keyClick(field(window, name), Qt::Key_Delete); // the whole text is selected on entry
        QCOMPARE(field(window, name)->text(), QString());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), check1(window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), field(window, "txtMinAmt"));
    window.reject();
}

// The stored name is 114 characters (four Thai characters plus 110 'n's), longer than the 100 a
// user may type, and the minimum charge has four decimals. The test checks that both are shown
// whole and saved back unchanged by F2.
void TestFrmSetup::storedValuesAreShownWholeAndKept()
{
    Shop shop(10);
    const QString name = QStringLiteral("ร้าน") + QString(110, QLatin1Char('n'));
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeName = ?, CafeAddress = ?, CafeRentRate = 100.25,"
                              " CafeMinRentAmt = 0.0005"),
               {name, name});
    SettingsWindow window(shop.main);
    showWindow(window);
    QCOMPARE(field(window, "txtCafe")->text(), name);
    QCOMPARE(field(window, "txtRentRate")->text(), QStringLiteral("100.25"));
    QCOMPARE(field(window, "txtMinAmt")->text(), QStringLiteral("0.0005"));
    // No answer is queued, so the save question takes its default, which saveAndCancelCommands
    // shows to be Yes.
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);
    QVERIFY(!window.isVisible());
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"),
                           QStringLiteral("CafeName = ? And CafeAddress = ?"
                                          " And CafeRentRate = 100.25 And CafeMinRentAmt = 0.0005"),
                           {name, name}),
             1);
}

// Five ways to end the dialog: three save through the question and two cancel without asking
// anything.
void TestFrmSetup::saveAndCancelCommands_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saves");
    QTest::newRow("F2 in the address") << QStringLiteral("F2") << true;
    QTest::newRow("Enter in the count") << QStringLiteral("Enter") << true;
    QTest::newRow("Save button") << QStringLiteral("Save") << true;
    QTest::newRow("Escape") << QStringLiteral("Escape") << false;
    QTest::newRow("Cancel button") << QStringLiteral("Cancel") << false;
}

void TestFrmSetup::saveAndCancelCommands()
{
    QFETCH(QString, how);
    QFETCH(bool, saves);
    Shop shop(10);
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtAddr", QStringLiteral("new address"));
    type(window, "txtComNum", QStringLiteral("12"));
    // The F2 key and the toolbar's Save action must behave alike, as must Escape and Cancel. The
    // final branch triggers the action whose object name equals the row's how, either "Save" or
    // "Cancel".
    if (how == QLatin1String("F2"))
        QTest::keyClick(field(window, "txtAddr"), Qt::Key_F2);
    else if (how == QLatin1String("Enter"))
        QTest::keyClick(field(window, "txtComNum"), Qt::Key_Return);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(field(window, "txtCafe"), Qt::Key_Escape);
    else
        window.findChild<QAction*>(how)->trigger();

    QVERIFY(!window.isVisible());
    // A save ends in Accepted and a cancel in Rejected, so callers can tell them apart from the
    // dialog's result.
    QCOMPARE(window.result(), int(saves ? QDialog::Accepted : QDialog::Rejected));
    if (saves) {
        // Exactly one question is asked before saving, and its default button is Yes, so an
        // unanswered question saves.
        QCOMPARE(shop.messages.questions(), QStringList{QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่")});
        QVERIFY(shop.messages.records().first().defaultYes);
    } else {
        QVERIFY(shop.messages.records().isEmpty());
    }
    QCOMPARE(storedCount(), saves ? 12 : 10);
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"), QStringLiteral("CafeAddress = 'new address'")),
             saves ? 1 : 0);
    // The board's row count follows the saved count only through the stationBoardChanged
    // connection made in SettingsWindow.
    QCOMPARE(shop.main.board()->rowCount(), saves ? 12 : 10);
}

// An empty name and a name made only of blanks must both be refused.
void TestFrmSetup::blankNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("    ");
}

// The count of 0 and the reset box are set too, to show that the name check comes first and stops
// the save before anything else is checked or asked.
void TestFrmSetup::blankNameIsRefused()
{
    QFETCH(QString, name);
    Shop shop(10);
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtCafe", name);
    type(window, "txtComNum", QStringLiteral("0"));
    check1(window)->setChecked(true);
    QTest::keyClick(field(window, "txtComNum"), Qt::Key_F2);

    // Only the name error is shown, and no save question follows it.
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("ชื่อร้าน ว่างไม่ได้")});
    QCOMPARE(shop.messages.errors().size(), 1);
    QVERIFY(window.isVisible());
    // Focus is put back on the name field, and the stored row still holds the old name and count.
    QCOMPARE(QApplication::focusWidget(), field(window, "txtCafe"));
    // The count is checked only once the name is there.
    QCOMPARE(field(window, "txtComNum")->text(), QStringLiteral("0"));
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"),
                           QStringLiteral("CafeName = 'Lucky Net' And CafeComNum = 10")),
             1);
    window.reject();
}

// Each row gives the typed count, the error expected (empty for none) and the count finally
// stored. Below 1 or blank, the field is reset to 10; above 54, including fractions such as 54.01,
// it is capped at 54.
void TestFrmSetup::countIsCorrectedBeforeTheQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("stored");
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("จำนวนเครื่องต้องไม่น้อยกว่า 1 เครื่อง") << 10;
    QTest::newRow("empty") << QString() << QStringLiteral("จำนวนเครื่องต้องไม่น้อยกว่า 1 เครื่อง") << 10;
    QTest::newRow("55") << QStringLiteral("55") << QStringLiteral("จำนวนเครื่องสูงสุด ไม่เกิน 54 เครื่อง") << 54;
    QTest::newRow("100") << QStringLiteral("100") << QStringLiteral("จำนวนเครื่องสูงสุด ไม่เกิน 54 เครื่อง") << 54;
    QTest::newRow("54.5") << QStringLiteral("54.5") << QStringLiteral("จำนวนเครื่องสูงสุด ไม่เกิน 54 เครื่อง") << 54;
    QTest::newRow("54.01") << QStringLiteral("54.01") << QStringLiteral("จำนวนเครื่องสูงสุด ไม่เกิน 54 เครื่อง")
                           << 54;
    QTest::newRow("54") << QStringLiteral("54") << QString() << 54;
    QTest::newRow("1") << QStringLiteral("1") << QString() << 1;
}

// Correction happens before the save question, so the question is still asked and answered by
// default, and the corrected count is what gets saved and built.
void TestFrmSetup::countIsCorrectedBeforeTheQuestion()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(int, stored);
    Shop shop(20);
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtComNum", typed);
    QString shownAtQuestion;
    // The hook runs as each message box appears and records the count field's text at the moment
    // of the question. For the row typed "55", it records "54" after the limit error.
    shop.messages.onShow([&](const MessageRecord& record) {
        if (record.kind == MessageRecord::Question)
            shownAtQuestion = field(window, "txtComNum")->text();
    });
    QTest::keyClick(field(window, "txtComNum"), Qt::Key_Return);

    QStringList expected;
    if (!error.isEmpty())
        expected << error;
    expected << QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่");
    QCOMPARE(shop.messages.texts(), expected);
    QCOMPARE(shop.messages.errors().size(), error.isEmpty() ? 0 : 1);
    // For the rows "0" and empty the shop starts at 20 but the field shows "10", so the correction
    // uses 10 rather than the previous value.
    QCOMPARE(shownAtQuestion, QString::number(stored));
    QVERIFY(!window.isVisible());
    QCOMPARE(storedCount(), stored);
    QCOMPARE(shop.main.board()->rowCount(), stored);
    // The button bar is sized by Stations::buttonCount, not by the station count itself. Elsewhere
    // in this file, 15 stations give 18 buttons and 8 give 12.
    QCOMPARE(shop.main.stationButtons()->buttons().size(), Stations::buttonCount(stored));
}

// Answering No to the save question leaves the dialog open with its corrected field and checked
// box. Nothing is stored, no reset runs and the board keeps 20 rows.
void TestFrmSetup::noToTheQuestionKeepsTheWindowAsItIs()
{
    // One closed statement is seeded, so a reset that ran by mistake would show up as a missing
    // row.
    Shop shop(20, [](TestDatabase& db) {
        db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("guest"), Now.addSecs(-7200),
                        Now.addSecs(-3600), Money::fromBaht(20));
    });
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtCafe", QStringLiteral("Other name"));
    type(window, "txtComNum", QStringLiteral("0"));
    check1(window)->setChecked(true);
    // Queued before the key press; the first question asked, which is the save question, takes
    // this answer.
    shop.messages.answer(Messages::No);
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);

    QCOMPARE(shop.messages.texts(), (QStringList{QStringLiteral("จำนวนเครื่องต้องไม่น้อยกว่า 1 เครื่อง"),
                                                 QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่")}));
    QVERIFY(window.isVisible());
    // The count error has already rewritten the field to 10, and answering No does not undo that.
    QCOMPARE(field(window, "txtComNum")->text(), QStringLiteral("10"));
    QVERIFY(check1(window)->isChecked());
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"),
                           QStringLiteral("CafeName = 'Lucky Net' And CafeComNum = 20")),
             1);
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 1);
    QCOMPARE(shop.main.board()->rowCount(), 20);
    window.reject();
}

// Dropping from 20 to 15 stations rebuilds the board. The rental on 15 survives with its booked
// hours, the rentals on 16 and 20 are released, and no statement or deleted-statement row is
// written for them.
void TestFrmSetup::loweringTheCountRebuildsTheBoard()
{
    Shop shop(20, [](TestDatabase& db) {
        // The last argument is the booked time in minutes, shown in the hours cell as
        // hours.minutes: 90 gives "01.30".
        db.occupy(QStringLiteral("15"), QStringLiteral("00015"), QStringLiteral("stays"), Now.addSecs(-1800),
                  90);
        db.occupy(QStringLiteral("16"), QString(), QStringLiteral("dropped"), Now.addSecs(-1800));
        db.occupy(QStringLiteral("20"), QString(), QStringLiteral("dropped too"), Now.addSecs(-1800));
    });
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtComNum", QStringLiteral("15"));
    QTest::keyClick(field(window, "txtComNum"), Qt::Key_F2);
    QVERIFY(!window.isVisible());

    FrmRent& main = shop.main;
    QCOMPARE(main.board()->rowCount(), 15);
    QCOMPARE(main.boardRow(QStringLiteral("COM16")), -1);
    // 15 stations give 18 buttons, and the three above the count, COM16 to COM18, are disabled.
    QCOMPARE(main.stationButtons()->buttons().size(), 18);
    QCOMPARE(disabledButtons(main),
             (QStringList{QStringLiteral("COM16"), QStringLiteral("COM17"), QStringLiteral("COM18")}));
    QCOMPARE(occupiedButtons(main), QStringList{QStringLiteral("COM15")});
    QCOMPARE(main.cellText(QStringLiteral("COM15"), FrmRent::ColName), QStringLiteral("stays"));
    QCOMPARE(main.cellText(QStringLiteral("COM15"), FrmRent::ColHours), QStringLiteral("01.30"));
    QCOMPARE(occupiedStations(), QStringList{QStringLiteral("15")});
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(shop.db.count(QStringLiteral("StatementDelete")), 0);
}

// Raising the count from 10 to 12 rebuilds the board and keeps both rentals. COM03 is red because
// 90 minutes have passed against 60 booked, and COM07 is a walk-in with no code.
void TestFrmSetup::raisingTheCountKeepsTheRentals()
{
    Shop shop(10, [](TestDatabase& db) {
        // Booked an hour, playing for an hour and a half: red on the board.
        db.occupy(QStringLiteral("03"), QStringLiteral("00003"), QStringLiteral("over time"),
                  Now.addSecs(-5400), 60);
        db.occupy(QStringLiteral("07"), QString(), QStringLiteral("walk-in"),
                  QDateTime(QDate(2005, 9, 21), QTime(14, 5, 30)));
    });
    // Checked before the rebuild, so the later check shows that the colour is worked out again
    // rather than left over.
    QCOMPARE(shop.main.rowColor(QStringLiteral("COM03")), FrmRent::ColorRed);
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtComNum", QStringLiteral("12"));
    QTest::keyClick(field(window, "txtComNum"), Qt::Key_Return);

    FrmRent& main = shop.main;
    QCOMPARE(main.board()->rowCount(), 12);
    QCOMPARE(main.stationButtons()->buttons().size(), 12);
    QCOMPARE(disabledButtons(main), QStringList());
    QCOMPARE(occupiedButtons(main), (QStringList{QStringLiteral("COM03"), QStringLiteral("COM07")}));
    QCOMPARE(main.rowColor(QStringLiteral("COM03")), FrmRent::ColorRed);
    QCOMPARE(main.cellText(QStringLiteral("COM03"), FrmRent::ColCode), QStringLiteral("00003"));
    // 60 booked minutes show as "01.00".
    QCOMPARE(main.cellText(QStringLiteral("COM03"), FrmRent::ColHours), QStringLiteral("01.00"));
    QCOMPARE(main.rowColor(QStringLiteral("COM07")), FrmRent::ColorBlack);
    QCOMPARE(main.cellText(QStringLiteral("COM07"), FrmRent::ColTimeIn), QStringLiteral("21/09/2548 14.05"));
    // The customer's name heads the tooltip; the charge so far may follow on the next line.
    QCOMPARE(
        main.stationButtons()->button(QStringLiteral("COM07"))->toolTip().section(QLatin1Char('\n'), 0, 0),
        QStringLiteral("walk-in"));
    // A new row shows the station in board form, "com-12", unlike the "COM12" button key.
    QCOMPARE(main.cellText(QStringLiteral("COM12"), FrmRent::ColStation), QStringLiteral("com-12"));
}

// Saving with the count unchanged must not rebuild the board. The proof is that marks a rebuild
// would wipe out are still there afterwards.
void TestFrmSetup::unchangedCountLeavesTheBoardAlone()
{
    Shop shop(10);
    FrmRent& main = shop.main;
    // Marks a rebuild would wipe out: a row coloured red and a station occupied behind the board's back.
    main.ChangeListviewColor(QStringLiteral("COM04"), FrmRent::ColorRed);
    // Occupied only in the database after the board has loaded, so the board does not show it; 30
    // lies above the count of 10.
    shop.db.occupy(QStringLiteral("06"), QString(), QStringLiteral("unseen"), Now);
    shop.db.occupy(QStringLiteral("30"), QString(), QStringLiteral("above the count"), Now);
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtCafe", QStringLiteral("New name"));
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);

    QVERIFY(!window.isVisible());
    QCOMPARE(shop.db.count(QStringLiteral("CafeSetup"),
                           QStringLiteral("CafeName = 'New name' And CafeComNum = 10")),
             1);
    QCOMPARE(main.rowColor(QStringLiteral("COM04")), FrmRent::ColorRed);
    // A blank name cell is a single space, as on every free row.
    QCOMPARE(main.cellText(QStringLiteral("COM06"), FrmRent::ColName), QStringLiteral(" "));
    // Both database rentals remain, including the one beyond the station count.
    QCOMPARE(occupiedStations(), (QStringList{QStringLiteral("06"), QStringLiteral("30")}));
    // The caption keeps the name read at start-up.
    QVERIFY(main.windowTitle().endsWith(QStringLiteral("(Lucky Net)")));
}

// The rows are the code exactly, the code with surrounding blanks (trimmed and accepted), a wrong
// code, and a cancelled prompt (empty input). The last column lists the info messages expected
// after the prompt.
void TestFrmSetup::resetAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("clears");
    QTest::addColumn<QStringList>("infos");
    QTest::newRow("code") << QStringLiteral("41209") << true
                          << QStringList{QStringLiteral("เสร็จสิ้นการล้างข้อมูล")};
    QTest::newRow("code with blanks")
        << QStringLiteral(" 41209 ") << true << QStringList{QStringLiteral("เสร็จสิ้นการล้างข้อมูล")};
    QTest::newRow("wrong code") << QStringLiteral("1234") << false
                                << QStringList{QStringLiteral("ไม่สามารถล้างข้อมูลได้  เนื่องจากคีย์รหัส ไม่ถูกต้อง ")};
    QTest::newRow("cancel") << QString() << false << QStringList();
}

// The seeded data is two members, one statement and a running rental on 02 that is 30 minutes over
// its 60 booked. A reset that clears must remove the statement, one member and the rental, and
// must reset row 02 on the board.
void TestFrmSetup::resetAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, clears);
    QFETCH(QStringList, infos);
    Shop shop(10, [](TestDatabase& db) {
        db.addMember(QStringLiteral("00001"), QStringLiteral("regular"), QStringLiteral("00"));
        db.addMember(QStringLiteral("5"), QStringLiteral("card"), QStringLiteral("00"), QStringLiteral("1"));
        db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00001"), QStringLiteral("regular"),
                        Now.addSecs(-7200), Now.addSecs(-3600), Money::fromBaht(20));
        db.occupy(QStringLiteral("02"), QStringLiteral("00001"), QStringLiteral("regular"),
                  Now.addSecs(-5400), 60);
    });
    SettingsWindow window(shop.main);
    showWindow(window);
    check1(window)->setChecked(true);
    // Saved, then the reset goes on past the running rental on 02.
    shop.messages.answer(Messages::Yes);
    shop.messages.answer(Messages::Yes);
    shop.messages.input(answer);
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);

    QVERIFY(!window.isVisible());
    const QList<MessageRecord>& records = shop.messages.records();
    // The first three records are the save question, the running-rental question and the code
    // prompt, followed by any info messages.
    QCOMPARE(records.size(), 3 + infos.size());
    QCOMPARE(records.at(1).kind, MessageRecord::Question);
    QCOMPARE(records.at(2).kind, MessageRecord::Input);
    QCOMPARE(records.at(2).title, QStringLiteral("ล้างข้อมูลทั้งระบบ"));
    QCOMPARE(records.at(2).text, ResetPrompt);
    QCOMPARE(shop.messages.infos(), infos);
    QVERIFY(shop.messages.errors().isEmpty());

    QCOMPARE(shop.db.count(QStringLiteral("Statement")), clears ? 0 : 1);
    // One member row is left after a reset; the shown code does not say which.
    QCOMPARE(shop.db.count(QStringLiteral("Member")), clears ? 1 : 2);
    QCOMPARE(occupiedStations(), clears ? QStringList() : QStringList{QStringLiteral("02")});
    FrmRent& main = shop.main;
    QCOMPARE(occupiedButtons(main), clears ? QStringList() : QStringList{QStringLiteral("COM02")});
    QCOMPARE(main.cellText(QStringLiteral("COM02"), FrmRent::ColName),
             clears ? QStringLiteral(" ") : QStringLiteral("regular"));
    // Cleared, the row returns to black with an empty tooltip; kept, it stays red because it is
    // over time.
    QCOMPARE(main.rowColor(QStringLiteral("COM02")), clears ? FrmRent::ColorBlack : FrmRent::ColorRed);
    QCOMPARE(
        main.stationButtons()->button(QStringLiteral("COM02"))->toolTip().section(QLatin1Char('\n'), 0, 0),
        clears ? QString() : QStringLiteral("regular"));
}

// A save that both changes the count and resets must leave the board built for the new count. The
// 8 stations get 12 buttons, 4 of them disabled, and the rental on 04 is gone.
void TestFrmSetup::resetWithANewCountBuildsTheNewBoard()
{
    Shop shop(10, [](TestDatabase& db) {
        db.occupy(QStringLiteral("04"), QString(), QStringLiteral("guest"), Now);
    });
    SettingsWindow window(shop.main);
    showWindow(window);
    type(window, "txtComNum", QStringLiteral("8"));
    check1(window)->setChecked(true);
    shop.messages.answer(Messages::Yes);
    shop.messages.answer(Messages::Yes);
    shop.messages.input(QStringLiteral("41209"));
    QTest::keyClick(field(window, "txtComNum"), Qt::Key_Return);

    QCOMPARE(shop.messages.infos(), QStringList{QStringLiteral("เสร็จสิ้นการล้างข้อมูล")});
    QCOMPARE(storedCount(), 8);
    QCOMPARE(shop.main.board()->rowCount(), 8);
    QCOMPARE(shop.main.stationButtons()->buttons().size(), 12);
    QCOMPARE(disabledButtons(shop.main).size(), 4);
    QCOMPARE(occupiedButtons(shop.main), QStringList());
}

// Each row gives the stations with running rentals, whether the test answers Yes to the question
// about them, and whether the data ends up cleared.
void TestFrmSetup::resetAsksFirstWhenRentalsRun_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<bool>("goOn"); // the answer to the question about them; the default when not
    QTest::addColumn<bool>("clears");
    QTest::newRow("two rentals, Enter")
        << QStringList{QStringLiteral("02"), QStringLiteral("07")} << false << false;
    QTest::newRow("two rentals, Yes")
        << QStringList{QStringLiteral("02"), QStringLiteral("07")} << true << true;
    QTest::newRow("no rental") << QStringList() << false << true;
}

// The reset ends running rentals unpaid and locks their screens: the owner is told which before
// the code is asked for, and where the copy goes; Enter keeps them.
void TestFrmSetup::resetAsksFirstWhenRentalsRun()
{
    QFETCH(QStringList, running);
    QFETCH(bool, goOn);
    QFETCH(bool, clears);
    // The capture by reference lets the fill read the row's running list.
    Shop shop(10, [&](TestDatabase& db) {
        for (const QString& comId : running)
            db.occupy(comId, QString(), QStringLiteral("guest"), Now.addSecs(-600));
    });
    SettingsWindow window(shop.main);
    showWindow(window);
    check1(window)->setChecked(true);
    shop.messages.answer(Messages::Yes);
    // With no second Yes queued, the rental question takes its own default, which must be No; the
    // input queued next is then never used.
    if (goOn)
        shop.messages.answer(Messages::Yes);
    shop.messages.input(QStringLiteral("41209"));
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);

    QList<MessageRecord> records = shop.messages.records();
    // takeFirst consumes records in the order they were shown, so each later check reads the next
    // message.
    QCOMPARE(records.takeFirst().text, QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่"));
    if (!running.isEmpty()) {
        const MessageRecord question = records.takeFirst();
        QCOMPARE(question.kind, MessageRecord::Question);
        // The question lists the count and the stations in board form. Its default is No, so
        // pressing Enter keeps the rentals.
        QVERIFY(!question.defaultYes);
        QVERIFY2(question.text.startsWith(QStringLiteral("มีเครื่องที่กำลังใช้งานอยู่ 2 เครื่อง: com-02, com-07\n")),
                 qPrintable(question.text));
        // A server-backed shop says so, while a file-backed one names the folder where the copy is
        // written, in native separators.
        if (TestDatabase::onServer())
            QVERIFY(question.text.contains(QStringLiteral("เซิร์ฟเวอร์")));
        else
            QVERIFY(
                question.text.contains(QStringLiteral("สำเนาข้อมูลทั้งหมดไว้ในโฟลเดอร์ ") +
                                       QDir::toNativeSeparators(QFileInfo(shop.db.path()).absolutePath())));
    }
    // Then the prompt and texts of old, unchanged.
    if (clears) {
        QCOMPARE(records.takeFirst().text, ResetPrompt);
        QCOMPARE(shop.messages.infos(), QStringList{QStringLiteral("เสร็จสิ้นการล้างข้อมูล")});
    }
    // After a clear, only the final info message remains; when nothing is cleared, no message is
    // left.
    QCOMPARE(records.size(), clears ? 1 : 0);
    QCOMPARE(occupiedStations(), clears ? QStringList() : running);
}

// If the copy cannot be made, the reset must delete nothing. Running on a server is skipped,
// because the copy here is a file next to the database.
void TestFrmSetup::resetWithoutACopyDeletesNothing()
{
    if (TestDatabase::onServer())
        QSKIP("the copy of a database file");
    Shop shop(10, [](TestDatabase& db) {
        db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("guest"), Now.addSecs(-7200),
                        Now.addSecs(-3600), Money::fromBaht(20));
        db.occupy(QStringLiteral("02"), QString(), QStringLiteral("guest"), Now);
    });
    // A file already stands where the copy would go.
    QFile blocker(FullReset::BackupPath(shop.db.path(), Now));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsWindow window(shop.main);
    showWindow(window);
    check1(window)->setChecked(true);
    shop.messages.answer(Messages::Yes);
    shop.messages.answer(Messages::Yes);
    shop.messages.input(QStringLiteral("41209"));
    QTest::keyClick(field(window, "txtCafe"), Qt::Key_F2);

    QVERIFY(!window.isVisible());
    // One error names the copy that could not be made; no completion info follows, and the
    // statement, the rental and its button all stay.
    QCOMPARE(shop.messages.errors().size(), 1);
    QVERIFY(
        shop.messages.errors().first().contains(QStringLiteral("Brimvale-before-reset-20050921-150010.db")));
    QVERIFY(shop.messages.infos().isEmpty());
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 1);
    QCOMPARE(occupiedStations(), QStringList{QStringLiteral("02")});
    QCOMPARE(occupiedButtons(shop.main), QStringList{QStringLiteral("COM02")});
}

// Opens the dialog the way the main window's Setup menu does and checks that a count typed there
// reaches the database and the board.
void TestFrmSetup::openedFromTheMainWindow()
{
    Shop shop(10);
    bool seen = false;
    // The click blocks in the dialog's own event loop until the dialog closes, so the work is
    // queued beforehand and runs inside that loop once the dialog is the active modal widget.
    QTimer::singleShot(0, &shop.main, [&] {
        auto* window = qobject_cast<frmSetup*>(QApplication::activeModalWidget());
        if (!window)
            return;
        seen = true;
        type(*window, "txtComNum", QStringLiteral("13"));
        QTest::keyClick(field(*window, "txtComNum"), Qt::Key_Return);
        // A window that failed to close would hold the test in its event loop.
        if (window->isVisible())
            window->reject();
    });
    shop.main.menuClick(QStringLiteral("Setup"));
    QVERIFY(seen);
    QCOMPARE(storedCount(), 13);
    QCOMPARE(shop.main.board()->rowCount(), 13);
    // 13 stations give 18 buttons.
    QCOMPARE(shop.main.stationButtons()->buttons().size(), 18);
}

// Each row gives whether the owner is signed in, the station typed and the refusal expected (empty
// for a successful enrolment). For staff, the refusal is the permission text from
// Permissions::OwnerOnly.
void TestFrmSetup::enrolAStationOntoAStick_data()
{
    QTest::addColumn<bool>("owner"); // false: staff signed in at the counter
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: enrolled
    QTest::newRow("a station of the shop") << true << QStringLiteral("3") << QString();
    QTest::newRow("the shop's last station") << true << QStringLiteral("10") << QString();
    QTest::newRow("beyond the shop's stations")
        << true << QStringLiteral("11")
        << QStringLiteral("ร้านนี้มีเครื่อง 10 เครื่อง หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง 10\n"
                          "เพิ่มจำนวนเครื่องในหน้าตั้งค่าก่อน แล้วจึงลงทะเบียนเครื่อง com-11");
    QTest::newRow("not a station") << true << QStringLiteral("ก3")
                                   << QStringLiteral("หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง 54");
    QTest::newRow("staff") << false << QStringLiteral("3") << Permissions::OwnerOnly;
}

// The owner clicks "ลงทะเบียนเครื่อง…" in the stations' part, types the station, picks a USB stick
// and reads what to do at the station.
void TestFrmSetup::enrolAStationOntoAStick()
{
    // A successful enrolment writes a bundle for the station onto the chosen folder, records it
    // for the counter connection, adds a line to the panel's list, shows instructions and writes
    // an audit row. A refusal does none of these.
    QFETCH(bool, owner);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QTemporaryDir stick;
    QTemporaryDir data; // where a server shop's authority lives
    // Points the data home at a temporary folder for the length of the test, so anything written
    // there is thrown away with it.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    Shop shop(10);
    // Its destructor runs on every way out of the test, including the early return after a refusal
    // and the return a failed check makes. It ends any operator session and restores the
    // environment.
    struct SignedOut {
        ~SignedOut()
        {
            OperatorSession::clear(CounterConnection());
            qunsetenv("XDG_DATA_HOME");
        }
    } signedOut;
    if (!owner) {
        // An owner account must exist before a staff session begins; creating it is expected to
        // return no value.
        QCOMPARE(Accounts::create(CounterConnection(), QStringLiteral("boss"), QStringLiteral("boss-secret"),
                                  Role::Owner),
                 std::nullopt);
        OperatorSession::begin(CounterConnection(), {QStringLiteral("anne"), Role::Staff});
    }
    SettingsWindow window(shop.main);
    showWindow(window);
    auto* panel = window.findChild<StationSetupPanel*>(QStringLiteral("fraStations"));
    QVERIFY(panel);
    QStringList asked;
    // Replaces the folder picker so no dialog opens. It records each caption it is asked with and
    // always answers with the temporary stick.
    panel->setFolderChooser([&](QWidget*, const QString& caption) {
        asked << caption;
        return stick.path();
    });
    // Queued before the click: the station number the enrol button asks for.
    shop.messages.input(typed);
    auto* enrol = window.findChild<QPushButton*>(QStringLiteral("cmdEnrol"));
    QVERIFY(enrol);
    QCOMPARE(enrol->text(), QStringLiteral("ลงทะเบียนเครื่อง…"));
    QTest::mouseClick(enrol, Qt::LeftButton);

    if (!refusal.isEmpty()) {
        QCOMPARE(shop.messages.errors(), QStringList{refusal});
        // Refused before the operator goes looking for a stick; nothing issued or written.
        QCOMPARE(asked, QStringList());
        // Nothing is written to the stick or recorded when the station is refused.
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(StationEnrolments::list(CounterConnection()).size(), 0);
        return;
    }
    QCOMPARE(shop.messages.errors(), QStringList());
    QCOMPARE(asked, QStringList{StationSetupPanel::FolderCaption});
    // The typed text is digits in the accepted rows, so toInt gives the station: "3" gives 3.
    const int station = typed.toInt();
    const QString name = Stations::boardText(station);
    // The bundle sits in a folder on the stick named after the station's board text, and loading
    // it must give back the same station.
    const auto bundle = StationBundle::load(QDir(stick.path()).filePath(name));
    QVERIFY(bundle);
    QCOMPARE(bundle->station, station);
    const QList<StationEnrolment> enrolled = StationEnrolments::list(CounterConnection());
    QCOMPARE(enrolled.size(), 1);
    QCOMPARE(enrolled.first().comId, Stations::number(station));
    QCOMPARE(panel->stationList()->topLevelItemCount(), 1);
    QCOMPARE(panel->stationList()->topLevelItem(0)->text(0), name);
    // What to do next at the station, in three lines after the outcome.
    QCOMPARE(shop.messages.dones().size(), 1);
    const QStringList lines = shop.messages.dones().first().split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QStringLiteral("ลงทะเบียนเครื่อง %1 แล้ว").arg(name)),
             qPrintable(lines.first()));
    // Seven lines: the outcome, who takes the bundle up, one more line, the heading for the
    // station, and three numbered steps at indexes 4 to 6.
    QCOMPARE(lines.size(), 7);
    // Who takes it up: this counter on a file, the service run here on a server.
    QVERIFY2(lines.at(1).contains(TestDatabase::onServer() ? QStringLiteral("brimvale --serve-stations")
                                                           : QStringLiteral("ไม่ต้องปิดแล้วเปิดใหม่")),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(3), QStringLiteral("ที่เครื่อง %1:").arg(name));
    for (int step = 1; step <= 3; ++step)
        QVERIFY2(lines.at(3 + step).startsWith(QStringLiteral("%1. ").arg(step)),
                 qPrintable(lines.at(3 + step)));
    // The second step refers to everything inside the station's folder on the stick.
    QVERIFY(lines.at(5).contains(name + QStringLiteral("/*")));
    // The record names the station.
    QCOMPARE(
        SelectValue(QStringLiteral("Select LogAction From AuditLog Order By LogID Desc Limit 1")).toString(),
        QStringLiteral("enrolstation"));
    QCOMPARE(
        SelectValue(QStringLiteral("Select LogComID From AuditLog Order By LogID Desc Limit 1")).toString(),
        Stations::number(station));
}

QTEST_MAIN(TestFrmSetup)
#include "tst_frmsetup.moc"
