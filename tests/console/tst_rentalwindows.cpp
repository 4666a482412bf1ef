/*
 * Drives the check-in dialog frmComIn, the payment dialog FrmPayCom, the timeout alert
 * frmShowMessage and the member history window frmHistory with simulated keys and clicks. It
 * checks what each window shows and what it hands back through public fields such as SelectedFlag,
 * retMemID, retTime, retDiscount and retPaymentMethod. Tests that touch stored data build their
 * own TestDatabase. Tests that expect message boxes build a ScriptedMessages, whose errors(),
 * questions() and records() list what was asked and whose answer() supplies replies. After every
 * test function, and after every data row, cleanup() demands that openWindows() be empty, so each
 * test hides, rejects or releases whatever it showed.
 */
#include "desk/board/frmcomin.h"
#include "desk/board/frmpaycom.h"
#include "desk/board/frmshowmessage.h"
#include "desk/members/frmhistory.h"
#include "domain/accounts.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

// Registers Money with the meta-type system so it can be a QTest data column and a QFETCH type, as
// paymentShowsTheChargeAsStored needs.
Q_DECLARE_METATYPE(Money)

namespace {

// Shared check-in and check-out times; the dialogs print them to the minute, as "14.05" and
// "15.40", so the seconds never reach any label.
const QDateTime CheckIn(QDate(2005, 9, 21), QTime(14, 5, 30));
const QDateTime CheckOut(QDate(2005, 9, 21), QTime(15, 40, 10));

// Finds a control by objectName anywhere under the window. qFatal ends the whole run rather than
// one test, so a renamed control stops everything and prints the missing name.
template <typename T> T* child(QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Text of a named QLabel; it aborts the same way when no such label exists.
QString labelText(QWidget& window, const char* name)
{
    return child<QLabel>(window, name)->text();
}

// Key clicks reach the focus widget only in an active window, hence the wait. QVERIFY inside a
// void helper returns only from this helper, so a failure marks the test failed while the caller
// carries on.
void showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Baseline bill used by every payment test: rent 32 baht over 95 minutes. Nets in the tables below
// are worked from this 32, for example a discount of 2 leaving 30.
RentalBill workedExample()
{
    RentalBill bill;
    bill.comId = QStringLiteral("01");
    bill.custId = QStringLiteral("00010");
    bill.custName = QStringLiteral("อนันต์");
    bill.checkIn = CheckIn;
    bill.checkOut = CheckOut;
    bill.minutes = 95;
    bill.rent = Money::fromBaht(32);
    return bill;
}

} // namespace

// QTest runs each private slot as a test. A slot with a matching _data slot runs once per row of
// that table, and cleanup runs after each of those runs.
class TestRentalWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void checkInMemberFound();
    void checkInMemberRefused_data();
    void checkInMemberRefused();
    void checkInWalkInAndFocusRules();
    void checkInSaveAndCancel_data();
    void checkInSaveAndCancel();
    void checkInCodeKeepsWholeCharacters_data();
    void checkInCodeKeepsWholeCharacters();
    void checkInStoresTheMembersCode_data();
    void checkInStoresTheMembersCode();

    void paymentShowsTheBill();
    void paymentNetAgreesWithStoredDiscount_data();
    void paymentNetAgreesWithStoredDiscount();
    void paymentKeys();
    void paymentShowsTheChargeAsStored_data();
    void paymentShowsTheChargeAsStored();
    void promptPayOnlyWhenItCanHaveBeenPaid_data();
    void promptPayOnlyWhenItCanHaveBeenPaid();
    void discountArrowsStayInTheField();
    void paymentMethod_data();
    void paymentMethod();

    void alertBooksExtraTime_data();
    void alertBooksExtraTime();

    void historyList();
    void historyHasNoWindowKeys();
};

// Passes only if no window is left open, which is why tests end with reject(), Esc, a closing
// action or a released alert.
void TestRentalWindows::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

// A known member typed and confirmed with Enter fills the name, moves focus to CmdOK, and F2 then
// accepts. retTime stays 0 because the time picker was never touched, and the caption keeps its
// surrounding blanks.
void TestRentalWindows::checkInMemberFound()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("00"));
    ScriptedMessages messages;
    frmComIn dialog;
    dialog.setStationCaption(QStringLiteral("  com-01 "));
    showActive(dialog);
    QCOMPARE(labelText(dialog, "LblComNO"), QStringLiteral("  com-01 "));
    auto* text1 = child<QLineEdit>(dialog, "Text1");
    QVERIFY(text1->hasFocus());

    QTest::keyClicks(text1, QStringLiteral("00010"));
    QTest::keyClick(text1, Qt::Key_Return);
    QVERIFY(messages.records().isEmpty());
    QCOMPARE(child<QLineEdit>(dialog, "Text2")->text(), QStringLiteral("Anan"));
    QVERIFY(child<QPushButton>(dialog, "CmdOK")->hasFocus());
    QTest::keyClick(&dialog, Qt::Key_F2);
    QVERIFY(dialog.SelectedFlag);
    QCOMPARE(dialog.retMemID, QStringLiteral("00010"));
    QCOMPARE(dialog.retMemName, QStringLiteral("Anan"));
    QCOMPARE(dialog.retTime, 0);
    QVERIFY(!dialog.isVisible());
}

// Three ways a looked-up code is refused. Unknown codes and codes with a leading blank are not
// trimmed before lookup, so both stay in the field as typed. A member already running on another
// station gives the duplicate message and empties the code.
void TestRentalWindows::checkInMemberRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("codeAfter");

    QTest::newRow("unknown code stays as typed") << "00099" << frmComIn::NotFoundMessage << "00099";
    QTest::newRow("blanks around: looked up as typed") << " 00010" << frmComIn::NotFoundMessage << " 00010";
    QTest::newRow("already playing: both emptied") << "00011" << frmComIn::DuplicateMessage << "";
}

// Text2 is pre-filled so that the check also proves every refusal clears a stale name and returns
// focus to the code field.
void TestRentalWindows::checkInMemberRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, codeAfter);
    TestDatabase db;
    db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("00"));
    db.addMember(QStringLiteral("00011"), QStringLiteral("Busy"), QStringLiteral("00"));
    // Makes member 00011 the running customer on station 05; this is what the duplicate row trips
    // over.
    db.occupy(QStringLiteral("05"), QStringLiteral("00011"), QStringLiteral("Busy"), CheckIn);
    ScriptedMessages messages;
    frmComIn dialog;
    showActive(dialog);
    auto* text1 = child<QLineEdit>(dialog, "Text1");
    auto* text2 = child<QLineEdit>(dialog, "Text2");
    text2->setText(QStringLiteral("left over"));
    QTest::keyClicks(text1, typed);
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(messages.errors(), QStringList{error});
    QCOMPARE(text1->text(), codeAfter);
    QCOMPARE(text2->text(), QString());
    QVERIFY(text1->hasFocus());
    QVERIFY(!dialog.SelectedFlag);
    // Rejects so cleanup finds nothing open.
    dialog.reject();
}

// Focus rules for a customer with no member code: blank code plus Enter moves on, and coming back
// to the code by Up or by Tab wipes both fields.
void TestRentalWindows::checkInWalkInAndFocusRules()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("00"));
    ScriptedMessages messages;
    frmComIn dialog;
    showActive(dialog);
    auto* text1 = child<QLineEdit>(dialog, "Text1");
    auto* text2 = child<QLineEdit>(dialog, "Text2");

    // An empty code with Enter moves on to the name.
    QTest::keyClicks(text1, QStringLiteral("   "));
    QTest::keyClick(text1, Qt::Key_Return);
    QVERIFY(text2->hasFocus());
    QTest::keyClicks(text2, QStringLiteral("walk-in"));
    // Up goes back to the code, which starts the customer afresh.
    QTest::keyClick(text2, Qt::Key_Up);
    QVERIFY(text1->hasFocus());
    QCOMPARE(text1->text(), QString());
    QCOMPARE(text2->text(), QString());

    // A member looked up, then Tab round to the code again: emptied as well.
    QTest::keyClicks(text1, QStringLiteral("00010"));
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(text2->text(), QStringLiteral("Anan"));
    // TabFocusReason imitates tabbing back into the code; giving the field focus this way is
    // enough to clear both the code and the looked-up name.
    text1->setFocus(Qt::TabFocusReason);
    QCOMPARE(text1->text(), QString());
    QCOMPARE(text2->text(), QString());

    // Down in the name skips the time picker to the Save button.
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::keyClicks(text2, QStringLiteral("  Somchai  "));
    QTest::keyClick(text2, Qt::Key_Down);
    QVERIFY(child<QPushButton>(dialog, "CmdOK")->hasFocus());
    QVERIFY(messages.records().isEmpty());
    dialog.reject();
}

// The key column is an int because Qt::Key is not a registered QTest data type; the test casts it
// back. retTime is whole minutes, for example 01:30 gives 1×60+30 = 90.
void TestRentalWindows::checkInSaveAndCancel_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QTime>("booked");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("retTime");

    QTest::newRow("walk-in, 01:30 booked, F2")
        << ""
        << "  Somchai  " << QTime(1, 30) << int(Qt::Key_F2) << true << 90;
    // A code typed straight in without Enter is never looked up: F2 takes it trimmed, " 99999 "
    // becoming "99999", with no error shown.
    QTest::newRow("code never checked is taken") << " 99999 "
                                                 << "" << QTime(0, 0) << int(Qt::Key_F2) << true << 0;
    // Blank code and blank name together make F2 do nothing: no message, the dialog stays open,
    // nothing is selected.
    QTest::newRow("both empty: refused silently") << "  "
                                                  << " " << QTime(2, 0) << int(Qt::Key_F2) << false << 0;
    QTest::newRow("Esc cancels") << ""
                                 << "Somchai" << QTime(1, 0) << int(Qt::Key_Escape) << false << 0;
}

void TestRentalWindows::checkInSaveAndCancel()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QTime, booked);
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(int, retTime);
    TestDatabase db;
    ScriptedMessages messages;
    frmComIn dialog;
    showActive(dialog);
    QCOMPARE(child<QTimeEdit>(dialog, "dtpTime")->time(), QTime(0, 0));
    QCOMPARE(child<QTimeEdit>(dialog, "dtpTime")->displayFormat(), QStringLiteral("HH:mm"));
    child<QLineEdit>(dialog, "Text1")->setText(code);
    child<QLineEdit>(dialog, "Text2")->setText(name);
    child<QTimeEdit>(dialog, "dtpTime")->setTime(booked);
    // The key goes to the time editor, showing that F2 and Esc act from the time picker as well as
    // from the text fields.
    QTest::keyClick(child<QTimeEdit>(dialog, "dtpTime"), Qt::Key(key));

    QCOMPARE(dialog.SelectedFlag, selected);
    // The dialog stays visible exactly when F2 was refused; both a save and Esc hide it.
    QCOMPARE(dialog.isVisible(), !selected && key != Qt::Key_Escape);
    if (selected) {
        QCOMPARE(dialog.retMemID, code.trimmed());
        QCOMPARE(dialog.retMemName, name.trimmed());
        QCOMPARE(dialog.retTime, retTime);
    }
    QVERIFY(messages.records().isEmpty());
    dialog.reject();
}

// The code field's limit of 13 counts whole characters, not UTF-16 units. An emoji is two units,
// so it still fits as the 13th and the following "x" is dropped. A paste of two emoji keeps one. A
// full field refuses the emoji rather than taking half of it. A Thai combining mark attaches to
// the 13th letter instead of counting as a 14th.
void TestRentalWindows::checkInCodeKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("typed"); // one key event each
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("code");
    const QString twelve = QStringLiteral("ABCDEFGHIJKL");
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("emoji typed as the 13th")
        << twelve << QStringList{smile, QStringLiteral("x")} << QString() << twelve + smile;
    QTest::newRow("emoji pasted as the 13th") << twelve << QStringList() << smile + smile << twelve + smile;
    QTest::newRow("emoji typed with no room")
        << twelve + QStringLiteral("M") << QStringList{smile} << QString() << twelve + QStringLiteral("M");
    QTest::newRow("thai marks join the 13th")
        << twelve << QStringList{QStringLiteral("น"), QStringLiteral("\u0E49")} << QString()
        << twelve + QStringLiteral("น\u0E49");
}

// The code field takes 13 characters as the operator sees them, never half of one.
void TestRentalWindows::checkInCodeKeepsWholeCharacters()
{
    QFETCH(QString, start);
    QFETCH(QStringList, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, code);
    TestDatabase db;
    ScriptedMessages messages;
    frmComIn dialog;
    showActive(dialog);
    auto* text1 = child<QLineEdit>(dialog, "Text1");
    QVERIFY(text1->hasFocus());
    QTest::keyClicks(text1, start);
    // Each string is sent as one key event with Key_unknown. keyClicks would send one QChar per
    // event and split the emoji's surrogate pair.
    for (const QString& key : typed)
        QTest::sendKeyEvent(QTest::Click, text1, Qt::Key_unknown, key, Qt::NoModifier);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(text1, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(text1->text(), code);
    // F2 must hand back exactly what the field shows, proving no half character reaches retMemID.
    QTest::keyClick(text1, Qt::Key_F2);
    QVERIFY(dialog.SelectedFlag);
    QCOMPARE(dialog.retMemID, code);
}

// Lookup ignores letter case and returns the code as stored for the member, preferring an exact
// match when both forms are on file. The duplicate check follows the member that was resolved.
// With one form on file, a running rental under either case blocks it. With both forms on file,
// only a rental under the exact resolved code blocks it.
void TestRentalWindows::checkInStoresTheMembersCode_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("playing"); // the code of a running rental on station 05
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("stored"); // what the dialog hands back

    const QStringList ab{QStringLiteral("AB123")};
    const QStringList both{QStringLiteral("AB123"), QStringLiteral("ab123")};
    QTest::newRow("small letters: the member's code") << ab << ""
                                                      << "ab123"
                                                      << ""
                                                      << "AB123";
    QTest::newRow("mixed letters: the member's code") << ab << ""
                                                      << "aB123"
                                                      << ""
                                                      << "AB123";
    QTest::newRow("exact code") << ab << ""
                                << "AB123"
                                << ""
                                << "AB123";
    QTest::newRow("both forms on file: the exact one") << both << ""
                                                       << "ab123"
                                                       << ""
                                                       << "ab123";
    QTest::newRow("playing, typed in other letters") << ab << "AB123"
                                                     << "ab123" << frmComIn::DuplicateMessage << "";
    QTest::newRow("playing under other letters") << ab << "ab123"
                                                 << "AB123" << frmComIn::DuplicateMessage << "";
    QTest::newRow("both forms: the other member plays") << both << "AB123"
                                                        << "ab123"
                                                        << ""
                                                        << "ab123";
    QTest::newRow("both forms: this member plays") << both << "ab123"
                                                   << "ab123" << frmComIn::DuplicateMessage << "";
}

void TestRentalWindows::checkInStoresTheMembersCode()
{
    QFETCH(QStringList, members);
    QFETCH(QString, playing);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, stored);
    TestDatabase db;
    // Each member's name is a fixed prefix plus its code, so the returned name shows which row was
    // chosen.
    for (const QString& code : members)
        db.addMember(code, QStringLiteral("สมาชิก ") + code, QStringLiteral("00"));
    if (!playing.isEmpty())
        db.occupy(QStringLiteral("05"), playing, QStringLiteral("someone"), CheckIn);
    ScriptedMessages messages;
    frmComIn dialog;
    showActive(dialog);
    auto* text1 = child<QLineEdit>(dialog, "Text1");
    QTest::keyClicks(text1, typed);
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(messages.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    // F2 goes to whatever has focus. After a found member that is CmdOK. After a duplicate the
    // code has been emptied, so F2 meets a blank code and blank name and is silently refused,
    // leaving SelectedFlag false.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(dialog.SelectedFlag, !stored.isEmpty());
    if (!stored.isEmpty()) {
        QCOMPARE(dialog.retMemID, stored);
        QCOMPARE(dialog.retMemName, QStringLiteral("สมาชิก ") + stored);
    }
    dialog.reject();
}

// setBill fills every label and can be called again to replace them. The duration prints as
// hours.minutes, so 95 gives "01.35" and 0 gives an empty label. The charge groups thousands
// ("1,234") while the net does not ("1234"). The dialog is never shown, so cleanup has nothing to
// close.
void TestRentalWindows::paymentShowsTheBill()
{
    FrmPayCom dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ชำระเงิน"));
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    QCOMPARE(labelText(dialog, "LblComNO"), QStringLiteral("  com-01 "));
    QCOMPARE(labelText(dialog, "lblMemID"), QStringLiteral("00010"));
    QCOMPARE(labelText(dialog, "lblMemName"), QStringLiteral("อนันต์"));
    QCOMPARE(labelText(dialog, "lblTimeIN"), QStringLiteral("21-09-05  14.05"));
    QCOMPARE(labelText(dialog, "lblTimeOut"), QStringLiteral("21-09-05  15.40"));
    QCOMPARE(labelText(dialog, "lblTimeTotal"), QStringLiteral("01.35"));
    QCOMPARE(labelText(dialog, "lblAmt"), QStringLiteral("32"));
    QCOMPARE(labelText(dialog, "LblTotal"), QStringLiteral("32"));

    RentalBill big = workedExample();
    big.rent = Money::fromBaht(1234);
    big.minutes = 0;
    dialog.setBill(QStringLiteral("  com-02 "), big);
    QCOMPARE(labelText(dialog, "lblAmt"), QStringLiteral("1,234"));
    QCOMPARE(labelText(dialog, "LblTotal"), QStringLiteral("1234"));
    QCOMPARE(labelText(dialog, "lblTimeTotal"), QString());
}

// Worked nets from rent 32. A comma is kept in the field but ignored when read, so "1,5" counts as
// 15 and leaves 17. Letters, blanks and minus are refused at entry, so "a-1 b5" becomes "15".
// maxLength 4 cuts "2.345" to "2.34", leaving 29.66. A lone dot or an empty field counts as no
// discount. A discount above the rent gives a negative net, -3.
void TestRentalWindows::paymentNetAgreesWithStoredDiscount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("net");

    QTest::newRow("2") << "2"
                       << "2"
                       << "30";
    QTest::newRow("2.5") << "2.5"
                         << "2.5"
                         << "29.5";
    QTest::newRow("2.35") << "2.35"
                          << "2.35"
                          << "29.65";
    QTest::newRow("1,5") << "1,5"
                         << "1,5"
                         << "17";
    QTest::newRow(".") << "."
                       << "."
                       << "32";
    QTest::newRow("empty") << ""
                           << ""
                           << "32";
    QTest::newRow("letters, blank and minus refused") << "a-1 b5"
                                                      << "15"
                                                      << "17";
    QTest::newRow("at most four characters") << "2.345"
                                             << "2.34"
                                             << "29.66";
    QTest::newRow("more than the rent") << "35"
                                        << "35"
                                        << "-3";
}

// Typing lands straight in txtDiscount because it holds focus as soon as the dialog is shown.
void TestRentalWindows::paymentNetAgreesWithStoredDiscount()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, net);
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    showActive(dialog);
    auto* discount = child<QLineEdit>(dialog, "txtDiscount");
    QVERIFY(discount->hasFocus());
    QTest::keyClicks(discount, typed);
    QCOMPARE(discount->text(), field);
    QCOMPARE(labelText(dialog, "LblTotal"), net);
    QTest::keyClick(discount, Qt::Key_F2);
    QVERIFY(dialog.SelectedFlag);
    // What was shown is what is stored.
    QCOMPARE((Money::fromBaht(32) - dialog.retDiscount).toPlainString(), net);
}

// The discount field allows at most 4 characters and is right-aligned. Its first Enter only moves
// focus; Esc cancels from any control.
void TestRentalWindows::paymentKeys()
{
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    showActive(dialog);
    auto* discount = child<QLineEdit>(dialog, "txtDiscount");
    QCOMPARE(discount->maxLength(), 4);
    QVERIFY(discount->alignment() & Qt::AlignRight);
    QTest::keyClicks(discount, QStringLiteral("3"));
    // Enter moves to OK without confirming; Esc then abandons.
    QTest::keyClick(discount, Qt::Key_Return);
    QVERIFY(child<QPushButton>(dialog, "CmdPayOK")->hasFocus());
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QPushButton>(dialog, "CmdPayOK")->text(), QStringLiteral("F2 - ตกลง"));
    QCOMPARE(child<QPushButton>(dialog, "cmdCancel")->text(), QStringLiteral("ESC - ยกเลิก"));
    // Esc goes to the OK button, not the field, showing cancel works wherever focus sits; nothing
    // is selected.
    QTest::keyClick(child<QPushButton>(dialog, "CmdPayOK"), Qt::Key_Escape);
    QVERIFY(!dialog.SelectedFlag);
    QVERIFY(!dialog.isVisible());
}

// fromUnits counts ten-thousandths of a baht: 105000 is 10.50 and 5 is 0.0005. The charge keeps at
// least two decimals and up to four, with grouping. The net drops trailing zeros and grouping, so
// "10.50" sits beside "10.5".
void TestRentalWindows::paymentShowsTheChargeAsStored_data()
{
    QTest::addColumn<Money>("rent");
    QTest::addColumn<QString>("charge");
    QTest::addColumn<QString>("net");

    QTest::newRow("whole baht") << Money::fromBaht(32) << "32"
                                << "32";
    QTest::newRow("a minimum of 10.50") << Money::fromUnits(105000) << "10.50"
                                        << "10.5";
    QTest::newRow("thousands and satang") << Money::fromUnits(12342500) << "1,234.25"
                                          << "1234.25";
    QTest::newRow("a minimum below a satang") << Money::fromUnits(5) << "0.0005"
                                              << "0.0005";
}

void TestRentalWindows::paymentShowsTheChargeAsStored()
{
    QFETCH(Money, rent);
    QFETCH(QString, charge);
    QFETCH(QString, net);
    RentalBill bill = workedExample();
    bill.rent = rent;
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), bill);
    showActive(dialog);
    QCOMPARE(labelText(dialog, "lblAmt"), charge);
    QCOMPARE(labelText(dialog, "LblTotal"), net);
    // The charge read back is the rent that is stored and summed.
    QVERIFY(Money::parse(labelText(dialog, "lblAmt").remove(QLatin1Char(','))) == rent);
    QTest::keyClick(child<QLineEdit>(dialog, "txtDiscount"), Qt::Key_F2);
    QVERIFY(dialog.SelectedFlag);
    // No discount was typed, so the returned discount is a zero Money.
    QVERIFY(dialog.retDiscount == Money());
}

// Four ways to finish after a discount of 2. The first Enter moves to OK and the second confirms,
// or F2 confirms at once; both mean cash. F3 or the PromptPay button asks once, and the scripted
// Yes records PromptPay.
void TestRentalWindows::paymentMethod_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("promptPay");

    QTest::newRow("Enter, Enter") << "enter" << false;
    QTest::newRow("F2") << "f2" << false;
    QTest::newRow("F3, then Yes") << "f3" << true;
    QTest::newRow("PromptPay button, then Yes") << "click" << true;
}

void TestRentalWindows::paymentMethod()
{
    QFETCH(QString, how);
    QFETCH(bool, promptPay);
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    dialog.setPromptPayId(QStringLiteral("0812345678"));
    showActive(dialog);
    ScriptedMessages messages;
    // The Yes reply is queued before any key, so the PromptPay question finds it waiting.
    messages.answer(Messages::Yes);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    if (how == QLatin1String("enter")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (how == QLatin1String("f2")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    } else if (how == QLatin1String("f3")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    } else {
        auto* button = child<QPushButton>(dialog, "cmdPayPromptPay");
        QCOMPARE(button->text(), QStringLiteral("F3 - ชำระด้วยพร้อมเพย์"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Cash is never questioned; PromptPay is asked once, for the net amount.
    QCOMPARE(messages.questions(),
             promptPay ? QStringList{QStringLiteral("ได้รับเงินผ่านพร้อมเพย์แล้ว 30 บาท ?")} : QStringList());
    QVERIFY(dialog.SelectedFlag);
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.retDiscount == Money::fromBaht(2));
    QCOMPARE(dialog.retPaymentMethod, promptPay ? PaymentMethod::PromptPay : PaymentMethod::Cash);
}

// The PromptPay button is enabled only with a non-empty ID and something left to pay. A discount
// of 32 leaves a net of 0, so it stays disabled.
void TestRentalWindows::promptPayOnlyWhenItCanHaveBeenPaid_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no PromptPay ID") << ""
                                     << "" << false;
    QTest::newRow("an ID") << "0812345678"
                           << "" << true;
    QTest::newRow("an ID, nothing to pay") << "0812345678"
                                           << "32" << false;
}

void TestRentalWindows::promptPayOnlyWhenItCanHaveBeenPaid()
{
    QFETCH(QString, id);
    QFETCH(QString, discount);
    QFETCH(bool, enabled);
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    dialog.setPromptPayId(id);
    showActive(dialog);
    ScriptedMessages messages;
    // Typing goes to the focused discount field; the empty rows type nothing, leaving the net at
    // 32.
    QTest::keyClicks(QApplication::focusWidget(), discount);
    auto* button = child<QPushButton>(dialog, "cmdPayPromptPay");
    QCOMPARE(button->isEnabled(), enabled);
    // The caption whole, enabled or not.
    QVERIFY(button->width() >= button->sizeHint().width());

    // F3 asks first, and its default answer records nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(messages.questions(),
             enabled ? QStringList{QStringLiteral("ได้รับเงินผ่านพร้อมเพย์แล้ว 32 บาท ?")} : QStringList());
    if (enabled)
        QVERIFY(!messages.records().first().defaultYes);
    QVERIFY(!dialog.SelectedFlag);
    QVERIFY(dialog.isVisible());
    QVERIFY(child<QLineEdit>(dialog, "txtDiscount")->hasFocus());

    // Cash is still taken as before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(dialog.SelectedFlag);
    QCOMPARE(dialog.retPaymentMethod, PaymentMethod::Cash);
    // F2 asks no second question, so the count stays at the one PromptPay question or none.
    QCOMPARE(messages.questions().size(), enabled ? 1 : 0);
}

// Up and Down in the discount field must not move focus. Enter still moves to OK and a second
// Enter confirms the typed 2.
void TestRentalWindows::discountArrowsStayInTheField()
{
    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-01 "), workedExample());
    showActive(dialog);
    auto* discount = child<QLineEdit>(dialog, "txtDiscount");
    QVERIFY(discount->hasFocus());
    QTest::keyClicks(discount, QStringLiteral("2"));
    // Up then Enter must not reach Cancel; Down must not reach OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QVERIFY(discount->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(discount->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(child<QPushButton>(dialog, "CmdPayOK")->hasFocus());
    QVERIFY(dialog.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(dialog.SelectedFlag);
    QVERIFY(dialog.retDiscount == Money::fromBaht(2));
}

// A minutes value of -1 marks rows where no signal may be emitted.
void TestRentalWindows::alertBooksExtraTime_data()
{
    QTest::addColumn<QTime>("extra");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("minutes"); // -1: nothing asked

    QTest::newRow("OK with 01:30") << QTime(1, 30) << "OKButton" << 90;
    QTest::newRow("OK with 00:00 only closes") << QTime(0, 0) << "OKButton" << -1;
    QTest::newRow("Cancel books nothing") << QTime(0, 45) << "CancelButton" << -1;
}

// The alert is a top-level window parented to a local owner. The QPointer turns null once the
// alert is deleted, so the test sees its release without touching a dangling pointer.
void TestRentalWindows::alertBooksExtraTime()
{
    QFETCH(QTime, extra);
    QFETCH(QString, button);
    QFETCH(int, minutes);
    QWidget owner;
    QPointer<frmShowMessage> alert = new frmShowMessage(&owner);
    QVERIFY(alert->isWindow());
    QCOMPARE(alert->windowTitle(), QStringLiteral("แจ้งเตือนเครื่องที่เล่นครบกำหนดเวลา"));
    // setStation takes the shown caption and a separate station key; the signal carries the key,
    // not the caption.
    alert->setStation(QStringLiteral("com-07"), QStringLiteral("COM07"), QStringLiteral("00010"),
                      QStringLiteral("Anan"), CheckIn);
    QCOMPARE(labelText(*alert, "LblComNO"), QStringLiteral("com-07"));
    QCOMPARE(alert->stationKey(), QStringLiteral("COM07"));
    QCOMPARE(labelText(*alert, "lblMemID"), QStringLiteral("00010"));
    QCOMPARE(labelText(*alert, "lblMemName"), QStringLiteral("Anan"));
    QCOMPARE(child<QTimeEdit>(*alert, "dtpTime")->time(), QTime(0, 0));
    QSignalSpy asked(alert.data(), &frmShowMessage::extraTimeRequested);
    alert->show();
    child<QTimeEdit>(*alert, "dtpTime")->setTime(extra);
    // OK with a non-zero time emits extraTimeRequested(key, check-in, minutes), for example 01:30
    // giving 90. OK at 00:00 and Cancel both emit nothing. All three close the alert.
    QTest::mouseClick(alert->findChild<QPushButton*>(button), Qt::LeftButton);

    if (minutes < 0) {
        QCOMPARE(asked.size(), 0);
    } else {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), QStringLiteral("COM07"));
        QCOMPARE(asked.first().at(1).toDateTime(), CheckIn);
        QCOMPARE(asked.first().at(2).toInt(), minutes);
    }
    // Closed and released.
    QTRY_VERIFY(alert.isNull());
}

// Rows come newest first whatever the statement number, so 20050000001, a day later, leads. The
// year is printed 543 above the stored year. The net column is amount minus discount, 32 − 2 = 30,
// and the duration prints as "01.35".
void TestRentalWindows::historyList()
{
    TestDatabase db;
    db.addStatement(QStringLiteral("20050000002"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn,
                    CheckOut, Money::fromBaht(32), Money::fromBaht(2));
    db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00010"), QStringLiteral("Anan"),
                    CheckIn.addDays(1), CheckOut.addDays(1), Money::fromBaht(20));
    frmHistory window;
    QCOMPARE(window.windowTitle(), QStringLiteral("ประวัติการใช้บริการ"));
    QCOMPARE(labelText(window, "lblTitle"), QStringLiteral("ประวัติการใช้บริการ"));
    auto* list = child<QTreeWidget>(window, "ListView1");
    QCOMPARE(list->columnCount(), 8);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("วันที่"));
    QCOMPARE(list->headerItem()->text(7), QStringLiteral("สุทธิ"));
    QVERIFY(list->headerItem()->textAlignment(5) & Qt::AlignRight);
    QCOMPARE(list->topLevelItemCount(), 0);

    window.InitForm(QStringLiteral("00010"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("22/09/2548"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("21/09/2548"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Com-01"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("21/09/2548  (14.05)"));
    QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("01.35"));
    QCOMPARE(list->topLevelItem(1)->text(7), QStringLiteral("30"));
    QVERIFY(list->topLevelItem(1)->textAlignment(7) & Qt::AlignRight);
    // Not cleared first: a second call adds.
    window.InitForm(QStringLiteral("00010"));
    QCOMPARE(list->topLevelItemCount(), 4);

    // Where the staff have accounts, the list also says who took each payment.
    QCOMPARE(Accounts::create(CounterConnection(), QStringLiteral("boss"), QStringLiteral("boss-secret"),
                              Role::Owner),
             std::nullopt);
    frmHistory withAccounts;
    auto* accountsList = child<QTreeWidget>(withAccounts, "ListView1");
    QCOMPARE(accountsList->columnCount(), 9);
    QCOMPARE(accountsList->headerItem()->text(8), QStringLiteral("ผู้รับเงิน"));
    withAccounts.InitForm(QStringLiteral("00010"));
    // A fresh window starts empty, so one InitForm gives the two stored rows, unlike the repeated
    // call above.
    QCOMPARE(accountsList->topLevelItemCount(), 2);

    // OK closes like Cancel.
    window.show();
    auto* ok = window.findChild<QAction*>(QStringLiteral("OK"));
    QCOMPARE(ok->toolTip(), QStringLiteral("ตกลง"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("Cancel"))->text(), QStringLiteral("  ยกเลิก  "));
    ok->trigger();
    QVERIFY(!window.isVisible());
}

// Esc is ignored even with focus in the list; only the Cancel action closes the window.
void TestRentalWindows::historyHasNoWindowKeys()
{
    TestDatabase db;
    db.addStatement(QStringLiteral("20050000001"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn,
                    CheckOut, Money::fromBaht(32));
    frmHistory window;
    window.InitForm(QStringLiteral("00010"));
    showActive(window);
    child<QTreeWidget>(window, "ListView1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    // Cancel closes it.
    window.findChild<QAction*>(QStringLiteral("Cancel"))->trigger();
    QVERIFY(!window.isVisible());
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot. The moc
// include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRentalWindows)
#include "tst_rentalwindows.moc"
