#include "domain/statementpurge.h"

#include "store/connection.h"
#include "store/database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

int s_running = 0;
int s_batchRows = 0;

// About this long per transaction keeps the counter's own commands and the screen lively.
constexpr qint64 AimMs = 50;
constexpr int FewestRows = 100;
constexpr int MostRows = 50000;

const QStringList Tables = {QStringLiteral("Statement"), QStringLiteral("StatementDelete")};

QString oldestDay(Connection& db)
{
    QString oldest;
    for (const QString& table : Tables) {
        const QString day = db.selectValue(QStringLiteral("Select min(StmDate) From ") + table).toString();
        if (!day.isEmpty() && (oldest.isEmpty() || day < oldest))
            oldest = day;
    }
    return oldest;
}

QDate fromCode(const QString& code)
{
    return QDate::fromString(code, QStringLiteral("yyyyMMdd"));
}

} // namespace

QString StatementPurge::progressText(int percent)
{
    return QStringLiteral("กำลังจัดเก็บข้อมูลเก่าที่เกินหนึ่งปี… %1%").arg(percent);
}

bool StatementPurge::oneDayAtMost(Connection& db, const QString& lastDay)
{
    const QString oldest = oldestDay(db);
    return oldest.isEmpty() || oldest >= lastDay;
}

void StatementPurge::purgeAtOnce(Connection& db, const QString& lastDay)
{
    db.execute(QStringLiteral("Delete From Statement  Where StmDate <= ?"), {lastDay});
    db.execute(QStringLiteral("Delete From StatementDelete  Where StmDate <= ?"), {lastDay});
}

StatementPurge::StatementPurge(Connection& db, const QString& lastDay, QObject* parent)
    : QObject(parent), m_db(db), m_lastDay(lastDay)
{
    // Readers wait from the moment the rows are known to be going, not from the first batch.
    ++s_running;
    m_running = true;
}

StatementPurge::~StatementPurge()
{
    if (m_running)
        --s_running;
}

bool StatementPurge::tidying()
{
    return s_running > 0;
}

void StatementPurge::setBatchRows(int rows)
{
    s_batchRows = rows;
}

void StatementPurge::start()
{
    emit progressed(0);
    QTimer::singleShot(0, this, &StatementPurge::step);
}

void StatementPurge::step()
{
    const int rows = s_batchRows > 0 ? s_batchRows : m_rows;
    QElapsedTimer clock;
    clock.start();
    int left = rows;
    bool finished = true;
    int percent = 0;
    try {
        if (m_firstDay.isEmpty())
            m_firstDay = oldestDay(m_db);
        Transaction transaction(m_db);
        // Whole days, oldest first, up to the day of the batch's last row: the same walk of the
        // date index as one DELETE of them all, so what is left is always the newest days.
        for (const QString& table : Tables) {
            if (left <= 0) {
                finished = false;
                break;
            }
            const QString upTo = m_db.selectValue(QStringLiteral("Select StmDate From %1 Where StmDate <= ?"
                                                                 " Order By StmDate Limit 1 Offset ?")
                                                      .arg(table),
                                                  {m_lastDay, left - 1})
                                     .toString();
            const bool all = upTo.isEmpty() || upTo == m_lastDay;
            left -= m_db.execute(QStringLiteral("Delete From %1 Where StmDate <= ?").arg(table),
                                 {all ? m_lastDay : upTo});
            finished = finished && all;
        }
        transaction.commit();
        if (!finished)
            percent = percentDone();
    } catch (const DatabaseError& error) {
        // Out of reach of the server: nothing was taken away; try again in a while.
        if (error.fault() == DatabaseFault::Unreachable) {
            QTimer::singleShot(1000, this, &StatementPurge::step);
            return;
        }
        end();
        throw;
    }
    if (finished) {
        end();
        return;
    }
    // Rows taken away in this batch: at least `rows` when it stopped short of the end.
    const qint64 gone = std::max(rows - left, 1);
    const qint64 took = std::max<qint64>(clock.elapsed(), 1);
    m_rows = int(
        std::clamp<qint64>(std::min<qint64>(gone * AimMs / took, qint64(rows) * 4), FewestRows, MostRows));
    emit progressed(percent);
    QTimer::singleShot(0, this, &StatementPurge::step);
}

int StatementPurge::percentDone()
{
    const QString oldest = oldestDay(m_db);
    if (oldest.isEmpty() || oldest > m_lastDay)
        return 100;
    const qint64 all = fromCode(m_firstDay).daysTo(fromCode(m_lastDay)) + 1;
    const qint64 gone = fromCode(m_firstDay).daysTo(fromCode(oldest));
    return int(std::clamp<qint64>(gone * 100 / all, 0, 99));
}

void StatementPurge::end()
{
    if (m_done)
        return;
    m_done = true;
    m_running = false;
    --s_running;
    emit finished();
}
