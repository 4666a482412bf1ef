/*
 * Qt Test cases that pin down the rules for member types and members: how the next code is chosen,
 * which entry fault is reported first, how typed amounts and texts are stored, how codes are
 * looked up without regard to Latin case, and how the name search and its name order behave. Each
 * case opens a fresh TestDatabase and reaches it through CounterConnection(). The exception is the
 * rows of searchFindsWhatTheScanFinds, which share one large database that init keeps open between
 * them. The search cases compare MemberNameSearch, page by page, against a plain LIKE scan sorted
 * by Members::sortByName. They also check that the name-piece table stays in step with the placed
 * names after saves, removals, outside writes, key rebuilds, a full reset and a migration.
 */
#include "domain/fullreset.h"
#include "domain/membernamegrams.h"
#include "domain/membernameorder.h"
#include "domain/membernamesearch.h"
#include "domain/members.h"
#include "domain/membertypes.h"
#include "domain/rentals.h"
#include "domain/usagehistory.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/testdatabase.h"

#include <QTest>

#include <algorithm>
#include <memory>

// Registers Money with the meta-type system so it can be a data column in QTest::addColumn and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Money)

namespace {

// Collects the code of each listed row, keeping the list's order, so a whole order can be compared
// in one QCOMPARE.
QStringList codesOf(const QList<MemberListRow>& rows)
{
    QStringList codes;
    for (const MemberListRow& row : rows)
        codes << row.id;
    return codes;
}

// Collects the names of the found members in the order the search returned them.
QStringList namesOf(const QList<FoundMember>& found)
{
    QStringList names;
    for (const FoundMember& member : found)
        names << member.name;
    return names;
}

// Builds a member entry with empty address and telephone and a fixed registration date. The fields
// run code, name, address, telephone, type and registration date, as
// memberSaveWritesARegularMember shows by reading them back.
MemberEntry memberEntry(const QString& code, const QString& name = QStringLiteral("สมชาย ใจดี"),
                        const QString& typeId = QStringLiteral("01"))
{
    return {code, name, QString(), QString(), typeId, QDate(2005, 9, 1)};
}

} // namespace

// Each private slot is a test function, and Qt Test runs them in declaration order. A slot with a
// matching _data slot runs once per data row, with init before each run.
class TestMemberRules : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, and before every data row of a data-driven one.
    void init();
    void nextTypeCode_data();
    void nextTypeCode();
    void typeFaultsInOrder_data();
    void typeFaultsInOrder();
    void typeAmountsAreTheLeadingNumber_data();
    void typeAmountsAreTheLeadingNumber();
    void typeTextsStoredTrimmedAndAsTyped();
    void builtInTypeKeepsItsDescription();
    void editingAVanishedTypeKeepsTheEntry();
    void memberChargedAtItsTypeUntilTheTypeIsDeleted();

    void regularMembersInNumericOrder();
    void nextMemberCode_data();
    void nextMemberCode();
    void memberFaultsInOrder_data();
    void memberFaultsInOrder();
    void memberSaveWritesARegularMember();
    void memberEditKeepsTheCodeAndRewritesTheRest();

    void codesIgnoreLatinCase_data();
    void codesIgnoreLatinCase();
    void historyFollowsTheMembersCode_data();
    void historyFollowsTheMembersCode();
    void removeTellsWhetherItRemoved();
    void searchByName_data();
    void namesInThaiDictionaryOrder();
    void searchByName();
    void searchFindsWhatTheScanFinds_data();
    void searchFindsWhatTheScanFinds();
    void searchFollowsEveryChangeOfTheNames();
    void manyWaitingMembersPlacedWhileAListIsOpen();
    void olderFileGainsTheNamePieces();
    void orderKeysSortAsTheCollator();
    void typeEntryKeepsTheCodeOutOfSight_data();
    void typeEntryKeepsTheCodeOutOfSight();

private:
    // The shop of many members the search's rows share: made at its first row, its names changed
    // once, at the first row that asks for them changed (the search only reads).
    std::unique_ptr<TestDatabase> m_manyMembers;
    // Set once changeNames has run on m_manyMembers and never cleared. The search rows whose
    // namesChanged column is false must therefore all come before those where it is true, or the
    // QCOMPARE in searchFindsWhatTheScanFinds fails.
    bool m_namesChanged = false;
};

// Keeps the shared database only while the rows of searchFindsWhatTheScanFinds run one after
// another, so they reuse the same members. At the first test after them, reset destroys it.
void TestMemberRules::init()
{
    // Closed before the next test opens a database of its own.
    if (qstrcmp(QTest::currentTestFunction(), "searchFindsWhatTheScanFinds") != 0)
        m_manyMembers.reset();
}

// The type codes on file and the code nextCode should offer: one more than the highest, padded to
// two digits, with no gap such as 02 to 06 ever reused.
void TestMemberRules::nextTypeCode_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty table") << QStringList() << QStringLiteral("01");
    QTest::newRow("only the built-in type") << QStringList{QStringLiteral("00")} << QStringLiteral("01");
    QTest::newRow("09 gives 10") << QStringList{QStringLiteral("00"), QStringLiteral("09")}
                                 << QStringLiteral("10");
    QTest::newRow("99 gives 100") << QStringList{QStringLiteral("00"), QStringLiteral("99")}
                                  << QStringLiteral("100");
    QTest::newRow("gap is not filled")
        << QStringList{QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("07")}
        << QStringLiteral("08");
}

void TestMemberRules::nextTypeCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, expected);
    TestDatabase db;
    // Deletes every type, the built-in 00 too, so each row starts from exactly the codes it lists
    // and "empty table" really holds none.
    ExecuteSql(QStringLiteral("Delete From MemberType"));
    for (const QString& code : codes)
        db.addMemberType(code, QStringLiteral("ประเภท ") + code, Money::fromBaht(20), Money());
    // Worked case: with 00 and 99 on file the highest is 99, so the next is 100, growing past two
    // digits rather than wrapping.
    QCOMPARE(MemberTypes::nextCode(CounterConnection()), expected);
}

// The rows fix the order of the checks: an empty code is reported before an empty description, and
// an empty description before a used code. Only one fault comes back at a time, with the field it
// belongs to. Blank-only texts count as empty, and the code is trimmed before the duplicate check,
// so " 05 " clashes with 05.
void TestMemberRules::typeFaultsInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("message"); // empty: no fault
    QTest::addColumn<int>("field");
    // Fields go into the table as ints, so the Field values compare without a meta-type of their
    // own.
    const int code = int(MemberTypes::Field::Code);
    const int description = int(MemberTypes::Field::Description);
    QTest::newRow("code before description")
        << QString() << QString() << true << MemberTypes::CodeEmpty << code;
    QTest::newRow("blank code") << QStringLiteral("  ") << QStringLiteral("นักเรียน") << true
                                << MemberTypes::CodeEmpty << code;
    QTest::newRow("blank description") << QStringLiteral("07") << QStringLiteral("   ") << true
                                       << MemberTypes::DescriptionEmpty << description;
    QTest::newRow("description before duplicate")
        << QStringLiteral("05") << QString() << true << MemberTypes::DescriptionEmpty << description;
    QTest::newRow("new code in use") << QStringLiteral("05") << QStringLiteral("x") << true
                                     << MemberTypes::CodeUsed << code;
    QTest::newRow("new code in use with blanks")
        << QStringLiteral(" 05 ") << QStringLiteral("x") << true << MemberTypes::CodeUsed << code;
    // A code already on file is no fault when the entry edits that type rather than adds a new
    // one.
    QTest::newRow("edit of an existing code")
        << QStringLiteral("05") << QStringLiteral("x") << false << QString() << 0;
    QTest::newRow("new free code") << QStringLiteral("06") << QStringLiteral("x") << true << QString() << 0;
}

void TestMemberRules::typeFaultsInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(bool, isNew);
    QFETCH(QString, message);
    QFETCH(int, field);
    TestDatabase db;
    // Type 05 on file is the code the duplicate rows clash with.
    db.addMemberType(QStringLiteral("05"), QStringLiteral("นักเรียน"), Money::fromBaht(15), Money());
    // The entry is code, description, rent, minimum rent; the amounts stay empty since only the
    // texts are checked here.
    const auto fault =
        MemberTypes::check(CounterConnection(), {code, description, QString(), QString()}, isNew);
    // An empty message means the entry must pass; if a fault comes back anyway, its message is
    // printed with the failure.
    if (message.isEmpty()) {
        QVERIFY2(!fault, qPrintable(fault ? fault->message : QString()));
        return;
    }
    QVERIFY(fault);
    QCOMPARE(fault->message, message);
    QCOMPARE(int(fault->field), field);
}

// Amounts keep only the number at the start of the text. "1,000" stops at the comma and stores 1
// baht, and "1.2.3" stops at the second point and stores 1.2, that is 12000 units. Text with no
// leading number stores the default Money. The rows take a baht as 10000 units, as 12.5 gives
// 125000.
void TestMemberRules::typeAmountsAreTheLeadingNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Money>("stored");
    QTest::newRow("whole") << QStringLiteral("20") << Money::fromBaht(20);
    QTest::newRow("fraction") << QStringLiteral("12.5") << Money::fromUnits(125000);
    QTest::newRow("trailing zero") << QStringLiteral("20.50") << Money::fromUnits(205000);
    QTest::newRow("thousands separator stops the number") << QStringLiteral("1,000") << Money::fromBaht(1);
    QTest::newRow("empty") << QString() << Money();
    QTest::newRow("not a number") << QStringLiteral("(&") << Money();
    QTest::newRow("two points") << QStringLiteral("1.2.3") << Money::fromUnits(12000);
}

void TestMemberRules::typeAmountsAreTheLeadingNumber()
{
    QFETCH(QString, typed);
    QFETCH(Money, stored);
    TestDatabase db;
    // The same text goes into both rent and minimum rent, so one row checks that both amounts are
    // read alike.
    MemberTypes::save(CounterConnection(), {QStringLiteral("03"), QStringLiteral("รายเดือน"), typed, typed},
                      true);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("03"));
    QVERIFY(type);
    QCOMPARE(type->rentAmt, stored);
    QCOMPARE(type->minRentAmt, stored);
}

void TestMemberRules::typeTextsStoredTrimmedAndAsTyped()
{
    TestDatabase db;
    // A description holding quotes, percent, underscore and comment dashes must be stored exactly
    // as typed, only trimmed at its ends, and the code " 7" is saved as 7.
    const QString description = QStringLiteral("O'Brien 100% _ลด_ ' Or 1=1 --");
    MemberTypes::save(CounterConnection(),
                      {QStringLiteral(" 7"), QStringLiteral("  ") + description + QStringLiteral(" "),
                       QStringLiteral("10"), QStringLiteral("5")},
                      true);
    // Two rows: the built-in 00 that a fresh TestDatabase holds, as builtInTypeKeepsItsDescription
    // counts, and the new type under the trimmed code 7.
    QCOMPARE(db.count(QStringLiteral("MemberType")), 2);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("7"));
    QVERIFY(type);
    QCOMPARE(type->description, description);
    // A code with an apostrophe is a value like any other.
    MemberTypes::save(CounterConnection(), {QStringLiteral("'"), QStringLiteral("x"), QString(), QString()},
                      true);
    QVERIFY(MemberTypes::find(CounterConnection(), QStringLiteral("'")));
    // Adding the apostrophe code a second time must now report a fault, so the duplicate check
    // finds that code as well.
    QVERIFY(MemberTypes::check(CounterConnection(),
                               {QStringLiteral("'"), QStringLiteral("x"), QString(), QString()}, true));
}

void TestMemberRules::builtInTypeKeepsItsDescription()
{
    TestDatabase db;
    // The built-in 00 is on file in a fresh database; its description as delivered is the one an
    // edit must leave alone.
    const QString delivered = MemberTypes::find(CounterConnection(), QStringLiteral("00"))->description;
    // An edit of 00 that offers a new description changes only its amounts; the count of 1
    // afterwards shows no second row was written.
    MemberTypes::save(
        CounterConnection(),
        {QStringLiteral("00"), QStringLiteral("อื่น"), QStringLiteral("25"), QStringLiteral("10")}, false);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("00"));
    QCOMPARE(type->description, delivered);
    QCOMPARE(type->rentAmt, Money::fromBaht(25));
    QCOMPARE(type->minRentAmt, Money::fromBaht(10));
    QCOMPARE(db.count(QStringLiteral("MemberType")), 1);
}

void TestMemberRules::editingAVanishedTypeKeepsTheEntry()
{
    TestDatabase db;
    db.addMemberType(QStringLiteral("04"), QStringLiteral("เก่า"), Money::fromBaht(15), Money());
    // The type is removed before the edit is saved; save with isNew false must write the type back
    // rather than lose the entry.
    MemberTypes::remove(CounterConnection(), QStringLiteral("04"));
    MemberTypes::save(CounterConnection(),
                      {QStringLiteral("04"), QStringLiteral("ใหม่"), QStringLiteral("18"), QString()}, false);
    const auto type = MemberTypes::find(CounterConnection(), QStringLiteral("04"));
    QVERIFY(type);
    QCOMPARE(type->description, QStringLiteral("ใหม่"));
    QCOMPARE(type->rentAmt, Money::fromBaht(18));
}

void TestMemberRules::memberChargedAtItsTypeUntilTheTypeIsDeleted()
{
    TestDatabase db;
    // Shop-wide rates of 20 and 5 baht are the fallback for a member whose type is not on file.
    db.setSettings(QStringLiteral("ร้าน"), Money::fromBaht(20), Money::fromBaht(5), 10);
    // The member's type 06 does not exist yet, so CustomerRates gives the shop's 20 baht.
    db.addMember(QStringLiteral("00101"), QStringLiteral("มานี"), QStringLiteral("06"));
    QCOMPARE(CustomerRates(CounterConnection(), QStringLiteral("00101")).rate, Money::fromBaht(20));

    MemberTypes::save(
        CounterConnection(),
        {QStringLiteral("06"), QStringLiteral("นักศึกษา"), QStringLiteral("12.5"), QStringLiteral("1,000")},
        true);
    // With type 06 saved from "12.5" and "1,000", the rate becomes 125000 units and the minimum 1
    // baht, by the leading-number rule of typeAmountsAreTheLeadingNumber.
    const RentRates typed = CustomerRates(CounterConnection(), QStringLiteral("00101"));
    QCOMPARE(typed.rate, Money::fromUnits(125000));
    QCOMPARE(typed.minimum, Money::fromBaht(1));

    // Removing the type leaves the member row still pointing at 06, as the count shows, and the
    // rates fall back to the shop's 20 and 5 baht.
    MemberTypes::remove(CounterConnection(), QStringLiteral("06"));
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemTypeID = '06'")), 1);
    const RentRates shop = CustomerRates(CounterConnection(), QStringLiteral("00101"));
    QCOMPARE(shop.rate, Money::fromBaht(20));
    QCOMPARE(shop.minimum, Money::fromBaht(5));
}

void TestMemberRules::regularMembersInNumericOrder()
{
    TestDatabase db;
    // Regular members come back ordered by the value of their codes, not their text. First 7,
    // 00012 and 100, then codes past the 32-bit range such as 9999999999 and the 13-digit one. A
    // code that is not a number, A7, comes last.
    for (const QString& code :
         {QStringLiteral("100"), QStringLiteral("A7"), QStringLiteral("00012"), QStringLiteral("12345678901"),
          QStringLiteral("7"), QStringLiteral("9999999999"), QStringLiteral("1234567890123")})
        db.addMember(code, QStringLiteral("สมาชิก ") + code, QStringLiteral("01"));
    // A card member, fourth argument "1", that the list of regular members must leave out.
    db.addMember(QStringLiteral("00050"), QStringLiteral("บัตร"), QStringLiteral("01"), QStringLiteral("1"));
    const QStringList expected = {QStringLiteral("7"),           QStringLiteral("00012"),
                                  QStringLiteral("100"),         QStringLiteral("9999999999"),
                                  QStringLiteral("12345678901"), QStringLiteral("1234567890123"),
                                  QStringLiteral("A7")};
    const QList<MemberListRow> rows = Members::regularMembers(CounterConnection());
    QCOMPARE(codesOf(rows), expected);
    // The first row also carries the member's name and 2005-01-01, the last contact date a member
    // added through addMember has.
    QCOMPARE(rows.first().name, QStringLiteral("สมาชิก 7"));
    QCOMPARE(rows.first().lastContact, QDate(2005, 1, 1));
}

void TestMemberRules::nextMemberCode_data()
{
    QTest::addColumn<QStringList>("regular");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList() << QStringList() << QStringLiteral("00001");
    // Card members' codes are not counted, so even with 00100 on file the first regular code
    // offered is 00001.
    QTest::newRow("card members do not count")
        << QStringList() << QStringList{QStringLiteral("00001"), QStringLiteral("00100")}
        << QStringLiteral("00001");
    QTest::newRow("00041 gives 00042") << QStringList{QStringLiteral("00007"), QStringLiteral("00041")}
                                       << QStringList{QStringLiteral("99999")} << QStringLiteral("00042");
    // The highest code is taken in text order, where 77 is above 00500, so the next code is 78,
    // padded to 00078.
    QTest::newRow("text order maximum") << QStringList{QStringLiteral("00500"), QStringLiteral("77")}
                                        << QStringList() << QStringLiteral("00078");
    // Codes longer than five digits are neither padded nor cut: 1234567 gives 1234568.
    QTest::newRow("longer than five digits")
        << QStringList{QStringLiteral("1234567")} << QStringList() << QStringLiteral("1234568");
    // A code that is not a number counts as none, so the next code is 00001.
    QTest::newRow("not a number") << QStringList{QStringLiteral("ABC")} << QStringList()
                                  << QStringLiteral("00001");
}

void TestMemberRules::nextMemberCode()
{
    QFETCH(QStringList, regular);
    QFETCH(QStringList, cards);
    QFETCH(QString, expected);
    TestDatabase db;
    for (const QString& code : regular)
        db.addMember(code, QStringLiteral("สมาชิก"), QStringLiteral("01"));
    for (const QString& code : cards)
        db.addMember(code, QStringLiteral("บัตร"), QStringLiteral("01"), QStringLiteral("1"));
    QCOMPARE(Members::nextCode(CounterConnection()), expected);
}

// The checks run code, name, type, then duplicate, one fault at a time; a blank code or name
// counts as empty.
void TestMemberRules::memberFaultsInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typeId");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("message"); // empty: no fault
    QTest::addColumn<int>("field");
    const int code = int(Members::Field::Code);
    const int name = int(Members::Field::Name);
    const int type = int(Members::Field::Type);
    QTest::newRow("code first") << QStringLiteral(" ") << QString() << QString() << true << Members::CodeEmpty
                                << code;
    QTest::newRow("name before type")
        << QStringLiteral("00009") << QStringLiteral("  ") << QString() << true << Members::NameEmpty << name;
    QTest::newRow("type before duplicate")
        << QStringLiteral("00001") << QStringLiteral("ก") << QString() << true << Members::TypeEmpty << type;
    // The duplicate check covers card members too: 00001 belongs to a card member and still counts
    // as used.
    QTest::newRow("card member's code") << QStringLiteral("00001") << QStringLiteral("ก")
                                        << QStringLiteral("01") << true << Members::CodeUsed << code;
    // The code is trimmed before the duplicate check, so " 00200" clashes with the regular member
    // 00200.
    QTest::newRow("regular member's code") << QStringLiteral(" 00200") << QStringLiteral("ก")
                                           << QStringLiteral("01") << true << Members::CodeUsed << code;
    QTest::newRow("edit") << QStringLiteral("00200") << QStringLiteral("ก") << QStringLiteral("01") << false
                          << QString() << 0;
    QTest::newRow("free code") << QStringLiteral("00201") << QStringLiteral("ก") << QStringLiteral("01")
                               << true << QString() << 0;
}

void TestMemberRules::memberFaultsInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, typeId);
    QFETCH(bool, isNew);
    QFETCH(QString, message);
    QFETCH(int, field);
    TestDatabase db;
    // One card member and one regular member on file give the duplicate rows their clashes.
    db.addMember(QStringLiteral("00001"), QStringLiteral("บัตร"), QStringLiteral("01"), QStringLiteral("1"));
    db.addMember(QStringLiteral("00200"), QStringLiteral("สมาชิก"), QStringLiteral("01"));
    const auto fault = Members::check(CounterConnection(), memberEntry(code, name, typeId), isNew);
    if (message.isEmpty()) {
        QVERIFY2(!fault, qPrintable(fault ? fault->message : QString()));
        return;
    }
    QVERIFY(fault);
    QCOMPARE(fault->message, message);
    QCOMPARE(int(fault->field), field);
}

void TestMemberRules::memberSaveWritesARegularMember()
{
    TestDatabase db;
    // A fixed time stands for the moment of saving, so the last-contact stamp can be compared
    // exactly.
    const QDateTime savedAt(QDate(2005, 9, 21), QTime(14, 5, 30));
    const MemberEntry entry{QStringLiteral(" 00042 "),    QStringLiteral(" ปิติ O'Brien "),
                            QStringLiteral(" 12 ซอย 5 "), QStringLiteral(" 081-234 "),
                            QStringLiteral("03"),         QDate(2005, 8, 1)};
    // Every text in the entry is saved trimmed and the type and registration date as given. The
    // member is written as regular, MemIsCard "0", with the save time as its last contact.
    Members::save(CounterConnection(), entry, true, savedAt);
    const auto member = Members::find(CounterConnection(), QStringLiteral("00042"));
    QVERIFY(member);
    QCOMPARE(member->name, QStringLiteral("ปิติ O'Brien"));
    QCOMPARE(member->address, QStringLiteral("12 ซอย 5"));
    QCOMPARE(member->tel, QStringLiteral("081-234"));
    QCOMPARE(member->regDate, QDate(2005, 8, 1));
    QCOMPARE(member->lastDate, savedAt);
    QCOMPARE(member->isCard, QStringLiteral("0"));
    QCOMPARE(member->typeId, QStringLiteral("03"));
    // Any code is a plain value: quotes and wildcards change no statement.
    const QString oddCode = QStringLiteral("'%_ก");
    // A code holding an apostrophe, percent and underscore is free, can be saved, and is found
    // again under exactly that code.
    QVERIFY(!Members::check(
        CounterConnection(),
        {oddCode, QStringLiteral("x"), QString(), QString(), QStringLiteral("03"), QDate()}, true));
    Members::save(CounterConnection(),
                  {oddCode, QStringLiteral("x"), QString(), QString(), QStringLiteral("03"), QDate()}, true,
                  savedAt);
    QCOMPARE(Members::find(CounterConnection(), oddCode)->id, oddCode);
    // If "%" were read as a pattern it would match the odd code; find must return nothing for it.
    QVERIFY(!Members::find(CounterConnection(), QStringLiteral("%")));
    // Stored exactly trimmed, not just read back trimmed.
    QCOMPARE(db.count(QStringLiteral("Member"), QStringLiteral("MemID = ? And MemName = ? And MemTel = ?"),
                      {QStringLiteral("00042"), QStringLiteral("ปิติ O'Brien"), QStringLiteral("081-234")}),
             1);
}

void TestMemberRules::memberEditKeepsTheCodeAndRewritesTheRest()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00300"), QStringLiteral("เดิม"), QStringLiteral("01"));
    // Sets telephone and address to NULL directly, so the read-back of NULLs is tested: both come
    // back as empty QStrings.
    ExecuteSql(QStringLiteral("Update Member Set MemTel = NULL, MemAddr = NULL Where MemID = '00300'"));
    const auto loaded = Members::find(CounterConnection(), QStringLiteral("00300"));
    QCOMPARE(loaded->tel, QString());
    QCOMPARE(loaded->address, QString());

    const QDateTime savedAt(QDate(2006, 1, 2), QTime(9, 0));
    // Saving the loaded empties back with isNew false rewrites name, type and stamp under the same
    // code. The empties are stored as '' rather than NULL, as the count below checks.
    Members::save(CounterConnection(),
                  {QStringLiteral("00300"), QStringLiteral("ใหม่"), loaded->address, loaded->tel,
                   QStringLiteral("02"), QDate(2005, 12, 31)},
                  false, savedAt);
    QCOMPARE(db.count(QStringLiteral("Member")), 1);
    // The stamp must equal the bound text 2006-01-02 09:00:00, the save time in that form.
    QCOMPARE(db.count(QStringLiteral("Member"),
                      QStringLiteral("MemTel = '' And MemAddr = '' And MemName = 'ใหม่'"
                                     " And MemTypeID = '02' And MemLastDate = ?"),
                      {QStringLiteral("2006-01-02 09:00:00")}),
             1);

    // This member was the only row, so its removal leaves the table empty.
    Members::remove(CounterConnection(), QStringLiteral("00300"));
    QCOMPARE(db.count(QStringLiteral("Member")), 0);
}

// Codes on file, the code as typed, and the stored code each look-up must find. Latin letters
// match in any case, and an exact match wins when both forms are on file. Digits and Thai must
// match as they are.
void TestMemberRules::codesIgnoreLatinCase_data()
{
    QTest::addColumn<QStringList>("onFile");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::newRow("small letters find capitals")
        << QStringList{QStringLiteral("AB123")} << QStringLiteral("ab123") << QStringLiteral("AB123");
    QTest::newRow("capitals find small letters")
        << QStringList{QStringLiteral("ab123")} << QStringLiteral("AB123") << QStringLiteral("ab123");
    QTest::newRow("mixed") << QStringList{QStringLiteral("Ab1c")} << QStringLiteral("aB1C")
                           << QStringLiteral("Ab1c");
    QTest::newRow("exact wins, capitals") << QStringList{QStringLiteral("ab123"), QStringLiteral("AB123")}
                                          << QStringLiteral("AB123") << QStringLiteral("AB123");
    QTest::newRow("exact wins, small") << QStringList{QStringLiteral("AB123"), QStringLiteral("ab123")}
                                       << QStringLiteral("ab123") << QStringLiteral("ab123");
    QTest::newRow("among other codes")
        << QStringList{QStringLiteral("00012"), QStringLiteral("AC1"), QStringLiteral("Ab1"),
                       QStringLiteral("B1"), QStringLiteral("aa1")}
        << QStringLiteral("ab1") << QStringLiteral("Ab1");
    QTest::newRow("digits") << QStringList{QStringLiteral("00012")} << QStringLiteral("00012")
                            << QStringLiteral("00012");
    QTest::newRow("thai") << QStringList{QStringLiteral("กข1")} << QStringLiteral("กข1")
                          << QStringLiteral("กข1");
    QTest::newRow("another letter") << QStringList{QStringLiteral("AB123")} << QStringLiteral("AB124")
                                    << QString();
    QTest::newRow("another digit") << QStringList{QStringLiteral("00012")} << QStringLiteral("00013")
                                   << QString();
}

// Every look-up of a member code: the member window's, the check-in's, and the duplicate check.
void TestMemberRules::codesIgnoreLatinCase()
{
    QFETCH(QStringList, onFile);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    TestDatabase db;
    for (const QString& code : onFile)
        db.addMember(code, QStringLiteral("สมาชิก ") + code, QStringLiteral("01"));

    // find returns the stored code, not the typed one, which is what the comparison checks.
    const std::optional<MemberRow> member = Members::find(CounterConnection(), typed);
    QCOMPARE(member ? member->id : QString(), found);
    // The check-in look-up must agree with find, returning the stored code and the name stored
    // with it.
    const std::optional<CheckInMember> atCheckIn = LookupMember(CounterConnection(), typed);
    QCOMPARE(atCheckIn ? atCheckIn->code : QString(), found);
    QCOMPARE(atCheckIn ? atCheckIn->name : QString(),
             found.isEmpty() ? QString() : QStringLiteral("สมาชิก ") + found);
    // The duplicate check follows the same rule: a new code that differs from one on file only in
    // Latin case counts as used.
    const auto fault = Members::check(CounterConnection(), memberEntry(typed), true);
    QCOMPARE(fault ? fault->message : QString(), found.isEmpty() ? QString() : Members::CodeUsed);
}

// A member code and the rents, in baht, of the statements its history lists. Statement codes of
// any Latin case are followed unless another member owns them. With only AB123 on file, both AB123
// and ab123 statements show. cd1 and CD1, both members, each see only their own. xy9, no member at
// all, sees both XY9 and xy9.
void TestMemberRules::historyFollowsTheMembersCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("rents"); // of the statements listed, one per statement
    QTest::newRow("member's own code")
        << QStringLiteral("AB123") << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("code in small letters")
        << QStringLiteral("ab123") << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    QTest::newRow("both forms on file, small") << QStringLiteral("cd1") << QStringList{QStringLiteral("3")};
    QTest::newRow("both forms on file, capitals")
        << QStringLiteral("CD1") << QStringList{QStringLiteral("4")};
    QTest::newRow("no member") << QStringLiteral("xy9")
                               << QStringList{QStringLiteral("5"), QStringLiteral("6")};
}

void TestMemberRules::historyFollowsTheMembersCode()
{
    QFETCH(QString, code);
    QFETCH(QStringList, rents);
    TestDatabase db;
    // Members AB123, cd1 and CD1; ab123, XY9, xy9 and 00012 exist only as statement customers.
    for (const QString& member : {QStringLiteral("AB123"), QStringLiteral("cd1"), QStringLiteral("CD1")})
        db.addMember(member, member, QStringLiteral("01"));
    const QDateTime out(QDate(2005, 9, 21), QTime(14, 0));
    const QStringList custIds = {QStringLiteral("AB123"), QStringLiteral("ab123"), QStringLiteral("cd1"),
                                 QStringLiteral("CD1"),   QStringLiteral("XY9"),   QStringLiteral("xy9"),
                                 QStringLiteral("00012")};
    // Statement i gets the code 2005 followed by i+1 padded to seven digits, such as 20050000001,
    // and a rent of i+1 baht, so each rent identifies its statement.
    for (int i = 0; i < custIds.size(); ++i)
        db.addStatement(QStringLiteral("2005%1").arg(i + 1, 7, 10, QLatin1Char('0')), custIds.at(i),
                        custIds.at(i), out.addSecs(-3600), out, Money::fromBaht(i + 1));
    QStringList listed;
    const QList<QStringList> rows = ReadUsageHistory(CounterConnection(), code);
    // Column 5 of each history row holds the rent as text, here whole baht such as 1.
    for (const QStringList& row : rows)
        listed << row.at(5);
    QCOMPARE(listed, rents);
}

void TestMemberRules::removeTellsWhetherItRemoved()
{
    TestDatabase db;
    db.addMember(QStringLiteral("AB1"), QStringLiteral("เอบี"), QStringLiteral("01"));
    db.addMemberType(QStringLiteral("07"), QStringLiteral("เจ็ด"), Money(), Money());
    // remove takes the stored key only: unlike find, "ab1" removes nothing. Removing the same
    // member or type a second time reports false.
    QVERIFY(
        !Members::remove(CounterConnection(), QStringLiteral("ab1"))); // a delete takes the stored key only
    QVERIFY(Members::remove(CounterConnection(), QStringLiteral("AB1")));
    QVERIFY(!Members::remove(CounterConnection(), QStringLiteral("AB1")));
    QVERIFY(MemberTypes::remove(CounterConnection(), QStringLiteral("07")));
    QVERIFY(!MemberTypes::remove(CounterConnection(), QStringLiteral("07")));
    QCOMPARE(db.count(QStringLiteral("Member")), 0);
}

void TestMemberRules::namesInThaiDictionaryOrder()
{
    TestDatabase db;
    // Thai names by consonant, a leading vowel after it; then Latin names without regard to case.
    const QStringList ordered = {
        QStringLiteral("กมล ดี"),   QStringLiteral("เกศ สุข"), QStringLiteral("แก้ว ตา"),
        QStringLiteral("โกวิท ชัย"), QStringLiteral("ไก่ ย่าง"), QStringLiteral("ขวัญ ใจ"),
        QStringLiteral("เจน จิรา"), QStringLiteral("ใจ ดี"),   QStringLiteral("alice"),
        QStringLiteral("ANNA"),    QStringLiteral("Bob Lee")};
    // Members go in shuffled. Each code is its name's index plus one in five digits, so neither
    // insertion order nor code order gives the expected name order.
    const int onFile[] = {8, 4, 1, 10, 6, 0, 9, 3, 7, 2, 5};
    for (const int i : onFile)
        db.addMember(QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')), ordered.at(i),
                     QStringLiteral("01"));
    // An empty search lists every member, here exactly in the order of the ordered list.
    QCOMPARE(namesOf(Members::searchByName(CounterConnection(), QString())), ordered);
}

void TestMemberRules::searchByName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // Name order is the order of the characters' code points.
    // In Thai dictionary order: ใจดี sorts by its consonant จ, before มานี; Latin names follow.
    const QStringList all = {QStringLiteral("กมล ใจดี"),    QStringLiteral("ใจดี มานี"),
                             QStringLiteral("มานี ใจดี สุข"), QStringLiteral("Anan 100%"),
                             QStringLiteral("O'Brien"),    QStringLiteral("Somsak_Dee"),
                             QStringLiteral("SomsakXDee")};
    // The card member 00001 is listed along with the regular ones.
    QTest::newRow("empty lists everyone, card members too") << QString() << all;
    // The text is trimmed, then found anywhere in a name: at its start, in its middle or at its
    // end.
    QTest::newRow("start, middle and end")
        << QStringLiteral("  ใจดี ") << QStringList{all.at(0), all.at(1), all.at(2)};
    // Blanks inside the text stay part of what is searched.
    QTest::newRow("blank inside is searched") << QStringLiteral("ดี ม") << QStringList{all.at(1)};
    // Percent and underscore match only themselves, not as wildcards: k_D finds Somsak_Dee but not
    // SomsakXDee.
    QTest::newRow("percent is literal") << QStringLiteral("%") << QStringList{all.at(3)};
    QTest::newRow("underscore is literal") << QStringLiteral("k_D") << QStringList{all.at(5)};
    QTest::newRow("apostrophe") << QStringLiteral("O'B") << QStringList{all.at(4)};
    // Latin letters match in any case, so "somsak" finds both Somsak names.
    QTest::newRow("ascii letters ignore case")
        << QStringLiteral("somsak") << QStringList{all.at(5), all.at(6)};
    QTest::newRow("no match") << QStringLiteral("zz") << QStringList();
}

void TestMemberRules::searchByName()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    TestDatabase db;
    // Members are added out of name order, and 00001 is a card member.
    db.addMember(QStringLiteral("00001"), QStringLiteral("มานี ใจดี สุข"), QStringLiteral("01"),
                 QStringLiteral("1"));
    db.addMember(QStringLiteral("00101"), QStringLiteral("Somsak_Dee"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("ใจดี มานี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00103"), QStringLiteral("SomsakXDee"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00104"), QStringLiteral("O'Brien"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00105"), QStringLiteral("กมล ใจดี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00106"), QStringLiteral("Anan 100%"), QStringLiteral("01"));
    const QList<FoundMember> found = Members::searchByName(CounterConnection(), text);
    QCOMPARE(namesOf(found), names);
    // Every hit carries its member code as well as its name.
    for (const FoundMember& member : found)
        QVERIFY(!member.id.isEmpty());
}

namespace {

// Enough members that a rare text is looked up in the name index rather than found by walking the
// names, with names that tie, wildcards, quotes and letters whose case LIKE does or does not fold.
void addManyMembers()
{
    // Named members that tie (two equal names) or hold wildcards, quotes, a backslash, non-ASCII
    // case pairs, Thai marks, or a sign outside the 16-bit range. They get codes 2701 to 2721,
    // after the fillers.
    const QStringList names = {
        QStringLiteral("มานี ใจดี"),     QStringLiteral("มานี ใจดี"),      QStringLiteral("ใจดี"),
        QStringLiteral("Anan 100%"),   QStringLiteral("Anan 100 x"),   QStringLiteral("a_b c"),
        QStringLiteral("axb c"),       QStringLiteral("back\\slash"),  QStringLiteral("say \"hi\" now"),
        QStringLiteral("O'Brien"),     QStringLiteral("o'brien"),      QStringLiteral("ÄRGER groß"),
        QStringLiteral("ärger klein"), QStringLiteral("ab"),           QStringLiteral("x"),
        QStringLiteral("ปิติ สุขสันต์ 12"), QStringLiteral("ปิติ สุขสันต์ 123"), QStringLiteral("AB ดี"),
        QStringLiteral("สุดา ดวงดี"),    QStringLiteral("กุ้ง x😀y"),       QStringLiteral("Ab_%"),
    };
    // 2600 fillers with codes 101 to 2700, named filler 0000 common to filler 2599 common. The
    // Substr of 10000 + i drops the leading 1 and leaves i in four digits, so i = 7 gives 0007.
    constexpr int Fillers = 2600;
    // Every insert of the helper shares this one transaction, committed at the end.
    Transaction transaction;
    // One statement for the fillers ("filler 0000 common" onwards, codes from 101): the triggers on
    // Member see each row as they would see it alone, without a round trip to a server for each.
    ExecuteSql(
        QStringLiteral(
            "With Recursive Filler(i) As (Select 0 Union All Select i + 1 From Filler Where i < ?)"
            " Insert Into Member (MemID, MemName, MemIsCard, MemTypeID)"
            " Select Cast(101 + i As Text), 'filler ' || Substr(Cast(10000 + i As Text), 2, 4) || ' common',"
            " '0', '01' From Filler"),
        {Fillers - 1});
    // Named members continue after the last filler code, from 101 + 2600 = 2701.
    int code = 101 + Fillers;
    for (const QString& name : names) {
        ExecuteSql(QStringLiteral(
                       "Insert Into Member (MemID, MemName, MemIsCard, MemTypeID) Values (?, ?, '0', '01')"),
                   {QString::number(code++), name});
    }
    transaction.commit();
}

// The plain scan the search must agree with, in the order sortByName gives its hits.
QStringList scanned(const QString& text)
{
    // Builds the trimmed text with each backslash, percent and underscore escaped by a backslash,
    // so they match only themselves: a_b becomes a\_b.
    QString pattern;
    for (const QChar c : text.trimmed()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    // LIKE as SQLite reads it: Latin letters in any case.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select MemID, MemName From Member Where ") +
                                        CounterConnection().dialect().likeAnyCase(QStringLiteral("MemName")) +
                                        QStringLiteral(" Order By MemName, rowid"),
                                    {QString(QLatin1Char('%') + pattern + QLatin1Char('%'))});
    // Rows come out by MemName, then rowid, and sortByName keeps names it holds equal in that
    // order. An empty text gives the pattern %%, which lists every member.
    QList<FoundMember> found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    Members::sortByName(found);
    QStringList rows;
    for (const FoundMember& member : found)
        rows << member.id + QLatin1Char('|') + member.name;
    return rows;
}

// The names change as the shop and writers outside the program change them: new members, renames,
// deletions, each touching the texts of the search tables.
void changeNames()
{
    // One stamp serves every save below.
    const QDateTime savedAt(QDate(2005, 9, 1), QTime(9, 0));
    Members::save(CounterConnection(), memberEntry(QStringLiteral("90001"), QStringLiteral("สุนทร ab 50%")),
                  true, savedAt);
    Members::save(CounterConnection(), memberEntry(QStringLiteral("90002"), QStringLiteral("x😀 back\\ a_b")),
                  true, savedAt);
    Members::save(CounterConnection(), memberEntry(QStringLiteral("90003"), QStringLiteral("Fi ใจดี")), true,
                  savedAt);
    // After three new members, fillers 105 and 106 are renamed through an edit with isNew false.
    Members::save(CounterConnection(), memberEntry(QStringLiteral("105"), QStringLiteral("ABBA ดีใจ")), false,
                  savedAt);
    Members::save(CounterConnection(), memberEntry(QStringLiteral("106"), QStringLiteral("fi 0005 ดี")), false,
                  savedAt);
    // Four named members are removed through Members::remove, each found first by its exact name;
    // each name occurs once among the members addManyMembers adds.
    for (const QString& name :
         {QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("สุดา ดวงดี"), QStringLiteral("a_b c")}) {
        const QString code =
            SelectValue(QStringLiteral("Select MemID From Member Where MemName = ?"), {name}).toString();
        QVERIFY(Members::remove(CounterConnection(), code));
    }
    // Then writes straight to the table, past Members: a rename, a deletion, and a card member
    // with no type, each of which the search tables must follow.
    ExecuteSql(QStringLiteral("Update Member Set MemName = 'ผู้อื่น กุ้ง %_' Where MemName = 'Anan 100%'"));
    ExecuteSql(QStringLiteral("Delete From Member Where MemName = 'Ab_%'"));
    ExecuteSql(
        QStringLiteral("Insert Into Member (MemID, MemName, MemIsCard) Values ('90004', 'คนนอก X\\y', '1')"));
}

// The name pieces on file, and those of every placed name: equal when the pieces are in step.
QStringList piecesOnFile()
{
    // Every gram on file with the rank of its name, sorted so the order of rows does not matter;
    // duplicates are kept, so counts must match too.
    QSqlQuery query = OpenRecordset(QStringLiteral("Select Gram, NameRank From MemberNameGram"));
    QStringList pieces;
    while (query.next())
        pieces << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    pieces.sort();
    return pieces;
}

QStringList piecesOfNames()
{
    // The grams MemberNameGrams::of gives for each name with a rank above zero, tagged with that
    // rank, in the same form as piecesOnFile.
    QSqlQuery query =
        OpenRecordset(QStringLiteral("Select NameRank, MemName From MemberNameOrder Where NameRank > 0"));
    QStringList pieces;
    while (query.next()) {
        for (const QString& piece : MemberNameGrams::of(query.value(1).toString()))
            pieces << piece + QLatin1Char('|') + query.value(0).toString();
    }
    pieces.sort();
    return pieces;
}

// The search read a few hits at a time, as the list reads it while it is scrolled.
QStringList searched(const QString& text, int screen)
{
    // Reads pages of at most screen hits until atEnd. A page larger than asked turns the whole
    // result into one line that cannot equal the scan.
    MemberNameSearch search(CounterConnection(), text);
    QStringList rows;
    while (!search.atEnd()) {
        const QList<FoundMember> hits = search.next(screen);
        if (hits.size() > screen)
            return {QStringLiteral("more hits than asked for")};
        for (const FoundMember& member : hits)
            rows << member.id + QLatin1Char('|') + member.name;
    }
    return rows;
}

} // namespace

// Each text runs twice: first on the names as addManyMembers left them, then after changeNames.
// All false rows come first, since m_namesChanged is never cleared.
void TestMemberRules::searchFindsWhatTheScanFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("namesChanged");
    QTest::newRow("one hit") << QStringLiteral("สุขสันต์ 123") << false;
    QTest::newRow("a rare Thai word, names that tie") << QStringLiteral("ใจดี") << false;
    QTest::newRow("common text") << QStringLiteral("common") << false;
    // "iller 2" matches fillers 2000 to 2599, 600 hits, so the pages of seven run far past the
    // first screens.
    QTest::newRow("common, past the first screens") << QStringLiteral("iller 2") << false;
    // "fi" is in every filler's name, while "ab" is in only a few names.
    QTest::newRow("two letters, common") << QStringLiteral("fi") << false;
    QTest::newRow("two letters, rare") << QStringLiteral("ab") << false;
    QTest::newRow("one letter") << QStringLiteral("x") << false;
    QTest::newRow("percent") << QStringLiteral("0%") << false;
    QTest::newRow("underscore") << QStringLiteral("a_b") << false;
    QTest::newRow("backslash") << QStringLiteral("k\\s") << false;
    QTest::newRow("double quotes") << QStringLiteral("\"hi\"") << false;
    QTest::newRow("apostrophe, ascii case folded") << QStringLiteral("O'BRIEN") << false;
    QTest::newRow("non-ascii case kept") << QStringLiteral("ärger") << false;
    QTest::newRow("blanks around") << QStringLiteral("  100 ") << false;
    QTest::newRow("no hit") << QStringLiteral("nobody here") << false;
    QTest::newRow("no hit, short") << QStringLiteral("qq") << false;
    QTest::newRow("empty") << QString() << false;
    // Texts of one or two characters, lone Thai marks, wildcards alone, and a character that takes
    // two UTF-16 units must all find what the scan finds.
    QTest::newRow("two characters, one hit") << QStringLiteral("ุ้") << false;
    QTest::newRow("two letters, common Thai syllable") << QStringLiteral("ดี") << false;
    QTest::newRow("two characters, Thai with a mark") << QStringLiteral("สุ") << false;
    QTest::newRow("one Thai mark") << QStringLiteral("ุ") << false;
    QTest::newRow("two letters, ascii case folded") << QStringLiteral("aB") << false;
    QTest::newRow("one letter, ascii case folded") << QStringLiteral("X") << false;
    QTest::newRow("one letter, non-ascii case kept") << QStringLiteral("Ä") << false;
    QTest::newRow("one percent") << QStringLiteral("%") << false;
    QTest::newRow("one underscore") << QStringLiteral("_") << false;
    QTest::newRow("one backslash") << QStringLiteral("\\") << false;
    QTest::newRow("two wildcards") << QStringLiteral("_%") << false;
    QTest::newRow("a sign outside the 16-bit range") << QStringLiteral("😀") << false;
    QTest::newRow("two characters, one outside the 16-bit range") << QStringLiteral("x😀") << false;
    QTest::newRow("one character, no hit") << QStringLiteral("ฮ") << false;
    QTest::newRow("one hit, names changed") << QStringLiteral("สุขสันต์ 123") << true;
    QTest::newRow("a rare Thai word, names that tie, names changed") << QStringLiteral("ใจดี") << true;
    QTest::newRow("common text, names changed") << QStringLiteral("common") << true;
    QTest::newRow("common, past the first screens, names changed") << QStringLiteral("iller 2") << true;
    QTest::newRow("two letters, common, names changed") << QStringLiteral("fi") << true;
    QTest::newRow("two letters, rare, names changed") << QStringLiteral("ab") << true;
    QTest::newRow("one letter, names changed") << QStringLiteral("x") << true;
    QTest::newRow("percent, names changed") << QStringLiteral("0%") << true;
    QTest::newRow("underscore, names changed") << QStringLiteral("a_b") << true;
    QTest::newRow("backslash, names changed") << QStringLiteral("k\\s") << true;
    QTest::newRow("double quotes, names changed") << QStringLiteral("\"hi\"") << true;
    QTest::newRow("apostrophe, ascii case folded, names changed") << QStringLiteral("O'BRIEN") << true;
    QTest::newRow("non-ascii case kept, names changed") << QStringLiteral("ärger") << true;
    QTest::newRow("blanks around, names changed") << QStringLiteral("  100 ") << true;
    QTest::newRow("no hit, names changed") << QStringLiteral("nobody here") << true;
    QTest::newRow("no hit, short, names changed") << QStringLiteral("qq") << true;
    QTest::newRow("empty, names changed") << QString() << true;
    QTest::newRow("two characters, one hit, names changed") << QStringLiteral("ุ้") << true;
    QTest::newRow("two letters, common Thai syllable, names changed") << QStringLiteral("ดี") << true;
    QTest::newRow("two characters, Thai with a mark, names changed") << QStringLiteral("สุ") << true;
    QTest::newRow("one Thai mark, names changed") << QStringLiteral("ุ") << true;
    QTest::newRow("two letters, ascii case folded, names changed") << QStringLiteral("aB") << true;
    QTest::newRow("one letter, ascii case folded, names changed") << QStringLiteral("X") << true;
    QTest::newRow("one letter, non-ascii case kept, names changed") << QStringLiteral("Ä") << true;
    QTest::newRow("one percent, names changed") << QStringLiteral("%") << true;
    QTest::newRow("one underscore, names changed") << QStringLiteral("_") << true;
    QTest::newRow("one backslash, names changed") << QStringLiteral("\\") << true;
    QTest::newRow("two wildcards, names changed") << QStringLiteral("_%") << true;
    QTest::newRow("a sign outside the 16-bit range, names changed") << QStringLiteral("😀") << true;
    QTest::newRow("two characters, one outside the 16-bit range, names changed")
        << QStringLiteral("x😀") << true;
    QTest::newRow("one character, no hit, names changed") << QStringLiteral("ฮ") << true;
}

void TestMemberRules::searchFindsWhatTheScanFinds()
{
    QFETCH(QString, text);
    QFETCH(bool, namesChanged);
    // The shared database is filled at the first row that runs; later rows reuse it because init
    // leaves it open.
    if (!m_manyMembers) {
        m_manyMembers = std::make_unique<TestDatabase>();
        addManyMembers();
    }
    // The names are changed once, at the first row that asks for changed names.
    if (namesChanged && !m_namesChanged) {
        m_namesChanged = true;
        changeNames();
    }
    QCOMPARE(m_namesChanged, namesChanged);
    const QStringList expected = scanned(text);
    // Two page sizes: seven hits at a time crosses many page boundaries, while 500 reads larger
    // pages; both must give the scan's rows in its order.
    QCOMPARE(searched(text, 7), expected);
    QCOMPARE(searched(text, 500), expected);
    // searchByName is compared with the scan only while the names are unchanged.
    if (namesChanged)
        return;
    QStringList all;
    for (const FoundMember& member : Members::searchByName(CounterConnection(), text))
        all << member.id + QLatin1Char('|') + member.name;
    QCOMPARE(all, expected);
}

void TestMemberRules::orderKeysSortAsTheCollator()
{
    // Leading vowels, tone and other marks, digits, blanks and signs, Latin letters in both cases
    // (names equal but for case, and names only equal), accented letters and other scripts.
    QStringList names = {
        QStringLiteral("กมล ดี"),     QStringLiteral("เกศ สุข"),   QStringLiteral("แก้ว ตา"),
        QStringLiteral("แก่ว ตา"),    QStringLiteral("แกว ตา"),   QStringLiteral("โกวิท ชัย"),
        QStringLiteral("ไก่ ย่าง"),    QStringLiteral("ไก ย่าง"),   QStringLiteral("ใก"),
        QStringLiteral("ก"),         QStringLiteral("กา"),       QStringLiteral("ก่า"),
        QStringLiteral("ก้า"),        QStringLiteral("กำ"),       QStringLiteral("กะ"),
        QStringLiteral("ขวัญ ใจ"),    QStringLiteral("ฃ"),        QStringLiteral("ฤดี"),
        QStringLiteral("ฦ"),         QStringLiteral("ฮ"),        QStringLiteral("เจน จิรา"),
        QStringLiteral("ใจ ดี"),      QStringLiteral("ใจดี"),      QStringLiteral("ใจ  ดี"),
        QStringLiteral("สมชาย ๑๒"),  QStringLiteral("สมชาย 12"), QStringLiteral("สมชาย 2"),
        QStringLiteral("สมชาย-ใจดี"), QStringLiteral("alice"),    QStringLiteral("Alice"),
        QStringLiteral("ALICE"),     QStringLiteral("ANNA"),     QStringLiteral("Bob Lee"),
        QStringLiteral("bob lee"),   QStringLiteral("Émile"),    QStringLiteral("emile"),
        QStringLiteral("Zoë"),       QStringLiteral("100%"),     QStringLiteral("_x"),
        QStringLiteral("\\"),        QStringLiteral("O'Brien"),  QStringLiteral("\"ใจ\""),
        QStringLiteral("张伟"),      QStringLiteral("Иван"),     QStringLiteral(""),
        QStringLiteral(" "),         QStringLiteral("ใจ ดี"),     QStringLiteral("alice"),
    };
    // sortByName keeps names it holds equal in the order given: the scan's binary order.
    std::sort(names.begin(), names.end());
    // sortByName orders by the collator, keeping names it holds equal in the code-unit order
    // std::sort gave.
    QList<FoundMember> byCollator;
    for (const QString& name : names)
        byCollator.append({QString(), name});
    Members::sortByName(byCollator);

    // A stable sort by MemberNameOrder::key must give the same list, ties included. So a key must
    // compare equal exactly where the collator finds two names equal, and lower exactly where it
    // sorts one first.
    QStringList byKey = names;
    std::stable_sort(byKey.begin(), byKey.end(), [](const QString& a, const QString& b) {
        return MemberNameOrder::key(a) < MemberNameOrder::key(b);
    });
    QCOMPARE(byKey, namesOf(byCollator));
}

void TestMemberRules::searchFollowsEveryChangeOfTheNames()
{
    TestDatabase db;
    addManyMembers();
    const QString text = QStringLiteral("สุขสันต์");
    // Two of the names addManyMembers added hold the text.
    QCOMPARE(searched(text, 7).size(), 2);
    // A saved name, a new member, a deleted one, and a writer outside the program.
    Members::save(CounterConnection(), memberEntry(QStringLiteral("101"), QStringLiteral("ชื่อใหม่ สุขสันต์")),
                  false, QDateTime(QDate(2005, 9, 1), QTime(9, 0)));
    Members::save(CounterConnection(), memberEntry(QStringLiteral("90001"), QStringLiteral("สมาชิกใหม่ สุขสันต์")),
                  true, QDateTime(QDate(2005, 9, 1), QTime(9, 0)));
    const QString first = scanned(text).first().section(QLatin1Char('|'), 0, 0);
    Members::remove(CounterConnection(), first);
    ExecuteSql(QStringLiteral("Update Member Set MemName = 'คนนอก สุขสันต์' Where MemID = '102'"));
    ExecuteSql(QStringLiteral("Delete From Member Where MemID = '103'"));
    // Worked count: the 2 first hits, plus filler 101 renamed and the new 90001, minus the first
    // hit removed, plus filler 102 renamed from outside, make 4; deleting filler 103 changes
    // nothing.
    QCOMPARE(scanned(text).size(), 4);
    QCOMPARE(searched(text, 7), scanned(text));
    QCOMPARE(searched(QStringLiteral("filler 0000"), 7), scanned(QStringLiteral("filler 0000")));
    QCOMPARE(piecesOnFile(), piecesOfNames());

    // Many new names between the same two neighbours, each before the one saved last, until their
    // places have to be spread out again, more than once.
    for (int i = 0; i < 150; ++i)
        Members::save(CounterConnection(),
                      memberEntry(QStringLiteral("8%1").arg(i, 4, 10, QLatin1Char('0')),
                                  QStringLiteral("filler 0001 a%1").arg(1000 - i, 4, 10, QLatin1Char('0'))),
                      true, QDateTime(QDate(2005, 9, 1), QTime(9, 0)));
    // The 150 names run from filler 0001 a1000 down to a0851, under codes 80000 to 80149. Each
    // sorts just before the one saved last, and all fall between filler 0000 common and filler
    // 0001 common.
    QCOMPARE(searched(QStringLiteral("filler 000"), 7), scanned(QStringLiteral("filler 000")));
    QCOMPARE(searched(QString(), 500), scanned(QString()));
    QCOMPARE(piecesOnFile(), piecesOfNames());

    // Keys another collator version made are all made again.
    ExecuteSql(
        TestDatabase::onServer()
            ? QStringLiteral(
                  "Update MemberNameOrder Set NameKey = '\\x00000000'::bytea || substr(NameKey, 5)")
            : QStringLiteral("Update MemberNameOrder Set NameKey = X'00000000' || substr(NameKey, 5)"));
    // With the first four bytes of every key overwritten, needsUpdate reports true. The next
    // search makes the keys again, after which it reports false.
    QVERIFY(MemberNameOrder::needsUpdate(CounterConnection()));
    QCOMPARE(searched(QString(), 500), scanned(QString()));
    QVERIFY(!MemberNameOrder::needsUpdate(CounterConnection()));
    QCOMPARE(searched(QStringLiteral("ใจดี"), 7), scanned(QStringLiteral("ใจดี")));
    QCOMPARE(piecesOnFile(), piecesOfNames());

    // The full reset takes the shop's members away; card members stay, and so do their pieces.
    ExecuteSql(
        QStringLiteral("Insert Into Member (MemID, MemName, MemIsCard) Values ('00001', 'บัตร ab', '1')"));
    // A card member with ab in its name, written from outside, is found before the reset and must
    // still be found after it.
    QCOMPARE(searched(QStringLiteral("ab"), 7), scanned(QStringLiteral("ab")));
    // DeleteAllData takes the regular members; the count above zero shows that card members
    // remain, with their pieces still in step.
    FullReset::DeleteAllData(CounterConnection());
    QVERIFY(db.count(QStringLiteral("Member")) > 0);
    QCOMPARE(piecesOnFile(), piecesOfNames());
    QCOMPARE(searched(QStringLiteral("ab"), 7), scanned(QStringLiteral("ab")));
}

void TestMemberRules::manyWaitingMembersPlacedWhileAListIsOpen()
{
    TestDatabase db;
    addManyMembers();
    // The inserts of addManyMembers leave names waiting to be placed, as needsUpdate reports.
    QVERIFY(MemberNameOrder::needsUpdate(CounterConnection()));
    // A list still being read, as the member window's is when Find runs.
    QSqlQuery list = OpenRecordset(QStringLiteral("Select MemID From Member"));
    // This query on the same connection is still being read while the search places every waiting
    // name.
    QVERIFY(list.next());
    QCOMPARE(searched(QString(), 500), scanned(QString()));
    QCOMPARE(piecesOnFile(), piecesOfNames());
    // And again on the same connection, every key made afresh.
    ExecuteSql(
        TestDatabase::onServer()
            ? QStringLiteral(
                  "Update MemberNameOrder Set NameKey = '\\x00000000'::bytea || substr(NameKey, 5)")
            : QStringLiteral("Update MemberNameOrder Set NameKey = X'00000000' || substr(NameKey, 5)"));
    QVERIFY(MemberNameOrder::needsUpdate(CounterConnection()));
    QCOMPARE(searched(QStringLiteral("filler 00"), 500), scanned(QStringLiteral("filler 00")));
}

void TestMemberRules::olderFileGainsTheNamePieces()
{
    // Skipped when the tests run against a server.
    if (TestDatabase::onServer())
        QSKIP("migrations of older database files");
    TestDatabase db;
    addManyMembers();
    changeNames();
    // One full search places every name before the file is turned back.
    searched(QString(), 500);
    // The file as the version before left it, its members placed in name order.
    TestDatabase::takeAwayVersions8To10();
    // Drops the grams table and its two triggers and a CashUp column, then sets the file's version
    // to 5, so reopening the file must migrate it.
    for (const char* statement :
         {"Drop Trigger MemberNameGramDelete", "Drop Trigger MemberNameGramUpdate",
          "Drop Table MemberNameGram", "Alter Table CashUp Drop Column CupFloat", "PRAGMA user_version = 5"})
        ExecuteSql(QLatin1String(statement));
    // Reopening the file runs the migration, which must build the grams again for every placed
    // name.
    CloseDatabase();
    OpenDatabase(db.path(), QString());
    // More than 26000 pieces, that is more than ten per filler on average.
    QVERIFY(db.count(QStringLiteral("MemberNameGram")) > 2600 * 10);
    QCOMPARE(piecesOnFile(), piecesOfNames());
    for (const QString& text :
         {QStringLiteral("ดี"), QStringLiteral("aB"), QStringLiteral("_"), QStringLiteral("x😀")})
        QCOMPARE(searched(text, 7), scanned(text));
}

// Codes of one, two and three characters.
void TestMemberRules::typeEntryKeepsTheCodeOutOfSight_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("two digits") << QStringLiteral("01");
    QTest::newRow("one character") << QStringLiteral("7");
    QTest::newRow("three digits") << QStringLiteral("100");
}

void TestMemberRules::typeEntryKeepsTheCodeOutOfSight()
{
    QFETCH(QString, code);
    // The entry text is the trimmed description, at least a hundred blanks, then the code;
    // typeCodeOfEntry must take exactly that code back from the end.
    const QString entry = Members::typeEntryText(QStringLiteral(" ราย เดือน "), code);
    QVERIFY(entry.startsWith(QStringLiteral("ราย เดือน") + QString(100, QLatin1Char(' '))));
    QVERIFY(entry.endsWith(code));
    QCOMPARE(Members::typeCodeOfEntry(entry), code);
}

// Runs the cases with a QCoreApplication and no GUI. The moc include supplies the meta-object code
// for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestMemberRules)
#include "tst_memberrules.moc"
