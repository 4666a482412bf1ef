#include "ownergate.h"

#include "base/clock.h"
#include "domain/accounts.h"
#include "domain/auditlog.h"
#include "domain/permissions.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databaseerror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <memory>

#include <termios.h>
#include <unistd.h>

namespace OwnerGate {

namespace {

// The refused name is written as typed, cut to what a name can reasonably be.
constexpr int LongestName = 64;

// One reader of the terminal for every answer: a reader of its own for each would buffer the lines
// after its own, and a piped name and password would lose the password.
QTextStream& input()
{
    static QTextStream stream(stdin);
    return stream;
}

// One line from the terminal; the password's is not echoed.
QString readLine(const QString& prompt, bool secret)
{
    QTextStream(stderr) << prompt << Qt::flush;
    termios saved{};
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = input().readLine();
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        QTextStream(stderr) << QLatin1Char('\n');
    }
    return line;
}

std::unique_ptr<Connection> open(const QString& database)
{
    return OpenConnection(database, QStringLiteral("brimvale-owner-") +
                                        QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void write(Connection& db, const QString& who, AuditLog::Action action, const QString& comId,
           const QString& after)
{
    db.setOperatorName(who);
    Transaction transaction(db);
    AuditLog::write(db, {action, comId, {}, {}, after}, Clock::now());
    transaction.commit();
}

// Who the terminal says it is, checked against `db`'s accounts: the owner's name, or nothing.
std::optional<QString> login(Connection& db, const QString& command, bool recordRefusal)
{
    const QString name = readLine(QStringLiteral("ชื่อผู้ใช้ของเจ้าของร้าน: "), false).trimmed();
    const QString password = readLine(QStringLiteral("รหัสผ่าน: "), true);
    const Accounts::LoginResult result = Accounts::logIn(db, name, password, Clock::now());
    QString refusal = result.message;
    if (result.account)
        refusal = Permissions::refusal(result.account->role, OwnerCommand::Restore).value_or(QString());
    if (refusal.isEmpty())
        return result.account->name;
    QTextStream(stderr) << refusal << Qt::endl;
    if (recordRefusal) {
        try {
            write(db, name.left(LongestName), AuditLog::Action::Refused, {}, command);
        } catch (const DatabaseError& error) {
            qWarning("The refusal could not be recorded: %s", qPrintable(error.message()));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> askOwner(const QString& database, const QString& command, const QString& fallback)
{
    QTemporaryDir folder;
    std::unique_ptr<Connection> db;
    try {
        db = open(database);
    } catch (const DatabaseError&) {
        if (fallback.isEmpty())
            return QString();
        // The copy is asked on a copy of its own: a wrong password counted in it would change the
        // file that is about to be checked and put in place.
        const QString asked = folder.filePath(QStringLiteral("asked.db"));
        try {
            if (!QFile::copy(fallback, asked))
                return QString();
            db = open(asked);
        } catch (const DatabaseError&) {
            return QString(); // the restore refuses a copy it can't read
        }
        if (!Accounts::anyAccounts(*db))
            return QString();
        return login(*db, command, false);
    }
    if (!Accounts::anyAccounts(*db))
        return QString();
    return login(*db, command, true);
}

QString readSecret(const QString& prompt)
{
    return readLine(prompt, true);
}

void record(const QString& database, const QString& owner, AuditLog::Action action, const QString& comId,
            const QString& after)
{
    try {
        const std::unique_ptr<Connection> db = open(database);
        write(*db, owner, action, comId, after);
    } catch (const DatabaseError& error) {
        qWarning("The command could not be recorded: %s", qPrintable(error.message()));
    }
}

} // namespace OwnerGate
