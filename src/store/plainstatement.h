#pragma once

#include <QSqlQuery>
#include <QVariantList>

class QSqlDatabase;
class QString;

// A statement on a connection of its own, beside the counter's kept statements (a copy between two
// databases, the record's chain, a role's set-up): its values bound, a failure raised as
// DatabaseError. A statement without values runs as it is, since the server prepares nothing that
// controls a transaction.
QSqlQuery RunPlainStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
