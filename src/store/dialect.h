#pragma once

#include "store/engine.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The SQL that differs between SQLite and PostgreSQL. Everything else the program says is written
// once and runs on both.
class Dialect
{
public:
    explicit Dialect(Engine engine);

    // The server's lock that every writing transaction takes first (beginWrite). Any number will
    // do as long as every program on the database takes the same one.
    static constexpr qint64 WriterLockKey = Q_INT64_C(0x4272696D76616C65);

    // `column` equal to one bound text (or to `other`, another column) without regard to Latin case
    // (other letters exact), as SQLite's NOCASE compares.
    QString equalsAnyCase(const QString& column, const QString& other = QStringLiteral("?")) const;
    // Matches one bound LIKE pattern, Latin case folded as SQLite's LIKE folds it.
    QString likeAnyCase(const QString& column) const;
    // The member list's order of codes (after "Order By"); see Schema::MemberCodeOrder.
    QString memberCodeOrder() const;
    // The whole minutes since 1970 of a stored moment text (a column or "?"), counted on minute
    // boundaries of the wall-clock text.
    QString wholeMinutes(const QString& moment) const;
    // The column in a condition that the planner must not serve from the column's index.
    QString notByIndex(const QString& column) const;
    // Skips as many rows as one bound number, with no limit on the rest (ends a statement).
    QString offsetOnly() const;
    // One bound table name gives 1 when the database has that table, else 0.
    QString tableCountStatement() const;

    // The statements that open a write transaction: one writer at a time on either engine, so
    // that "largest + 1" numbering and read-then-write commands never interleave.
    QStringList beginWrite() const;

    // The member-name trigram index the program keeps itself (rows keyed by the name's rank):
    // the statements that take a row out, put one in (both bind rank and name) and make it afresh.
    // Empty where the server indexes MemberNameOrder on its own.
    QString nameIndexRemove() const;
    QString nameIndexAdd() const;
    QString nameIndexRebuild() const;
    // The members whose name contains a text of three characters or more, in name order after a
    // rank: `phrase` is the text as a quoted phrase of the index, `pattern` the LIKE pattern.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    Statement namesContaining(const QString& phrase, const QString& pattern, qint64 afterRank,
                              int count) const;

    // Statements of one command that write, each to rows none of the others reads or writes, as the
    // engine runs them best: on the server one statement, the first ones as data-modifying parts of
    // a WITH ahead of the last (one round trip; the rows changed are the last one's); on a file,
    // where a round trip costs nothing, as they are.
    QList<Statement> together(const QList<Statement>& writes) const;
    // The same writes made only while `condition` (a query) finds a row, all in one statement, where
    // that saves reading first: on the server. Each insert ("Insert Into T (...) Values (...)")
    // takes its values from the condition's row, each update or delete ("... Where ...", no
    // subquery before its Where) also asks for it; the rows changed are the last one's, none when
    // the condition failed. Nothing on a file, where reading first costs nothing.
    std::optional<Statement> togetherWhile(const Statement& condition, const QList<Statement>& writes) const;

    // The database is one file beside the program, which the program checks, copies and restores
    // itself; a server keeps its own.
    bool isOneFile() const;

private:
    bool onServer() const;
    Engine m_engine;
};
