/*
 * A TLS WebSocket client that stands in for a station. The constructor applies the given TLS
 * configuration and wires the socket so that each text frame readState accepts is appended to
 * states, and a disconnect sets closed. open sends a hello once connected, unless greet is false,
 * and last returns the newest state heard.
 */
#pragma once

#include "link/stationmessages.h"
#include "link/stationstate.h"

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include <optional>

// A rental PC as the service sees it: a real TLS WebSocket client holding a bundle.
class TestStation : public QObject
{
public:
    explicit TestStation(const QSslConfiguration& tls)
    {
        m_socket.setSslConfiguration(tls);
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
            // Frames that readState rejects are dropped without a trace, so states holds only the
            // station states the service sent.
            if (const auto state = StationMessages::readState(frame.toUtf8()))
                states.append(*state);
        });
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { closed = true; });
    }
    void open(quint16 port, bool greet = true)
    {
        // With greet false the socket still completes TLS and the upgrade but never introduces
        // itself, for tests of peers that stay silent.
        if (greet)
            connect(&m_socket, &QWebSocket::connected, this, [this] {
                m_socket.sendTextMessage(
                    QString::fromUtf8(StationMessages::hello(QStringLiteral("test-station 1"))));
            });
        m_socket.open(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(port)));
    }
    QWebSocket& socket() { return m_socket; }
    std::optional<StationState> last() const
    {
        return states.isEmpty() ? std::nullopt : std::optional(states.last());
    }

    QList<StationState> states;
    bool closed = false;

private:
    QWebSocket m_socket;
};
