#pragma once

#include <QString>

#include <chrono>

// What the counter's station service and the program on each rental PC say to each other.
//
// Transport: a WebSocket over TLS (Qt WebSockets), both sides proving themselves with certificates
// of the shop's own authority: the service's names the service, each station's has the subject
// common name "com-NN". The service takes a station's number from its certificate only; a station
// learns nothing but its own state. Every message is one text frame holding one JSON object with the
// layout version "v" and its "type"; a frame over MaxMessageBytes, a binary frame, malformed JSON, a
// wrong version or type, or a field out of bounds ends the connection.
//
// Service → station, "state": sent on connecting, within a second of every commit that changes the
// station, at every minute the charge may change, and at least every HeartbeatInterval.
//   {"v":1, "type":"state", "station":"07",
//    "state":"free" | "in-use" | "time-up" | "maintenance",
//    "checkIn":"2026-12-13T14:00:00",      in use or time up: the check-in moment (service's clock)
//    "bookedMinutes":60,                   0 when no play time was booked
//    "minutesUsed":12, "charge":"20.00",   the charge so far in baht, as the counter's board shows it
//    "shop":"…", "atEnd":"lock" | "warn", "graceMinutes":10,
//    "now":"2026-12-13T14:12:33.250",      the service's clock when the message was written
//    "unsettled":true}                     only on a free station whose rental ended neither paid
//                                          nor cancelled (a reset): minutesUsed and charge are
//                                          that rental's last figures
// Moments are the shop's local time without zone, to the millisecond at most. A station counts on
// from "now" with a monotonic timer, never with its own clock.
//
// Station → service:
//   {"v":1, "type":"hello", "program":"brimvale-station 1.0.0"}      first, within HelloTimeout
//   {"v":1, "type":"heartbeat", "locked":true}                       at least every HeartbeatInterval
// "locked" is true only while the station holds its lock. Nothing a station sends changes the books.
namespace StationProtocol {

constexpr int Version = 1;
constexpr quint16 DefaultPort = 48620;
constexpr qsizetype MaxMessageBytes = 4096;
constexpr qsizetype MaxTextChars = 200;
constexpr std::chrono::seconds HelloTimeout{10};
constexpr std::chrono::seconds HeartbeatInterval{10};
// A peer silent this long is taken for gone (a pulled cable shows no close).
constexpr std::chrono::seconds SilenceLimit{30};

// The subject common name of a station's certificate, "com-07", and back (0 when it names none).
QString stationCommonName(int station);
int stationOfCommonName(const QString& commonName);

} // namespace StationProtocol
