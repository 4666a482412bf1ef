/*
 * Works out a shift from the statements and cancellations numbered after the previous cash-up. It
 * stores a cash-up's totals together with its AuditLog row in one transaction, and reads stored
 * cash-ups back. Each cash-up keeps the last statement and cancellation numbers it covered. The
 * next shift starts after those numbers, and ReadCashUp uses them to rebuild its discount and
 * cancellation lines. The record row's after text is written by CashUpRecordText and parsed by
 * ReadCashUpRecord using the same labels, which BookCheck depends on. Typed amounts pass through
 * one parser that has a separate set of messages for each field.
 */
#include "domain/cashup.h"

#include "base/formatting.h"
#include "domain/auditlog.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "store/logchain.h"

#include <QRegularExpression>

namespace {

// Left at its defaults when there is no earlier cash-up: an invalid time, empty numbers and a
// default counted amount.
struct ShiftStart {
    QDateTime time;
    QString lastStmId;
    QString lastDelId;
    Money counted;
};

// The shift after the cash-up before `beforeId` (0: after the latest one). An operator's shift
// follows their own last cash-up; without an operator, the shop's last one.
ShiftStart previousCashUp(Connection& db, qint64 beforeId, const QString& operatorName)
{
    // Each (? Or ...) switches its filter off when the flag is true: a beforeId of 0 or less takes
    // the latest cash-up, and an empty operator takes any operator's. The newest is chosen by
    // CupID.
    QSqlQuery query = db.openRecordset(
        QStringLiteral("Select CupTime, CupLastStmID, CupLastDelID, CupCounted From CashUp"
                       " Where (? Or CupID < ?) And (? Or CupOperator = ?) Order By CupID Desc Limit 1"),
        {beforeId <= 0, beforeId, operatorName.isEmpty(), operatorName});
    // With no earlier cash-up, the start is empty and the shift covers every statement.
    if (!query.next())
        return {};
    return {fromDbMoment(query.value(0)), query.value(1).toString(), query.value(2).toString(),
            Money::fromVariant(query.value(3))};
}

void add(CashUpTotals& totals, Money rent, Money discount, Money net)
{
    ++totals.count;
    totals.rent += rent;
    totals.discount += discount;
    totals.net += net;
}

// The statements numbered after `start`: all of them, or those up to the given last numbers.
// An operator's shift holds only the payments they took and the rentals they cancelled.
void readShift(Connection& db, CashUp& shift, const ShiftStart& start, bool bounded = false,
               const QString& lastStmId = {}, const QString& lastDelId = {})
{
    // An empty operator name means a shop without accounts, whose shift takes everyone's rows.
    const bool everyone = shift.operatorName.isEmpty();
    // Both numbers start from the previous cash-up's, so a shift with no rows carries them forward
    // unchanged.
    shift.lastStmId = start.lastStmId;
    shift.lastDelId = start.lastDelId;
    QDateTime first;
    const auto seen = [&first](const QDateTime& moment) {
        if (moment.isValid() && (!first.isValid() || moment < first))
            first = moment;
    };
    {
        // For an operator, only payments with their PayOperator count. A statement without a
        // payment row has a NULL PayOperator, so it is left out of an operator's shift but counted
        // for everyone.
        QSqlQuery paid = db.openRecordset(
            QStringLiteral("Select s.StmID, s.StmComID, s.StmTimeOut, s.StmAmt, s.StmDiscAmt, s.StmNetAmt,"
                           " Coalesce(p.PayMethod, 'C') From Statement s Left Join StatementPayment p On "
                           "p.StmID = s.StmID"
                           " Where s.StmID > ? And (? Or s.StmID <= ?) And (? Or p.PayOperator = ?)"
                           " Order By s.StmID"),
            {start.lastStmId, !bounded, lastStmId, everyone, shift.operatorName});
        while (paid.next()) {
            const QString stmId = paid.value(0).toString();
            const QDateTime out = fromDbMoment(paid.value(2));
            const Money rent = Money::fromVariant(paid.value(3));
            const Money discount = Money::fromVariant(paid.value(4));
            const Money net = Money::fromVariant(paid.value(5));
            // Method P goes to the PromptPay totals; every other method goes to cash.
            add(paid.value(6).toString() == QStringLiteral("P") ? shift.promptPay : shift.cash, rent,
                discount, net);
            // Only non-zero discounts become lines, though the totals include every statement.
            if (discount != Money()) {
                ++shift.discountCount;
                shift.discounts.append({stmId, paid.value(1).toString(), out, discount});
            }
            // Rows come in StmID order, so the number kept at the end is the last one read.
            shift.lastStmId = stmId;
            seen(out);
        }
    }
    // Cancellations have no operator column, so an operator's cancellations are those whose cancel
    // record row names that operator.
    QSqlQuery cancelled =
        db.openRecordset(QStringLiteral("Select StmID, StmComID, StmTimeOut, StmAmt From StatementDelete d"
                                        " Where StmID > ? And (? Or StmID <= ?) And (? Or Exists (Select 1"
                                        " From AuditLog Where LogAction = ? And LogStmID = d.StmID"
                                        " And LogOperator = ?)) Order By StmID"),
                         {start.lastDelId, !bounded, lastDelId, everyone,
                          AuditLog::code(AuditLog::Action::Cancel), shift.operatorName});
    while (cancelled.next()) {
        const Money amount = Money::fromVariant(cancelled.value(3));
        const QDateTime out = fromDbMoment(cancelled.value(2));
        ++shift.cancelledCount;
        shift.cancelledAmount += amount;
        shift.cancellations.append(
            {cancelled.value(0).toString(), cancelled.value(1).toString(), out, amount});
        shift.lastDelId = cancelled.value(0).toString();
        seen(out);
    }
    // The shift begins at the previous cash-up's time; failing that, at the earliest valid moment
    // seen; failing both, it stays invalid.
    shift.from = start.time.isValid() ? start.time : first;
}

// The column indexes follow the order of StoredColumns.
CashUp readStored(const QSqlQuery& row)
{
    CashUp cashUp;
    cashUp.id = row.value(0).toLongLong();
    cashUp.time = fromDbMoment(row.value(1));
    cashUp.from = fromDbMoment(row.value(2));
    cashUp.lastStmId = row.value(3).toString();
    cashUp.lastDelId = row.value(4).toString();
    cashUp.cash = {row.value(5).toInt(), Money::fromVariant(row.value(6)), Money::fromVariant(row.value(7)),
                   Money::fromVariant(row.value(8))};
    cashUp.promptPay = {row.value(9).toInt(), Money::fromVariant(row.value(10)),
                        Money::fromVariant(row.value(11)), Money::fromVariant(row.value(12))};
    cashUp.cancelledCount = row.value(13).toInt();
    cashUp.cancelledAmount = Money::fromVariant(row.value(14));
    cashUp.discountCount = row.value(15).toInt();
    cashUp.counted = Money::fromVariant(row.value(16));
    cashUp.difference = Money::fromVariant(row.value(17));
    cashUp.note = row.value(18).toString();
    cashUp.openingFloat = Money::fromVariant(row.value(19));
    cashUp.operatorName = row.value(20).toString();
    return cashUp;
}

// Any change to this list must be matched in readStored's indexes.
const QString StoredColumns = QStringLiteral("CupID, CupTime, CupFromTime, CupLastStmID, CupLastDelID, "
                                             "CupCashCount, CupCashAmt, CupCashDiscAmt, CupCashNetAmt,"
                                             " CupQrCount, CupQrAmt, CupQrDiscAmt, CupQrNetAmt, CupDelCount, "
                                             "CupDelAmt, CupDiscCount, CupCounted, CupDiffAmt,"
                                             " CupNote, CupFloat, CupOperator");

} // namespace

CashUpTotals CashUp::paid() const
{
    // The cash and PromptPay totals are added field by field; cancellations are not included.
    return {cash.count + promptPay.count, cash.rent + promptPay.rent, cash.discount + promptPay.discount,
            cash.net + promptPay.net};
}

namespace {

struct AmountMessages {
    const QString& notANumber;
    const QString& negative;
    const QString& tooManyDecimals;
    const QString& tooLarge;
};

std::optional<Money> readCashAmount(const QString& text, QString* error, const AmountMessages& messages)
{
    const auto fail = [error](const QString& message) -> std::optional<Money> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    QString plain = text.trimmed();
    // Commas are removed only when the grouping is exact: "1,234.50" becomes "1234.50", while
    // "12,34" keeps its comma and is then refused as not a number.
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (grouped.match(plain).hasMatch())
        plain.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d+\\.?\\d*|\\.\\d+)$"));
    const QRegularExpressionMatch match = number.match(plain);
    if (!match.hasMatch())
        return fail(messages.notANumber);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    // For "1.234" the point is at index 1 and the size is 5, leaving 3 decimals, which is more
    // than 2. This test comes before the sign test, so "-1.234" is reported as having too many
    // decimals.
    if (point >= 0 && plain.size() - point - 1 > 2)
        return fail(messages.tooManyDecimals);
    // "5." becomes "5" and ".5" becomes "0.5" before parsing.
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    if (plain.startsWith(QLatin1Char('.')))
        plain.prepend(QLatin1Char('0'));
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // A minus sign is refused only alongside a non-zero digit, so "-0" and "-0.00" pass this test.
    if (match.captured(1) == QLatin1String("-") && plain.contains(nonZero))
        return fail(messages.negative);
    // A number that passed the pattern is refused by the parser only for its length.
    const std::optional<Money> amount = Money::parse(plain);
    // Anything above largestTyped is refused with the same message as a parse failure.
    if (!amount || *amount > Money::largestTyped())
        return fail(messages.tooLarge);
    return amount;
}

} // namespace

std::optional<Money> ReadCountedCash(const QString& text, QString* error)
{
    // Same rules as ReadOpeningFloat; only the messages differ.
    return readCashAmount(
        text, error,
        {CashUpText::NotANumber, CashUpText::Negative, CashUpText::TooManyDecimals, CashUpText::TooLarge});
}

std::optional<Money> ReadOpeningFloat(const QString& text, QString* error)
{
    return readCashAmount(text, error,
                          {CashUpText::FloatNotANumber, CashUpText::FloatNegative,
                           CashUpText::FloatTooManyDecimals, CashUpText::FloatTooLarge});
}

QString ShiftOwnerText(const CashUp& cashUp)
{
    return QStringLiteral("กะของ %1 เริ่มกะ %2")
        .arg(cashUp.operatorName.isEmpty() ? QStringLiteral("ทุกคน (ร้านไม่มีบัญชีผู้ใช้)") : cashUp.operatorName,
             cashUp.from.isValid() ? ThaiDateTimeText(cashUp.from) : QStringLiteral("-"));
}

CashUp ReadOpenShift(Connection& db, const QDateTime& now)
{
    CashUp shift;
    shift.time = now;
    shift.operatorName = db.operatorName();
    // The previous cash-up's counted cash becomes this shift's opening float, while counted keeps
    // its default until RecordCashUp sets it.
    const ShiftStart start = previousCashUp(db, 0, shift.operatorName);
    readShift(db, shift, start);
    shift.openingFloat = start.counted;
    shift.difference = shift.counted - shift.expectedCash();
    return shift;
}

CashUp RecordCashUp(Connection& db, const QDateTime& now, Money openingFloat, Money counted,
                    const QString& note)
{
    // Reading the shift, inserting the cash-up, writing its record row and reading the head all
    // share one transaction. The stored row therefore reflects exactly what was read, and the head
    // read is this cash-up's own row.
    Transaction transaction(db);
    CashUp cashUp = ReadOpenShift(db, now);
    cashUp.openingFloat = openingFloat;
    cashUp.counted = counted;
    cashUp.difference = counted - cashUp.expectedCash();
    cashUp.note = note.trimmed();
    const CashUpTotals paid = cashUp.paid();
    // Returning gives the new CupID, which the record row uses as its number; a shift with no
    // start and no rows stores a NULL from time.
    cashUp.id =
        db.selectValue(
              QStringLiteral(
                  "Insert Into CashUp (CupTime, CupFromTime, CupLastStmID, CupLastDelID, CupCount, CupAmt,"
                  " CupDiscAmt, CupNetAmt, CupCashCount, CupCashAmt, CupCashDiscAmt, CupCashNetAmt, "
                  "CupQrCount,"
                  " CupQrAmt, CupQrDiscAmt, CupQrNetAmt, CupDelCount, CupDelAmt, CupDiscCount, "
                  "CupExpectedCash,"
                  " CupCounted, CupDiffAmt, CupNote, CupFloat, CupOperator)"
                  " Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                  "Returning "
                  "CupID"),
              {toDbMoment(now),
               cashUp.from.isValid() ? QVariant(toDbMoment(cashUp.from)) : QVariant(),
               cashUp.lastStmId,
               cashUp.lastDelId,
               paid.count,
               paid.rent.toVariant(),
               paid.discount.toVariant(),
               paid.net.toVariant(),
               cashUp.cash.count,
               cashUp.cash.rent.toVariant(),
               cashUp.cash.discount.toVariant(),
               cashUp.cash.net.toVariant(),
               cashUp.promptPay.count,
               cashUp.promptPay.rent.toVariant(),
               cashUp.promptPay.discount.toVariant(),
               cashUp.promptPay.net.toVariant(),
               cashUp.cancelledCount,
               cashUp.cancelledAmount.toVariant(),
               cashUp.discountCount,
               cashUp.expectedCash().toVariant(),
               counted.toVariant(),
               cashUp.difference.toVariant(),
               cashUp.note,
               openingFloat.toVariant(),
               cashUp.operatorName})
            .toLongLong();
    // The statement field holds the id as text, before holds the expected cash and after holds the
    // six figures; these are exactly what compareCashUps checks.
    AuditLog::write(db,
                    {AuditLog::Action::CashUp,
                     {},
                     QString::number(cashUp.id),
                     AuditLog::amountText(cashUp.expectedCash()),
                     CashUpRecordText(cashUp)},
                    now);
    // Read after the record row is written and before the commit, so the code printed is this
    // cash-up's head.
    cashUp.bookHead = LogChain::shortCode(db.selectValue(LogChain::HeadStatement).toString());
    transaction.commit();
    return cashUp;
}

namespace {

// The writer and the reader share these labels. Changing one would stop earlier record rows from
// reading as figures, and BookCheck would then treat them as counted-only records.
const QString CountedLabel = QStringLiteral("นับได้");
const QString DifferenceLabel = QStringLiteral("ส่วนต่าง");
const QString FloatLabel = QStringLiteral("เงินทอนตั้งต้น");
const QString CashLabel = QStringLiteral("เงินสดสุทธิ");
const QString PromptPayLabel = QStringLiteral("พร้อมเพย์สุทธิ");
const QString CancelledLabel = QStringLiteral("ยกเลิก");

} // namespace

QString CashUpRecordText(const CashUp& cashUp)
{
    QStringList words;
    // Six label and amount pairs joined by single spaces give twelve words, in the order
    // ReadCashUpRecord expects.
    for (const auto& [label, amount] :
         {std::pair{CountedLabel, cashUp.counted}, std::pair{DifferenceLabel, cashUp.difference},
          std::pair{FloatLabel, cashUp.openingFloat}, std::pair{CashLabel, cashUp.cash.net},
          std::pair{PromptPayLabel, cashUp.promptPay.net}, std::pair{CancelledLabel, cashUp.cancelledAmount}})
        words << label << AuditLog::amountText(amount);
    return words.join(QLatin1Char(' '));
}

std::optional<RecordedCashUp> ReadCashUpRecord(const QString& text)
{
    // The text is split on every single space, so a label or amount that contained a space would
    // throw off the word count.
    const QStringList words = text.split(QLatin1Char(' '));
    if (words.size() != 12)
        return std::nullopt;
    RecordedCashUp recorded;
    const std::pair<QString, Money*> expected[] = {
        {CountedLabel, &recorded.counted},        {DifferenceLabel, &recorded.difference},
        {FloatLabel, &recorded.openingFloat},     {CashLabel, &recorded.cashNet},
        {PromptPayLabel, &recorded.promptPayNet}, {CancelledLabel, &recorded.cancelledAmount}};
    for (int i = 0; i < 6; ++i) {
        const std::optional<Money> amount = AuditLog::readAmount(words.at(2 * i + 1));
        // Each label must appear in its place in the order, and each amount must parse; otherwise
        // nothing is returned.
        if (words.at(2 * i) != expected[i].first || !amount)
            return std::nullopt;
        *expected[i].second = *amount;
    }
    return recorded;
}

// Dates are bound as yyyy-MM-dd text, from first up to the day after last.
QList<CashUp> ListCashUps(Connection& db, QDate first, QDate last)
{
    // Moments sort as text: the whole of the last day is below the next day's date.
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select ") + StoredColumns +
            QStringLiteral(" From CashUp Where CupTime >= ? And CupTime < ? Order By CupTime, CupID"),
        {first.toString(QStringLiteral("yyyy-MM-dd")),
         last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    QList<CashUp> list;
    while (rows.next())
        list.append(readStored(rows));
    return list;
}

std::optional<CashUp> ReadCashUp(Connection& db, qint64 id)
{
    QSqlQuery row = db.openRecordset(
        QStringLiteral("Select ") + StoredColumns + QStringLiteral(" From CashUp Where CupID = ?"), {id});
    if (!row.next())
        return std::nullopt;
    // The totals come from the stored row; only the lines are rebuilt below.
    CashUp stored = readStored(row);
    // The lines again, from the statements between this cash-up and the one before it.
    CashUp lines;
    lines.operatorName = stored.operatorName;
    // The lines are bounded by the stored last numbers and start after the same operator's cash-up
    // that precedes this id.
    readShift(db, lines, previousCashUp(db, id, stored.operatorName), true, stored.lastStmId,
              stored.lastDelId);
    // This is the hash of the newest CashUp record row for this id, not the chain's current head.
    stored.bookHead = LogChain::shortCode(
        db.selectValue(
              QStringLiteral("Select LogHash From AuditLog Where LogID = (Select Max(LogID) From AuditLog"
                             " Where LogStmID = ? And LogAction = ?)"),
              {QString::number(id), AuditLog::code(AuditLog::Action::CashUp)})
            .toString());
    stored.discounts = lines.discounts;
    stored.cancellations = lines.cancellations;
    return stored;
}
