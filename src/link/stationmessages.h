#pragma once

#include "link/stationstate.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The frames of the station protocol (link/stationprotocol.h), written and checked. Every decoder
// takes untrusted bytes and gives nothing for anything not exactly of the layout.
namespace StationMessages {

// What a station sends.
struct StationReport {
    enum class Kind { Hello, Heartbeat };
    Kind kind = Kind::Heartbeat;
    QString program;     // hello
    bool locked = false; // heartbeat
};

QByteArray state(const StationState& state);
QByteArray hello(const QString& program);
QByteArray heartbeat(bool locked);

std::optional<StationState> readState(const QByteArray& frame);
std::optional<StationReport> readReport(const QByteArray& frame);

} // namespace StationMessages
