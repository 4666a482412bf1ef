/*
 * Qt Test cases for the rental rules and the counter's database commands. The pure rules are
 * checked through data-driven pairs of `_data` and test slots: rent raised to whole baht, minutes
 * counted with seconds dropped, statement numbers per year and per table, rates for walk-ins and
 * members, and discount text. The database tests each build a TestDatabase and seed it with
 * helpers such as occupy and addMember. They then run a command through CounterConnection and read
 * the station and statement rows back. A bill from PrepareCheckOut is passed on to RecordPayment,
 * so several tests change the station in between to check that the payment is refused. The
 * anonymous helpers snapshot rows to show a refused command wrote nothing, and count committed
 * write transactions on either SQLite or a server.
 */
#include "domain/rentals.h"
#include "domain/usagehistory.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/testdatabase.h"

#include <QSqlDriver>
#include <QTest>

#include <functional>
#include <sqlite3.h>

namespace {

// Every timestamp in these tests uses this one form, which is also the text the statement rows are
// compared against; text in any other form gives an invalid QDateTime.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Turns a decimal literal into Money; value() is taken without a check, so every literal in the
// rows must parse.
Money baht(const char* text)
{
    return Money::parse(QLatin1String(text)).value();
}

// Returns one column of the Computer row for comId; the id is a bound value, while the column name
// is spliced into the SQL text.
QVariant stationField(const QString& comId, const QString& field)
{
    // Field names come from the tests themselves.
    return SelectValue(QStringLiteral("Select ") + field + QStringLiteral(" From Computer Where ComID = ?"), {comId});
}

// The write transactions `command` commits on the station and statement tables: SQLite's commit
// hook on a file; on a server, triggers note the id of each transaction that writes them (other
// tests write to the same server meanwhile).
int writingTransactions(const std::function<void()>& command)
{
    // On a server the counting lives in the database: a table for ids, a trigger function that
    // stores the current transaction id, and one statement-level trigger on each watched table.
    if (TestDatabase::onServer()) {
        ExecuteSql(QStringLiteral("Create Table WrittenBy (Xid bigint)"));
        ExecuteSql(
            QStringLiteral("Create Function noteWriter() Returns trigger Language plpgsql As"
                           " $$ Begin Insert Into WrittenBy Values (txid_current()); Return Null; End $$"));
        // Only transactions that write one of these four tables add a WrittenBy row, so writes
        // elsewhere on the server are not counted.
        for (const QString& table : {QStringLiteral("Computer"), QStringLiteral("Statement"),
                                     QStringLiteral("StatementPayment"), QStringLiteral("StatementDelete")})
            ExecuteSql(QStringLiteral("Create Trigger noteWriter After Insert Or Update Or Delete On %1"
                                      " For Each Statement Execute Function noteWriter()")
                           .arg(table));
        command();
        // A statement-level trigger fires once per statement, so one transaction can leave several
        // rows with the same id. For example, a payment that updates Computer and inserts into
        // Statement and StatementPayment leaves three rows with one Xid, and Count(Distinct Xid)
        // gives 1.
        return SelectValue(QStringLiteral("Select Count(Distinct Xid) From WrittenBy")).toInt();
    }
    // The Qt SQLite driver's handle is a QVariant holding the native sqlite3 pointer, so its data
    // is read as a sqlite3* to reach the connection.
    const QVariant handle = SharedConnection().driver()->handle();
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    int commits = 0;
    // The hook runs at each commit on that native connection and increments the counter passed as
    // its context; returning 0 lets the commit go ahead, because a nonzero return would turn it
    // into a rollback.
    sqlite3_commit_hook(
        db,
        [](void* counter) {
            ++*static_cast<int*>(counter);
            return 0;
        },
        &commits);
    command();
    // The hook is cleared before returning because its context points at the local counter, which
    // ends with this call.
    sqlite3_commit_hook(db, nullptr, nullptr);
    return commits;
}

// Every station row as a text, and the record's rows: what a refused command must leave as it was.
QStringList shopRows()
{
    // Rows are ordered by ComID so that two snapshots compare line by line; the seven columns hold
    // who has each station, its times, its lock and its status.
    QStringList rows;
    QSqlQuery query = OpenRecordset(QStringLiteral("Select ComID, CustID, CustName, ComChkIn, ComChkOut,"
                                                   " ComTimeLock, ComRecSts From Computer Order By ComID"));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    // The AuditLog row count is appended, so a command that wrote only a record line still shows
    // up as a change.
    rows << QStringLiteral("record rows: %1")
                .arg(SelectValue(QStringLiteral("Select Count(*) From AuditLog")).toInt());
    return rows;
}

} // namespace

// Each private slot is one Qt Test case; a slot with a `_data` partner runs once per row added
// there and reads the columns with QFETCH.
class TestRentals : public QObject
{
    Q_OBJECT

private slots:
    void computeRent_data();
    void computeRent();
    void valueRental_data();
    void valueRental();
    void minutesUsedAtCheckOut_data();
    void minutesUsedAtCheckOut();
    void statementNumber_data();
    void statementNumber();
    void customerRates_data();
    void customerRates();
    void discountReading_data();
    void discountReading();

    void checkInWritesTheStation();
    void memberLookupAtCheckIn();
    void paymentWritesStatementAndFreesStation();
    void paymentCarriesOverMidnightToThePaymentDay();
    void paymentMethodIsStoredBesideTheStatement();
    void paymentAfterWhatHappenedSinceTheValuation_data();
    void paymentAfterWhatHappenedSinceTheValuation();
    void missingStationRowWritesNothing();
    void stationAboveTheCountTakesNoRental();
    void commandIsAllOrNothing_data();
    void commandIsAllOrNothing();
    void cancellationAtShopRateWithItsOwnNumbering();
    void moveCarriesTheRental();
    void refusedMoveWritesNothing_data();
    void refusedMoveWritesNothing();
    void everyCommandCommitsOnce_data();
    void everyCommandCommitsOnce();
    void serverKeepsItsPreparedStatements();
    void stationsDueOnMinuteBoundaries();
    void extraTimeOnlyForTheSameRental();
    void usageHistoryRows();
};

void TestRentals::computeRent_data()
{
    // Rent is the hourly rate times minutes over 60, raised to the next whole baht, then lifted to
    // the minimum when it falls below it.
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<Money>("rate");
    QTest::addColumn<Money>("minimum");
    QTest::addColumn<Money>("rent");

    // 20 x 95/60 = 31.67, raised to 32, which is above the minimum of 10.
    QTest::newRow("95 min at 20, min 10: 31.6667 raised") << qint64(95) << baht("20") << baht("10") << baht("32");
    // Zero minutes give zero rent, so the minimum of 10 is charged.
    QTest::newRow("0 min: the minimum") << qint64(0) << baht("20") << baht("10") << baht("10");
    QTest::newRow("0 min, no minimum") << qint64(0) << baht("20") << baht("0") << baht("0");
    QTest::newRow("60 min at 20: nothing added") << qint64(60) << baht("20") << baht("0") << baht("20");
    // A single minute past the hour already costs a whole extra baht: 20 x 61/60 = 20.33 becomes
    // 21.
    QTest::newRow("61 min at 20: 20.333 raised") << qint64(61) << baht("20") << baht("0") << baht("21");
    // 15 x 10/60 = 2.5, raised to 3, but the type's minimum of 20 wins.
    QTest::newRow("member type 15/20, 10 min") << qint64(10) << baht("15") << baht("20") << baht("20");
    QTest::newRow("minimum above the rent") << qint64(30) << baht("20") << baht("50") << baht("50");
    // 12.5 x 10/60 = 2.08, raised to 3.
    QTest::newRow("fractional rate") << qint64(10) << baht("12.5") << baht("0") << baht("3");
    // 30 x 62/60 is 31.000000000000004 in double: currency rounding keeps it at 31.
    QTest::newRow("double noise is not a started baht") << qint64(62) << baht("30") << baht("0") << baht("31");
    // 20 x 5/60 = 1.67 raises to 2, which is below the minimum; the minimum is charged as given,
    // 10.5, and is not raised to a whole baht.
    QTest::newRow("fractional minimum stands") << qint64(5) << baht("20") << baht("10.5") << baht("10.5");
    // A negative count from a clock set back gives no rent rather than a negative one.
    QTest::newRow("clock set back counts nothing") << qint64(-5) << baht("20") << baht("0") << baht("0");
}

void TestRentals::computeRent()
{
    QFETCH(qint64, minutes);
    QFETCH(Money, rate);
    QFETCH(Money, minimum);
    QFETCH(Money, rent);
    // ComputeRent takes minutes, rate and minimum in that order and returns the final rent with
    // the minimum already applied.
    QCOMPARE(ComputeRent(minutes, rate, minimum), rent);
}

void TestRentals::valueRental_data()
{
    QTest::addColumn<QDateTime>("checkIn");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<Money>("rent");

    // Every row is valued at the rates set in valueRental: 15 per hour and a minimum of 20.
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:05:30"));
    // 14:05:30 to 15:40:10 counts 14:05 to 15:40, which is 95 minutes; 15 x 95/60 = 23.75 raises
    // to 24.
    QTest::newRow("95 min at 15, min 20: 23.75 raised")
        << checkIn << at(QStringLiteral("2005-09-21 15:40:10")) << qint64(95) << baht("24");
    QTest::newRow("within the first minute: the minimum")
        << checkIn << at(QStringLiteral("2005-09-21 14:05:59")) << qint64(0) << baht("20");
    // An invalid check-in or an invalid moment gives zero minutes instead of an error, so the
    // charge falls to the minimum.
    QTest::newRow("unreadable check-in: the minimum")
        << QDateTime() << at(QStringLiteral("2005-09-21 15:40:10")) << qint64(0) << baht("20");
    QTest::newRow("no moment to value at: the minimum") << checkIn << QDateTime() << qint64(0) << baht("20");
}

void TestRentals::valueRental()
{
    QFETCH(QDateTime, checkIn);
    QFETCH(QDateTime, moment);
    QFETCH(qint64, minutes);
    QFETCH(Money, rent);
    // RentRates is given as rate, then minimum, matching the 15 and 20 named in the rows.
    const RentalCharge charge = ValueRental(checkIn, moment, RentRates{baht("15"), baht("20")});
    QCOMPARE(charge.minutes, minutes);
    QCOMPARE(charge.rent, rent);
}

void TestRentals::minutesUsedAtCheckOut_data()
{
    QTest::addColumn<QString>("checkIn");
    QTest::addColumn<QString>("checkOut");
    QTest::addColumn<qint64>("minutes");

    // Minutes are counted on the clock face, not from elapsed seconds: 14:05:59 to 14:06:01 is
    // only two seconds but crosses a minute, so it counts 1.
    QTest::newRow("seconds dropped: 2 s is one minute") << "2005-09-21 14:05:59" << "2005-09-21 14:06:01" << qint64(1);
    // 14:05:00 to 14:05:59 stays inside one minute, so it counts 0.
    QTest::newRow("59 s in one minute is none") << "2005-09-21 14:05:00" << "2005-09-21 14:05:59" << qint64(0);
    QTest::newRow("worked example") << "2005-09-21 14:05:30" << "2005-09-21 15:40:10" << qint64(95);
    // The date is part of the count, so 23:50 to 00:10 on the next day is 20 minutes, not a
    // negative number.
    QTest::newRow("over midnight") << "2005-09-21 23:50:40" << "2005-09-22 00:10:05" << qint64(20);
}

void TestRentals::minutesUsedAtCheckOut()
{
    QFETCH(QString, checkIn);
    QFETCH(QString, checkOut);
    QFETCH(qint64, minutes);
    TestDatabase db;
    // An empty customer code makes this a walk-in; occupy writes the check-in straight into the
    // station row.
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), at(checkIn));
    // PrepareCheckOut gives nullopt when the station cannot be valued, so the bill is checked
    // before it is read.
    const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), at(checkOut));
    QVERIFY(bill);
    QCOMPARE(bill->minutes, minutes);
}

void TestRentals::statementNumber_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("next");

    // A number is the four-digit year followed by a zero-padded seven-digit count, eleven digits
    // in all; the first one in 2005 is 20050000001.
    const QDate in2005(2005, 9, 21);
    QTest::newRow("empty table") << "Statement" << QStringList() << in2005 << "20050000001";
    QTest::newRow("runs on in the year") << "Statement" << QStringList{QStringLiteral("20050000001")} << in2005
                                         << "20050000002";
    // The padding keeps the length fixed, so 20050000009 is followed by 20050000010.
    QTest::newRow("9 then 10 keeps eleven digits")
        << "Statement" << QStringList{QStringLiteral("20050000008"), QStringLiteral("20050000009")} << in2005
        << "20050000010";
    // When today's year is later than the year of the largest number, the count restarts at 1 in
    // the new year.
    QTest::newRow("new year restarts") << "Statement" << QStringList{QStringLiteral("20050001234")} << QDate(2006, 1, 1)
                                       << "20060000001";
    QTest::newRow("new year continues once it has a number")
        << "Statement" << QStringList{QStringLiteral("20050001234"), QStringLiteral("20060000001")} << QDate(2006, 1, 1)
        << "20060000002";
    // A number from a year later than today is still the largest, so it is continued rather than
    // restarted: 20060000005 gives 20060000006 even on a 2005 date.
    QTest::newRow("a later year's number is continued")
        << "Statement" << QStringList{QStringLiteral("20060000005")} << in2005 << "20060000006";
    // StatementDelete keeps its own series, and its next number does not depend on Statement.
    QTest::newRow("cancellations numbered on their own")
        << "StatementDelete" << QStringList{QStringLiteral("20050000003")} << in2005 << "20050000004";
}

void TestRentals::statementNumber()
{
    QFETCH(QString, table);
    QFETCH(QStringList, existing);
    QFETCH(QDate, today);
    QFETCH(QString, next);
    TestDatabase db;
    // The other table holds a larger number that must not be taken.
    const QString other = table == QLatin1String("Statement") ? QStringLiteral("StatementDelete") : QStringLiteral("Statement");
    // The serial 9999999 is above every expected number, so any case that read the other table
    // would produce a wrong result.
    ExecuteSql(QStringLiteral("Insert Into ") + other + QStringLiteral(" (StmID, StmDate, StmComID) Values ('20059999999', '20050101', '01')"));
    for (const QString& id : existing)
        ExecuteSql(QStringLiteral("Insert Into ") + table + QStringLiteral(" (StmID, StmDate, StmComID) Values (?, '20050101', '01')"),
                   {id});
    const StatementTable which = table == QLatin1String("Statement") ? StatementTable::Statement : StatementTable::StatementDelete;
    // The table is passed as an enum, so the SQL text is never built from the test's string.
    QCOMPARE(NextStatementNumber(CounterConnection(), which, today), next);
}

void TestRentals::customerRates_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<QString>("custId");
    QTest::addColumn<Money>("rate");
    QTest::addColumn<Money>("minimum");

    // The shop is 18 per hour with a minimum of 5; type 01 is 15/20 and type 02 is 40/30, as
    // customerRates sets them up.
    QTest::newRow("walk-in: the shop's") << true << "" << baht("18") << baht("5");
    QTest::newRow("member: the type's") << true << "00010" << baht("15") << baht("20");
    QTest::newRow("member of a dearer type") << true << "00011" << baht("40") << baht("30");
    // Member 00012 points at type 07, which has no row, so the shop's rates apply.
    QTest::newRow("member whose type is gone") << true << "00012" << baht("18") << baht("5");
    QTest::newRow("code of no member") << true << "99999" << baht("18") << baht("5");
    // Without a settings row the shop's rates default to 20 per hour with no minimum.
    QTest::newRow("no settings row") << false << "" << baht("20") << baht("0");
    // ab1 is on file only as AB1, so with no exact form the code is matched regardless of letter
    // case.
    QTest::newRow("member in other letters") << true << "ab1" << baht("15") << baht("20");
    // With both cd1 (type 01) and CD1 (type 02) on file, an exact match decides which member is
    // meant.
    QTest::newRow("both forms on file: exact, small") << true << "cd1" << baht("15") << baht("20");
    QTest::newRow("both forms on file: exact, capitals") << true << "CD1" << baht("40") << baht("30");
    // ef1 is on file exactly but its type 07 is missing; the shop's rates apply, and EF1's type 02
    // is not used in its place.
    QTest::newRow("exact member's type gone: shop's") << true << "ef1" << baht("18") << baht("5");
}

void TestRentals::customerRates()
{
    QFETCH(bool, settings);
    QFETCH(QString, custId);
    QFETCH(Money, rate);
    QFETCH(Money, minimum);
    TestDatabase db;
    if (settings)
        db.setSettings(QStringLiteral("shop"), baht("18"), baht("5"), 10);
    db.addMemberType(QStringLiteral("01"), QStringLiteral("student"), baht("15"), baht("20"));
    db.addMemberType(QStringLiteral("02"), QStringLiteral("night"), baht("40"), baht("30"));
    db.addMember(QStringLiteral("00010"), QStringLiteral("A"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00011"), QStringLiteral("B"), QStringLiteral("02"));
    db.addMember(QStringLiteral("00012"), QStringLiteral("C"), QStringLiteral("07"));
    db.addMember(QStringLiteral("AB1"), QStringLiteral("D"), QStringLiteral("01"));
    db.addMember(QStringLiteral("cd1"), QStringLiteral("E"), QStringLiteral("01"));
    db.addMember(QStringLiteral("CD1"), QStringLiteral("F"), QStringLiteral("02"));
    db.addMember(QStringLiteral("ef1"), QStringLiteral("G"), QStringLiteral("07"));
    db.addMember(QStringLiteral("EF1"), QStringLiteral("H"), QStringLiteral("02"));
    const RentRates rates = CustomerRates(CounterConnection(), custId);
    QCOMPARE(rates.rate, rate);
    QCOMPARE(rates.minimum, minimum);
    // The running rentals are valued the same way, all at once.
    const RentRates shop = ShopRates(CounterConnection());
    // The bulk form takes a list of codes plus the shop rates as the fallback and returns a hash
    // keyed by each code as given; 'aB1' resolves to AB1's type 01 just as the single lookup does.
    const QHash<QString, RentRates> all = CustomerRates(
        CounterConnection(), QStringList{QStringLiteral("00010"), custId, QStringLiteral("aB1")}, shop);
    QCOMPARE(all.value(custId).rate, rate);
    QCOMPARE(all.value(custId).minimum, minimum);
    QCOMPARE(all.value(QStringLiteral("00010")).rate, baht("15"));
    QCOMPARE(all.value(QStringLiteral("aB1")).rate, baht("15"));
    // And a check-out finds them in the statement that reads the station.
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    // An hour of use makes the rent ComputeRent(60, rate, minimum): 18 for a walk-in at 18/5, but
    // 20 for a student at 15/20, where the minimum wins.
    db.occupy(QStringLiteral("01"), custId, QStringLiteral("X"), now.addSecs(-3600));
    const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), now);
    QVERIFY(bill);
    QCOMPARE(bill->rent, ComputeRent(60, rate, minimum));
    // A code stored with spaces around it is the member's code.
    db.occupy(QStringLiteral("02"), QStringLiteral(" 00011 "), QStringLiteral("X"), now.addSecs(-3600));
    // The stored ' 00011 ' is trimmed to member 00011 of type 02: 40 x 60/60 = 40, above the
    // minimum of 30.
    QCOMPARE(PrepareCheckOut(CounterConnection(), QStringLiteral("02"), now)->rent, baht("40"));
}

void TestRentals::discountReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Money>("discount");

    QTest::newRow("2") << "2" << baht("2");
    QTest::newRow("2.5") << "2.5" << baht("2.5");
    QTest::newRow("2.35") << "2.35" << baht("2.35");
    // Commas are dropped as thousands separators, so 1,5 reads as 15, not 1.5.
    QTest::newRow("comma is a thousands separator") << "1,5" << baht("15");
    // A lone point or an empty text reads as zero instead of failing.
    QTest::newRow("a lone point") << "." << baht("0");
    QTest::newRow("empty") << "" << baht("0");
    // Discounts are kept to two decimals, the satang, with .125 rounding up to 0.13.
    QTest::newRow("rounded to satang") << ".125" << baht("0.13");
    // Reading stops at a second point, which keeps 1.2.
    QTest::newRow("second point ends the number") << "1.2." << baht("1.2");
    // A text that does not start with a number reads as zero, even when digits follow.
    QTest::newRow("no leading number") << "(5" << baht("0");
}

void TestRentals::discountReading()
{
    QFETCH(QString, text);
    QFETCH(Money, discount);
    QCOMPARE(ReadDiscount(text), discount);
}

void TestRentals::checkInWritesTheStation()
{
    TestDatabase db;
    const QDateTime now = at(QStringLiteral("2005-09-21 14:05:30"));
    // Station 03 gets a walk-in with an empty customer code and a 90-minute lock.
    QCOMPARE(WriteCheckIn(CounterConnection(), QStringLiteral("03"), QString(), QStringLiteral("walk-in"), 90,
                          now),
             RentalResult::Done);
    // '1' marks the station occupied; '0' is written when the rental ends.
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("CustID")).toString(), QString());
    // A walk-in's code is stored as an empty string, not as NULL, and toString() alone cannot tell
    // the two apart, so both checks are needed.
    QVERIFY(!stationField(QStringLiteral("03"), QStringLiteral("CustID")).isNull());
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("CustName")).toString(), QStringLiteral("walk-in"));
    // fromDbMoment reads the stored text back into a QDateTime, which must equal the check-in to
    // the second.
    QCOMPARE(fromDbMoment(stationField(QStringLiteral("03"), QStringLiteral("ComChkIn"))), now);
    QCOMPARE(stationField(QStringLiteral("03"), QStringLiteral("ComTimeLock")).toInt(), 90);

    // A station with no row is refused as NoStation, and the count below shows that no row was
    // created for it.
    QCOMPARE(WriteCheckIn(CounterConnection(), QStringLiteral("77"), QString(), QStringLiteral("x"), 0, now),
             RentalResult::NoStation);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
}

void TestRentals::memberLookupAtCheckIn()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00007"), QStringLiteral("Somchai"), QStringLiteral("00"));
    // value_or supplies a default CheckInMember when nobody is found, so a missing member fails
    // the comparison instead of crashing.
    QCOMPARE(LookupMember(CounterConnection(), QStringLiteral("00007")).value_or(CheckInMember()).name,
             QStringLiteral("Somchai"));
    // Looked up as typed: blanks around the code find nobody.
    QVERIFY(!LookupMember(CounterConnection(), QStringLiteral(" 00007 ")));
    // A code containing a quote is treated as plain text and simply finds nobody, with no SQL
    // error.
    QVERIFY(!LookupMember(CounterConnection(), QStringLiteral("O'Brien")));

    // IsCustomerPlaying looks at the occupied station rows, so it turns true once 05 holds the
    // member.
    QVERIFY(!IsCustomerPlaying(CounterConnection(), QStringLiteral("00007")));
    db.occupy(QStringLiteral("05"), QStringLiteral("00007"), QStringLiteral("Somchai"), at(QStringLiteral("2005-09-21 10:00:00")));
    QVERIFY(IsCustomerPlaying(CounterConnection(), QStringLiteral("00007")));
    // A finished rental keeps its code on the free row; it does not count.
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = '05'"));
    QVERIFY(!IsCustomerPlaying(CounterConnection(), QStringLiteral("00007")));
}

void TestRentals::paymentWritesStatementAndFreesStation()
{
    TestDatabase db;
    // The shop at 20/10 and type 01 at 15/20 price the two rentals below differently.
    db.setSettings(QStringLiteral("shop"), baht("20"), baht("10"), 10);
    db.addMemberType(QStringLiteral("01"), QStringLiteral("student"), baht("15"), baht("20"));
    db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("01"));
    // The member's code and name are stored with blanks around them; they are trimmed when
    // checking out.
    db.occupy(QStringLiteral("01"), QStringLiteral(" 00010 "), QStringLiteral(" Anan "), at(QStringLiteral("2005-09-21 14:05:30")));
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), at(QStringLiteral("2005-09-21 14:05:30")));
    const QDateTime out = at(QStringLiteral("2005-09-21 15:40:10"));

    // The walk-in pays the shop's rate: the worked example.
    const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("02"), out);
    QVERIFY(bill);
    QCOMPARE(bill->minutes, 95);
    // 20 x 95/60 = 31.67, raised to 32.
    QCOMPARE(bill->rent, baht("32"));
    // Preparing the bill values the rental but leaves the station occupied; only RecordPayment
    // frees it.
    QCOMPARE(stationField(QStringLiteral("02"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));

    // The first statement of 2005 in an empty table, carrying the discount of 2.
    QCOMPARE(*RecordPayment(CounterConnection(), *bill, baht("2")), QStringLiteral("20050000001"));
    // Payment writes the check-out time and the rent before discount onto the station row.
    QCOMPARE(fromDbMoment(stationField(QStringLiteral("02"), QStringLiteral("ComChkOut"))), out);
    QCOMPARE(Money::fromVariant(stationField(QStringLiteral("02"), QStringLiteral("ComPayAmt"))), baht("32"));
    QSqlQuery row = OpenRecordset(QStringLiteral("Select StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                                                 " StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt From Statement Where StmID = ?"),
                                  {QStringLiteral("20050000001")});
    QVERIFY(row.next());
    // StmDate is the day as yyyyMMdd text, while the times are stored in the same text form that
    // at() parses.
    QCOMPARE(row.value(0).toString(), QStringLiteral("20050921"));
    QCOMPARE(row.value(1).toString(), QString());
    QCOMPARE(row.value(2).toString(), QStringLiteral("walk-in"));
    QCOMPARE(row.value(3).toString(), QStringLiteral("02"));
    QCOMPARE(row.value(4).toString(), QStringLiteral("2005-09-21 14:05:30"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("2005-09-21 15:40:10"));
    QCOMPARE(row.value(6).toInt(), 95);
    QCOMPARE(Money::fromVariant(row.value(7)), baht("32"));
    QCOMPARE(Money::fromVariant(row.value(8)), baht("2"));
    // The net amount is rent less discount: 32 - 2 = 30.
    QCOMPARE(Money::fromVariant(row.value(9)), baht("30"));
    QCOMPARE(stationField(QStringLiteral("02"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));

    // The member pays the type's rate and is recorded under the trimmed code, with the next number.
    const auto member = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), out);
    QCOMPARE(member->custId, QStringLiteral("00010"));
    QCOMPARE(member->custName, QStringLiteral("Anan"));
    QCOMPARE(member->rent, baht("24")); // 15 x 95/60 = 23.75
    // Money() means no discount, so the net amount is the full 24, as the count below checks.
    QCOMPARE(*RecordPayment(CounterConnection(), *member, Money()), QStringLiteral("20050000002"));
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmCustID = '00010' And StmNetAmt = 24")), 1);
}

void TestRentals::paymentAfterWhatHappenedSinceTheValuation_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happened between the bill shown and its payment
    QTest::addColumn<QString>("number");    // empty: the payment is refused and writes nothing

    // With nothing in between, the bill takes the first number.
    QTest::newRow("nothing") << "" << "20050000001";
    // Station 02 paid first and took 20050000001, so 01's statement is the second.
    QTest::newRow("another station paid") << "pay 02" << "20050000002";
    // A cancellation writes to StatementDelete and takes none of Statement's numbers.
    QTest::newRow("another station cancelled, numbered on its own") << "cancel 02" << "20050000001";
    // Once 01's rental has ended elsewhere the bill is stale, and the payment must leave every row
    // as it was.
    QTest::newRow("this station paid at another counter") << "pay 01" << "";
    QTest::newRow("this station cancelled at another counter") << "cancel 01" << "";
    // The new rental began a minute before now, after the bill was made, so the bill does not
    // match it even though the station is occupied again.
    QTest::newRow("this station cancelled and taken again") << "cancel 01, occupy 01" << "";
}

void TestRentals::paymentAfterWhatHappenedSinceTheValuation()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, number);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), baht("20"), baht("10"), 10);
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:00:00"));
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("Anan"), checkIn);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("Ploy"), checkIn);
    const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), now);
    QVERIFY(bill);

    // Steps are split on ', '; the first word picks the action and the word after the space is the
    // station id.
    for (const QString& step : meanwhile.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QString comId = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("pay")))
            QVERIFY(RecordPayment(CounterConnection(), *PrepareCheckOut(CounterConnection(), comId, now), Money()));
        else if (step.startsWith(QLatin1String("cancel")))
            QVERIFY(CancelRental(CounterConnection(), comId, now));
        else
            db.occupy(comId, QString(), QStringLiteral("Anan"), now.addSecs(-60));
    }
    // The snapshots are taken after the steps, so only the payment under test can change them.
    const QStringList before = shopRows();
    const int statements = db.count(QStringLiteral("Statement"));

    // This is the bill made before the steps; RecordPayment returns the new number, or nullopt
    // when the payment is refused.
    const std::optional<QString> paid = RecordPayment(CounterConnection(), *bill, Money());
    if (number.isEmpty()) {
        QVERIFY(!paid);
        QCOMPARE(shopRows(), before);
        QCOMPARE(db.count(QStringLiteral("Statement")), statements);
        return;
    }
    QCOMPARE(paid.value_or(QString()), number);
    // Exactly one statement exists for station 01, and it carries the name from the bill.
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmComID = '01' And StmCustName = 'Anan'")), 1);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));
}

void TestRentals::paymentMethodIsStoredBesideTheStatement()
{
    TestDatabase db;
    const QDateTime in = at(QStringLiteral("2005-09-21 14:00:00"));
    const QDateTime out = at(QStringLiteral("2005-09-21 15:00:00"));
    // A statement written before methods were recorded counts as cash.
    db.addStatement(QStringLiteral("20050000001"), QString(), QStringLiteral("old"), in, out, baht("20"));
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("a"), in);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("b"), in);
    // When no method is given, the payment is recorded as Cash.
    const QString cash = *RecordPayment(
        CounterConnection(), *PrepareCheckOut(CounterConnection(), QStringLiteral("01"), out), Money());
    // The method is kept in StatementPayment, beside the statement, with one row for each payment
    // recorded here.
    const QString qr =
        *RecordPayment(CounterConnection(), *PrepareCheckOut(CounterConnection(), QStringLiteral("02"), out),
                       baht("1"), PaymentMethod::PromptPay);
    QCOMPARE(StatementPaymentMethod(CounterConnection(), QStringLiteral("20050000001")), PaymentMethod::Cash);
    QCOMPARE(StatementPaymentMethod(CounterConnection(), cash), PaymentMethod::Cash);
    QCOMPARE(StatementPaymentMethod(CounterConnection(), qr), PaymentMethod::PromptPay);
    // The old statement has no StatementPayment row, yet it reads back as Cash above.
    QCOMPARE(db.count(QStringLiteral("StatementPayment")), 2);
    // Removing the statement (purge, full reset) takes its method with it.
    ExecuteSql(QStringLiteral("Delete From Statement Where StmID = ?"), {qr});
    QCOMPARE(db.count(QStringLiteral("StatementPayment")), 1);
    ExecuteSql(QStringLiteral("Delete From Statement"));
    QCOMPARE(db.count(QStringLiteral("StatementPayment")), 0);
}

void TestRentals::paymentCarriesOverMidnightToThePaymentDay()
{
    TestDatabase db;
    // Checked in at 23:30 on the last day of 2005.
    db.occupy(QStringLiteral("04"), QString(), QStringLiteral("night owl"), at(QStringLiteral("2005-12-31 23:30:00")));
    const auto bill =
        PrepareCheckOut(CounterConnection(), QStringLiteral("04"), at(QStringLiteral("2006-01-01 00:40:00")));
    // 23:30 to 00:40 is 70 minutes.
    QCOMPARE(bill->minutes, 70);
    // Statement already holds a 2005 number, 20050000456, which the 2006 payment does not
    // continue.
    ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmComID) Values ('20050000456', '20051231', '01')"));
    // Paid in the new year: the new year's day and the new year's numbering.
    QCOMPARE(*RecordPayment(CounterConnection(), *bill, Money()), QStringLiteral("20060000001"));
    QCOMPARE(SelectValue(QStringLiteral("Select StmDate From Statement Where StmID = '20060000001'")).toString(),
             QStringLiteral("20060101"));
}

void TestRentals::missingStationRowWritesNothing()
{
    TestDatabase db;
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    // Station 99 has no row. Each command reports this without writing: PrepareCheckOut returns
    // nullopt, CancelRental returns an empty result and the move returns Gone.
    QCOMPARE(PrepareCheckOut(CounterConnection(), QStringLiteral("99"), now), std::nullopt);
    QVERIFY(!CancelRental(CounterConnection(), QStringLiteral("99"), now));
    QCOMPARE(MoveRentalRows(CounterConnection(), QStringLiteral("99"), QStringLiteral("02")),
             RentalResult::Gone);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 0);
}

// Another counter lowered the station count after this one drew its board.
void TestRentals::stationAboveTheCountTakesNoRental()
{
    TestDatabase db;
    // The last setting, 10, is the station count in this test, which puts stations 11 and 12 above
    // it.
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    // Station 11 lies above the count, so the check-in is refused as NoStation.
    QCOMPARE(WriteCheckIn(CounterConnection(), QStringLiteral("11"), QStringLiteral("A1"),
                          QStringLiteral("Anan"), 0, now),
             RentalResult::NoStation);
    QCOMPARE(WriteCheckIn(CounterConnection(), QStringLiteral("10"), QStringLiteral("A2"),
                          QStringLiteral("Ploy"), 0, now),
             RentalResult::Done);
    // Station 12 as a move target is refused as Taken, and station 10 keeps its rental.
    QCOMPARE(MoveRentalRows(CounterConnection(), QStringLiteral("10"), QStringLiteral("12")),
             RentalResult::Taken);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 1);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1' And ComID = '10'")), 1);
}

void TestRentals::commandIsAllOrNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("failingRows"); // which updates of a station's status fail; empty: all

    // The last write of each command fails; the earlier ones must not remain.
    QTest::newRow("payment: freeing fails") << "pay"
                                            << "";
    QTest::newRow("cancellation: freeing fails") << "cancel"
                                                 << "";
    // Only the update that marks the target occupied fails, so the source may be freed first and
    // must then be undone.
    QTest::newRow("move: filling the target fails") << "move"
                                                    << "NEW.ComRecSts = '1'";
}

void TestRentals::commandIsAllOrNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, failingRows);
    TestDatabase db;
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:00:00"));
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    // Member 00010 on station 01 with a 60-minute lock; the bill is prepared before the fault is
    // switched on.
    db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), checkIn, 60);
    const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), now);
    // Kept to show that the valuation written inside the failed command is rolled back as well.
    const QString chkOutBefore = stationField(QStringLiteral("01"), QStringLiteral("ComChkOut")).toString();
    // From here on, updates of Computer.ComRecSts that match failingRows fail with the message
    // 'boom'.
    db.failUpdates(QStringLiteral("Computer"), QStringLiteral("ComRecSts"), QStringLiteral("boom"),
                   failingRows);

    bool failed = false;
    try {
        if (command == QLatin1String("pay"))
            RecordPayment(CounterConnection(), *bill, Money());
        else if (command == QLatin1String("cancel"))
            CancelRental(CounterConnection(), QStringLiteral("01"), now.addSecs(600));
        else
            MoveRentalRows(CounterConnection(), QStringLiteral("01"), QStringLiteral("02"));
    } catch (const DatabaseError& error) {
        // Only an error carrying the injected message counts, so an unrelated failure does not
        // pass the test.
        failed = error.message().contains(QLatin1String("boom"));
    }
    QVERIFY(failed);
    // Nothing may remain: no statement, no cancellation, the source still occupied with its old
    // check-out, and the target still free and empty.
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComChkOut")).toString(), chkOutBefore);
    QCOMPARE(stationField(QStringLiteral("02"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));
    QCOMPARE(stationField(QStringLiteral("02"), QStringLiteral("CustName")).toString(), QString());
    // Nothing is left open: the next command goes through once the fault is gone.
    db.stopFailing();
    // The same bill then pays and gets the first number, so the failed attempt used up no number
    // and left no transaction open.
    QCOMPARE(*RecordPayment(CounterConnection(), *bill, Money()), QStringLiteral("20050000001"));
}

void TestRentals::cancellationAtShopRateWithItsOwnNumbering()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), baht("20"), baht("10"), 10);
    // Type 01 charges only 6 per hour and must not be used, because a cancellation is valued at
    // the shop's 20/10.
    db.addMemberType(QStringLiteral("01"), QStringLiteral("cheap"), baht("6"), baht("0"));
    db.addMember(QStringLiteral("00010"), QStringLiteral("Anan"), QStringLiteral("01"));
    db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), at(QStringLiteral("2005-09-21 14:05:30")));
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), at(QStringLiteral("2005-09-21 15:40:05")));
    // Statement already holds 20050000042, yet cancellations start their own series at 1.
    db.addStatement(QStringLiteral("20050000042"), QString(), QStringLiteral("x"), at(QStringLiteral("2005-09-21 10:00:00")),
                    at(QStringLiteral("2005-09-21 11:00:00")), baht("20"));
    const QDateTime now = at(QStringLiteral("2005-09-21 15:40:10"));

    const auto member = CancelRental(CounterConnection(), QStringLiteral("01"), now);
    QVERIFY(member);
    QCOMPARE(member->stmId, QStringLiteral("20050000001"));
    QCOMPARE(member->bill.rent, baht("32")); // the shop's 20, not the type's 6
    const auto walkIn = CancelRental(CounterConnection(), QStringLiteral("02"), now);
    QCOMPARE(walkIn->stmId, QStringLiteral("20050000002"));
    // Checked in 5 seconds before now, inside the same minute, so the rental counts 0 minutes.
    QCOMPARE(walkIn->bill.minutes, 0);
    QCOMPARE(walkIn->bill.rent, baht("10")); // the shop's minimum

    QSqlQuery row = OpenRecordset(QStringLiteral("Select StmDate, StmCustID, StmCustName, StmComID, StmTimeIn, StmTimeOut,"
                                                 " StmTimeUse, StmAmt, StmResn From StatementDelete Where StmID = ?"),
                                  {QStringLiteral("20050000001")});
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("20050921"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("00010"));
    QCOMPARE(row.value(2).toString(), QStringLiteral("Anan"));
    QCOMPARE(row.value(3).toString(), QStringLiteral("01"));
    QCOMPARE(row.value(4).toString(), QStringLiteral("2005-09-21 14:05:30"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("2005-09-21 15:40:10"));
    QCOMPARE(row.value(6).toInt(), 95);
    QCOMPARE(Money::fromVariant(row.value(7)), baht("32"));
    // A cancellation's reason is stored as '***'.
    QCOMPARE(row.value(8).toString(), QStringLiteral("***"));
    // The cancelled station also keeps the rent on its row.
    QCOMPARE(Money::fromVariant(stationField(QStringLiteral("01"), QStringLiteral("ComPayAmt"))), baht("32"));
    // Both stations are freed, and Statement still holds only the one row added before.
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComRecSts = '1'")), 0);
    QCOMPARE(db.count(QStringLiteral("Statement")), 1);
}

void TestRentals::everyCommandCommitsOnce_data()
{
    QTest::addColumn<QString>("command");
    // Each row names one command, which everyCommandCommitsOnce runs inside writingTransactions.
    QTest::newRow("check-in") << "in";
    QTest::newRow("payment: valuation to statement") << "pay";
    QTest::newRow("payment not made: the valuation kept") << "value";
    QTest::newRow("cancellation") << "cancel";
    QTest::newRow("move") << "move";
}

void TestRentals::everyCommandCommitsOnce()
{
    QFETCH(QString, command);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), baht("20"), baht("10"), 10);
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:00:00"));
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"), checkIn);

    // A failed QCOMPARE or QVERIFY inside the lambda returns only from the lambda, so the test
    // checks currentTestFailed after it before comparing the count.
    const int commits = writingTransactions([&] {
        if (command == QLatin1String("in")) {
            QCOMPARE(WriteCheckIn(CounterConnection(), QStringLiteral("02"), QString(), QStringLiteral("x"),
                                  0, now),
                     RentalResult::Done);
        } else if (command == QLatin1String("pay")) {
            const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), now);
            QVERIFY(bill && RecordPayment(CounterConnection(), *bill, Money()));
        } else if (command == QLatin1String("value")) {
            const auto bill = PrepareCheckOut(CounterConnection(), QStringLiteral("01"), now);
            QVERIFY(bill);
            RecordValuation(CounterConnection(), *bill);
        } else if (command == QLatin1String("cancel")) {
            QVERIFY(CancelRental(CounterConnection(), QStringLiteral("01"), now));
        } else {
            QCOMPARE(MoveRentalRows(CounterConnection(), QStringLiteral("01"), QStringLiteral("02")),
                     RentalResult::Done);
        }
    });
    if (QTest::currentTestFailed())
        return;
    // Each command is one write transaction, however many tables it touches.
    QCOMPARE(commits, 1);
    // Whether paid or not, the row keeps the valuation.
    if (command == QLatin1String("pay") || command == QLatin1String("value")) {
        QCOMPARE(fromDbMoment(stationField(QStringLiteral("01"), QStringLiteral("ComChkOut"))), now);
        // An hour at 20 per hour with a minimum of 10 is 20.
        QCOMPARE(Money::fromVariant(stationField(QStringLiteral("01"), QStringLiteral("ComPayAmt"))),
                 baht("20"));
        // Only the payment frees the station; a valuation alone leaves it at '1'.
        QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(),
                 command == QLatin1String("pay") ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

void TestRentals::serverKeepsItsPreparedStatements()
{
    // pg_prepared_statements exists only on the server.
    if (!TestDatabase::onServer())
        QSKIP("a file has no server to talk to");
    TestDatabase db;
    const QDateTime now = at(QStringLiteral("2005-09-21 15:00:00"));
    for (const QString& comId : {QStringLiteral("01"), QStringLiteral("02")}) {
        db.occupy(comId, QString(), QStringLiteral("walk-in"), now.addSecs(-3600));
        const auto bill = PrepareCheckOut(CounterConnection(), comId, now);
        QVERIFY(bill && RecordPayment(CounterConnection(), *bill, Money()));
    }
    // Prepared once for the connection, run for both payments.
    const QVariantList kept = SelectRow(
        QStringLiteral("Select count(*), sum(generic_plans + custom_plans) From pg_prepared_statements"
                       " Where statement Like ?"),
        {QStringLiteral("%Insert Into Statement (%")});
    QCOMPARE(kept.value(0).toInt(), 1);
    QCOMPARE(kept.value(1).toInt(), 2);
}

void TestRentals::moveCarriesTheRental()
{
    TestDatabase db;
    // Member 00010 on station 01 with a 90-minute lock.
    db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), at(QStringLiteral("2005-09-21 14:05:30")), 90);
    // The target's row still holds its last rental's values.
    ExecuteSql(QStringLiteral("Update Computer Set CustID = 'old', CustName = 'old', ComChkIn = '2005-01-01 00:00:00',"
                              " ComTimeLock = 15 Where ComID = '07'"));
    // The move copies the customer, name, check-in and lock onto 07, replacing its old values, and
    // frees 01.
    QCOMPARE(MoveRentalRows(CounterConnection(), QStringLiteral("01"), QStringLiteral("07")),
             RentalResult::Done);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("0"));
    QCOMPARE(stationField(QStringLiteral("07"), QStringLiteral("ComRecSts")).toString(), QStringLiteral("1"));
    QCOMPARE(stationField(QStringLiteral("07"), QStringLiteral("CustID")).toString(), QStringLiteral("00010"));
    QCOMPARE(stationField(QStringLiteral("07"), QStringLiteral("CustName")).toString(), QStringLiteral("Anan"));
    QCOMPARE(stationField(QStringLiteral("07"), QStringLiteral("ComChkIn")).toString(), QStringLiteral("2005-09-21 14:05:30"));
    QCOMPARE(stationField(QStringLiteral("07"), QStringLiteral("ComTimeLock")).toInt(), 90);
    // The rent still counts from the first station's check-in.
    QCOMPARE(
        PrepareCheckOut(CounterConnection(), QStringLiteral("07"), at(QStringLiteral("2005-09-21 15:40:10")))
            ->minutes,
        95);
}

// The board still showed the source's rental and a free target when the move was asked for.
void TestRentals::refusedMoveWritesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("meanwhile"); // what another counter did first
    QTest::addColumn<bool>("seenIsStale");  // the rental seen is not the one on the source
    QTest::addColumn<RentalResult>("result");

    // clang-format off
    QTest::newRow("target taken at another counter") << "07" << "take 07" << false << RentalResult::Taken;
    QTest::newRow("target row gone") << "07" << "drop 07" << false << RentalResult::Taken;
    // A move onto the same station counts as a taken target.
    QTest::newRow("onto itself") << "01" << "" << false << RentalResult::Taken;
    QTest::newRow("source paid at another counter") << "07" << "free 01" << false << RentalResult::Gone;
    // The seen check-in is one minute before the stored one, so the rental on 01 is not the one
    // the board showed.
    QTest::newRow("source holds another rental") << "07" << "" << true << RentalResult::Gone;
    // clang-format on
}

void TestRentals::refusedMoveWritesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, meanwhile);
    QFETCH(bool, seenIsStale);
    QFETCH(RentalResult, result);
    TestDatabase db;
    // A count of 20 keeps station 07 in range, so each refusal comes from the rental state alone.
    db.setSettings(QStringLiteral("shop"), baht("20"), baht("10"), 20);
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:05:30"));
    db.occupy(QStringLiteral("01"), QStringLiteral("00010"), QStringLiteral("Anan"), checkIn, 90);
    // The station id is the word after the action; for example, 'take 07' gives 07.
    const QString comId = meanwhile.section(QLatin1Char(' '), 1);
    if (meanwhile.startsWith(QLatin1String("take")))
        db.occupy(comId, QString(), QStringLiteral("Ploy"), at(QStringLiteral("2005-09-21 15:39:00")));
    else if (meanwhile.startsWith(QLatin1String("drop")))
        ExecuteSql(QStringLiteral("Delete From Computer Where ComID = ?"), {comId});
    else if (meanwhile.startsWith(QLatin1String("free")))
        ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = ?"), {comId});
    // SeenRental holds the customer and check-in that the board displayed; the move is refused
    // when they no longer match the source.
    const SeenRental seen{QStringLiteral("00010"), seenIsStale ? checkIn.addSecs(-60) : checkIn};
    const QStringList before = shopRows();

    QCOMPARE(MoveRentalRows(CounterConnection(), QStringLiteral("01"), target, seen), result);
    // The snapshot includes the AuditLog count, so even a record line written by the refused move
    // would show.
    QCOMPARE(shopRows(), before);
}

void TestRentals::stationsDueOnMinuteBoundaries()
{
    TestDatabase db;
    // Check-ins at 14:00:30 and 14:00:59 both fall in minute 14:00, so with a 60-minute lock each
    // is due at 15:00:00 with the seconds dropped.
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("a"), at(QStringLiteral("2005-09-21 14:00:30")), 60);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("b"), at(QStringLiteral("2005-09-21 14:00:59")), 60);
    // A lock of 0 means no limit, and 04 is freed below, so neither one is ever due.
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("no limit"), at(QStringLiteral("2005-09-21 08:00:00")), 0);
    db.occupy(QStringLiteral("04"), QString(), QStringLiteral("paid"), at(QStringLiteral("2005-09-21 08:00:00")), 30);
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = '04'"));

    QVERIFY(StationsDue(CounterConnection(), at(QStringLiteral("2005-09-21 14:59:59"))).isEmpty());
    const QList<DueStation> due = StationsDue(CounterConnection(), at(QStringLiteral("2005-09-21 15:00:00")));
    // Only the two limited, occupied stations are listed, in station order: 01 before 02.
    QCOMPARE(due.size(), 2);
    QCOMPARE(due.at(0).comId, QStringLiteral("01"));
    QCOMPARE(due.at(0).custName, QStringLiteral("a"));
    QCOMPARE(due.at(0).checkIn, at(QStringLiteral("2005-09-21 14:00:30")));
    QCOMPARE(due.at(0).timeLock, 60);
    QCOMPARE(due.at(1).comId, QStringLiteral("02"));
}

void TestRentals::extraTimeOnlyForTheSameRental()
{
    TestDatabase db;
    const QDateTime checkIn = at(QStringLiteral("2005-09-21 14:00:30"));
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("a"), checkIn, 60);
    // 90 extra minutes on a 60-minute lock give 150, which is both returned and stored.
    QCOMPARE(AddExtraTime(CounterConnection(), QStringLiteral("01"), checkIn, 90), std::optional<int>(150));
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt(), 150);
    // The next alert comes when 150 minutes have passed since the same check-in.
    QVERIFY(StationsDue(CounterConnection(), at(QStringLiteral("2005-09-21 16:29:59"))).isEmpty());
    // 14:00 plus 150 minutes is 16:30.
    QCOMPARE(StationsDue(CounterConnection(), at(QStringLiteral("2005-09-21 16:30:00"))).size(), 1);

    // Another rental on the station, or none: nothing is written.
    QCOMPARE(AddExtraTime(CounterConnection(), QStringLiteral("01"), checkIn.addSecs(-60), 30), std::nullopt);
    ExecuteSql(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID = '01'"));
    QCOMPARE(AddExtraTime(CounterConnection(), QStringLiteral("01"), checkIn, 30), std::nullopt);
    QCOMPARE(stationField(QStringLiteral("01"), QStringLiteral("ComTimeLock")).toInt(), 150);
}

void TestRentals::usageHistoryRows()
{
    TestDatabase db;
    // Inserted out of number order, with dates out of number order too.
    db.addStatement(QStringLiteral("20050000020"), QStringLiteral("00010"), QStringLiteral("Anan"),
                    at(QStringLiteral("2005-09-21 23:30:00")), at(QStringLiteral("2005-09-22 00:45:00")), baht("1234"),
                    baht("4"));
    db.addStatement(QStringLiteral("20050000003"), QStringLiteral("00010"), QStringLiteral("Anan"),
                    at(QStringLiteral("2005-09-25 14:05:10")), at(QStringLiteral("2005-09-25 14:05:50")), baht("10"));
    db.addStatement(QStringLiteral("20050000004"), QStringLiteral("00011"), QStringLiteral("other"),
                    at(QStringLiteral("2005-09-25 14:05:10")), at(QStringLiteral("2005-09-25 15:05:50")), baht("20"));
    ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmCustID, StmComID, StmTimeUse, StmAmt, StmResn)"
                              " Values ('20050000001', '20050921', '00010', '01', 5, 10, '***')"));

    // Only 00010's Statement rows are read; 00011's statement and the StatementDelete row are left
    // out.
    const QList<QStringList> rows = ReadUsageHistory(CounterConnection(), QStringLiteral("00010"));
    QCOMPARE(rows.size(), 2);
    // Rows come newest date first, so statement 3 of 25 September comes before statement 20 of 22
    // September despite its smaller number. Years show as 2548 for 2005, which is 543 higher, and
    // times appear as (HH.mm) after two spaces.
    QCOMPARE(rows.at(0), (QStringList{QStringLiteral("25/09/2548"), QStringLiteral("Com-01"),
                                      QStringLiteral("25/09/2548  (14.05)"),
                                      QStringLiteral("25/09/2548  (14.05)"), QString(), QStringLiteral("10"),
                                      QStringLiteral("0"), QStringLiteral("10"), QString()}));
    QCOMPARE(rows.at(1),
             (QStringList{QStringLiteral("22/09/2548"), QStringLiteral("Com-01"),
                          QStringLiteral("21/09/2548  (23.30)"), QStringLiteral("22/09/2548  (00.45)"),
                          QStringLiteral("01.15"), QStringLiteral("1,234"), QStringLiteral("4"),
                          QStringLiteral("1,230"), QString()}));
    QVERIFY(ReadUsageHistory(CounterConnection(), QStringLiteral("00099")).isEmpty());
    // A code containing quotes is matched as plain text and finds nobody.
    QVERIFY(ReadUsageHistory(CounterConnection(), QStringLiteral("' OR '1'='1")).isEmpty());
}

// QTEST_GUILESS_MAIN builds a main that runs every slot without a GUI application; the moc include
// supplies the Q_OBJECT code for this class, which is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRentals)
#include "tst_rentals.moc"
