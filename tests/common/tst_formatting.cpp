/*
 * Qt Test cases for the text conversions in base/formatting.h, for Money, and for FileNames. Each
 * _data table pairs inputs with expected outputs, and the matching slot fetches a row and compares
 * with QTEST. Shown dates use the Buddhist-era year, 543 more than the Gregorian year, while date
 * codes keep the Gregorian yyyyMMdd. Money is checked at ten thousand units to the baht.
 * QTEST_GUILESS_MAIN runs the cases without a widget application.
 */
#include "base/filenames.h"
#include "base/formatting.h"
#include "base/money.h"

#include <QDateTime>
#include <QTest>

class TestFormatting : public QObject
{
    Q_OBJECT
private slots:
    void dateTexts_data();
    void dateTexts();
    void dateCodeToThaiText_data();
    void dateCodeToThaiText();
    void minutesToTimeText_data();
    void minutesToTimeText();
    void formatAmount_data();
    void formatAmount();
    void formatAmountWritesBackDecimals();
    void leadingNumber_data();
    void leadingNumber();
    void minutesElapsed_data();
    void minutesElapsed();
    void moneyRounding_data();
    void moneyRounding();
    void moneyParse_data();
    void moneyParse();
    void safeFileNames_data();
    void safeFileNames();
};

void TestFormatting::dateTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("thai");
    // 2005 + 543 = 2548: the code is Gregorian yyyyMMdd, the text is dd/MM/yyyy in the Buddhist
    // era.
    QTest::newRow("21 Sep 2005") << QDate(2005, 9, 21) << "20050921" << "21/09/2548";
    QTest::newRow("padded month and day") << QDate(2006, 3, 5) << "20060305" << "05/03/2549";
    QTest::newRow("last day of year") << QDate(2005, 12, 31) << "20051231" << "31/12/2548";
    QTest::newRow("first day of year") << QDate(2006, 1, 1) << "20060101" << "01/01/2549";
}

void TestFormatting::dateTexts()
{
    QFETCH(QDate, date);
    QTEST(DateToCode(date), "code");
    QTEST(DateToThaiText(date), "thai");
}

void TestFormatting::dateCodeToThaiText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("thai");
    QTest::newRow("code") << "20050921" << "21/09/2548";
    // An empty code gives empty day and month, and a year of 0 + 543 written with four digits.
    QTest::newRow("empty") << "" << "//0543";
    // No check is made: month 13 and day 99 are copied into the text as they are.
    QTest::newRow("parts copied unchecked") << "20051399" << "99/13/2548";
}

void TestFormatting::dateCodeToThaiText()
{
    QFETCH(QString, code);
    QTEST(DateCodeToThaiText(code), "thai");
}

void TestFormatting::minutesToTimeText_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("text");
    // Zero and negative minutes both give empty text rather than "00.00".
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-5) << "";
    QTest::newRow("5") << qint64(5) << "00.05";
    QTest::newRow("59") << qint64(59) << "00.59";
    // Hours and minutes are two digits each, separated by a point.
    QTest::newRow("60") << qint64(60) << "01.00";
    QTest::newRow("75") << qint64(75) << "01.15";
    QTest::newRow("1439") << qint64(1439) << "23.59";
    // Hours are not wrapped at 24: 1500 minutes is 25 hours.
    QTest::newRow("1500") << qint64(1500) << "25.00";
    // Only two hour digits are kept: 6000 minutes is 100 hours, shown as "00.00", and 6125 is 102
    // h 5 min, shown as "02.05".
    QTest::newRow("100 hours keep two digits") << qint64(6000) << "00.00";
    QTest::newRow("6125") << qint64(6125) << "02.05";
}

void TestFormatting::minutesToTimeText()
{
    QFETCH(qint64, minutes);
    QTEST(MinutesToTimeText(minutes), "text");
}

void TestFormatting::formatAmount_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("1234.5 grouped 2") << "1234.5" << true << 2 << "1,234.50";
    QTest::newRow("1234.5 plain 2") << "1234.5" << false << 2 << "1234.50";
    // With no decimals, 1234.56 rounds to 1,235.
    QTest::newRow("1234.56 grouped 0") << "1234.56" << true << 0 << "1,235";
    QTest::newRow("7 plain 0") << "7" << false << 0 << "7";
    QTest::newRow("1234567.891 grouped 1") << "1234567.891" << true << 1 << "1,234,567.9";
    QTest::newRow("zero keeps a digit") << "0" << true << 2 << "0.00";
    // Separators in the input are read back, so "1,234.5" still counts as a number.
    QTest::newRow("separators read back") << "1,234.5" << false << 2 << "1234.50";
    QTest::newRow("half away from zero") << "2.345" << false << 2 << "2.35";
    // Halves go away from zero, so -2.5 becomes -3.
    QTest::newRow("negative half") << "-2.5" << false << 0 << "-3";
    // Rounding can add a digit and, with it, a group separator: 999.995 becomes 1,000.00.
    QTest::newRow("carry into a new digit") << "999.995" << true << 2 << "1,000.00";
    // A value that rounds to zero is shown without a minus sign.
    QTest::newRow("tiny negative is zero") << "-0.001" << false << 2 << "0.00";
    QTest::newRow("point only fraction") << ".5" << false << 0 << "1";
    // Text that is not a number comes back unchanged, including empty text and a lone point.
    QTest::newRow("not a number") << "abc" << true << 2 << "abc";
    QTest::newRow("empty") << "" << false << 2 << "";
    QTest::newRow("lone point") << "." << false << 2 << ".";
}

void TestFormatting::formatAmount()
{
    QFETCH(QString, value);
    QFETCH(bool, thousands);
    QFETCH(int, decimals);
    QTEST(FormatAmount(value, thousands, decimals), "text");
}

void TestFormatting::formatAmountWritesBackDecimals()
{
    int decimals = -1;
    // decimals is both input and output: a negative count comes back as 0 and the value is rounded
    // to whole, so 12.6 becomes 13.
    QCOMPARE(FormatAmount(QStringLiteral("12.6"), false, decimals), QStringLiteral("13"));
    QCOMPARE(decimals, 0);
    decimals = 2;
    FormatAmount(QStringLiteral("1"), false, decimals);
    QCOMPARE(decimals, 2);
}

void TestFormatting::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("amount");
    QTest::newRow("whole") << "20" << 20.0 << "20";
    QTest::newRow("decimal") << "12.5" << 12.5 << "12.5";
    QTest::newRow("empty") << "" << 0.0 << "0";
    // The number stops at the first character that cannot continue it, so "1,000" reads as 1.
    QTest::newRow("comma ends the number") << "1,000" << 1.0 << "1";
    QTest::newRow("leading blanks") << "  7" << 7.0 << "7";
    QTest::newRow("trailing letters") << "2.35x" << 2.35 << "2.35";
    QTest::newRow("no number") << "abc" << 0.0 << "0";
    // A lone point reads as 0, while ".25" and "5." read as 0.25 and 5.
    QTest::newRow("lone point") << "." << 0.0 << "0";
    QTest::newRow("trailing point") << "5." << 5.0 << "5";
    QTest::newRow("point first") << ".25" << 0.25 << "0.25";
}

void TestFormatting::leadingNumber()
{
    QFETCH(QString, text);
    QTEST(LeadingNumber(text), "number");
    // The Money form is written plainly, with no trailing zero decimals: 20 gives "20".
    QTEST(LeadingAmount(text).toPlainString(), "amount");
}

void TestFormatting::minutesElapsed_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<qint64>("minutes");
    const QDate day(2005, 9, 21);
    // Minutes count the minute boundaries crossed, not the elapsed seconds: two seconds across
    // 14:06 give 1, and 59 seconds within 14:05 give 0.
    QTest::newRow("boundary crossed by two seconds") << QDateTime(day, QTime(14, 5, 59)) << QDateTime(day, QTime(14, 6, 1))
                                                    << qint64(1);
    QTest::newRow("same minute") << QDateTime(day, QTime(14, 5, 0)) << QDateTime(day, QTime(14, 5, 59)) << qint64(0);
    // From 14:05 to 15:40 is 95 boundaries; the seconds on either side do not matter.
    QTest::newRow("worked example") << QDateTime(day, QTime(14, 5, 30)) << QDateTime(day, QTime(15, 40, 10))
                                    << qint64(95);
    // Crossing midnight: 23:50 to 00:10 on the next day is 20 minutes.
    QTest::newRow("over midnight") << QDateTime(day, QTime(23, 50, 0)) << QDateTime(day.addDays(1), QTime(0, 10, 0))
                                   << qint64(20);
}

void TestFormatting::minutesElapsed()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QTEST(MinutesElapsed(from, to), "minutes");
}

void TestFormatting::moneyRounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("raised");
    // 20 × 95 / 60 = 31.666…, kept to four decimals as 31.6667 and raised to 32.
    QTest::newRow("thirds") << 20.0 * 95 / 60 << "31.6667" << "32";
    QTest::newRow("half baht") << 2.5 << "2.5" << "3";
    QTest::newRow("whole") << 20.0 << "20" << "20";
    QTest::newRow("zero") << 0.0 << "0" << "0";
    // Raising is not rounding: any fraction goes up, so 20.3333 becomes 21.
    QTest::newRow("61 minutes") << 20.0 * 61 / 60 << "20.3333" << "21";
    // Negative amounts are left as they are, not raised.
    QTest::newRow("negative is not raised") << -2.5 << "-2.5" << "-2.5";
}

void TestFormatting::moneyRounding()
{
    QFETCH(double, value);
    const Money money = Money::fromDoubleHalfEven(value);
    QTEST(money.toPlainString(), "currency");
    QTEST(money.raisedToWholeBaht().toPlainString(), "raised");
}

void TestFormatting::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    // 12 gives 120000 units, that is, 10000 units to the baht.
    QTest::newRow("whole") << "12" << true << qint64(120000);
    QTest::newRow("negative") << "-3.5" << true << qint64(-35000);
    // 0.00005 is half a unit, so it goes to the even 0; 0.00015 is 1.5 units and goes to 2;
    // anything above half, as in 0.000051, goes up to 1.
    QTest::newRow("half to even, down") << "0.00005" << true << qint64(0);
    QTest::newRow("half to even, up") << "0.00015" << true << qint64(2);
    QTest::newRow("above half") << "0.000051" << true << qint64(1);
    // Text that is not a number gives no value at all, rather than zero.
    QTest::newRow("text") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TestFormatting::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto money = Money::parse(text);
    QCOMPARE(money.has_value(), valid);
    // units() is only read when a value is present.
    if (valid)
        QTEST(money->units(), "units");
}

void TestFormatting::safeFileNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    // Slashes and spaces become dashes; the point in the time is kept.
    QTest::newRow("a moment as shown") << "ปิดยอด 21/09/2569 14.05"
                                       << "ปิดยอด-21-09-2569-14.05";
    // Each character Windows forbids in file names becomes a dash.
    QTest::newRow("what Windows refuses") << "a\\b:c*d?e\"f<g>h|i"
                                          << "a-b-c-d-e-f-g-h-i";
    // A run of separators, such as the two spaces here, becomes a single dash.
    QTest::newRow("runs become one dash") << "รายงาน  ประจำวันที่ 01/01/2569"
                                          << "รายงาน-ประจำวันที่-01-01-2569";
    QTest::newRow("control characters") << QStringLiteral("ก\tข\nค\x01ง") << "ก-ข-ค-ง";
    // Leading and trailing spaces and dots are removed, so the name can neither be hidden nor end
    // in a dot.
    QTest::newRow("no hidden file, no trailing dot") << " ..ใบเสร็จ. "
                                                     << "ใบเสร็จ";
    // Thai combining marks pass through unchanged.
    QTest::newRow("Thai marks kept") << "ร้านอินเทอร์เน็ต"
                                     << "ร้านอินเทอร์เน็ต";
}

void TestFormatting::safeFileNames()
{
    QFETCH(QString, text);
    QTEST(FileNames::safe(text), "name");
    // momentText writes dd-MM-yyyy with the Buddhist-era year (2026 + 543 = 2569) and HH.mm,
    // dropping the seconds.
    QCOMPARE(FileNames::momentText(QDateTime(QDate(2026, 9, 21), QTime(14, 5, 30))),
             QStringLiteral("21-09-2569-14.05"));
}

QTEST_GUILESS_MAIN(TestFormatting)
#include "tst_formatting.moc"
