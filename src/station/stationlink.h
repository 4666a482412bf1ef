#pragma once

#include "link/stationbundle.h"
#include "link/stationstate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include <chrono>

// The station's end of the link to the shop's station service: connects with the bundle's
// certificate, greets, sends heartbeats, hands on every state of this station, and when the link
// breaks or falls silent tries again, waiting longer each time up to LongestWait. The service is
// on the shop's own network, where a refused try costs nothing: the longest wait is short, so that
// the stations are back within moments of a restarted counter.
class StationLink : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds FirstWait{500};
    static constexpr std::chrono::milliseconds LongestWait{2000};

    StationLink(const StationBundle& bundle, const QString& program, QObject* parent = nullptr);
    ~StationLink() override;

    void start();
    bool linked() const { return m_linked; }
    // Whether the station holds its lock: told to the service at once and in every heartbeat.
    void setLocked(bool locked);

    // The wait before the try after one that came to nothing, when that one came after `wait`.
    static std::chrono::milliseconds waitAfter(std::chrono::milliseconds wait,
                                               std::chrono::milliseconds longest = LongestWait);

    // Tests shorten the waits between tries and the silence that counts as a lost link.
    void setWaitsForTesting(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    void setSilenceLimitForTesting(std::chrono::milliseconds limit) { m_silence.setInterval(limit); }

signals:
    void stateReceived(const StationState& state);
    void linkedChanged(bool linked);
    // No link, and the next try comes in this many milliseconds.
    void retrying(int msecs);

private:
    void connectNow();
    void onConnected();
    QSslCertificate peerCertificate() const;
    void onFrame(const QString& frame);
    void onGone();
    void setLinked(bool linked);
    void send(const QByteArray& frame);

    StationBundle m_bundle;
    QString m_program;
    QWebSocket m_socket;
    QTimer m_retry;
    QTimer m_heartbeat;
    QTimer m_silence;
    std::chrono::milliseconds m_firstWait = FirstWait;
    std::chrono::milliseconds m_longestWait = LongestWait;
    std::chrono::milliseconds m_wait = FirstWait;
    bool m_linked = false;
    bool m_locked = false;
};
