/*
 * Qt Test cases for ThaiDateEdit, a date picker whose text shows dd/MM with the Buddhist-era year
 * while date() holds the Gregorian date. The cases type digits into a shown picker, click into one
 * of its parts, step the year with an arrow key, and open its calendar popup to pick a day, then
 * check both the shown text and the date. The last case drives frmMember against a TestDatabase,
 * with a FakeClock and ScriptedMessages, to see the dates shown and stored. After each case,
 * cleanup requires that no window is left open.
 */
#include "base/formatting.h"
#include "desk/members/frmmember.h"
#include "domain/members.h"
#include "members/windowtesting.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/thaidateedit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace WindowTesting;

namespace {

QString shownText(const QDateEdit* picker)
{
    // The picker's inner line edit holds the text as the operator sees it.
    return picker->findChild<QLineEdit*>()->text();
}

// Tab into the picker and type the digits, as the operator does: each part moves on when full.
void typeDate(QDateEdit* picker, const QString& text)
{
    // A tab focus reason starts editing at the first part, the day, as it does when the operator
    // tabs in.
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, text);
}

} // namespace

class TestThaiDateEdit : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void typedDatesReadInTheBuddhistEra_data();
    void typedDatesReadInTheBuddhistEra();
    void typingOverOnePart_data();
    void typingOverOnePart();
    void arrowKeysStepTheYearShown();
    void calendarShowsTheBuddhistEraYear();
    void calendarShowsItsLastWeekAndPicksFromIt();
    void memberWindowShowsAndStoresTheDates();
};

void TestThaiDateEdit::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestThaiDateEdit::typedDatesReadInTheBuddhistEra_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("date");
    const QDate day(2005, 9, 21);
    // "20092548" fills day 20, month 09 and year 2548, which is 2005 in the Gregorian calendar.
    QTest::newRow("a day") << day << QStringLiteral("20092548") << QStringLiteral("20/09/2548")
                           << QDate(2005, 9, 20);
    QTest::newRow("into the next year")
        << day << QStringLiteral("01012549") << QStringLiteral("01/01/2549") << QDate(2006, 1, 1);
    // 2547 is no leap year of the Gregorian calendar, 2004 is.
    QTest::newRow("leap day") << QDate(2004, 2, 1) << QStringLiteral("29022547")
                              << QStringLiteral("29/02/2547") << QDate(2004, 2, 29);
    QTest::newRow("typed with its slashes")
        << day << QStringLiteral("01/01/2569") << QStringLiteral("01/01/2569") << QDate(2026, 1, 1);
    // A slash closes a short part early, and the part is then shown padded: 1/2 becomes 01/02.
    QTest::newRow("short parts closed by slashes")
        << day << QStringLiteral("1/2/2549") << QStringLiteral("01/02/2549") << QDate(2006, 2, 1);
    // There is no day 00 of month 00, so the start date stays and its text comes back.
    QTest::newRow("no such day keeps the date")
        << day << QStringLiteral("00000000") << QStringLiteral("21/09/2548") << day;
}

void TestThaiDateEdit::typedDatesReadInTheBuddhistEra()
{
    QFETCH(QDate, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    ThaiDateEdit picker(start);
    picker.show();
    // Waits for the window to be active, because key clicks go nowhere until it is.
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QCOMPARE(shownText(&picker), DateToThaiText(start));
    typeDate(&picker, typed);
    // Return commits what was typed.
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(shownText(&picker), shown);
    QCOMPARE(picker.date(), date);
}

void TestThaiDateEdit::typingOverOnePart_data()
{
    // at is an index into "21/09/2548": 1 falls in the day, 4 in the month, 8 in the year.
    QTest::addColumn<int>("at"); // a character of the part clicked on
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("date");
    QTest::newRow("the day") << 1 << QStringLiteral("05") << QStringLiteral("05/09/2548")
                             << QDate(2005, 9, 5);
    QTest::newRow("the month") << 4 << QStringLiteral("12") << QStringLiteral("21/12/2548")
                               << QDate(2005, 12, 21);
    QTest::newRow("the year") << 8 << QStringLiteral("2550") << QStringLiteral("21/09/2550")
                              << QDate(2007, 9, 21);
    // Starting from the day part, the slashes carry the typing through all three parts.
    QTest::newRow("a whole date from the day")
        << 0 << QStringLiteral("01/01/2569") << QStringLiteral("01/01/2569") << QDate(2026, 1, 1);
}

void TestThaiDateEdit::typingOverOnePart()
{
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* picker = new ThaiDateEdit(QDate(2005, 9, 21), &window);
    // Without a layout, both children would sit at 0,0; moving the picker keeps the other edit
    // from covering it.
    picker->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts elsewhere, so the click is what brings focus into the picker, at the clicked
    // part.
    other->setFocus();
    // Where the operator clicks: the middle of the character.
    QLineEdit* edit = picker->findChild<QLineEdit*>();
    const int left = 2 + edit->textMargins().left(); // a line edit's text starts two pixels in
    const QFontMetrics metrics(edit->font());
    // The x position is the text start, plus the width of the characters before `at`, plus half of
    // that character. For at = 4, that is past "21/0" and into the middle of the '9'.
    const QPoint point(left + metrics.horizontalAdvance(edit->text().left(at)) +
                           metrics.horizontalAdvance(edit->text().at(at)) / 2,
                       edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, point);
    QTRY_VERIFY(picker->hasFocus());
    // Keys go to whichever widget has focus, since that may be the inner edit or the picker
    // itself.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(shownText(picker), shown);
    QCOMPARE(picker->date(), date);
}

void TestThaiDateEdit::arrowKeysStepTheYearShown()
{
    ThaiDateEdit picker(QDate(2005, 9, 21));
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.setFocus(Qt::TabFocusReason);
    // After End moves into the year, Up adds one year: 2548 becomes 2549, which is 2006.
    QTest::keyClick(&picker, Qt::Key_End); // into the year
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(shownText(&picker), QStringLiteral("21/09/2549"));
    QCOMPARE(picker.date(), QDate(2006, 9, 21));
}

void TestThaiDateEdit::calendarShowsTheBuddhistEraYear()
{
    ThaiDateEdit picker(QDate(2005, 9, 21));
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    // The popup's button is at the right end of the field.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 5, picker.height() / 2));
    QCalendarWidget* calendar = picker.calendarWidget();
    // The click near the right edge opens the calendar popup; polling waits for it to appear.
    QTRY_VERIFY(calendar->isVisible());
    auto* heading = calendar->findChild<QLabel*>(QStringLiteral("MonthAndYear"));
    QVERIFY(heading);
    // The calendar's heading shows the month name with the Buddhist-era year.
    QCOMPARE(heading->text(), QStringLiteral("กันยายน 2548"));
    calendar->showNextMonth();
    QCOMPARE(heading->text(), QStringLiteral("ตุลาคม 2548"));

    // Picking a day in the calendar sets the field.
    auto* days = calendar->findChild<QTableView*>();
    QVERIFY(days);
    QModelIndex fifth;
    // Row 0 holds the day names and is skipped. Days from the previous month, if shown, are late
    // in that month, so the first 5 found going down is the shown month's own.
    for (int r = 0; r < days->model()->rowCount() && !fifth.isValid(); ++r) {
        for (int c = 0; c < days->model()->columnCount(); ++c) {
            const QModelIndex index = days->model()->index(r, c);
            if (r > 0 && index.data().toInt() == 5) {
                fifth = index;
                break;
            }
        }
    }
    QVERIFY(fifth.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifth).center());
    // Picking a day closes the popup.
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(shownText(&picker), QStringLiteral("05/10/2548"));
    QCOMPARE(picker.date(), QDate(2005, 10, 5));
}

void TestThaiDateEdit::calendarShowsItsLastWeekAndPicksFromIt()
{
    ThaiDateEdit picker(QDate(2005, 9, 21));
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 5, picker.height() / 2));
    QCalendarWidget* calendar = picker.calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    auto* days = calendar->findChild<QTableView*>();
    QVERIFY(days);
    // Six weeks under the row of day names, the last one whole inside the popup.
    const int lastWeek = days->model()->rowCount() - 1;
    // Seven model rows: the day-name row plus six weeks.
    QCOMPARE(lastWeek, 6);
    const QModelIndex last = days->model()->index(lastWeek, days->model()->columnCount() - 1);
    const QRect cell = days->visualRect(last);
    // On failure, the message gives the cell's bottom against the viewport height.
    QVERIFY2(days->viewport()->rect().contains(cell),
             qPrintable(QStringLiteral("%1 of %2").arg(cell.bottom()).arg(days->viewport()->height())));
    const QRect onScreen(days->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    const QWidget* popup = calendar->window();
    // Compared in global coordinates so the check covers the popup window itself, not just the
    // table.
    QVERIFY(QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size()).contains(onScreen));
    // The cells must be at least one text line tall.
    QVERIFY(cell.height() >= days->fontMetrics().height());

    // September 2005 ends on a Friday: the last week shown is October's second.
    const QModelIndex first = days->model()->index(lastWeek, 0);
    // The day number is read from the cell, because which day opens the last row depends on the
    // first day of the week.
    const int day = first.data().toInt();
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(first).center());
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(picker.date(), QDate(2005, 10, day));
    QCOMPARE(shownText(&picker),
             QDate(2005, 10, day).toString(QStringLiteral("dd/MM/")) + QStringLiteral("2548"));
}

void TestThaiDateEdit::memberWindowShowsAndStoresTheDates()
{
    TestDatabase db;
    db.addMemberType(QStringLiteral("01"), QStringLiteral("รายเดือน"), Money::fromBaht(12), Money());
    db.addMember(QStringLiteral("00101"), QStringLiteral("เดิม"), QStringLiteral("01"));
    // The leap day is written straight into the table.
    ExecuteSql(QStringLiteral("Update Member Set MemRegDate = '2004-02-29' Where MemID = '00101'"));
    // The fixed clock gives the day that new records start from, checked at the end.
    FakeClock clock(QDateTime(QDate(2005, 9, 21), QTime(14, 5)));
    ScriptedMessages messages;
    frmMember window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    makeCurrent(window, 0);
    press(&window, Qt::Key_F3);
    // The stored 2004 leap day shows in the picker as 2547.
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("29/02/2547"));

    // The date is typed in the Buddhist era and stored in the Gregorian one.
    typeDate(window.dtpRegDate(), QStringLiteral("15012548"));
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("15/01/2548"));
    press(&window, Qt::Key_F2);
    // No error message was raised.
    QCOMPARE(messages.errors(), QStringList());
    const auto saved = Members::find(CounterConnection(), QStringLiteral("00101"));
    QVERIFY(saved);
    // 2548 − 543 = 2005.
    QCOMPARE(saved->regDate, QDate(2005, 1, 15));

    press(&window, Qt::Key_F2); // New
    // Both pickers start at the fixed clock's day.
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("21/09/2548"));
    QCOMPARE(shownText(window.dtpLastDate()), QStringLiteral("21/09/2548"));
    // Closed here so that cleanup finds no window left open.
    window.close();
}

QTEST_MAIN(TestThaiDateEdit)
#include "tst_thaidateedit.moc"
