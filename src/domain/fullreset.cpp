/*
 * Clears the shop's rental data after the operator confirms with a code. Run checks the answer and
 * refuses while other connections are open. For a one-file database it then copies the file next
 * to itself, and only after that calls DeleteAllData, whose deletions, audit line and change
 * notice commit together. RunningRentalsQuestion builds the warning shown beforehand from the
 * stations whose ComRecSts is not '0', the same flag DeleteAllData sets back to '0'.
 */
#include "domain/fullreset.h"

#include "base/clock.h"
#include "base/stations.h"
#include "domain/auditlog.h"
#include "store/backups.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/safekeeping.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

namespace FullReset {

QString DatabaseFile(Connection& db)
{
    return db.path();
}

QString BackupPath(const QString& databaseFile, const QDateTime& now)
{
    // The seconds in the name keep resets made in different seconds apart: a time of 14:05:09
    // gives a name ending in -140509.db after the date.
    const QString name = QStringLiteral("Brimvale-before-reset-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".db");
    return QFileInfo(databaseFile).absoluteDir().filePath(name);
}

QString BackupDatabase(Connection& db, const QString& target)
{
    return Backups::write(DatabaseFile(db), target);
}

void DeleteAllData(Connection& db)
{
    const UnboundedStatements years(db);
    Transaction transaction(db);
    db.execute(QStringLiteral("Delete From Statement"));
    db.execute(QStringLiteral("Delete From StatementDelete"));
    // Numbering starts again after a reset: a cash-up left behind would hide the new shift's rentals.
    db.execute(QStringLiteral("Delete From CashUp"));
    // Only members with MemIsCard '0' are removed; card members stay.
    db.execute(QStringLiteral("Delete From Member Where MemIsCard='0' "));
    // Every station is marked as not running, which ends its rental without a payment.
    db.execute(QStringLiteral("Update Computer Set ComRecSts='0'"));
    // The record stays: the reset is one more line in it.
    AuditLog::write(db, {AuditLog::Action::FullReset, {}, {}, {}, {}}, Clock::now());
    db.notifyAtCommit(ChangeNotifier::Channel);
    transaction.commit();
}

std::optional<QString> RunningRentalsQuestion(Connection& db)
{
    QSqlQuery rows =
        db.openRecordset(QStringLiteral("Select ComID From Computer Where ComRecSts <> '0' Order By ComID"));
    QStringList stations;
    while (rows.next())
        stations << Stations::boardText(rows.value(0).toInt());
    // With no station in use there is nothing to ask.
    if (stations.isEmpty())
        return std::nullopt;
    // The last paragraph depends on the dialect. A one-file database names the folder BackupPath
    // writes into. A server database asks the operator to back it up with the server's tools.
    const QString copy =
        db.dialect().isOneFile()
            ? QStringLiteral("ก่อนล้าง ระบบจะเก็บสำเนาข้อมูลทั้งหมดไว้ในโฟลเดอร์ %1  (ไฟล์ Brimvale-before-reset-…)")
                  .arg(QDir::toNativeSeparators(QFileInfo(DatabaseFile(db)).absolutePath()))
            : QStringLiteral("ฐานข้อมูลบนเซิร์ฟเวอร์ไม่ถูกคัดลอกโดยโปรแกรม  ให้สำรองด้วยเครื่องมือของเซิร์ฟเวอร์ก่อน");
    // %1 takes the number of stations and %2 their board texts joined by commas, for example 2 and
    // the texts of stations 3 and 7.
    return QStringLiteral("มีเครื่องที่กำลังใช้งานอยู่ %1 เครื่อง: %2\n"
                          "การล้างข้อมูลจะลบรายการเช่าเหล่านี้โดยไม่เก็บเงิน และหน้าจอของเครื่องเหล่านี้จะถูกล็อก\n"
                          "%3\n\nต้องการล้างข้อมูลต่อหรือไม่")
        .arg(stations.size())
        .arg(stations.join(QStringLiteral(", ")), copy);
}

Result Run(Connection& db, const QString& answer, const QDateTime& now)
{
    Result result;
    const QString code = answer.trimmed();
    // A blank or empty answer leaves the outcome as NotConfirmed and changes nothing.
    if (code.isEmpty())
        return result;
    if (code != ConfirmationCode) {
        result.outcome = Result::WrongCode;
        return result;
    }
    // The count is kept in the result even when it is zero, so the message can say how many
    // connections there are.
    result.otherCounters = db.otherConnections();
    if (result.otherCounters > 0) {
        result.outcome = Result::OthersConnected;
        return result;
    }
    // A database on a server is copied with the server's own tools, not by the program.
    if (db.dialect().isOneFile()) {
        result.backupPath = BackupPath(DatabaseFile(db), now);
        // An empty error means the copy is complete; any text stops the reset before anything is
        // deleted.
        result.error = BackupDatabase(db, result.backupPath);
        if (!result.error.isEmpty()) {
            result.outcome = Result::BackupFailed;
            return result;
        }
    }
    DeleteAllData(db);
    result.outcome = Result::Cleared;
    // The routine copy of the fresh start; it runs in the background and reports its own failure.
    if (Safekeeping* safekeeping = Safekeeping::instance())
        safekeeping->backupNow(now);
    return result;
}

} // namespace FullReset
