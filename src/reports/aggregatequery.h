#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Runs a statement that sums many rows, as OpenRecordset does (bound values, DatabaseError on
// failure), but clears the upper halves of the AVX registers just before SQLite runs it.
//
// Something the GUI loads leaves those halves in use, and the Qt code that prepares and binds a
// statement does so again; SQLite's SSE arithmetic then pays a transition penalty on every
// instruction, and the sums of a year of statements ran 1.7 times slower in the program than in a
// console process. The halves are caller-saved, so clearing them is safe.
QSqlQuery OpenAggregate(const QString& sql, const QVariantList& values);
