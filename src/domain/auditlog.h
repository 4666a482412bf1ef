#pragma once

#include "base/money.h"
#include "store/dialect.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Connection;

// The record of what was done at the counter, and by whom: one row per command, written in the
// transaction of the command itself, so that a command is never kept without its row nor a row
// without its command. Rows are never changed or deleted (the database refuses it), the full reset
// included. Each row names the operator working on the connection (empty in a shop without
// accounts).
namespace AuditLog {

enum class Action {
    CheckIn,
    Payment,
    Cancel,
    Move,
    ExtraTime,
    MemberAdd,
    MemberEdit,
    MemberDelete,
    Settings,
    FullReset,
    Restore,
    CashUp,
    Login,
    Logout,
    StationEnrol,
    StationForget,
    CopyDatabase,
    AccountAdd,
    AccountRemove,
    RoleChange,
    PasswordReset,
    DiscountLimit,
    CounterRoleAdd, // a server's login role for counters made
    Refused,        // an owner's command asked for by someone who could not log in as an owner
};

// Every action, in the order the report's filter offers them.
QList<Action> allActions();
// The action as stored in LogAction: a short English word that never changes.
QString code(Action action);
std::optional<Action> fromCode(const QString& code);
// The action as the owner reads it.
QString title(Action action);

struct Entry {
    Action action = Action::CheckIn;
    QString comId;
    QString stmId;
    QString before;
    QString after;
};

// Appends the row inside the caller's open transaction, at `at`, naming the connection's operator,
// linked to the newest row (LogChain).
void write(Connection& db, const Entry& entry, const QDateTime& at);
// The same row as a statement, for a command that sends it with its own (Connection::executeTogether).
// On a file it reads the newest row's link, so no other row may be written before it; the server
// links the row itself as it is inserted, without another round trip.
Dialect::Statement insert(Connection& db, const Entry& entry, const QDateTime& at);

// An amount as the record writes it: with thousands separators, two decimals, more only when the
// amount has them, so that reading it back (readAmount) gives the amount exactly.
QString amountText(Money amount);
std::optional<Money> readAmount(const QString& text);

// The login and logout of `operatorName`, each in a transaction of its own (the login code calls
// these; the connection's operator is set after the login and cleared after the logout).
void recordLogin(Connection& db, const QString& operatorName, const QDateTime& at);
void recordLogout(Connection& db, const QString& operatorName, const QDateTime& at);

// The restore of `backupPath`, written into the copy about to take the database's place (`incoming`,
// a file) before it is put there: the restored database holds its own row, and a restore that
// fails to take place leaves none. `replaced` is where the replaced database goes. Gives an empty
// text, or why the row could not be written.
// The row names `owner`, who put the copy back (empty in a shop without accounts).
QString recordRestore(const QString& incoming, const QString& backupPath, const QString& replaced,
                      const QDateTime& at, const QString& owner = QString());

struct Row {
    QDateTime time;
    QString operatorName;
    QString action; // the stored code
    QString comId;
    QString stmId;
    QString before;
    QString after;
};

// The rows written on the days first .. last in the order they were written, of one operator
// (all when `operatorName` is null) and one action (all when none).
QList<Row> read(Connection& db, QDate first, QDate last, const QString& operatorName = QString(),
                std::optional<Action> action = std::nullopt);
// Every operator named in the log, in text order (the shop without accounts names none).
QStringList operators(Connection& db);

} // namespace AuditLog
