/*
 * Qt Test suite that drives the rental board window, FrmRent, against a fresh test database, a
 * fake clock and scripted message answers. Each test function builds a Shop, seeds stations with
 * occupy() and opens the window. Shop's dialog runner records each modal dialog's object name and
 * then hands the dialog to a replaceable answer callback. Tests then act through station buttons,
 * function keys, commandClick or actions, and check cells, row colours, button images, enabled
 * commands and database rows. Alert tests move the clock, call timerTick directly and click the
 * alert's OK button through the window system, so that modal windows opened on top are shown not
 * to block it.
 */
#include "desk/board/frmcomin.h"
#include "desk/board/frmpaycom.h"
#include "desk/board/frmrent.h"
#include "desk/board/frmshowmessage.h"
#include "desk/board/stationbuttonbar.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/boxmessages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// CheckIn and CheckOut are 1 h 34 min 40 s apart. The payment tests expect this gap recorded as 95
// minutes of use, which at 20 an hour gives the 32 they check.
const QDateTime CheckIn(QDate(2005, 9, 21), QTime(14, 5, 30));
const QDateTime CheckOut(QDate(2005, 9, 21), QTime(15, 40, 10));

// Checks the six command keys in a fixed order, so comparisons against lists such as
// OccupiedCommands rely on that order too.
QStringList enabledCommands(const FrmRent& window)
{
    QStringList keys;
    for (const QString& key : {QStringLiteral("New"), QStringLiteral("Change"), QStringLiteral("Delete"),
                               QStringLiteral("Cancel"), QStringLiteral("Pay"), QStringLiteral("History")}) {
        if (window.commandEnabled(key))
            keys << key;
    }
    return keys;
}

// The commands expected to be enabled when an occupied station is selected outside move mode, in
// enabledCommands' order.
const QStringList OccupiedCommands = {QStringLiteral("Change"), QStringLiteral("Delete"), QStringLiteral("Pay"),
                                      QStringLiteral("History")};

// The column name is spliced into the SQL while the station id is bound. Ids are the two-digit
// form, such as "03", not the board key "COM03".
QVariant stationField(const QString& comId, const QString& field)
{
    return SelectValue(QStringLiteral("Select ") + field + QStringLiteral(" From Computer Where ComID = ?"), {comId});
}

// Everything the operator can see of a station, and its database row.
QStringList stationState(FrmRent& window, const QString& key)
{
    QStringList state;
    for (int column = 0; column < FrmRent::ColumnCount; ++column)
        state << window.cellText(key, column);
    state << QString::number(window.rowColor(key));
    QToolButton* button = window.stationButtons()->button(key);
    state << QString::number(StationButtonBar::image(button)) << button->toolTip()
          << QString::number(button->isEnabled());
    // key.right(2) turns a board key such as "COM02" into the ComID "02".
    QSqlQuery row = OpenRecordset(QStringLiteral("Select CustID, CustName, ComChkIn, ComRecSts, ComTimeLock"
                                                 " From Computer Where ComID = ?"),
                                  {key.right(2)});
    row.next();
    // Appends the five selected columns in order. Two snapshots are then equal only if every cell,
    // the row colour, the button image, tooltip and enabled flag, and these columns all match.
    for (int i = 0; i < 5; ++i)
        state << row.value(i).toString();
    return state;
}

// A main window on a fresh database whose modal dialogs are answered by `answer`.
struct Shop
{
    TestDatabase db;
    // Starts at CheckOut; tests that check someone in move it to CheckIn first, so the later
    // payment sees the 95-minute gap.
    FakeClock clock{CheckOut};
    ScriptedMessages messages;
    FrmRent window;
    QStringList dialogs; // object names of the dialogs run, in order
    // Rejects by default, so a command that opens a dialog in a test that never replaces answer
    // behaves as if the operator cancelled it.
    std::function<void(QDialog&)> answer = [](QDialog& dialog) { dialog.reject(); };
    // Counts calls to the beeper installed in open().
    int beeps = 0;

    Shop()
    {
        // The tests' charges follow 20 an hour at this setting: 95 minutes gives 32.
        db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    }
    void open()
    {
        // Every dialog the window runs is first recorded in dialogs and then passed to whatever
        // answer holds at that moment. Tests can therefore swap answer between commands.
        window.setDialogRunner([this](QDialog& dialog) {
            dialogs << dialog.objectName();
            answer(dialog);
        });
        window.setBeeper([this] { ++beeps; });
        window.load();
        window.show();
        // The window is made active so that the key clicks sent to boardView are delivered as
        // keyboard input.
        QApplication::setActiveWindow(&window);
    }
    // Function keys go to the board view, where the window handles them as command shortcuts.
    void key(Qt::Key key) { QTest::keyClick(window.boardView(), key); }
    QList<frmShowMessage*> alerts() const
    {
        QList<frmShowMessage*> open;
        // Counts only visible alert children. Tests that close alerts therefore poll with
        // QTRY_VERIFY until none are shown.
        for (frmShowMessage* alert : window.findChildren<frmShowMessage*>()) {
            if (alert->isVisible())
                open << alert;
        }
        return open;
    }
};

// Fills the check-in dialog's code, name and booked duration, then saves without the dialog ever
// being shown. An empty code leaves the code cell blank, as checkInFromTheStationButton checks.
void checkInAnswer(QDialog& dialog, const QString& code, const QString& name, QTime booked)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(code);
    dialog.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(name);
    dialog.findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(booked);
    // Only valid when the dialog is a frmComIn; callers use it only inside answers given to that
    // dialog.
    static_cast<frmComIn&>(dialog).save();
}

void payAnswer(QDialog& dialog, const QString& discount)
{
    // Sets the discount text and confirms. The labels are read after this, so they show the values
    // after the discount is applied.
    dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount"))->setText(discount);
    static_cast<FrmPayCom&>(dialog).confirm();
}

} // namespace

// Each private slot is run by QTest in declaration order; a slot ending in _data supplies rows to
// the slot of the same name.
class TestRentalCommands : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void checkInFromTheStationButton();
    void checkInCancelledChangesNothing();
    void memberInOtherLettersPaysTheTypesRate();
    void commandsCheckTheSelectedStation_data();
    void commandsCheckTheSelectedStation();
    void payWithDiscountFreesTheStation();
    void payCancelledLeavesTheRentalRunning();
    void failedPaymentKeepsTheStationOccupied();
    void deleteAsksWithNoAsDefault();
    void moveCarriesTheRentalAndItsColour();
    void changeThenCancelLeavesEverything();
    void timeUpAlerts();
    void alertForAFinishedRentalWritesNothing();
    void alertWorksOverTheCheckInDialog();
    void alertWorksOverTheMainMenuWindows_data();
    void alertWorksOverTheMainMenuWindows();
    void alertWorksOverNestedWindowsAndBoxes_data();
    void alertWorksOverNestedWindowsAndBoxes();
};

void TestRentalCommands::cleanup()
{
    // Runs after every test function and data row; it fails if any window is still open. Each test
    // therefore ends by closing the main window, which also takes its alerts with it.
    QCOMPARE(openWindows(), QStringList());
}

void TestRentalCommands::checkInFromTheStationButton()
{
    Shop shop;
    QString caption;
    // Captures the station caption before filling the dialog, because checkInAnswer saves it right
    // away.
    shop.answer = [&](QDialog& dialog) {
        caption = dialog.findChild<QLabel*>(QStringLiteral("LblComNO"))->text();
        checkInAnswer(dialog, QString(), QStringLiteral("Somchai"), QTime(1, 30));
    };
    shop.open();
    // Set after open, so the check-in time recorded is 14:05:30.
    shop.clock.set(CheckIn);
    QTest::mouseClick(shop.window.stationButtons()->button(QStringLiteral("COM03")), Qt::LeftButton);

    QCOMPARE(shop.dialogs, QStringList{QStringLiteral("frmComIn")});
    // The caption gives the station as lower-case "com-03" with padding spaces, unlike the board
    // key "COM03".
    QCOMPARE(caption, QStringLiteral("  com-03 "));
    const QString key = QStringLiteral("COM03");
    QCOMPARE(shop.window.cellText(key, FrmRent::ColCode), QStringLiteral(" "));
    QCOMPARE(shop.window.cellText(key, FrmRent::ColName), QStringLiteral("Somchai"));
    // The year is shown in the Buddhist era: 2005 + 543 = 2548.
    QCOMPARE(shop.window.cellText(key, FrmRent::ColTimeIn), QStringLiteral("21/09/2548 14.05"));
    // The booked 1:30 is shown as 01.30 and stored as 90 minutes in ComTimeLock.
    QCOMPARE(shop.window.cellText(key, FrmRent::ColHours), QStringLiteral("01.30"));
    QCOMPARE(shop.window.rowColor(key), FrmRent::ColorBlack);
    QToolButton* button = shop.window.stationButtons()->button(key);
    QCOMPARE(StationButtonBar::image(button), int(StationButtonBar::Occupied));
    QCOMPARE(button->toolTip(), QStringLiteral("Somchai"));
    QCOMPARE(shop.window.selectedKey(), key);
    QCOMPARE(enabledCommands(shop.window), OccupiedCommands);
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));
    // The database keeps the seconds of check-in, while the cell shows only hours and minutes.
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("ComChkIn")).toString(), QStringLiteral("2005-09-21 14:05:30"));
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("ComTimeLock")).toInt(), 90);

    // The same station's button now starts the check-out.
    shop.answer = [](QDialog& dialog) { dialog.reject(); };
    // The same button now opens FrmPayCom. The rejecting answer cancels it, so the rental stays
    // open when the window closes.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(shop.dialogs.last(), QStringLiteral("FrmPayCom"));
    shop.window.close();
}

void TestRentalCommands::checkInCancelledChangesNothing()
{
    Shop shop;
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM02"));
    const QStringList before = stationState(shop.window, QStringLiteral("COM02"));
    // F2 is the New command. The default answer rejects the check-in dialog, so the snapshot taken
    // before must still hold.
    shop.key(Qt::Key_F2);
    QCOMPARE(shop.dialogs, QStringList{QStringLiteral("frmComIn")});
    QCOMPARE(stationState(shop.window, QStringLiteral("COM02")), before);
    shop.window.close();
}

// A member's code typed in other letters is the member: the rental carries the member's own code
// and is charged at the member type's rate.
void TestRentalCommands::memberInOtherLettersPaysTheTypesRate()
{
    Shop shop;
    // A member type charging 15 an hour; the payment below is valued at this rate.
    shop.db.addMemberType(QStringLiteral("01"), QStringLiteral("student"), Money::fromBaht(15), Money::fromBaht(5));
    shop.db.addMember(QStringLiteral("AB123"), QStringLiteral("Anan"), QStringLiteral("01"));
    QString charge;
    shop.answer = [&](QDialog& dialog) {
        // Check-in and payment both come through this one answer, so the dialog's object name
        // decides what to do.
        if (dialog.objectName() == QLatin1String("FrmPayCom")) {
            charge = dialog.findChild<QLabel*>(QStringLiteral("lblAmt"))->text();
            payAnswer(dialog, QString());
            return;
        }
        // Typed and looked up as the operator does it.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // A failing QVERIFY here only returns from the lambda; the later database checks catch the
        // failure.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The code is typed in lower case. Return and F2 are the keys this test relies on to look
        // the member up and save the check-in.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    };
    shop.open();
    shop.clock.set(CheckIn);
    QTest::mouseClick(shop.window.stationButtons()->button(QStringLiteral("COM03")), Qt::LeftButton);
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("CustID")).toString(), QStringLiteral("AB123"));
    QCOMPARE(shop.window.cellText(QStringLiteral("COM03"), FrmRent::ColCode), QStringLiteral("AB123"));

    // 95 minutes at 15 an hour: 23.75, so 24 (the shop's 20 would give 32).
    shop.clock.set(CheckOut);
    QTest::mouseClick(shop.window.stationButtons()->button(QStringLiteral("COM03")), Qt::LeftButton);
    QCOMPARE(charge, QStringLiteral("24"));
    // Joins the customer id and amount into one string, so a single comparison checks both.
    QCOMPARE(SelectValue(QStringLiteral("Select StmCustID || ' ' || StmAmt From Statement")).toString(),
             QStringLiteral("AB123 24"));
    QCOMPARE(shop.messages.errors(), QStringList());
    shop.window.close();
}

void TestRentalCommands::commandsCheckTheSelectedStation_data()
{
    QTest::addColumn<QString>("station"); // the selected row's key; empty: none selected
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");  // the dialog it opens, if any
    QTest::addColumn<bool>("moveMode");
    // Number of questions asked through messages; every row here expects none.
    QTest::addColumn<int>("questions");

    // COM01 free, COM02 a member, COM03 a walk-in.
    QTest::newRow("New on a free station") << "COM01" << "New" << "frmComIn" << false << 0;
    // COM02 is already occupied, so New must open nothing.
    QTest::newRow("New on an occupied one") << "COM02" << "New" << "" << false << 0;
    QTest::newRow("Pay on an occupied station") << "COM02" << "Pay" << "FrmPayCom" << false << 0;
    QTest::newRow("Pay on a free one") << "COM01" << "Pay" << "" << false << 0;
    QTest::newRow("Change on a free one") << "COM01" << "Change" << "" << false << 0;
    // Change on an occupied station opens no dialog; it enters move mode instead.
    QTest::newRow("Change on an occupied one") << "COM02" << "Change" << "" << true << 0;
    QTest::newRow("Delete on a free one") << "COM01" << "Delete" << "" << false << 0;
    QTest::newRow("History of a member") << "COM02" << "History" << "frmHistory" << false << 0;
    QTest::newRow("History of a walk-in") << "COM03" << "History" << "" << false << 0;
    QTest::newRow("History on a free one") << "COM01" << "History" << "" << false << 0;
    QTest::newRow("Cancel outside move mode") << "COM02" << "Cancel" << "" << false << 0;
    // No row is selected, so Pay has no station to act on.
    QTest::newRow("no row selected") << "" << "Pay" << "" << false << 0;
    // A key that is not a board command must do nothing.
    QTest::newRow("an unknown key") << "COM02" << "Report" << "" << false << 0;
}

void TestRentalCommands::commandsCheckTheSelectedStation()
{
    QFETCH(QString, station);
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(bool, moveMode);
    QFETCH(int, questions);
    Shop shop;
    // Station 02 gets a member code and station 03 none. This difference is what splits the two
    // History rows.
    shop.db.occupy(QStringLiteral("02"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn);
    shop.db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"), CheckIn);
    shop.open();
    // An empty station leaves the board with no selection.
    if (!station.isEmpty())
        shop.window.selectBoardRow(station);
    shop.window.commandClick(command);
    QCOMPARE(shop.dialogs, dialog.isEmpty() ? QStringList() : QStringList{dialog});
    QCOMPARE(shop.window.inMoveMode(), moveMode);
    QCOMPARE(shop.messages.questions().size(), questions);
    // No row here may check anyone in, pay or delete: both stations must remain occupied whatever
    // the command does.
    QCOMPARE(shop.db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 2);
    shop.window.close();
}

void TestRentalCommands::payWithDiscountFreesTheStation()
{
    Shop shop;
    // 60 booked minutes against the 95 minutes to CheckOut, so the row is already red when loaded.
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    QString shownNet;
    shop.answer = [&](QDialog& dialog) {
        // The net label is read after confirming, so it shows 32 - 2 = 30.
        payAnswer(dialog, QStringLiteral("2"));
        shownNet = dialog.findChild<QLabel*>(QStringLiteral("LblTotal"))->text();
    };
    shop.open();
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    shop.key(Qt::Key_F5);

    QCOMPARE(shop.dialogs, QStringList{QStringLiteral("FrmPayCom")});
    QCOMPARE(shownNet, QStringLiteral("30"));
    // One statement row holding the whole valuation: 95 minutes, 32 gross, 2 discount, 30 net,
    // dated as a yyyyMMdd string.
    QCOMPARE(shop.db.count(QStringLiteral("Statement"),
                           QStringLiteral("StmID = '20050000001' And StmComID = '01' And StmTimeUse = 95 And StmAmt = 32"
                                          " And StmDiscAmt = 2 And StmNetAmt = 30 And StmDate = '20050921'")),
             1);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));
    QToolButton* button = shop.window.stationButtons()->button(QStringLiteral("COM01"));
    QCOMPARE(StationButtonBar::image(button), int(StationButtonBar::Free));
    QCOMPARE(button->toolTip(), QString());
    // A single space marks an empty cell on every data column of a freed station.
    for (int column = FrmRent::ColCode; column < FrmRent::ColumnCount; ++column)
        QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), column), QStringLiteral(" "));
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorBlack);
    QCOMPARE(shop.window.selectedKey(), QStringLiteral("COM01"));
    // After paying, the row stays selected but only New is enabled, as for any free station.
    QCOMPARE(enabledCommands(shop.window), QStringList{QStringLiteral("New")});
    shop.window.close();
}

void TestRentalCommands::payCancelledLeavesTheRentalRunning()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    // Snapshot taken before F5; the rejected payment dialog must leave every part of it unchanged.
    const QStringList before = stationState(shop.window, QStringLiteral("COM01"));
    shop.key(Qt::Key_F5);
    QCOMPARE(shop.dialogs, QStringList{QStringLiteral("FrmPayCom")});
    // No statement row is written when payment is cancelled.
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(stationState(shop.window, QStringLiteral("COM01")), before);
    // Only the valuation was noted on the row.
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComChkOut")).toString(), QStringLiteral("2005-09-21 15:40:10"));
    shop.window.close();
}

void TestRentalCommands::failedPaymentKeepsTheStationOccupied()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn);
    shop.answer = [](QDialog& dialog) { payAnswer(dialog, QString()); };
    shop.open();
    // From here, updates to ComRecSts on Computer fail with the message "boom", so payment fails
    // when it frees the station.
    shop.db.failUpdates(QStringLiteral("Computer"), QStringLiteral("ComRecSts"), QStringLiteral("boom"));
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    // The DatabaseError escapes commandClick. The checks after it show that no statement row is
    // left and the station stays occupied.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, shop.window.commandClick(QStringLiteral("Pay")));
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));
    QCOMPARE(StationButtonBar::image(shop.window.stationButtons()->button(QStringLiteral("COM01"))),
             int(StationButtonBar::Occupied));
    shop.window.close();
}

void TestRentalCommands::deleteAsksWithNoAsDefault()
{
    Shop shop;
    // A member type charging 6 an hour, so a charge of 32 below can only come from the shop's
    // rate.
    shop.db.addMemberType(QStringLiteral("01"), QStringLiteral("cheap"), Money::fromBaht(6), Money());
    shop.db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("01"));
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    shop.key(Qt::Key_F4); // nothing queued: the default button answers
    QCOMPARE(shop.messages.records().size(), 1);
    // The question names the station as com-01.
    QCOMPARE(shop.messages.records().first().text, QStringLiteral("ต้องการลบรายการของเครื่อง com-01  หรือไม่"));
    // The question is asked with No as its default button, which is why the unanswered F4 above
    // deleted nothing.
    QVERIFY(!shop.messages.records().first().defaultYes);
    QCOMPARE(shop.db.count(QStringLiteral("StatementDelete")), 0);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));

    // Queues Yes for the next question, so this Delete goes through.
    shop.messages.answer(Messages::Yes);
    shop.window.commandClick(QStringLiteral("Delete"));
    // Valued at the shop's rate, not the member type's.
    QCOMPARE(shop.db.count(QStringLiteral("StatementDelete"),
                           QStringLiteral("StmID = '20050000001' And StmCustID = '00010' And StmAmt = 32 And StmResn = '***'")),
             1);
    QCOMPARE(shop.db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(StationButtonBar::image(shop.window.stationButtons()->button(QStringLiteral("COM01"))),
             int(StationButtonBar::Free));
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColName), QStringLiteral(" "));
    QCOMPARE(enabledCommands(shop.window), QStringList{QStringLiteral("New")});
    // Delete works only through the question box; no dialog is opened.
    QVERIFY(shop.dialogs.isEmpty());
    shop.window.close();
}

void TestRentalCommands::moveCarriesTheRentalAndItsColour()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn, 60);
    shop.db.occupy(QStringLiteral("02"), QString(), QStringLiteral("other"), CheckIn);
    shop.open();
    // movedCells.at(column - 1) below relies on these four being the columns from ColCode to the
    // last, with ColCode at index 1.
    const QStringList movedCells = {shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColCode),
                                    shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColName),
                                    shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColTimeIn),
                                    shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours)};
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    // F3 is Change, which enters move mode for the selected station.
    shop.key(Qt::Key_F3);

    QVERIFY(shop.window.inMoveMode());
    // Picture1, the second menu bar and the occupied stations' buttons are disabled, so only a
    // free station's button, such as COM05, can be picked as the target.
    QVERIFY(!shop.window.findChild<QWidget*>(QStringLiteral("Picture1"))->isEnabled());
    QVERIFY(!shop.window.menuBar2()->isEnabled());
    StationButtonBar* buttons = shop.window.stationButtons();
    QVERIFY(!buttons->button(QStringLiteral("COM01"))->isEnabled());
    QVERIFY(!buttons->button(QStringLiteral("COM02"))->isEnabled());
    QVERIFY(buttons->button(QStringLiteral("COM05"))->isEnabled());
    QCOMPARE(enabledCommands(shop.window), QStringList{QStringLiteral("Cancel")});
    // The function keys of the other commands are refused while moving.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5})
        shop.key(key);
    QVERIFY(shop.dialogs.isEmpty());
    QVERIFY(shop.messages.records().isEmpty());
    QVERIFY(shop.window.inMoveMode());

    // Clicking the free target completes the move and leaves move mode.
    QTest::mouseClick(buttons->button(QStringLiteral("COM05")), Qt::LeftButton);
    QVERIFY(!shop.window.inMoveMode());
    QVERIFY(shop.window.menuBar2()->isEnabled());
    QCOMPARE(shop.window.selectedKey(), QStringLiteral("COM05"));
    QCOMPARE(enabledCommands(shop.window), OccupiedCommands);
    for (int column = FrmRent::ColCode; column < FrmRent::ColumnCount; ++column) {
        QCOMPARE(shop.window.cellText(QStringLiteral("COM05"), column), movedCells.at(column - 1));
        QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), column), QStringLiteral(" "));
    }
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM05")), FrmRent::ColorRed);
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorBlack);
    QCOMPARE(StationButtonBar::image(buttons->button(QStringLiteral("COM05"))), int(StationButtonBar::Occupied));
    QCOMPARE(buttons->button(QStringLiteral("COM05"))->toolTip(), QStringLiteral("Anan"));
    QCOMPARE(StationButtonBar::image(buttons->button(QStringLiteral("COM01"))), int(StationButtonBar::Free));
    QCOMPARE(buttons->button(QStringLiteral("COM01"))->toolTip(), QString());
    for (const char* key : {"COM01", "COM02", "COM05"})
        QVERIFY(buttons->button(QLatin1String(key))->isEnabled());
    // The check-in time and booked minutes move with the rental to station 05, and station 01 is
    // freed.
    QCOMPARE(stationField(QStringLiteral("05"), QStringLiteral("ComChkIn")).toString(), QStringLiteral("2005-09-21 14:05:30"));
    QCOMPARE(stationField(QStringLiteral("05"), QStringLiteral("ComTimeLock")).toInt(), 60);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));
    // A red row moved stays alerted: the next tick raises nothing.
    shop.window.timerTick();
    QVERIFY(shop.alerts().isEmpty());
    shop.window.close();
}

void TestRentalCommands::changeThenCancelLeavesEverything()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn, 60);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    QStringList before;
    // Snapshots of both the station being moved and another occupied one, to show that cancelling
    // touches neither.
    for (const char* key : {"COM01", "COM02"})
        before << stationState(shop.window, QLatin1String(key));
    shop.key(Qt::Key_F3);
    QVERIFY(shop.window.inMoveMode());
    shop.key(Qt::Key_Escape); // Cancel, not Exit, while moving
    QVERIFY(!shop.window.inMoveMode());
    QVERIFY(shop.messages.records().isEmpty());
    QStringList after;
    for (const char* key : {"COM01", "COM02"})
        after << stationState(shop.window, QLatin1String(key));
    QCOMPARE(after, before);
    // The selection returns to the station being moved, with the occupied commands enabled again.
    QCOMPARE(shop.window.selectedKey(), QStringLiteral("COM01"));
    QCOMPARE(enabledCommands(shop.window), OccupiedCommands);
    QVERIFY(shop.window.menuBar2()->isEnabled());
    shop.window.close();
}

void TestRentalCommands::timeUpAlerts()
{
    Shop shop;
    // Both timed rentals book 60 minutes, starting at 14:00:30 and 14:00:05. Station 03 has no
    // booked time and must never alert.
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"),
                   QDateTime(QDate(2005, 9, 21), QTime(14, 0, 30)), 60);
    shop.db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), QDateTime(QDate(2005, 9, 21), QTime(14, 0, 5)), 60);
    shop.db.occupy(QStringLiteral("03"), QString(), QStringLiteral("no limit"), QDateTime(QDate(2005, 9, 21), QTime(9, 0)));
    // Clock set at open, so loading does not treat either booked hour as already spent.
    shop.clock.set(QDateTime(QDate(2005, 9, 21), QTime(14, 30)));
    shop.open();

    // One second before 15:00 nothing alerts. At 15:00:00 both alert, even though the exact ends
    // are 15:00:30 and 15:00:05, so the test fixes the alert at the whole minute.
    shop.clock.set(QDateTime(QDate(2005, 9, 21), QTime(14, 59, 59)));
    shop.window.timerTick();
    QVERIFY(shop.alerts().isEmpty());
    QCOMPARE(shop.beeps, 0);

    shop.clock.set(QDateTime(QDate(2005, 9, 21), QTime(15, 0, 0)));
    shop.window.timerTick();
    const QList<frmShowMessage*> alerts = shop.alerts();
    QCOMPARE(alerts.size(), 2);
    // Two alerts give four beeper calls in total.
    QCOMPARE(shop.beeps, 4);
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM02")), FrmRent::ColorRed);
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM03")), FrmRent::ColorBlack);
    // Each alert is its own top-level window, but the main window is its parent, so closing the
    // main window also removes it.
    QVERIFY(alerts.at(0)->isWindow());
    QCOMPARE(alerts.at(0)->parentWidget(), &shop.window);
    QCOMPARE(alerts.at(0)->findChild<QLabel*>(QStringLiteral("LblComNO"))->text(), QStringLiteral("com-01"));
    QCOMPARE(alerts.at(0)->findChild<QLabel*>(QStringLiteral("lblMemName"))->text(), QStringLiteral("Anan"));

    // Red rows are not alerted again.
    shop.clock.set(QDateTime(QDate(2005, 9, 21), QTime(15, 1, 0)));
    shop.window.timerTick();
    QCOMPARE(shop.alerts().size(), 2);
    QCOMPARE(shop.beeps, 4);

    // Extra time 01:30 on station 01: 150 minutes booked, shown as 02.30, black and armed again.
    alerts.at(0)->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(1, 30));
    QTest::mouseClick(alerts.at(0)->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    // 60 booked minutes plus the 1:30 extra gives 150.
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt(), 150);
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral("02.30"));
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorBlack);
    // OK at 00:00 on station 02 only closes: it stays red and silent.
    QTest::mouseClick(alerts.at(1)->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM02")), FrmRent::ColorRed);
    QCOMPARE(stationField(QStringLiteral("02"), QStringLiteral("ComTimeLock")).toInt(), 60);
    // Polled, since the alerts disappear only after their OK clicks have been processed.
    QTRY_VERIFY(shop.alerts().isEmpty());

    // Station 01 checked in at 14:00, so 150 minutes later is 16:30 and it alerts again. Station
    // 02, still red, stays silent.
    shop.clock.set(QDateTime(QDate(2005, 9, 21), QTime(16, 30, 0)));
    shop.window.timerTick();
    QCOMPARE(shop.alerts().size(), 1); // station 01 at its 150 minutes
    QCOMPARE(shop.alerts().first()->stationKey(), QStringLiteral("COM01"));
    // Closing the main window takes the open alerts with it.
    shop.window.close();
    QVERIFY(shop.alerts().isEmpty());
}

void TestRentalCommands::alertForAFinishedRentalWritesNothing()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    shop.clock.set(CheckIn);
    shop.open();
    // Exactly the booked hour later, so the tick raises the one alert.
    shop.clock.set(CheckIn.addSecs(3600));
    shop.window.timerTick();
    QCOMPARE(shop.alerts().size(), 1);
    frmShowMessage* alert = shop.alerts().first();

    // Paid while the alert stands open; then someone else sits down.
    shop.answer = [](QDialog& dialog) { payAnswer(dialog, QString()); };
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    shop.window.commandClick(QStringLiteral("Pay"));
    // The new rental books 0:00, so it has no time limit to extend.
    shop.answer = [](QDialog& dialog) { checkInAnswer(dialog, QString(), QStringLiteral("next"), QTime(0, 0)); };
    shop.window.commandClick(QStringLiteral("New"));
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("CustName")).toString(), QStringLiteral("next"));

    // The old rental's alert is answered with 30 extra minutes. ComTimeLock stays 0 and the hours
    // cell stays blank, so the extension does not reach the new rental.
    alert->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(0, 30));
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt(), 0);
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral(" "));
    QTRY_VERIFY(shop.alerts().isEmpty());
    shop.window.close();
}

void TestRentalCommands::alertWorksOverTheCheckInDialog()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    shop.clock.set(CheckIn);
    // Sets up the window by hand instead of calling open(), so no dialog runner is installed and
    // frmComIn runs as a real modal dialog.
    shop.window.setBeeper([] {});
    shop.window.load();
    shop.window.show();
    QApplication::setActiveWindow(&shop.window);
    // COM02 is free, so New opens the check-in dialog.
    shop.window.selectBoardRow(QStringLiteral("COM02"));

    // The real dialog, run modally; the minute passes while it is open.
    bool extended = false;
    // A zero-delay timer fires inside the modal dialog's own event loop, while commandClick is
    // still blocked.
    QTimer::singleShot(0, &shop.window, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog && dialog->objectName() == QLatin1String("frmComIn"));
        shop.clock.set(CheckIn.addSecs(3600));
        shop.window.timerTick();
        QCOMPARE(shop.alerts().size(), 1);
        frmShowMessage* alert = shop.alerts().first();
        alert->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(0, 30));
        // Clicked as the window system delivers it, where a modal dialog would block it.
        QPushButton* ok = alert->findChild<QPushButton*>(QStringLiteral("OKButton"));
        // The click goes to the alert's window handle at the OK button's centre, so it passes
        // through the window system's modality checks.
        QTest::mouseClick(alert->windowHandle(), Qt::LeftButton, {}, ok->mapTo(alert, ok->rect().center()));
        // 60 booked minutes plus 30 extra gives 90.
        extended = stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt() == 90;
        // Cancelling ends the modal loop, so commandClick returns and the checks below run.
        static_cast<frmComIn*>(dialog)->cancel();
    });
    shop.window.commandClick(QStringLiteral("New"));
    // Checked outside the lambda, because a failing QVERIFY inside it would only return from the
    // lambda.
    QVERIFY(extended);
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral("01.30"));
    shop.window.close();
}

void TestRentalCommands::alertWorksOverTheMainMenuWindows_data()
{
    // The object name of the action to trigger, and the class name of the dialog it must open.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::newRow("settings") << "Setup" << "frmSetup";
    QTest::newRow("members") << "Member" << "frmMember";
    QTest::newRow("member types") << "MemberType" << "frmMemberType";
    QTest::newRow("search") << "Find" << "frmFindMem";
    QTest::newRow("reports") << "Report" << "FrmReport";
    QTest::newRow("cash-up") << "CashUp" << "FrmCashUp";
}

void TestRentalCommands::alertWorksOverTheMainMenuWindows()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    shop.clock.set(CheckIn);
    shop.open();

    QString opened;
    int timeLock = 0;
    QTimer::singleShot(0, &shop.window, [&] {
        // If no dialog is modal yet, opened stays empty and the QCOMPARE on it fails.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = QString::fromLatin1(dialog->metaObject()->className());
        // The minute passes while the window is open; the alert is clicked as the window
        // system delivers it, where a window modal to the whole program would block it.
        shop.clock.set(CheckIn.addSecs(3600));
        shop.window.timerTick();
        if (frmShowMessage* alert = shop.alerts().value(0)) {
            alert->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(0, 30));
            QPushButton* ok = alert->findChild<QPushButton*>(QStringLiteral("OKButton"));
            QTest::mouseClick(alert->windowHandle(), Qt::LeftButton, {}, ok->mapTo(alert, ok->rect().center()));
        }
        timeLock = stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt();
        // Rejecting ends the window's modal loop, so trigger() returns.
        dialog->done(QDialog::Rejected);
    });
    // The member types come from the drop-down of the member button, the others from the main menu.
    shop.window.findChild<QAction*>(action)->trigger();
    QCOMPARE(opened, window);
    QCOMPARE(timeLock, 90);
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral("01.30"));
    QTRY_VERIFY(shop.alerts().isEmpty());
    shop.window.close();
}

void TestRentalCommands::alertWorksOverNestedWindowsAndBoxes_data()
{
    // Splits a space-separated list of names into a QStringList.
    const auto names = [](const char* list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); };
    QTest::addColumn<QStringList>("commands"); // the main window's, then one in each window it opened
    QTest::addColumn<QStringList>("opened");   // the windows they opened, by class
    QTest::addColumn<bool>("realBoxes");       // the program's own message boxes, not scripted answers

    QTest::newRow("member history") << names("Member History") << names("frmMember frmHistory") << false;
    QTest::newRow("member search") << names("Member Find") << names("frmMember frmFindMem") << false;
    QTest::newRow("report preview") << names("Report Report") << names("FrmReport ReportPreview") << false;
    QTest::newRow("report print dialog") << names("Report Report Print")
                                         << names("FrmReport ReportPreview QPrintDialog") << false;
    QTest::newRow("report save dialog") << names("Report Report Pdf") << names("FrmReport ReportPreview QFileDialog")
                                        << false;
    QTest::newRow("reprint list") << names("Receipt") << names("FrmReprint") << false;
    QTest::newRow("receipt print dialog") << names("Receipt cmdPrint") << names("FrmReprint QPrintDialog") << false;
    // Exit asks a question. Escape below answers No, which is why the main window must still be
    // visible at the end.
    QTest::newRow("question box") << names("Exit") << names("QMessageBox") << true;
    // The member window's Delete asks first; answering No keeps the single member that the Member
    // count below checks.
    QTest::newRow("question box over a window") << names("Member Delete") << names("frmMember QMessageBox") << true;
    QTest::newRow("error box over a window") << names("Setup Save") << names("frmSetup QMessageBox") << true;
}

// Windows opened from other windows, and the message boxes, leave the alerts usable too.
void TestRentalCommands::alertWorksOverNestedWindowsAndBoxes()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, opened);
    QFETCH(bool, realBoxes);
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), CheckIn, 60);
    // One member and one earlier statement, so the history, search and reprint windows have data
    // to show.
    shop.db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("00"));
    shop.db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00010"), QStringLiteral("Anan"),
                         CheckIn.addSecs(-7200), CheckIn.addSecs(-3600), Money::fromBaht(20));
    // A shop without a name: the settings refuse to save it with an error box.
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeName = ''"));
    // The only scripted input reply is the statement id added above.
    shop.messages.input(QStringLiteral("20050000001"));
    std::unique_ptr<Messages> scripted;
    // With real boxes, BoxMessages replaces the scripted messages; the previous instance is kept
    // in scripted so it can be restored before closing.
    if (realBoxes)
        scripted = Messages::install(std::make_unique<BoxMessages>());
    shop.clock.set(CheckIn);
    shop.open();

    QStringList seen;
    int timeLock = 0;
    // Runs in the event loop of the window that the command before opened over `owner`.
    std::function<void(QWidget*, int)> inWindow = [&](QWidget* owner, int next) {
        QWidget* window = QApplication::activeModalWidget();
        // If nothing new is modal, the command opened no window. Returning here leaves seen short,
        // so the comparison with opened fails.
        if (!window || window == owner)
            return;
        seen << QString::fromLatin1(window->metaObject()->className());
        // commands.at(0) was triggered on the main window, so the first call gets next = 1.
        if (next < commands.size()) {
            if (QAction* action = window->findChild<QAction*>(commands.at(next))) {
                // Scheduled before trigger(), because trigger() blocks in the new window's modal
                // loop. The timer then fires inside that loop, one level deeper.
                QTimer::singleShot(0, this, [&, window, next] { inWindow(window, next + 1); });
                action->trigger();
            } else if (auto* button = window->findChild<QAbstractButton*>(commands.at(next))) {
                // A dialog's own button may close it and open the next window over the same owner.
                QTimer::singleShot(0, this, [&, window, next] { inWindow(window, next + 1); });
                button->click();
            }
        } else {
            // The minute passes while the window is open; the alert is clicked as the window
            // system delivers it, where a window modal to the whole program would block it.
            shop.clock.set(CheckIn.addSecs(3600));
            shop.window.timerTick();
            if (frmShowMessage* alert = shop.alerts().value(0)) {
                alert->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(0, 30));
                QPushButton* ok = alert->findChild<QPushButton*>(QStringLiteral("OKButton"));
                QTest::mouseClick(alert->windowHandle(), Qt::LeftButton, {}, ok->mapTo(alert, ok->rect().center()));
            }
            timeLock = stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt();
        }
        // A button may already have closed this window, and then there is nothing left to dismiss.
        if (!window->isVisible())
            return;
        // Closing each window lets the trigger or click that opened it return. The levels then
        // unwind until the first trigger below returns.
        if (qobject_cast<QMessageBox*>(window))
            QTest::keyClick(window, Qt::Key_Escape); // No, where the box asks
        else
            qobject_cast<QDialog*>(window)->reject();
    };
    // Scheduled before the main window's command, for the same reason as the nested calls.
    QTimer::singleShot(0, this, [&] { inWindow(&shop.window, 1); });
    shop.window.findChild<QAction*>(commands.first())->trigger();

    QCOMPARE(seen, opened);
    QCOMPARE(timeLock, 90);
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral("01.30"));
    QTRY_VERIFY(shop.alerts().isEmpty());
    QVERIFY(shop.window.isVisible()); // not left through the exit question
    // Still one member: the delete question was answered No.
    QCOMPARE(shop.db.count(QStringLiteral("Member")), 1);
    if (scripted)
        Messages::install(std::move(scripted));
    shop.window.close();
}

QTEST_MAIN(TestRentalCommands)
#include "tst_rentalcommands.moc"
