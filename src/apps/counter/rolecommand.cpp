/*
 * Adds a login role to a server database for counters to use: the engine and the name are checked
 * first, then an owner's login is asked for, then the new role's password twice. The role is made
 * over a connection of its own that is removed afterwards, and only then is the owner's command
 * recorded and the success reported.
 */
#include "rolecommand.h"

#include "ownergate.h"

#include "domain/auditlog.h"
#include "store/counterrole.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/datamessages.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QTextStream>
#include <QUuid>

#include <cstdlib>
#include <optional>

namespace RoleCommand {

int addCounterRole(const QString& database, const QString& name)
{
    QTextStream err(stderr);
    if (EngineOf(database) != Engine::PostgreSQL) {
        err << DataMessages::roleOnlyOnServer() << Qt::endl;
        return EXIT_FAILURE;
    }
    // An odd name is refused before anything is asked.
    if (!CounterRole::isGoodName(name)) {
        err << DataMessages::badRoleName(name) << Qt::endl;
        return EXIT_FAILURE;
    }
    const std::optional<QString> owner =
        OwnerGate::askOwner(database, QStringLiteral("--add-counter-role ") + name);
    if (!owner)
        return EXIT_FAILURE;
    // Read through the same reader as askOwner, so piped input is taken line by line in order:
    // owner name and password, where the shop keeps accounts, then the role's password and its
    // repeat.
    const QString password = OwnerGate::readSecret(QStringLiteral("รหัสผ่านของบทบาท %1: ").arg(name));
    const QString again = OwnerGate::readSecret(QStringLiteral("พิมพ์รหัสผ่านอีกครั้ง: "));
    // A mismatch and a password refused by CounterRole::isGoodPassword get the same message, and
    // nothing is made.
    if (password != again || !CounterRole::isGoodPassword(password)) {
        err << DataMessages::badRolePassword() << Qt::endl;
        return EXIT_FAILURE;
    }
    const QString connection =
        QStringLiteral("brimvale-role-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        // The QSqlDatabase handle lives only inside this block, so it is gone before
        // removeDatabase below; Qt warns when a connection is removed while a handle to it still
        // exists.
        try {
            QSqlDatabase db = ConnectServer(database, connection);
            CounterRole::add(db, name, password);
        } catch (const DatabaseError& error) {
            failure = error.message();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty()) {
        err << failure << Qt::endl;
        return EXIT_FAILURE;
    }
    // Recorded only after the role is made; a failure to record is only warned about and the
    // command still succeeds.
    OwnerGate::record(database, *owner, AuditLog::Action::CounterRoleAdd, {}, name);
    QTextStream(stdout) << DataMessages::roleAdded(name) << Qt::endl;
    return EXIT_SUCCESS;
}

} // namespace RoleCommand
