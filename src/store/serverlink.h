#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QThread;

// The counter's link to the database server. When the shared connection breaks (a restart, a
// terminated session, a dead or silent network) the link is down: statements are refused with
// the outage message until it is back. Meanwhile it tries again by itself, waiting a little longer
// each time (at most `MaxRetryMs` between tries), asks the server whether it answers off the GUI
// thread, and only then opens the connection again. A command whose COMMIT broke off leaves a
// look-up that is settled, once connected again, before anyone hears that the link is back.
class ServerLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 250;
    static constexpr int MaxRetryMs = 10000;
    // How often the open link is looked at: a session the server ended shows up between commands.
    static constexpr int WatchMs = 1000;

    static ServerLink* instance();

    bool isDown() const { return m_down; }

    // The shared server connection broke: closes it and starts reconnecting.
    void markLost();
    // One reconnection now, on this thread (bounded by the connect timeout); true when back.
    bool reconnectNow();
    // Whether `committed` says the broken-off command took effect, asked once connected again.
    void setPending(std::function<bool()> committed);
    bool hasPending() const { return bool(m_pending); }

    // The shared connection is (again) a server one: watch it; a file or none: stop.
    void attach(bool onServer);

signals:
    void lost();
    // The broken-off command's outcome, found once the link was back.
    void settled(bool committed);
    // Connected again and listening: re-read what may have changed meanwhile.
    void restored();

private:
    explicit ServerLink(QObject* parent = nullptr);
    void watch();
    void scheduleRetry();
    void ping();
    void pinged(bool answers);
    void back();

    bool m_down = false;
    bool m_onServer = false;
    int m_delayMs = FirstRetryMs;
    QTimer m_retry;
    QTimer m_watch;
    QPointer<QThread> m_pinging;
    std::function<bool()> m_pending;
};
