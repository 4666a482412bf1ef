/*
 * Runs BookCheck::verify once on a low-priority thread with a uniquely named connection of its
 * own, and reports the result through signals emitted from that thread. The stop flag is read in
 * the progress callback, which throws Stopped to unwind the check; the destructor raises the flag
 * and waits.
 */
#include "domain/bookwatch.h"

#include "domain/bookcheck.h"
#include "store/connection.h"
#include "store/databaseerror.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

namespace {

struct Stopped {
};

} // namespace

BookWatch::BookWatch(const QString& databaseName, QObject* parent) : QObject(parent), m_database(databaseName)
{
}

BookWatch::~BookWatch()
{
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BookWatch::start()
{
    if (m_thread)
        return;
    // Stopping takes effect only at the points where verify calls progress.
    m_thread = QThread::create([this] {
        try {
            const std::unique_ptr<Connection> db =
                OpenConnection(m_database, QStringLiteral("brimvale-books-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
            const BookCheck::Outcome outcome = BookCheck::verify(*db, QString(), [this](qint64, qint64) {
                if (m_stop)
                    throw Stopped();
            });
            if (!outcome.sound())
                emit broken(outcome.message());
            emit checked(outcome.sound());
        } catch (const Stopped&) {
        } catch (const DatabaseError& error) {
            // The damage check and the counter's own connection tell of a file that can't be read.
            qWarning("The books could not be checked: %s", qPrintable(error.message()));
        }
    });
    m_thread->start(QThread::LowPriority);
}

bool BookWatch::wait(int timeoutMs)
{
    // True when no thread was started.
    return !m_thread || m_thread->wait(QDeadlineTimer(timeoutMs));
}
