/*
 * Exercises the counter's non-GUI logic against a temporary database and fixed values: running
 * charges of occupied stations, PromptPay ID checks and QR payloads with their CRC, counter
 * settings storage and migration, and the receipt's page layout. Each data function feeds rows to
 * the test of the same name through QFETCH columns. Most database tests first build a
 * TestDatabase, then read through CounterConnection(). The receipt tests go from ReadReceiptData
 * or sampleReceipt into BuildReceipt, then inspect the named text items of the resulting
 * ReportPage.
 */
#include "base/formatting.h"
#include "domain/countersettings.h"
#include "domain/promptpay.h"
#include "domain/rentals.h"
#include "domain/stationcharges.h"
#include "paper/promptpayqr.h"
#include "paper/receipt.h"
#include "paper/reportpainter.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/rollsheetcheck.h"
#include "support/testdatabase.h"
#include "support/zbar.h"

#include <QTemporaryDir>
#include <QTest>

// Registering Money lets it serve as a QTest data column, as payloads_data does with its amount
// column.
Q_DECLARE_METATYPE(Money)

namespace {
// Every charge in this file is worked from this one moment, 15:40:10, so minute counts and baht
// stay the same on each run.
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 40, 10));
} // namespace

class TestCounter : public QObject
{
    Q_OBJECT
private slots:
    void chargesSoFar_data();
    void chargesSoFar();
    void chargesSoFarWriteNothingAndMatchThePayment();
    void promptPayIds_data();
    void promptPayIds();
    void crcIsCcittFalse();
    void payloads_data();
    void payloads();
    void qrCodeReadsBackAsThePayload_data();
    void qrCodeReadsBackAsThePayload();
    void counterSettingsAreStoredInTheirOwnTable();
    void olderDatabaseGainsTheCounterTable();
    void receiptTextsInOrder();
    void receiptWrapsWithinTheRoll_data();
    void receiptWrapsWithinTheRoll();
    void receiptSaysHowItWasPaid_data();
    void receiptSaysHowItWasPaid();
};

// Each row gives who sits at station 05, when they checked in, and the one-line charge text
// expected at Now.
void TestCounter::chargesSoFar_data()
{
    QTest::addColumn<QString>("custId");
    QTest::addColumn<QTime>("checkIn");
    QTest::addColumn<QString>("text");
    // Shop: 20 an hour, at least 10. Member type "05": 15 an hour, at least 20.
    QTest::newRow("walk-in, 95 minutes")
        << QString() << QTime(14, 5, 30) << QStringLiteral("01.35 ชม. · 32 บาท");
    // Check-in 15:40:00 against Now 15:40:10 counts 0 minutes, so the charge falls back to the
    // shop minimum of 10 baht.
    QTest::newRow("same minute: the minimum")
        << QString() << QTime(15, 40, 0) << QStringLiteral("00.00 ชม. · 10 บาท");
    // Member 00007 belongs to type 05: 10 minutes at 15 an hour is 2.50 baht, below that type's
    // minimum of 20, so 20 is charged.
    QTest::newRow("member type rates, below its minimum")
        << QStringLiteral("00007") << QTime(15, 30, 0) << QStringLiteral("00.10 ชม. · 20 บาท");
    // 12:40 to 15:40 is 180 minutes at the member type's 15 an hour, which gives 45 baht.
    QTest::newRow("member type rates, 3 hours")
        << QStringLiteral("00007") << QTime(12, 40, 0) << QStringLiteral("03.00 ชม. · 45 บาท");
    // Member 00008 points at type 77, which does not exist, so shop rates apply: 60 minutes at 20
    // an hour is 20 baht.
    QTest::newRow("member of a missing type: shop rates")
        << QStringLiteral("00008") << QTime(14, 40, 0) << QStringLiteral("01.00 ชม. · 20 บาท");
    // 61 minutes at 20 an hour is 20.33 baht and is shown as 21, so part-baht charges are rounded
    // up. The 95-minute walk-in row agrees: 31.67 becomes 32.
    QTest::newRow("not a member: shop rates")
        << QStringLiteral("99999") << QTime(14, 39, 0) << QStringLiteral("01.01 ชม. · 21 บาท");
}

// Sets up the same shop and member data for every row and occupies station 05 alone, so
// ChargesSoFar must return exactly one charge.
void TestCounter::chargesSoFar()
{
    QFETCH(QString, custId);
    QFETCH(QTime, checkIn);
    QFETCH(QString, text);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 20);
    db.addMemberType(QStringLiteral("05"), QStringLiteral("student"), Money::fromBaht(15),
                     Money::fromBaht(20));
    db.addMember(QStringLiteral("00007"), QStringLiteral("member"), QStringLiteral("05"));
    db.addMember(QStringLiteral("00008"), QStringLiteral("orphan"), QStringLiteral("77"));
    // The customer name is stored with blanks on both sides; the comparison on custName below
    // shows they are trimmed.
    db.occupy(QStringLiteral("05"), custId, QStringLiteral(" customer "), QDateTime(Now.date(), checkIn));

    const QList<StationCharge> charges = ChargesSoFar(CounterConnection(), Now);
    QCOMPARE(charges.size(), 1);
    QCOMPARE(charges.first().comId, QStringLiteral("05"));
    QCOMPARE(charges.first().custName, QStringLiteral("customer"));
    // ChargeText gives minutes as hours.minutes and then baht; ChargeStatusText puts "com-" and
    // the station number in front of that same text.
    QCOMPARE(ChargeText(charges.first()), text);
    QCOMPARE(ChargeStatusText(charges.first()), QStringLiteral("com-05 · ") + text);
}

// Checks that computing charges only reads, and that each running charge equals what
// PrepareCheckOut would bill at the same moment.
void TestCounter::chargesSoFarWriteNothingAndMatchThePayment()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 20);
    db.addMemberType(QStringLiteral("05"), QStringLiteral("student"), Money::fromBaht(15),
                     Money::fromBaht(20));
    db.addMember(QStringLiteral("00007"), QStringLiteral("member"), QStringLiteral("05"));
    // 3 h 7 min for the member at type 05 rates, 61 minutes for a walk-in, and 25 seconds for the
    // member again: one minute turn, so that type's minimum applies.
    db.occupy(QStringLiteral("03"), QStringLiteral("00007"), QStringLiteral("a"),
              Now.addSecs(-3 * 3600 - 7 * 60));
    db.occupy(QStringLiteral("11"), QString(), QStringLiteral("b"), Now.addSecs(-61 * 60));
    db.occupy(QStringLiteral("07"), QStringLiteral("00007"), QStringLiteral("c"), Now.addSecs(-25));

    const QList<StationCharge> charges = ChargesSoFar(CounterConnection(), Now);
    // No station row may have gained a check-out time or a paid amount, and no statement may
    // exist, after ChargesSoFar.
    QCOMPARE(db.count(QStringLiteral("Computer"),
                      QStringLiteral("ComChkOut Is Not Null Or ComPayAmt Is Not Null")),
             0);
    QCOMPARE(db.count(QStringLiteral("Statement")), 0);

    QStringList stations;
    for (const StationCharge& charge : charges) {
        stations << charge.comId;
        // PrepareCheckOut is called for each station only to compare its minutes and rent; the
        // test does not complete a payment.
        const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), charge.comId, Now);
        QVERIFY(bill);
        QCOMPARE(charge.minutes, bill->minutes);
        QCOMPARE(charge.charge, bill->rent);
    }
    // Stations were occupied in the order 03, 11, 07, yet come back as 03, 07, 11, so ChargesSoFar
    // orders them by station ID.
    QCOMPARE(stations, (QStringList{QStringLiteral("03"), QStringLiteral("07"), QStringLiteral("11")}));
}

// Each row is typed input, the ID it normalizes to, and the refusal message; an empty refusal
// means the input is accepted.
void TestCounter::promptPayIds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("refusal");
    const QString forms = PromptPay::AcceptedForms;
    QTest::newRow("mobile with dashes")
        << QStringLiteral("081-234-5678") << QStringLiteral("0812345678") << QString();
    QTest::newRow("mobile 06") << QStringLiteral("0612345678") << QStringLiteral("0612345678") << QString();
    QTest::newRow("mobile 09") << QStringLiteral("0999999999") << QStringLiteral("0999999999") << QString();
    // Blanks and dashes are dropped before the digit count is judged: this input leaves 13 digits.
    QTest::newRow("citizen ID with blanks")
        << QStringLiteral(" 1 2345 67890 12 1 ") << QStringLiteral("1234567890121") << QString();
    QTest::newRow("check digit 0") << QStringLiteral("1-1017-00207-03-0") << QStringLiteral("1101700207030")
                                   << QString();
    QTest::newRow("company tax ID") << QStringLiteral("0105550123451") << QStringLiteral("0105550123451")
                                    << QString();
    QTest::newRow("e-wallet") << QStringLiteral("123-456789012345") << QStringLiteral("123456789012345")
                              << QString();
    // Input with only a blank and a dash normalizes to nothing and is accepted as no PromptPay ID
    // at all, not refused.
    QTest::newRow("empty: no PromptPay") << QStringLiteral(" - ") << QString() << QString();
    // A 13-digit ID whose last digit is off by one, or with two digits swapped, fails the check
    // digit rather than the form check.
    QTest::newRow("check digit off by one")
        << QStringLiteral("1234567890123") << QString() << PromptPay::WrongCheckDigit;
    QTest::newRow("two digits swapped")
        << QStringLiteral("1101700207003") << QString() << PromptPay::WrongCheckDigit;
    // Nine digits fits no accepted length, so the general forms message is given, not the mobile
    // one.
    QTest::newRow("Bangkok landline: nine digits") << QStringLiteral("02-123-4567") << QString() << forms;
    // Ten digits starting 05 or 07 have the mobile length but are refused as not a mobile; the
    // accepted rows show 06, 08 and 09 prefixes.
    QTest::newRow("ten digits from 05")
        << QStringLiteral("051-234-5678") << QString() << PromptPay::NotAMobile;
    QTest::newRow("07 is not a mobile") << QStringLiteral("0712345678") << QString() << PromptPay::NotAMobile;
    QTest::newRow("mobile one digit short") << QStringLiteral("081234567") << QString() << forms;
    QTest::newRow("11 digits") << QStringLiteral("08123456789") << QString() << forms;
    // Ten digits that do not start with 0 get the general forms message rather than the
    // not-a-mobile one.
    QTest::newRow("10 digits not a mobile") << QStringLiteral("1812345678") << QString() << forms;
    QTest::newRow("14 digits") << QStringLiteral("12345678901234") << QString() << forms;
    QTest::newRow("a letter") << QStringLiteral("081234567a") << QString() << forms;
    // Plus signs, letters and Thai digits are not stripped like blanks and dashes, so they leave a
    // digit string of the wrong form.
    QTest::newRow("plus sign") << QStringLiteral("+66812345678") << QString() << forms;
    QTest::newRow("Thai digits") << QStringLiteral("๐๘๑๒๓๔๕๖๗๘") << QString() << forms;
}

// refusal() and normalizedId() must agree: an ID is returned exactly when no refusal message is
// given.
void TestCounter::promptPayIds()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    QCOMPARE(PromptPay::refusal(typed), refusal);
    const std::optional<QString> id = PromptPay::normalizedId(typed);
    QCOMPARE(id.has_value(), refusal.isEmpty());
    if (id)
        QCOMPARE(*id, stored);
}

// An empty input returns the initial register value 0xFFFF unchanged, which shows the CRC starts
// from 0xFFFF with no final XOR.
void TestCounter::crcIsCcittFalse()
{
    // The catalogue's check value of CRC-16/CCITT-FALSE.
    QCOMPARE(PromptPay::crc16("123456789"), quint16(0x29B1));
    QCOMPARE(PromptPay::crc16(QByteArray()), quint16(0xFFFF));
}

// Each payload is a chain of fields, each a two-digit tag, a two-digit length and the value. The
// ID and the amount appear in the middle, and the last four hex digits are the checksum.
void TestCounter::payloads_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Money>("amount");
    QTest::addColumn<QString>("payload");
    // Checksums worked out with another CRC-16/CCITT-FALSE (Python's binascii.crc_hqx from 0xFFFF).
    QTest::newRow("mobile")
        << QStringLiteral("0812345678") << Money::fromBaht(32)
        << QStringLiteral(
               "00020101021229370016A000000677010111011300668123456785303764540532.005802TH6304713E");
    // Money::fromUnits(305000) prints as 30.50, so one baht is 10000 units; 2500 units gives 0.25
    // in the satang-only row.
    QTest::newRow("citizen ID")
        << QStringLiteral("1234567890123") << Money::fromUnits(305000)
        << QStringLiteral(
               "00020101021229370016A000000677010111021312345678901235303764540530.505802TH6304AD39");
    // A 15-digit e-wallet ID makes its field two characters longer than the 13-character mobile
    // and citizen ID fields, hence the length 39 in place of 37.
    QTest::newRow("e-wallet") << QStringLiteral("123456789012345") << Money::fromUnits(12345000)
                              << QStringLiteral(
                                     "00020101021229390016A000000677010111031512345678901234553037645407"
                                     "1234.505802TH63043179");
    QTest::newRow("satang only")
        << QStringLiteral("0899999999") << Money::fromUnits(2500)
        << QStringLiteral(
               "00020101021229370016A00000067701011101130066899999999530376454040.255802TH630437F6");
}

void TestCounter::payloads()
{
    QFETCH(QString, id);
    QFETCH(Money, amount);
    QFETCH(QString, payload);
    QCOMPARE(PromptPay::payload(id, amount), payload);
}

// Builds payloads with PromptPay::payload itself, so these rows test only the QR drawing and
// reading, not the payload text.
void TestCounter::qrCodeReadsBackAsThePayload_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("modulePixels");
    QTest::newRow("mobile, small modules")
        << PromptPay::payload(QStringLiteral("0812345678"), Money::fromBaht(32)) << 2;
    QTest::newRow("e-wallet, screen size")
        << PromptPay::payload(QStringLiteral("123456789012345"), Money::fromUnits(12345000)) << 6;
}

// The image must decode, through the zbar-based helper, to exactly one code whose text is the
// payload, at both 2 and 6 pixels per module.
void TestCounter::qrCodeReadsBackAsThePayload()
{
    QFETCH(QString, payload);
    QFETCH(int, modulePixels);
    const QImage image = QrCodeImage(payload, modulePixels);
    QVERIFY(!image.isNull());
    QCOMPARE(DecodeQrCodes(image), QStringList{payload});
}

// A fresh database has no stored counter settings, so loading gives the defaults: no PromptPay ID,
// Ask, and 80 mm paper.
void TestCounter::counterSettingsAreStoredInTheirOwnTable()
{
    TestDatabase db;
    const CounterSettings defaults = LoadCounterSettings(CounterConnection());
    QCOMPARE(defaults.promptPayId, QString());
    QCOMPARE(defaults.receiptMode, CounterSettings::Ask);
    QCOMPARE(defaults.paperMillimetres, 80);

    // Saving twice leaves a single CounterSetup row holding the second values, so a save replaces
    // the settings rather than adding a row.
    SaveCounterSettings(CounterConnection(), {QStringLiteral("0812345678"), CounterSettings::Always, 58});
    SaveCounterSettings(CounterConnection(), {QStringLiteral("1234567890123"), CounterSettings::Never, 58});
    QCOMPARE(db.count(QStringLiteral("CounterSetup")), 1);
    const CounterSettings stored = LoadCounterSettings(CounterConnection());
    QCOMPARE(stored.promptPayId, QStringLiteral("1234567890123"));
    QCOMPARE(stored.receiptMode, CounterSettings::Never);
    QCOMPARE(stored.paperMillimetres, 58);
}

// Rolls a database file back to schema version 2 by hand, then reopens it to check the migration
// adds CounterSetup and keeps older data.
void TestCounter::olderDatabaseGainsTheCounterTable()
{
    // Only runs against a local database file; the server setup skips it.
    if (TestDatabase::onServer())
        QSKIP("migrations of older database files");
    TestDatabase db;
    // What later versions add taken away again.
    TestDatabase::takeAwayVersions8To10();
    // Tables and triggers of later versions are dropped so that the reopen has to create them
    // again along with the counter table.
    for (const char* table : {"StatementPayment", "CashUp", "StatementHour", "StatementStation"})
        ExecuteSql(QStringLiteral("Drop Table ") + QLatin1String(table));
    for (const char* trigger : {"StatementPaymentDelete", "StatementSumsInsert", "StatementSumsDelete", "StatementSumsUpdate"})
        ExecuteSql(QStringLiteral("Drop Trigger ") + QLatin1String(trigger));
    for (const QString& statement :
         {QStringLiteral("Drop Table CounterSetup"), QStringLiteral("Drop Trigger MemberNameOrderInsert"),
          QStringLiteral("Drop Trigger MemberNameOrderDelete"), QStringLiteral("Drop Trigger MemberNameOrderUpdate"),
          QStringLiteral("Drop Table MemberNameIndex"), QStringLiteral("Drop Table MemberNameOrder"),
          QStringLiteral("Drop Table MemberNameGram"), QStringLiteral("PRAGMA user_version = 2")})
        ExecuteSql(statement);
    // A cafe name written before the reopen proves the migration keeps existing CafeSetup data.
    db.setSettings(QStringLiteral("kept"), Money::fromBaht(20), Money(), 10);
    CloseDatabase();
    OpenDatabase(db.path(), QString());
    QCOMPARE(SelectValue(QStringLiteral("PRAGMA user_version")).toInt(), Schema::CurrentVersion);
    // The migration creates CounterSetup empty, so the settings load as defaults with receipt mode
    // Ask.
    QCOMPARE(db.count(QStringLiteral("CounterSetup")), 0);
    QCOMPARE(LoadCounterSettings(CounterConnection()).receiptMode, CounterSettings::Ask);
    QCOMPARE(SelectValue(QStringLiteral("Select CafeName From CafeSetup")).toString(),
             QStringLiteral("kept"));
}

namespace {

// Builds a receipt for a 95-minute stay with rent 32, discount 2 and net 30 without touching the
// database; tests change only the fields they care about.
ReceiptData sampleReceipt()
{
    ReceiptData data;
    data.cafeName = QStringLiteral("ร้านเน็ตหน้าโรงเรียน");
    data.cafeAddress = QStringLiteral("12/3 ถนนนิมมานเหมินท์ เชียงใหม่");
    data.stmId = QStringLiteral("20050000007");
    data.comId = QStringLiteral("05");
    data.custId = QStringLiteral("00012");
    data.custName = QStringLiteral("สมชาย ใจดี");
    data.checkIn = QDateTime(QDate(2005, 9, 21), QTime(14, 5, 30));
    data.checkOut = QDateTime(QDate(2005, 9, 21), QTime(15, 40, 10));
    data.minutes = 95;
    data.rent = Money::fromBaht(32);
    data.discount = Money::fromBaht(2);
    data.net = Money::fromBaht(30);
    return data;
}

// The texts of a page's named items, a wrapped text's lines joined again without the blanks a
// break may have taken.
QString wholeText(const ReportPage& page, const QString& name)
{
    // Spaces are removed as well as lines joined, so the result matches the input with its spaces
    // removed wherever the wrapping breaks.
    return page.texts(name).join(QString()).remove(QLatin1Char(' '));
}

} // namespace

// Reads a stored statement back and checks every text item on the 80 mm receipt, top to bottom,
// with no image on the page.
void TestCounter::receiptTextsInOrder()
{
    TestDatabase db;
    // The cafe name is stored with blanks on both sides; the first expected text shows they are
    // trimmed on the receipt.
    db.setSettings(QStringLiteral(" ร้านเน็ตหน้าโรงเรียน "), Money::fromBaht(20), Money(), 10);
    ExecuteSql(QStringLiteral("Update CafeSetup Set CafeAddress = ?"),
               {QStringLiteral("12/3 ถนนนิมมานเหมินท์ เชียงใหม่")});
    // A shop that takes PromptPay: the receipt of a payment made still offers no code to pay.
    SaveCounterSettings(CounterConnection(), {QStringLiteral("0812345678"), CounterSettings::Ask, 80});
    db.addStatement(QStringLiteral("20050000007"), QStringLiteral("00012"), QStringLiteral("สมชาย ใจดี"),
                    QDateTime(QDate(2005, 9, 21), QTime(14, 5, 30)),
                    QDateTime(QDate(2005, 9, 21), QTime(15, 40, 10)), Money::fromBaht(32),
                    Money::fromBaht(2));
    // addStatement takes no station, so the station is set by SQL for the receipt's station line.
    ExecuteSql(QStringLiteral("Update Statement Set StmComID = '05'"));

    // An unknown statement number gives no receipt data rather than an empty receipt.
    QVERIFY(!ReadReceiptData(CounterConnection(), QStringLiteral("20050000008")));
    const std::optional<ReceiptData> data =
        ReadReceiptData(CounterConnection(), QStringLiteral("20050000007"));
    QVERIFY(data);
    const Receipt receipt = BuildReceipt(*data, 80);

    QStringList texts;
    int top = -1;
    // Non-text items such as lines are skipped, but each text must start no higher than the one
    // before, so the list reads in page order.
    for (const ReportItem& item : receipt.page.items) {
        QVERIFY(item.kind != ReportItem::Image);
        if (item.kind != ReportItem::Text)
            continue;
        QVERIFY2(item.box.top() >= top, qPrintable(item.text)); // read from the top down
        top = item.box.top();
        texts << item.text;
    }
    // Labels and values alternate from the date line on. The year is shown 543 ahead of the stored
    // year, and 95 minutes reads as 1 hour 35 minutes.
    QCOMPARE(texts, (QStringList{QStringLiteral("ร้านเน็ตหน้าโรงเรียน"),
                                 QStringLiteral("12/3 ถนนนิมมานเหมินท์ เชียงใหม่"),
                                 QStringLiteral("ใบเสร็จรับเงิน"),
                                 QStringLiteral("วันที่ 21 กันยายน 2548"),
                                 QStringLiteral("เลขที่"),
                                 QStringLiteral("20050000007"),
                                 QStringLiteral("เครื่อง"),
                                 QStringLiteral("com-05"),
                                 QStringLiteral("ลูกค้า"),
                                 QStringLiteral("00012 สมชาย ใจดี"),
                                 QStringLiteral("เวลาเข้า"),
                                 QStringLiteral("21/09/2548 14.05"),
                                 QStringLiteral("เวลาออก"),
                                 QStringLiteral("21/09/2548 15.40"),
                                 QStringLiteral("เวลาที่ใช้"),
                                 QStringLiteral("1 ชม. 35 นาที"),
                                 QStringLiteral("ค่าเช่า"),
                                 QStringLiteral("32.00 บาท"),
                                 QStringLiteral("ส่วนลด"),
                                 QStringLiteral("2.00 บาท"),
                                 QStringLiteral("สุทธิ"),
                                 QStringLiteral("30.00 บาท"),
                                 QStringLiteral("ชำระโดย"),
                                 QStringLiteral("เงินสด"),
                                 QStringLiteral("ขอบคุณที่ใช้บริการ")}));
    // The page height is fitted to the content: the thanks line's bottom plus twice the top margin
    // must still fit on the page.
    QVERIFY(receipt.page.find(QStringLiteral("lblThanks"))->box.bottom() + 2 * receipt.paper.topMargin <=
            receipt.paper.height);
}

// Long Thai names and addresses must wrap on word boundaries: the narrower 58 mm roll takes three
// lines for the name, the 80 mm roll two.
void TestCounter::receiptWrapsWithinTheRoll_data()
{
    QTest::addColumn<int>("millimetres");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    // Each listed word must appear unbroken on one line of the wrapped name or address.
    QTest::addColumn<QStringList>("whole"); // words no line may split
    QTest::addColumn<int>("nameLines");
    const QString name = QStringLiteral("ร้านอินเทอร์เน็ตคาเฟ่สมชายและเพื่อนทั้งหมด");
    const QString address =
        QStringLiteral("123/45 หมู่ 6 ถนนนิมมานเหมินท์ ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200 โทร. 053-123456");
    const QStringList whole = {QStringLiteral("ทั้งหมด"), QStringLiteral("อินเทอร์เน็ต"), QStringLiteral("อ.เมือง"),
                               QStringLiteral("053-123456"), QStringLiteral("เชียงใหม่")};
    QTest::newRow("58 mm") << 58 << name << address << whole << 3;
    QTest::newRow("80 mm") << 80 << name << address << whole << 2;
    QTest::newRow("80 mm, short") << 80 << QStringLiteral("ร้านเน็ต") << QStringLiteral("เชียงใหม่")
                                  << QStringList{QStringLiteral("ร้านเน็ต")} << 1;
}

// Uses an overlong customer name and a seven-digit rent to push every field to its widest.
void TestCounter::receiptWrapsWithinTheRoll()
{
    QFETCH(int, millimetres);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QStringList, whole);
    QFETCH(int, nameLines);
    ReceiptData data = sampleReceipt();
    data.cafeName = name;
    data.cafeAddress = address;
    data.custName = QStringLiteral("สมชาย ใจดีมีสุขเสมอกับครอบครัวใหญ่");
    // The net is rent minus the sample's 2 baht discount: 1234567 minus 2 gives 1234565, shown
    // with thousands separators below.
    data.rent = Money::fromBaht(1234567);
    data.net = data.rent - data.discount;
    const Receipt receipt = BuildReceipt(data, millimetres);

    // 1440 twips to the inch.
    QCOMPARE(qRound(receipt.paper.width * 25.4 / 1440), millimetres);
    // At 1440 twips to the inch, 280 twips is just under 5 mm of left margin.
    QVERIFY(receipt.paper.leftMargin >= 280);
    // Every character is there, in order, and no line breaks inside a word.
    QCOMPARE(wholeText(receipt.page, QStringLiteral("lblCafeName")), QString(name).remove(QLatin1Char(' ')));
    QCOMPARE(wholeText(receipt.page, QStringLiteral("lblAddress")),
             QString(address).remove(QLatin1Char(' ')));
    QCOMPARE(receipt.page.texts(QStringLiteral("lblCafeName")).size(), nameLines);
    const QString lines =
        (receipt.page.texts(QStringLiteral("lblCafeName")) + receipt.page.texts(QStringLiteral("lblAddress")))
            .join(QLatin1Char('\n'));
    for (const QString& word : whole)
        QVERIFY2(lines.contains(word), qPrintable(word + QStringLiteral(" split in:\n") + lines));
    QCOMPARE(wholeText(receipt.page, QStringLiteral("txtCustomer")),
             QStringLiteral("00012") + QString(data.custName).remove(QLatin1Char(' ')));
    QCOMPARE(receipt.page.find(QStringLiteral("txtNetAmt"))->text, QStringLiteral("1,234,565.00 บาท"));

    QTemporaryDir dir;
    // Also writes the receipt to a PDF in a temporary directory through the shared roll-sheet
    // check.
    CheckRollSheet(receipt, dir.filePath(QStringLiteral("receipt.pdf")));
}

// Each row sets the payment method, whether the receipt is a copy, the minutes used, and the
// expected payment and time texts.
void TestCounter::receiptSaysHowItWasPaid_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("paidBy");
    QTest::addColumn<QString>("timeUse");
    // 259 minutes reads as 4 hours 19 minutes; 60 minutes drops the minutes part, and 7 minutes
    // drops the hours part.
    QTest::newRow("cash") << int(PaymentMethod::Cash) << false << qint64(259) << QStringLiteral("เงินสด")
                          << QStringLiteral("4 ชม. 19 นาที");
    QTest::newRow("PromptPay, a copy") << int(PaymentMethod::PromptPay) << true << qint64(60)
                                       << QStringLiteral("พร้อมเพย์") << QStringLiteral("1 ชม.");
    QTest::newRow("a few minutes") << int(PaymentMethod::Cash) << true << qint64(7) << QStringLiteral("เงินสด")
                                   << QStringLiteral("7 นาที");
}

// Builds a 58 mm receipt from the sample data with the row's method, minutes and copy flag.
void TestCounter::receiptSaysHowItWasPaid()
{
    QFETCH(int, method);
    QFETCH(bool, copy);
    QFETCH(qint64, minutes);
    QFETCH(QString, paidBy);
    QFETCH(QString, timeUse);
    ReceiptData data = sampleReceipt();
    data.paidBy = PaymentMethod(method);
    data.minutes = minutes;
    const Receipt receipt = BuildReceipt(data, 58, copy);
    QCOMPARE(receipt.page.texts(QStringLiteral("txtPaidBy")), QStringList{paidBy});
    QCOMPARE(receipt.page.texts(QStringLiteral("txtTimeUse")), QStringList{timeUse});
    // The copy mark appears only on a copy; an original has no lblCopy text at all.
    QCOMPARE(receipt.page.texts(QStringLiteral("lblCopy")),
             copy ? QStringList{QStringLiteral("สำเนา")} : QStringList());
    // The copy's mark stands under the title, above everything about the payment.
    if (copy)
        QVERIFY(receipt.page.find(QStringLiteral("lblCopy"))->box.top() >
                receipt.page.find(QStringLiteral("lblTitle"))->box.top());
    // A paid receipt has no image and no text containing the word for scanning, so it offers
    // nothing to pay with.
    for (const ReportItem& item : receipt.page.items) {
        QVERIFY(item.kind != ReportItem::Image);
        QVERIFY2(!item.text.contains(QStringLiteral("สแกน")), qPrintable(item.text));
    }
}

QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
