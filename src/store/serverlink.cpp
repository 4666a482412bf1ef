/*
 * Watches a counter's shared server connection. While attached to a server, a timer checks it
 * every WatchMs. Once it breaks, the link closes it, emits lost and retries with doubling delays
 * up to MaxRetryMs. Each retry pings on a worker thread before reopening on this thread. When the
 * link is back, a look-up saved by setPending runs once and its outcome is emitted as settled,
 * before restored.
 */
#include "store/serverlink.h"

#include "store/database.h"

#include <QThread>

#include <utility>

#include <libpq-fe.h>

ServerLink::ServerLink(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ServerLink::ping);
    m_watch.setInterval(WatchMs);
    connect(&m_watch, &QTimer::timeout, this, &ServerLink::watch);
}

ServerLink* ServerLink::instance()
{
    // Created on the first call; every caller shares the same object.
    static auto* const link = new ServerLink;
    return link;
}

// Attaching clears the down state, the pending look-up and the retry delay; the watch timer runs
// only on a server.
void ServerLink::attach(bool onServer)
{
    m_onServer = onServer;
    m_down = false;
    m_pending = nullptr;
    m_delayMs = FirstRetryMs;
    m_retry.stop();
    if (onServer)
        m_watch.start();
    else
        m_watch.stop();
}

void ServerLink::watch()
{
    if (m_onServer && !m_down && SharedServerConnectionBroken())
        markLost();
}

void ServerLink::markLost()
{
    CloseSharedServerConnection();
    // The connection is closed even when already down, but lost is emitted and a retry scheduled
    // only on the first loss.
    if (m_down)
        return;
    m_down = true;
    m_delayMs = FirstRetryMs;
    emit lost();
    scheduleRetry();
}

void ServerLink::scheduleRetry()
{
    m_retry.start(m_delayMs);
    // Each scheduled retry doubles the next delay, FirstRetryMs then twice, four times and so on,
    // capped at MaxRetryMs.
    m_delayMs = qMin(m_delayMs * 2, MaxRetryMs);
}

void ServerLink::ping()
{
    if (!m_down || m_pinging)
        return;
    // PQping waits up to the connect timeout on a silent network: not on the window's thread.
    const QByteArray options = SharedServerConnectOptions().toUtf8();
    // The worker writes the result, and the finished handler reads it on this object's thread,
    // then frees it and the thread.
    bool* answers = new bool(false);
    QThread* thread =
        QThread::create([options, answers] { *answers = PQping(options.constData()) == PQPING_OK; });
    m_pinging = thread;
    connect(thread, &QThread::finished, this, [this, thread, answers] {
        const bool ok = *answers;
        delete answers;
        thread->deleteLater();
        pinged(ok);
    });
    thread->start();
}

void ServerLink::pinged(bool answers)
{
    if (!m_down)
        return;
    // A server that answers but cannot be reopened counts as a failed try and waits for the next,
    // longer delay.
    if (!answers || !ReopenSharedServerConnection()) {
        scheduleRetry();
        return;
    }
    back();
}

bool ServerLink::reconnectNow()
{
    if (!m_down)
        return true;
    if (!ReopenSharedServerConnection())
        return false;
    back();
    return true;
}

void ServerLink::back()
{
    m_down = false;
    m_retry.stop();
    m_delayMs = FirstRetryMs;
    if (m_pending) {
        // Taken out before it runs, so it runs at most once per reconnection. A DatabaseError puts
        // it back and skips both settled and restored.
        const std::function<bool()> pending = std::exchange(m_pending, nullptr);
        bool committed = false;
        try {
            committed = pending();
        } catch (const DatabaseError&) {
            // Broken again at once: the look-up waits for the next reconnection.
            m_pending = pending;
            return;
        }
        emit settled(committed);
    }
    emit restored();
}

void ServerLink::setPending(std::function<bool()> committed)
{
    m_pending = std::move(committed);
}
