#include "common/formatting.h"
#include "common/thaidateedit.h"
#include "data/database.h"
#include "members/frmmember.h"
#include "members/members.h"
#include "members/windowtesting.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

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
    return picker->findChild<QLineEdit*>()->text();
}

// Tab into the picker and type the digits, as the operator does: each part moves on when full.
void typeDate(QDateEdit* picker, const QString& text)
{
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
    void arrowKeysStepTheYearShown();
    void calendarShowsTheBuddhistEraYear();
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
    QTest::newRow("a day") << day << QStringLiteral("20092548") << QStringLiteral("20/09/2548")
                           << QDate(2005, 9, 20);
    QTest::newRow("into the next year")
        << day << QStringLiteral("01012549") << QStringLiteral("01/01/2549") << QDate(2006, 1, 1);
    // 2547 is no leap year of the Gregorian calendar, 2004 is.
    QTest::newRow("leap day") << QDate(2004, 2, 1) << QStringLiteral("29022547")
                              << QStringLiteral("29/02/2547") << QDate(2004, 2, 29);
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
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    QCOMPARE(shownText(&picker), DateToThaiText(start));
    typeDate(&picker, typed);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(shownText(&picker), shown);
    QCOMPARE(picker.date(), date);
}

void TestThaiDateEdit::arrowKeysStepTheYearShown()
{
    ThaiDateEdit picker(QDate(2005, 9, 21));
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.setFocus(Qt::TabFocusReason);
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
    QTRY_VERIFY(calendar->isVisible());
    auto* heading = calendar->findChild<QLabel*>(QStringLiteral("MonthAndYear"));
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("กันยายน 2548"));
    calendar->showNextMonth();
    QCOMPARE(heading->text(), QStringLiteral("ตุลาคม 2548"));

    // Picking a day in the calendar sets the field.
    auto* days = calendar->findChild<QTableView*>();
    QVERIFY(days);
    QModelIndex fifth;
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
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(shownText(&picker), QStringLiteral("05/10/2548"));
    QCOMPARE(picker.date(), QDate(2005, 10, 5));
}

void TestThaiDateEdit::memberWindowShowsAndStoresTheDates()
{
    TestDatabase db;
    db.addMemberType(QStringLiteral("01"), QStringLiteral("รายเดือน"), Money::fromBaht(12), Money());
    db.addMember(QStringLiteral("00101"), QStringLiteral("เดิม"), QStringLiteral("01"));
    ExecuteSql(QStringLiteral("Update Member Set MemRegDate = '2004-02-29' Where MemID = '00101'"));
    FakeClock clock(QDateTime(QDate(2005, 9, 21), QTime(14, 5)));
    ScriptedMessages messages;
    frmMember window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    makeCurrent(window, 0);
    press(&window, Qt::Key_F3);
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("29/02/2547"));

    typeDate(window.dtpRegDate(), QStringLiteral("15012548"));
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("15/01/2548"));
    press(&window, Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList());
    const auto saved = Members::find(QStringLiteral("00101"));
    QVERIFY(saved);
    QCOMPARE(saved->regDate, QDate(2005, 1, 15));

    press(&window, Qt::Key_F2); // New
    QCOMPARE(shownText(window.dtpRegDate()), QStringLiteral("21/09/2548"));
    QCOMPARE(shownText(window.dtpLastDate()), QStringLiteral("21/09/2548"));
    window.close();
}

QTEST_MAIN(TestThaiDateEdit)
#include "tst_thaidateedit.moc"
