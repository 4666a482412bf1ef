#pragma once

#include <QObject>
#include <QString>

class Connection;

// Taking away the statements and cancellations dated on or before a day. A day's rows go at once;
// more (a file not opened for a long time) go in short transactions from the event loop, so the
// counter works meanwhile. Whatever reads statements asks tidying() first: while it is true, rows
// about to go are still there.
class StatementPurge : public QObject
{
    Q_OBJECT
public:
    // What a window that reads statements says instead while the purge runs.
    static inline const QString TidyingMessage = QStringLiteral("กำลังจัดเก็บข้อมูลเก่า… กรุณารอสักครู่แล้วลองใหม่อีกครั้ง");
    // The line on the main window meanwhile.
    static QString progressText(int percent);

    // True when the rows dated on or before `lastDay` (yyyymmdd) all fall on that one day.
    static bool oneDayAtMost(Connection& db, const QString& lastDay);
    // Takes them all away with two statements, inside the caller's transaction.
    static void purgeAtOnce(Connection& db, const QString& lastDay);

    // tidying() from now until finished (or destroyed).
    StatementPurge(Connection& db, const QString& lastDay, QObject* parent = nullptr);
    ~StatementPurge() override;

    // Runs the batches from the event loop until none is left.
    void start();
    bool done() const { return m_done; }
    static bool tidying();

    // Rows in each transaction from now on; 0 lets each batch's time set the next one's size.
    static void setBatchRows(int rows);

signals:
    void progressed(int percent);
    void finished();

private:
    void step();
    int percentDone();
    void end();

    Connection& m_db;
    QString m_lastDay;
    QString m_firstDay;
    int m_rows = 1000;
    bool m_done = false;
    bool m_running = false;
};
