/*
 * Maps each Action to a stored code and a Thai title through one table, builds AuditLog rows whose
 * hash links each row to the newest one through LogChain, and reads rows back for the report.
 * write and insert join the caller's open transaction, while the login, logout and restore rows
 * are each written on their own. Every writer goes through valuesOf, so the bound columns of
 * Insert and the fields that are hashed stay the same. On a single-file database the hash is
 * computed here from the current head; on any other dialect it is left empty for the server to
 * fill.
 */
#include "domain/auditlog.h"

#include "base/formatting.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/dbvalues.h"
#include "store/logchain.h"
#include "store/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace AuditLog {

namespace {

// One row of the action table: the enum value, the code written to LogAction, and the title shown
// to the owner.
struct Names {
    Action action;
    const char16_t* code;
    const char16_t* title;
};

// Codes are stored: never rename one.
constexpr Names Known[] = {
    {Action::CheckIn, u"checkin", u"เปิดเครื่อง"},
    {Action::Payment, u"payment", u"ชำระเงิน"},
    {Action::Cancel, u"cancel", u"ยกเลิกการใช้เครื่อง"},
    {Action::Move, u"move", u"ย้ายเครื่อง"},
    {Action::ExtraTime, u"extratime", u"เพิ่มเวลา"},
    {Action::MemberAdd, u"memberadd", u"เพิ่มสมาชิก"},
    {Action::MemberEdit, u"memberedit", u"แก้ไขสมาชิก"},
    {Action::MemberDelete, u"memberdelete", u"ลบสมาชิก"},
    {Action::Settings, u"settings", u"แก้ไขการตั้งค่าร้าน"},
    {Action::FullReset, u"fullreset", u"ล้างข้อมูลทั้งหมด"},
    {Action::Restore, u"restore", u"นำข้อมูลสำรองกลับมาใช้"},
    {Action::CashUp, u"cashup", u"ปิดยอดกะ"},
    {Action::Login, u"login", u"เข้าสู่ระบบ"},
    {Action::Logout, u"logout", u"ออกจากระบบ"},
    {Action::StationEnrol, u"enrolstation", u"ลงทะเบียนเครื่องลูก"},
    {Action::StationForget, u"forgetstation", u"ยกเลิกการลงทะเบียนเครื่องลูก"},
    {Action::CopyDatabase, u"copydatabase", u"คัดลอกฐานข้อมูล"},
    {Action::AccountAdd, u"accountadd", u"เพิ่มบัญชีผู้ใช้"},
    {Action::AccountRemove, u"accountremove", u"ลบบัญชีผู้ใช้"},
    {Action::RoleChange, u"rolechange", u"เปลี่ยนสิทธิ์ผู้ใช้"},
    {Action::PasswordReset, u"passwordreset", u"ตั้งรหัสผ่านใหม่"},
    {Action::DiscountLimit, u"discountlimit", u"แก้ไขวงเงินส่วนลด"},
    {Action::CounterRoleAdd, u"counterroleadd", u"เพิ่มบทบาทเคาน์เตอร์บนเซิร์ฟเวอร์"},
    {Action::Refused, u"refused", u"ปฏิเสธคำสั่งของเจ้าของร้าน"},
};

// Linear search of Known; an action missing from the table gets the first entry, so code and title
// then give the check-in names.
const Names& namesOf(Action action)
{
    for (const Names& names : Known) {
        if (names.action == action)
            return names;
    }
    return Known[0];
}

// The eight placeholders follow the order in which valuesOf returns its list, so the two must
// change together.
const QString Insert = QStringLiteral(
    "Insert Into AuditLog (LogTime, LogOperator, LogAction, LogComID, LogStmID, LogBefore, LogAfter, LogHash)"
    " Values (?, ?, ?, ?, ?, ?, ?, ?)");

// The row's values with its link to `previous`; an empty link for the server to make.
QVariantList valuesOf(const QString& operatorName, const Entry& entry, const QDateTime& at,
                      const std::optional<QString>& previous)
{
    // The fields are gathered once so that the same values are both bound and hashed; any
    // difference between the two would make BookCheck find a break at this row.
    const LogChain::Fields fields{toDbMoment(at), operatorName, code(entry.action), entry.comId,
                                  entry.stmId,    entry.before, entry.after};
    return {fields.time,   fields.operatorName,
            fields.action, fields.comId,
            fields.stmId,  fields.before,
            fields.after,  previous ? LogChain::hash(*previous, fields) : QString()};
}

std::optional<QString> previousLink(Connection& db)
{
    // Only a single-file database has its link made here; any other dialect gets std::nullopt, and
    // valuesOf then binds an empty hash.
    if (!db.dialect().isOneFile())
        return std::nullopt;
    return db.selectValue(LogChain::HeadStatement).toString();
}

void writeAlone(Connection& db, const QString& operatorName, Action action, const QDateTime& at)
{
    // The transaction exists before previousLink runs in the argument list below, so reading the
    // head and inserting the row happen inside one transaction.
    Transaction transaction(db);
    // The entry carries only the action; computer, statement, before and after are all empty.
    db.execute(Insert, valuesOf(operatorName, {action, {}, {}, {}, {}}, at, previousLink(db)));
    transaction.commit();
}

} // namespace

QList<Action> allActions()
{
    // Follows the order of Known, which is the order the report's filter shows.
    QList<Action> actions;
    for (const Names& names : Known)
        actions << names.action;
    return actions;
}

QString code(Action action)
{
    return QString::fromUtf16(namesOf(action).code);
}

std::optional<Action> fromCode(const QString& text)
{
    // The comparison is exact and case-sensitive; any text missing from the table, the empty text
    // included, gives std::nullopt.
    for (const Names& names : Known) {
        if (text == QString::fromUtf16(names.code))
            return names.action;
    }
    return std::nullopt;
}

QString title(Action action)
{
    return QString::fromUtf16(namesOf(action).title);
}

void write(Connection& db, const Entry& entry, const QDateTime& at)
{
    // No transaction is opened here: the row becomes part of whatever transaction the caller
    // already has open.
    const Dialect::Statement row = insert(db, entry, at);
    db.execute(row.sql, row.values);
}

Dialect::Statement insert(Connection& db, const Entry& entry, const QDateTime& at)
{
    // The link is read when the statement is built, not when it is executed.
    return {Insert, valuesOf(db.operatorName(), entry, at, previousLink(db))};
}

QString amountText(Money amount)
{
    // The number of decimals comes from the fractional units. They get two when the fraction ends
    // in two zeros, three when it ends in one zero, and four otherwise. For example, a fraction of
    // 1250 gives 1250 % 100 = 50 and 1250 % 10 = 0, so three decimals. A negative amount gives a
    // negative remainder, which passes the same zero tests.
    const qint64 fraction = amount.units() % Money::Scale;
    const int decimals = fraction % 100 == 0 ? 2 : fraction % 10 == 0 ? 3 : 4;
    return FormatAmount(amount, true, decimals);
}

std::optional<Money> readAmount(const QString& text)
{
    QString digits = text;
    // Every comma is removed wherever it stands, which undoes the thousands separators that
    // amountText writes before Money::parse reads the text.
    digits.remove(QLatin1Char(','));
    return Money::parse(digits);
}

void recordLogin(Connection& db, const QString& operatorName, const QDateTime& at)
{
    writeAlone(db, operatorName, Action::Login, at);
}

void recordLogout(Connection& db, const QString& operatorName, const QDateTime& at)
{
    writeAlone(db, operatorName, Action::Logout, at);
}

QString recordRestore(const QString& incoming, const QString& backupPath, const QString& replaced,
                      const QDateTime& at, const QString& owner)
{
    // A unique connection name lets this connection exist alongside any other connection Qt holds.
    const QString name =
        QStringLiteral("brimvale-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        // The enclosing block ends the QSqlDatabase and query objects before removeDatabase is
        // called, which Qt expects when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(incoming);
        try {
            if (!db.open())
                throw DatabaseError(db.lastError().text());
            // An older copy gets the log with the rest of this version's tables.
            Schema::migrate(db, incoming);
            // QtSql binds a null text as NULL, which the columns refuse.
            QSqlQuery insert(db);
            insert.prepare(Insert);
            // The entry puts `replaced` in before and `backupPath` in after, with computer and
            // statement empty. LogChain::head reads the incoming file's own head, so the new row
            // links onto the restored chain.
            for (const QVariant& value :
                 valuesOf(owner, {Action::Restore, {}, {}, replaced, backupPath}, at, LogChain::head(db)))
                insert.addBindValue(value.toString().isNull() ? QVariant(QStringLiteral("")) : value);
            if (!insert.exec())
                throw DatabaseError(insert.lastError().text());
            // Everything into the file itself: its write-ahead log would not follow it under its new name.
            QSqlQuery checkpoint(db);
            if (!checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
                throw DatabaseError(checkpoint.lastError().text());
        } catch (const DatabaseError& fault) {
            // Only DatabaseError is caught. Its message becomes the result, and the connection is
            // still closed and removed below.
            error = fault.message();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Empty when the row and the checkpoint both succeeded.
    return error;
}

// Each (? Or column = ?) pair switches its filter off when the first bound value is true. A null
// operatorName reads every operator, while an empty but non-null one reads only rows with an empty
// LogOperator. With first and last on the same day, that day and the next are bound, giving
// exactly that day's rows.
QList<Row> read(Connection& db, QDate first, QDate last, const QString& operatorName,
                std::optional<Action> action)
{
    // Moments sort as text: the whole of the last day is below the next day's date.
    QSqlQuery rows = db.openRecordset(
        QStringLiteral("Select LogTime, LogOperator, LogAction, LogComID, LogStmID, LogBefore, LogAfter"
                       " From AuditLog Where LogTime >= ? And LogTime < ? And (? Or LogOperator = ?)"
                       " And (? Or LogAction = ?) Order By LogTime, LogID"),
        {toDbDate(first), toDbDate(last.addDays(1)), operatorName.isNull(), operatorName, !action.has_value(),
         action ? code(*action) : QString()});
    QList<Row> found;
    while (rows.next()) {
        found.append({fromDbMoment(rows.value(0)), rows.value(1).toString(), rows.value(2).toString(),
                      rows.value(3).toString(), rows.value(4).toString(), rows.value(5).toString(),
                      rows.value(6).toString()});
    }
    return found;
}

QStringList operators(Connection& db)
{
    // Rows with an empty LogOperator, which a shop without accounts writes, are left out of the
    // list.
    QSqlQuery rows = db.openRecordset(QStringLiteral(
        "Select Distinct LogOperator From AuditLog Where LogOperator <> '' Order By LogOperator"));
    QStringList names;
    while (rows.next())
        names << rows.value(0).toString();
    return names;
}

} // namespace AuditLog
