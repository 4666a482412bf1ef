/*
 * Runs the desk's rental window against a second writer on the same database file and checks that
 * each write this operator starts is checked again against what the file holds when it lands. Shop
 * gathers the test database, fake clock, scripted message boxes, the OtherCounter connection and
 * the window. Each test opens a dialog, mode or alert from the board and lets OtherCounter write
 * raw SQL before the click that commits. It then compares the Computer and statement tables, the
 * board's cells and buttons, and the one message shown. cleanup fails any test that leaves a
 * window open.
 */
#include "desk/board/frmcomin.h"
#include "desk/board/frmpaycom.h"
#include "desk/board/frmrent.h"
#include "desk/board/frmshowmessage.h"
#include "desk/board/stationbuttonbar.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// Two counters on one shop: the other counter is a second connection to the same file that acts
// between what this operator saw on the board and the click that would write.
class TestCounterConflicts : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test; each test closes its window before Shop is destroyed, so any window
    // still listed here was left behind.
    void cleanup();

    void stationTakenBeforeCheckInOk();
    void memberCheckedInElsewhereBeforeOk();
    void rentalEndedBeforePayOk_data();
    void rentalEndedBeforePayOk();
    void rentalEndedBeforeDeleteConfirmed_data();
    void rentalEndedBeforeDeleteConfirmed();
    void rentalEndedBeforeMoveLands_data();
    void rentalEndedBeforeMoveLands();
    void moveTargetTakenBeforeItLands();
    void extraTimeForARentalMovedElsewhere();
    void minuteTickShowsTheOtherCountersWork();
};

namespace {

// Now is the fake clock's time; CheckIn plus a 60-minute booking gives a rental about 94 minutes
// in at Now, so it is already due.
const QDateTime CheckIn(QDate(2005, 9, 21), QTime(14, 5, 30));
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 40, 10));

// The other counter: its own connection to the shop's file, writing as another program would.
class OtherCounter
{
public:
    // Opens a second named connection to the file. The 5000 ms busy timeout lets its writes wait
    // out the window's own transactions, and a failed open ends the whole run.
    explicit OtherCounter(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            qFatal("other counter: %s", qPrintable(db.lastError().text()));
    }
    // Closes through a temporary handle that is gone before removeDatabase, so no live handle
    // still holds the name.
    ~OtherCounter()
    {
        QSqlDatabase::database(Name).close();
        QSqlDatabase::removeDatabase(Name);
    }

    // Binds values by position in order; any failed statement ends the run, so a test never goes
    // on as if the other counter had written.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(Name));
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("other counter: %s", qPrintable(query.lastError().text()));
    }

    // Seats a rental directly: status '1' marks the station occupied, ComTimeLock 0 books no time,
    // and the check-in is fixed shortly before Now. An empty custId gives a rental with no member.
    void checkIn(const QString& comId, const QString& custId, const QString& custName)
    {
        exec(QStringLiteral("Update Computer Set CustID = ?, CustName = ?, ComChkIn = '2005-09-21 15:39:00',"
                            " ComRecSts = '1', ComTimeLock = 0 Where ComID = ?"),
             {custId, custName, comId});
    }
    // What the other counter does to the rental on `comId` (paid, cancelled, moved to 04, or paid and
    // the station taken again at once).
    void act(const QString& what, const QString& comId)
    {
        if (what == QLatin1String("paid") || what == QLatin1String("paid and taken again")) {
            // Writes statement number 20050000001, which the data rows expect, then frees the
            // station; the rental on the board is gone although nothing on screen changed.
            exec(QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                                " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values ('20050000001',"
                                " '20050921', '00010', 'Anan', ?, '2005-09-21 14:05:30', '2005-09-21 15:40:00', 95,"
                                " 32, 0, 32)"),
                 {comId});
            exec(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
            // Seating at once leaves station 01 occupied again, but by a different rental with
            // customer Next, so the occupied flag alone no longer tells whether the rental on
            // screen still stands.
            if (what == QLatin1String("paid and taken again"))
                checkIn(comId, QStringLiteral(""), QStringLiteral("Next"));
        } else if (what == QLatin1String("cancelled")) {
            exec(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmCustName, StmComID,"
                                " StmTimeIn, StmTimeOut, StmTimeUse, StmAmt, StmResn) Values ('20050000001', '20050921',"
                                " '00010', 'Anan', ?, '2005-09-21 14:05:30', '2005-09-21 15:40:00', 95, 32, '***')"),
                 {comId});
            exec(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
        } else if (what == QLatin1String("moved")) {
            // Copies customer, name and check-in from comId to station 04 and marks 04 occupied,
            // then frees comId; ComTimeLock is not copied, so 04 keeps its own booked time.
            exec(QStringLiteral("Update Computer Set CustID = (Select CustID From Computer Where ComID = ?),"
                                " CustName = (Select CustName From Computer Where ComID = ?),"
                                " ComChkIn = (Select ComChkIn From Computer Where ComID = ?), ComRecSts = '1'"
                                " Where ComID = '04'"),
                 {comId, comId, comId});
            exec(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
        } else {
            qFatal("unknown act");
        }
    }

private:
    // One connection name shared by the constructor, exec and the destructor.
    static inline const QString Name = QStringLiteral("other counter");
};

// Members are built in declaration order, so db exists before OtherCounter opens db.path(); answer
// rejects any dialog unless a test replaces it.
struct Shop
{
    TestDatabase db;
    FakeClock clock{Now};
    ScriptedMessages messages;
    OtherCounter other{db.path()};
    FrmRent window;
    std::function<void(QDialog&)> answer = [](QDialog& dialog) { dialog.reject(); };

    Shop()
    {
        db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
        db.addMemberType(QStringLiteral("01"), QStringLiteral("student"), Money::fromBaht(15), Money());
        // Member 00010, Anan, is the customer the tests seat and look up.
        db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("01"));
    }
    void open()
    {
        // The dialogs are shown and worked by keys and clicks, as the operator does.
        window.setDialogRunner([this](QDialog& dialog) {
            // The runner shows each dialog, makes it active and waits for it, so key clicks sent
            // to focusWidget land inside it, then hands it to answer.
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (!QTest::qWaitForWindowActive(&dialog))
                qWarning("dialog not active");
            answer(dialog);
        });
        window.setBeeper([] {});
        window.load();
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QToolButton* station(const char* key) const { return window.stationButtons()->button(QLatin1String(key)); }
    // Finds the toolbar action by object name and clicks its button, as the operator's mouse
    // would.
    void clickCommand(const char* key)
    {
        QAction* action = window.commandBar()->findChild<QAction*>(QLatin1String(key));
        QTest::mouseClick(window.commandBar()->widgetForAction(action), Qt::LeftButton);
    }
    // What the board shows of a station: code, name and the button's picture.
    QString shown(const char* key) const
    {
        // Gives code|name|occupied or free, each trimmed; a walk-in has an empty code, so its text
        // starts with the bar, and an empty station reads ||free.
        const QString k = QLatin1String(key);
        return window.cellText(k, FrmRent::ColCode).trimmed() + QLatin1Char('|') +
               window.cellText(k, FrmRent::ColName).trimmed() + QLatin1Char('|') +
               (StationButtonBar::image(station(key)) == StationButtonBar::Occupied ? QStringLiteral("occupied")
                                                                                     : QStringLiteral("free"));
    }
};

// Reads through the window's shared connection, so it sees what both counters committed; the
// fields are custId|name|check-in|status, and section 3 is the '1' or '0' occupied flag.
QString stationRow(const QString& comId)
{
    QSqlQuery row = OpenRecordset(
        QStringLiteral("Select CustID, CustName, ComChkIn, ComRecSts From Computer Where ComID = ?"), {comId});
    row.next();
    return QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                       row.value(3).toString()}
        .join(QLatin1Char('|'));
}

// Space-joined statement numbers in order; an empty table gives an empty string.
QString numbers(const QString& table)
{
    QStringList ids;
    QSqlQuery rows = OpenRecordset(QStringLiteral("Select StmID From ") + table + QStringLiteral(" Order By StmID"));
    while (rows.next())
        ids << rows.value(0).toString();
    return ids.join(QLatin1Char(' '));
}

} // namespace

void TestCounterConflicts::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestCounterConflicts::stationTakenBeforeCheckInOk()
{
    Shop shop;
    // Answers the check-in dialog opened by clicking COM05; Tab moves focus to the next field
    // before the name is typed.
    shop.answer = [&](QDialog& dialog) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Somchai"));
        // The other counter seats its customer while this operator is typing.
        shop.other.checkIn(QStringLiteral("05"), QStringLiteral(""), QStringLiteral("Ploy"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
    };
    shop.open();
    QTest::mouseClick(shop.station("COM05"), Qt::LeftButton);

    // Ploy's rental stands untouched and only one station is occupied, so the OK did not seat
    // Somchai anywhere.
    QCOMPARE(stationRow(QStringLiteral("05")), QStringLiteral("|Ploy|2005-09-21 15:39:00|1"));
    QCOMPARE(shop.db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
    QCOMPARE(shop.shown("COM05"), QStringLiteral("|Ploy|occupied"));
    QCOMPARE(shop.station("COM05")->toolTip(), QStringLiteral("Ploy"));
    // The one info message names com-05.
    QCOMPARE(shop.messages.infos(), QStringList{QStringLiteral("เครื่อง com-05 เพิ่งมีผู้ใช้งานจากเครื่องอื่น")});
    shop.window.close();
}

// The duplicate check runs again inside the check-in: the member sat down at another counter after
// the code was looked up here.
void TestCounterConflicts::memberCheckedInElsewhereBeforeOk()
{
    Shop shop;
    shop.answer = [&](QDialog& dialog) {
        // Return after the member code runs the first lookup while Anan is still free; the other
        // counter then seats Anan on 07 before OK.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00010"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        shop.other.checkIn(QStringLiteral("07"), QStringLiteral("00010"), QStringLiteral("Anan"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
    };
    shop.open();
    QTest::mouseClick(shop.station("COM05"), Qt::LeftButton);

    // Station 05 stays free and 07 is the only occupied one, so the second check refused the write
    // instead of seating Anan twice.
    QCOMPARE(stationRow(QStringLiteral("05")).section(QLatin1Char('|'), 3), QStringLiteral("0"));
    QCOMPARE(shop.db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
    QCOMPARE(shop.shown("COM05"), QStringLiteral("||free"));
    QCOMPARE(shop.shown("COM07"), QStringLiteral("00010|Anan|occupied"));
    QCOMPARE(shop.messages.errors(), QStringList{frmComIn::DuplicateMessage});
    shop.window.close();
}

// Shared by the pay, delete and move tests; act names one of OtherCounter::act's cases, and
// station04 is occupied only when the rental was moved there.
void TestCounterConflicts::rentalEndedBeforePayOk_data()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("statements");  // numbers in Statement afterwards
    QTest::addColumn<QString>("cancelled");   // numbers in StatementDelete afterwards
    QTest::addColumn<QString>("station01");   // what the board shows of station 01 afterwards
    QTest::addColumn<QString>("station04");

    QTest::newRow("paid") << "paid" << "20050000001" << "" << "||free" << "||free";
    QTest::newRow("cancelled") << "cancelled" << "" << "20050000001" << "||free" << "||free";
    QTest::newRow("moved") << "moved" << "" << "" << "||free" << "00010|Anan|occupied";
    // Station 01 shows Next, so the board reloaded the station rather than only clearing the row
    // it had.
    QTest::newRow("paid, then a new customer") << "paid and taken again" << "20050000001" << "" << "|Next|occupied"
                                               << "||free";
}

void TestCounterConflicts::rentalEndedBeforePayOk()
{
    QFETCH(QString, act);
    QFETCH(QString, statements);
    QFETCH(QString, cancelled);
    QFETCH(QString, station01);
    QFETCH(QString, station04);
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn);
    // Types a discount of 2 into the pay dialog opened by the Pay command, lets the other counter
    // end the rental, then confirms.
    shop.answer = [&](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount")), QStringLiteral("2"));
        shop.other.act(act, QStringLiteral("01"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdPayOK")), Qt::LeftButton);
    };
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    shop.clickCommand("Pay");

    // Only the other counter's statement or cancellation exists and no payment row was added, so
    // the pay wrote nothing for the rental it had shown.
    QCOMPARE(numbers(QStringLiteral("Statement")), statements);
    QCOMPARE(numbers(QStringLiteral("StatementDelete")), cancelled);
    QCOMPARE(shop.db.count(QStringLiteral("StatementPayment")), 0);
    QCOMPARE(shop.shown("COM01"), station01);
    QCOMPARE(shop.shown("COM04"), station04);
    QCOMPARE(shop.messages.infos(), QStringList{FrmRent::GoneMessage});
    shop.window.close();
}

void TestCounterConflicts::rentalEndedBeforeDeleteConfirmed_data()
{
    // Adds the same columns and rows as the pay test.
    rentalEndedBeforePayOk_data();
}

void TestCounterConflicts::rentalEndedBeforeDeleteConfirmed()
{
    QFETCH(QString, act);
    QFETCH(QString, statements);
    QFETCH(QString, cancelled);
    QFETCH(QString, station01);
    QFETCH(QString, station04);
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    // The hook fires when the delete's question box appears, so the other counter acts between the
    // question and the Yes that follows.
    shop.messages.onShow([&](const MessageRecord& record) {
        if (record.kind == MessageRecord::Question)
            shop.other.act(act, QStringLiteral("01"));
    });
    shop.messages.answer(Messages::Yes);
    // F4 on the board asks to delete the selected COM01 rental.
    QTest::keyClick(shop.window.boardView(), Qt::Key_F4);

    QCOMPARE(numbers(QStringLiteral("Statement")), statements);
    QCOMPARE(numbers(QStringLiteral("StatementDelete")), cancelled);
    QCOMPARE(shop.shown("COM01"), station01);
    QCOMPARE(shop.shown("COM04"), station04);
    QCOMPARE(shop.messages.infos(), QStringList{FrmRent::GoneMessage});
    shop.window.close();
}

void TestCounterConflicts::rentalEndedBeforeMoveLands_data()
{
    rentalEndedBeforePayOk_data();
}

void TestCounterConflicts::rentalEndedBeforeMoveLands()
{
    QFETCH(QString, act);
    QFETCH(QString, station01);
    QFETCH(QString, station04);
    Shop shop;
    // A 60-minute booking; F3 below enters move mode for the selected row.
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn, 60);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    QTest::keyClick(shop.window.boardView(), Qt::Key_F3);
    QVERIFY(shop.window.inMoveMode());
    // The rental ends while move mode is waiting for a target.
    shop.other.act(act, QStringLiteral("01"));
    QTest::mouseClick(shop.station("COM08"), Qt::LeftButton);

    QVERIFY(!shop.window.inMoveMode());
    // COM08 stays free and move mode ends, so a move whose source is gone lands nowhere.
    QCOMPARE(stationRow(QStringLiteral("08")).section(QLatin1Char('|'), 3), QStringLiteral("0"));
    QCOMPARE(shop.shown("COM08"), QStringLiteral("||free"));
    QCOMPARE(shop.shown("COM01"), station01);
    QCOMPARE(shop.shown("COM04"), station04);
    QCOMPARE(shop.messages.infos(), QStringList{FrmRent::GoneMessage});
    shop.window.close();
}

void TestCounterConflicts::moveTargetTakenBeforeItLands()
{
    Shop shop;
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn, 60);
    shop.open();
    shop.window.selectBoardRow(QStringLiteral("COM01"));
    QTest::keyClick(shop.window.boardView(), Qt::Key_F3);
    // The target is seated after F3 and before the click that picks it.
    shop.other.checkIn(QStringLiteral("08"), QStringLiteral(""), QStringLiteral("Ploy"));
    QTest::mouseClick(shop.station("COM08"), Qt::LeftButton);

    // Both rows are unchanged, so the refused move touched neither station.
    QCOMPARE(stationRow(QStringLiteral("01")), QStringLiteral("00010|Anan|2005-09-21 14:05:30|1"));
    QCOMPARE(stationRow(QStringLiteral("08")), QStringLiteral("|Ploy|2005-09-21 15:39:00|1"));
    QVERIFY(!shop.window.inMoveMode());
    QCOMPARE(shop.shown("COM01"), QStringLiteral("00010|Anan|occupied"));
    QCOMPARE(shop.shown("COM08"), QStringLiteral("|Ploy|occupied"));
    // The rental stays red: the board's alert state is kept for a rental that did not change.
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    // The selection and the Pay command stay on COM01, so the operator can carry on with the
    // rental.
    QCOMPARE(shop.window.selectedKey(), QStringLiteral("COM01"));
    QVERIFY(shop.window.commandEnabled(QStringLiteral("Pay")));
    QCOMPARE(shop.messages.infos(), QStringList{QStringLiteral("เครื่อง com-08 เพิ่งมีผู้ใช้งานจากเครื่องอื่น")});
    shop.window.close();
}

// The alert's extra time goes only to the rental it was raised for, wherever another counter put it.
void TestCounterConflicts::extraTimeForARentalMovedElsewhere()
{
    Shop shop;
    // Checked in exactly 60 minutes before Now with 60 booked, so the first tick finds it due and
    // raises one alert.
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), Now.addSecs(-3600), 60);
    shop.open();
    shop.window.timerTick();
    QList<frmShowMessage*> alerts = shop.window.findChildren<frmShowMessage*>();
    QCOMPARE(alerts.size(), 1);
    // The rental is moved to 04 while the alert is still open.
    shop.other.act(QStringLiteral("moved"), QStringLiteral("01"));
    alerts.first()->findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(0, 30));
    QTest::mouseClick(alerts.first()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);

    // The only nonzero lock is the freed 01 row still holding 60. The 30 minutes went to neither
    // station, and 04 has none because a move copies no booked time.
    QCOMPARE(shop.db.count(QStringLiteral("Computer"), QStringLiteral("ComTimeLock <> 0")), 1);
    QCOMPARE(SelectValue(QStringLiteral("Select ComTimeLock From Computer Where ComID = '01'")).toInt(), 60);
    QCOMPARE(shop.shown("COM01"), QStringLiteral("||free"));
    QCOMPARE(shop.shown("COM04"), QStringLiteral("00010|Anan|occupied"));
    QTRY_VERIFY(!alerts.first()->isVisible());
    shop.window.close();
}

void TestCounterConflicts::minuteTickShowsTheOtherCountersWork()
{
    Shop shop;
    // 01 is about 94 minutes into a 60-minute booking, so it opens red; 02 is a walk-in with no
    // booked time.
    shop.db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), CheckIn, 60);
    shop.db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), CheckIn);
    shop.open();
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    shop.other.act(QStringLiteral("moved"), QStringLiteral("02"));
    shop.other.checkIn(QStringLiteral("09"), QStringLiteral(""), QStringLiteral("Ploy"));
    // 150 booked minutes show as 02.30 on the board, and 94 minutes used is no longer due.
    shop.other.exec(QStringLiteral("Update Computer Set ComTimeLock = 150 Where ComID = '01'"));
    shop.window.timerTick();

    QCOMPARE(shop.shown("COM02"), QStringLiteral("||free"));
    QCOMPARE(shop.shown("COM04"), QStringLiteral("|walk-in|occupied"));
    QCOMPARE(shop.shown("COM09"), QStringLiteral("|Ploy|occupied"));
    // Extra time given elsewhere: the booked time shows and the row is no longer due.
    QCOMPARE(shop.window.cellText(QStringLiteral("COM01"), FrmRent::ColHours), QStringLiteral("02.30"));
    QCOMPARE(shop.window.rowColor(QStringLiteral("COM01")), FrmRent::ColorBlack);
    // Another counter's settings: a new station count gives a new board.
    shop.other.exec(QStringLiteral("Update CafeSetup Set CafeComNum = 12"));
    shop.window.timerTick();
    // The tick rebuilds the board with 12 rows and reloads the rentals, so Ploy still shows on
    // COM09.
    QCOMPARE(shop.window.board()->rowCount(), 12);
    QCOMPARE(shop.shown("COM09"), QStringLiteral("|Ploy|occupied"));
    // None of the other counter's changes raised a message box.
    QVERIFY(shop.messages.records().isEmpty());
    shop.window.close();
}

QTEST_MAIN(TestCounterConflicts)
#include "tst_counterconflicts.moc"
