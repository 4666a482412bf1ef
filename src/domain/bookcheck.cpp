/*
 * Checks the AuditLog chain and compares the books against it, gathering every fault into one
 * Faults collector. verify first walks the log in LogID order, recomputing each row's hash from
 * the stored hash of the row before it and noting whether a given head code lies on the unbroken
 * part. It then compares statements, cancellations and cash-ups with the newest record row for
 * their number. After that it looks for record rows whose book entry has vanished, and for numbers
 * recorded more than once since the last full reset. Faults keeps the total count and the earliest
 * fault by LogID, and Outcome::message turns the result into Thai text.
 */
#include "domain/bookcheck.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "domain/auditlog.h"
#include "domain/cashup.h"
#include "store/connection.h"
#include "store/dbvalues.h"
#include "store/logchain.h"

#include <QSqlQuery>

#include <limits>

namespace BookCheck {

namespace {

// Example: with 45,000 rows, progress is called at 20,000 and 40,000 during the walk, then once
// more after the comparisons with 45,000.
constexpr qint64 ProgressEvery = 20000;

// The date as DateToThaiText gives it, followed by the time to the second.
QString timeText(const QDateTime& time)
{
    return DateToThaiText(time.date()) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// A code the action table does not know is shown as it stands.
QString actionTitle(const QString& code)
{
    const std::optional<AuditLog::Action> action = AuditLog::fromCode(code);
    return action ? AuditLog::title(*action) : code;
}

// Keeps the earliest fault of all found, by the record's order where a record row is at fault.
class Faults
{
public:
    // Every fault adds to the count, but only the one with the lowest order is kept. Because the
    // test is strict, the first one added wins among equal orders.
    void add(qint64 order, const QDateTime& time, const QString& action, const QString& what)
    {
        ++m_count;
        if (!m_first || order < m_order) {
            m_first = Break{time, action, what};
            m_order = order;
        }
    }
    int count() const { return m_count; }
    const std::optional<Break>& first() const { return m_first; }

private:
    std::optional<Break> m_first;
    // Meaningful only once m_first is set, since the first fault is always taken regardless of its
    // order.
    qint64 m_order = 0;
    int m_count = 0;
};

// The moment a record row says its command was done: the one the counter gave where the server
// timed the row itself (a counter's role on a server), else the row's time.
const QString StatedTime = QStringLiteral("Case When l.LogStated <> '' Then l.LogStated Else l.LogTime End");

// Only the first 19 characters of each value's text are compared, so any difference after them is
// ignored.
bool sameMoment(const QVariant& stored, const QVariant& logged)
{
    return stored.toString().left(19) == logged.toString().left(19);
}

// False when the logged text does not parse as an amount.
bool sameAmount(const QVariant& stored, const QString& logged)
{
    const std::optional<Money> amount = AuditLog::readAmount(logged);
    return amount && *amount == Money::fromVariant(stored);
}

// The rows of `table` (statements or cancellations) against the newest record row of `action`
// under their number. Rows made before the record began have none.
void compareStatements(Connection& db, Faults& faults, const QVariant& recordBegan, bool payments)
{
    // One walk serves both tables; `payments` picks the table, the action code and which record
    // fields are compared.
    const QString action = AuditLog::code(payments ? AuditLog::Action::Payment : AuditLog::Action::Cancel);
    // Both selects give twelve columns at the same indexes: 0 number, 1 computer, 2 time out, 3
    // amount, 4 discount, 5 net, 6 method, 7 log id, 8 stated time, 9 logged computer, 10 before,
    // 11 after. A cancellation has 0, 0 and '' in columns 4 to 6.
    const QString sql =
        payments
            ? QStringLiteral("Select s.StmID, s.StmComID, s.StmTimeOut, s.StmAmt, s.StmDiscAmt, s.StmNetAmt,"
                             " Coalesce(p.PayMethod, 'C'), l.LogID, %1, l.LogComID, l.LogBefore, l.LogAfter"
                             " From Statement s Left Join StatementPayment p On p.StmID = s.StmID")
            : QStringLiteral("Select s.StmID, s.StmComID, s.StmTimeOut, s.StmAmt, 0, 0, '',"
                             " l.LogID, %1, l.LogComID, l.LogBefore, l.LogAfter From StatementDelete s");
    // Only the newest record row of the matching action is joined for each number, so older rows
    // for the same number are not compared here; findTwice reports those instead.
    QSqlQuery rows = db.openRecordset(
        sql.arg(StatedTime) +
            QStringLiteral(" Left Join AuditLog l On l.LogID = (Select Max(LogID) From AuditLog"
                           " Where LogStmID = s.StmID And LogAction = ?)"),
        {action});
    const QString title = actionTitle(action);
    const QString kind = payments ? QStringLiteral("รายการชำระเงิน") : QStringLiteral("รายการยกเลิก");
    while (rows.next()) {
        const QString stmId = rows.value(0).toString();
        const QDateTime timeOut = fromDbMoment(rows.value(2));
        // When there is no record row, a fault is raised only if the record has begun and the time
        // out is at or after its first moment, compared as text. The largest order ranks this
        // fault after every fault tied to a record row.
        if (rows.value(7).isNull()) {
            if (!recordBegan.isNull() && rows.value(2).toString() >= recordBegan.toString())
                faults.add(std::numeric_limits<qint64>::max(), timeOut, title,
                           QStringLiteral("%1เลขที่ %2 ไม่มีในบันทึกการทำงาน").arg(kind, stmId));
            continue;
        }
        // Both kinds must match on computer and on the stated moment.
        bool fits =
            rows.value(1).toString() == rows.value(9).toString() && sameMoment(rows.value(2), rows.value(8));
        if (payments) {
            // LogBefore must hold the amount. LogAfter must split into exactly five words: word 0
            // names the method, word 2 is the discount and word 4 is the net; words 1 and 3 are
            // not checked.
            const QStringList after = rows.value(11).toString().split(QLatin1Char(' '));
            // Any method other than P counts as cash, including the 'C' that Coalesce gives when a
            // statement has no payment row.
            const QString method = rows.value(6).toString() == QLatin1String("P") ? QStringLiteral("พร้อมเพย์")
                                                                                  : QStringLiteral("เงินสด");
            fits = fits && sameAmount(rows.value(3), rows.value(10).toString()) && after.size() == 5 &&
                   after.at(0) == method && sameAmount(rows.value(4), after.at(2)) &&
                   sameAmount(rows.value(5), after.at(4));
        } else {
            // A cancellation's after text is its amount alone.
            fits = fits && sameAmount(rows.value(3), rows.value(11).toString());
        }
        // The fault is ordered by its record row's LogID and timed by that row's stated moment.
        if (!fits)
            faults.add(rows.value(7).toLongLong(), fromDbMoment(rows.value(8)), title,
                       QStringLiteral("%1เลขที่ %2 ไม่ตรงกับที่บันทึกไว้").arg(kind, stmId));
    }
}

void compareCashUps(Connection& db, Faults& faults, const QVariant& recordBegan)
{
    const QString action = AuditLog::code(AuditLog::Action::CashUp);
    // Columns are 0 id, 1 time, 2 expected cash, 3 counted, 4 difference, 5 float, 6 cash net, 7
    // PromptPay net, 8 cancelled amount, 9 log id, 10 stated time, 11 before, 12 after. The
    // cash-up id is kept as text in LogStmID, hence the cast.
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select c.CupID, c.CupTime, c.CupExpectedCash, c.CupCounted, c.CupDiffAmt, c.CupFloat,"
                       " c.CupCashNetAmt, c.CupQrNetAmt, c.CupDelAmt, l.LogID, %1, l.LogBefore, l.LogAfter"
                       " From CashUp c Left Join AuditLog l On l.LogID = (Select Max(LogID) From AuditLog"
                       " Where LogStmID = Cast(c.CupID As Text) And LogAction = ?)")
            .arg(StatedTime),
        {action});
    const QString title = actionTitle(action);
    while (rows.next()) {
        const QString what = QStringLiteral("การปิดยอดครั้งที่ %1 ไม่ตรงกับที่บันทึกไว้").arg(rows.value(0).toString());
        if (rows.value(9).isNull()) {
            if (!recordBegan.isNull() && rows.value(1).toString() >= recordBegan.toString())
                faults.add(std::numeric_limits<qint64>::max(), fromDbMoment(rows.value(1)), title,
                           QStringLiteral("การปิดยอดครั้งที่ %1 ไม่มีในบันทึกการทำงาน").arg(rows.value(0).toString()));
            continue;
        }
        // Both kinds of record row must match on the stated moment and on the before text, which
        // holds the expected cash.
        bool fits =
            sameMoment(rows.value(1), rows.value(10)) && sameAmount(rows.value(2), rows.value(11).toString());
        const QString after = rows.value(12).toString();
        // When the after text reads as the six labelled figures, each figure must equal its
        // column.
        if (const std::optional<RecordedCashUp> recorded = ReadCashUpRecord(after)) {
            fits = fits && recorded->counted == Money::fromVariant(rows.value(3)) &&
                   recorded->difference == Money::fromVariant(rows.value(4)) &&
                   recorded->openingFloat == Money::fromVariant(rows.value(5)) &&
                   recorded->cashNet == Money::fromVariant(rows.value(6)) &&
                   recorded->promptPayNet == Money::fromVariant(rows.value(7)) &&
                   recorded->cancelledAmount == Money::fromVariant(rows.value(8));
        } else {
            // A cash-up recorded before its figures were: the counted cash alone.
            fits = fits && sameAmount(rows.value(3), after);
        }
        if (!fits)
            faults.add(rows.value(9).toLongLong(), fromDbMoment(rows.value(10)), title, what);
    }
}

// Record rows whose statement, cancellation or cash-up is gone, though neither the yearly purge
// nor a full reset took it.
void findMissing(Connection& db, Faults& faults)
{
    // The cutoff is midnight on the day after the same date one year ago. Payments and
    // cancellations recorded before it count as purged and are not reported.
    const QString cutoff = toDbMoment(QDateTime(Clock::now().date().addYears(-1).addDays(1), QTime(0, 0)));
    const struct {
        AuditLog::Action action;
        QString table;
        QString key;
        QString what;
    } kinds[] = {
        {AuditLog::Action::Payment, QStringLiteral("Statement"), QStringLiteral("t.StmID"),
         QStringLiteral("รายการชำระเงินเลขที่ %1 หายไปจากบัญชี")},
        {AuditLog::Action::Cancel, QStringLiteral("StatementDelete"), QStringLiteral("t.StmID"),
         QStringLiteral("รายการยกเลิกเลขที่ %1 หายไปจากบัญชี")},
        {AuditLog::Action::CashUp, QStringLiteral("CashUp"), QStringLiteral("Cast(t.CupID As Text)"),
         QStringLiteral("การปิดยอดครั้งที่ %1 หายไปจากบัญชี")},
    };
    for (const auto& kind : kinds) {
        // For cash-ups the flag bound below is true, which switches the time filter off, so every
        // cash-up row since the last full reset is checked.
        const bool purged = kind.action != AuditLog::Action::CashUp;
        // Only record rows after the newest full reset are considered (LogID above that reset's
        // id, or above 0 when there has been none), because a reset empties the tables by design.
        QSqlQuery rows = db.openRecordset(
            QStringLiteral("Select l.LogID, l.LogTime, l.LogStmID From AuditLog l Where l.LogAction = ?"
                           " And l.LogID > Coalesce((Select Max(LogID) From AuditLog Where LogAction = ?), 0)"
                           " And (? Or l.LogTime >= ?)"
                           " And Not Exists (Select 1 From %1 t Where %2 = l.LogStmID)")
                .arg(kind.table, kind.key),
            {AuditLog::code(kind.action), AuditLog::code(AuditLog::Action::FullReset), !purged, cutoff});
        while (rows.next())
            faults.add(rows.value(0).toLongLong(), fromDbMoment(rows.value(1)),
                       actionTitle(AuditLog::code(kind.action)), kind.what.arg(rows.value(2).toString()));
    }
}

// A payment, cancellation or cash-up recorded twice since the last full reset (which lets
// numbers start again): the books are compared with the newest row, so a changed statement
// recorded afresh would otherwise fit.
void findTwice(Connection& db, Faults& faults)
{
    // The fragment appears twice in the query, so the full reset code is bound twice, after the
    // three action codes, in placeholder order.
    const QString since =
        QStringLiteral("Coalesce((Select Max(LogID) From AuditLog Where LogAction = ?), 0)");
    // A row is reported when an earlier row since the reset has the same action and number, so a
    // number recorded three times gives two faults.
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select l.LogID, l.LogTime, l.LogAction, l.LogStmID From AuditLog l"
                       " Where l.LogAction In (?, ?, ?) And l.LogID > %1 And Exists (Select 1 From AuditLog e"
                       " Where e.LogAction = l.LogAction And e.LogStmID = l.LogStmID And e.LogID < l.LogID"
                       " And e.LogID > %1)")
            .arg(since),
        {AuditLog::code(AuditLog::Action::Payment), AuditLog::code(AuditLog::Action::Cancel),
         AuditLog::code(AuditLog::Action::CashUp), AuditLog::code(AuditLog::Action::FullReset),
         AuditLog::code(AuditLog::Action::FullReset)});
    while (rows.next())
        faults.add(rows.value(0).toLongLong(), fromDbMoment(rows.value(1)),
                   actionTitle(rows.value(2).toString()),
                   QStringLiteral("เลขที่ %1 ถูกบันทึกซ้ำในบันทึกการทำงาน (บัญชีอาจถูกแก้ไขแล้วบันทึกใหม่)")
                       .arg(rows.value(3).toString()));
}

} // namespace

QString Outcome::message() const
{
    // A break outranks an unfound head, and the sound message comes only when neither applies.
    if (firstBreak) {
        return QStringLiteral("บัญชีหรือบันทึกการทำงานถูกแก้ไขภายหลัง: %1\n"
                              "แถวแรกที่ไม่ตรง: เวลา %2 รายการ %3 (พบที่ไม่ตรงทั้งหมด %4 แห่ง)")
            .arg(firstBreak->what, timeText(firstBreak->time), firstBreak->action)
            .arg(breaks);
    }
    if (headAsked && !headFound)
        return QStringLiteral("ไม่พบรหัสท้ายบันทึกที่ให้มาในบันทึกการทำงาน: ประวัติจนถึงรหัสนั้นถูกเขียนใหม่หรือถูกตัดออก");
    return QStringLiteral("บัญชีตรงกับบันทึกการทำงานทั้งหมด (%1 แถว) รหัสท้ายบันทึก %2")
        .arg(rows)
        .arg(head.isEmpty() ? QStringLiteral("-") : LogChain::shortCode(head));
}

Outcome verify(Connection& db, const QString& headCode, const std::function<void(qint64, qint64)>& progress)
{
    Outcome outcome;
    Faults faults;
    const QString wanted = LogChain::digitsOfCode(headCode);
    // Any non-blank text counts as a head asked for, even if it yields no digits; an empty
    // `wanted` can never be found.
    outcome.headAsked = !headCode.trimmed().isEmpty();
    // The count only feeds the progress total.
    const qint64 total = db.selectValue(QStringLiteral("Select Count(*) From AuditLog")).toLongLong();
    QVariant recordBegan;
    QString previous;
    bool brokenSoFar = false;
    {
        // The enclosing block ends this recordset before the comparisons open their own.
        QSqlQuery rows = db.openRecordset(QStringLiteral(
            "Select LogID, LogTime, LogOperator, LogAction, LogComID, LogStmID, LogBefore, LogAfter,"
            " LogHash, LogStated From AuditLog Order By LogID"));
        while (rows.next()) {
            // Set from the first row only: its LogStated when that is not empty, otherwise its
            // LogTime.
            if (recordBegan.isNull())
                recordBegan = rows.value(9).toString().isEmpty() ? rows.value(1) : rows.value(9);
            const QString stored = rows.value(8).toString();
            // The hash is built on the previous row's stored hash, not a recomputed one, so a
            // break does not by itself carry on to every later row. LogStated is hashed alongside
            // the seven fields.
            const QString link =
                LogChain::hash(previous,
                               {rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString(),
                                rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString(),
                                rows.value(7).toString()},
                               rows.value(9).toString());
            if (link != stored) {
                // Once set, this stays set, so a head that matches after the first break is not
                // counted as found.
                brokenSoFar = true;
                faults.add(rows.value(0).toLongLong(), fromDbMoment(rows.value(1)),
                           actionTitle(rows.value(3).toString()),
                           QStringLiteral("แถวของบันทึกการทำงานไม่ต่อกับแถวก่อนหน้า"
                                          " (มีแถวถูกลบ แทรก หรือแก้ไขตรงนี้หรือก่อนหน้านี้)"));
            }
            // The head is found when a row's stored hash starts with the given digits; only the
            // first match matters.
            if (!wanted.isEmpty() && !outcome.headFound && !brokenSoFar && stored.startsWith(wanted))
                outcome.headFound = true;
            previous = stored;
            ++outcome.rows;
            // Progress is called inside the loop, so a callback that throws ends verify at that
            // point with nothing returned.
            if (progress && outcome.rows % ProgressEvery == 0)
                progress(outcome.rows, total);
        }
    }
    // Empty when the log has no rows, since previous was never assigned.
    outcome.head = previous;
    compareStatements(db, faults, recordBegan, true);
    compareStatements(db, faults, recordBegan, false);
    compareCashUps(db, faults, recordBegan);
    findMissing(db, faults);
    findTwice(db, faults);
    // A final call, made after the comparisons, reports the full count.
    if (progress)
        progress(outcome.rows, total);
    outcome.firstBreak = faults.first();
    outcome.breaks = faults.count();
    return outcome;
}

QString headCode(Connection& db)
{
    // Reads the current head of the chain, not the head of any particular cash-up.
    return LogChain::shortCode(db.selectValue(LogChain::HeadStatement).toString());
}

} // namespace BookCheck
