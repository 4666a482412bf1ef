/*
 * Runs the integrity check and the backups on a low-priority worker thread and reports back on the
 * thread that owns this object. Each job is posted to the worker object as a lambda and runs there
 * with the shared Interrupter. It then posts its result back here, where the signal is emitted and
 * m_pending lowered. The destructor interrupts the running job before stopping the thread, and an
 * interrupted job posts nothing back.
 */
#include "store/safekeeping.h"

#include "store/backups.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "store/integritycheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {
Safekeeping* s_instance = nullptr;

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

Safekeeping::Safekeeping(const QString& databasePath, QObject* parent)
    : QObject(parent), m_path(databasePath), m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("safekeeping"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once the event loop there ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
    s_instance = this;
}

Safekeeping::~Safekeeping()
{
    if (s_instance == this)
        s_instance = nullptr;
    m_interrupter.interrupt();
    m_thread.quit();
    m_thread.wait();
}

Safekeeping* Safekeeping::instance()
{
    return s_instance;
}

void Safekeeping::startOfDay(const QDateTime& now)
{
    ++m_pending;
    const QString path = m_path;
    // path and now are captured by value for the worker thread; m_pending was raised first, so
    // waitUntilIdle counts the job from the moment it is queued.
    QMetaObject::invokeMethod(m_worker, [this, path, now] {
        QElapsedTimer timer;
        timer.start();
        const IntegrityCheck::Outcome outcome =
            IntegrityCheck::run(path, false, SqliteFile::ReadOnly, &m_interrupter);
        const double ms = msSince(timer);
        if (outcome.interrupted || m_interrupter.interrupted())
            return;
        const bool sound = outcome.sound;
        // A file this connection could not read for another reason (busy, gone) is not called damaged.
        const bool damage =
            !sound && DataMessages::classify(outcome.code, outcome.detail, path) == DatabaseFault::Damaged;
        const QString detail = outcome.detail;
        // Back on the owning thread, Backups::takenOn is checked and the backup queued only after
        // the check result. The copy therefore follows the check on the same worker queue.
        QMetaObject::invokeMethod(this, [this, sound, damage, detail, ms, now] {
            emit checked(sound, ms);
            if (damage)
                reportDamage(detail);
            // A damaged file is not copied: its copy would push a sound one out of the thirty.
            if (sound && !Backups::takenOn(m_path, now.date()))
                queueBackup(now);
            --m_pending;
        });
    });
}

void Safekeeping::backupNow(const QDateTime& now)
{
    queueBackup(now);
}

void Safekeeping::queueBackup(const QDateTime& now)
{
    ++m_pending;
    const QString path = m_path;
    QMetaObject::invokeMethod(m_worker, [this, path, now] {
        QElapsedTimer timer;
        timer.start();
        QString target;
        const QString error = Backups::writeRoutine(path, now, &target, &m_interrupter);
        if (m_interrupter.interrupted())
            return;
        const double ms = msSince(timer);
        QMetaObject::invokeMethod(this, [this, path, target, error, ms] {
            if (error.isEmpty())
                emit backupWritten(target, ms);
            else
                emit backupFailed(DataMessages::backupFailed(Backups::folder(path), error));
            --m_pending;
        });
    });
}

void Safekeeping::reportDamage(const QString& detail)
{
    const DatabaseError error = DataMessages::error(DatabaseFault::Damaged, m_path, detail);
    StopWriting(error);
    emit damaged(error.message());
}

bool Safekeeping::waitUntilIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_pending > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_pending == 0;
}
