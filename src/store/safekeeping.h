#pragma once

#include "store/sqlitefile.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

// The work that keeps the shop's data safe without holding up the counter: after start-up the
// whole file is checked for damage and, at the first start of a day, copied to the backups
// folder; after a full reset it is copied again. Everything runs, one job after the other, on a
// thread of its own with connections of its own. Results arrive as signals in the thread that
// made the object. No window is shown here.
class Safekeeping : public QObject
{
    Q_OBJECT
public:
    explicit Safekeeping(const QString& databasePath, QObject* parent = nullptr);
    // Stops the running job and waits for the thread.
    ~Safekeeping() override;

    // The object the program runs with, if any (a full reset asks it for a copy).
    static Safekeeping* instance();

    // Checks the file; when it is sound and there is no copy of `now`'s day yet, writes one.
    void startOfDay(const QDateTime& now);
    // Writes a copy now (after a full reset).
    void backupNow(const QDateTime& now);
    // Waits until every job asked for has finished (tests, benchmarks).
    bool waitUntilIdle(int timeoutMs);

signals:
    // Damage found: every later write on the shared connection is already refused.
    void damaged(const QString& message);
    void backupFailed(const QString& message);
    void checked(bool sound, double ms);
    void backupWritten(const QString& path, double ms);

private:
    void queueBackup(const QDateTime& now);
    void reportDamage(const QString& detail);

    QString m_path;
    QThread m_thread;
    QObject* m_worker = nullptr;
    Interrupter m_interrupter;
    int m_pending = 0;
};
