/*
 * Encodes and decodes the JSON frames that the station service and a station exchange. Every
 * writer adds the layout version and type through write. Every reader first passes read, which
 * rejects oversized frames, malformed JSON, non-objects and any other version, and the reader for
 * that type then checks each field against its bounds. Station number, use and end action travel
 * as text, moments as local time without zone, and the charge as a plain money string.
 */
#include "link/stationmessages.h"

#include "link/stationprotocol.h"

#include "base/stations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// 7 × 24 × 60 × 4 = 40320 minutes, the upper bound for booked and used minutes.
constexpr int LongestMinutes = 7 * 24 * 60 * 4; // four weeks: anything longer is not a rental
constexpr int LongestGraceMinutes = 24 * 60;

// Writing and reading both map Use values to wire names through this one table, so the two stay in
// step.
constexpr std::array<std::pair<StationState::Use, QLatin1StringView>, 4> UseNames{{
    {StationState::Use::Free, "free"_L1},
    {StationState::Use::InUse, "in-use"_L1},
    {StationState::Use::TimeUp, "time-up"_L1},
    {StationState::Use::Maintenance, "maintenance"_L1},
}};

QString moment(const QDateTime& at)
{
    return at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

// 23 characters is the length of yyyy-MM-ddTHH:mm:ss.zzz, the longest form accepted; a value
// without milliseconds is then tried in the shorter form.
std::optional<QDateTime> readMoment(const QJsonValue& value)
{
    if (!value.isString() || value.toString().size() > 23)
        return std::nullopt;
    const QString text = value.toString();
    QDateTime at = QDateTime::fromString(text, u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (!at.isValid())
        at = QDateTime::fromString(text, u"yyyy-MM-ddTHH:mm:ss"_s);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// A whole number within [low, high] held exactly as JSON gives it.
std::optional<int> readWhole(const QJsonValue& value, int low, int high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Range is checked before the cast, so the cast never overflows. A fraction such as 12.5 casts
    // to 12, which differs from the number, so it is rejected.
    if (number < low || number > high || number != static_cast<int>(number))
        return std::nullopt;
    return static_cast<int>(number);
}

// An amount in baht between nothing and the most an operator may type.
std::optional<Money> readAmount(const QJsonValue& value)
{
    // A charge sent as a JSON number, not a string, is refused, as is a negative amount or one
    // above Money::largestTyped.
    const auto amount = value.isString() ? Money::parse(value.toString()) : std::nullopt;
    if (!amount || amount.value() < Money() || Money::largestTyped() < amount.value())
        return std::nullopt;
    return amount;
}

std::optional<QString> readText(const QJsonValue& value)
{
    if (!value.isString() || value.toString().size() > StationProtocol::MaxTextChars)
        return std::nullopt;
    return value.toString();
}

QByteArray write(QJsonObject object, QLatin1StringView type)
{
    // v and type are inserted last, so they overwrite any keys of the same names the caller put in
    // object.
    object.insert(u"v"_s, StationProtocol::Version);
    object.insert(u"type"_s, QString(type));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The frame's object when it is one of this layout version and of `type`.
std::optional<QJsonObject> read(const QByteArray& frame)
{
    if (frame.size() > StationProtocol::MaxMessageBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(frame, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // With equal low and high bounds, readWhole accepts only exactly StationProtocol::Version.
    if (readWhole(object.value("v"_L1), StationProtocol::Version, StationProtocol::Version) == std::nullopt ||
        !object.value("type"_L1).isString())
        return std::nullopt;
    return object;
}

} // namespace

namespace StationMessages {

QByteArray state(const StationState& state)
{
    QJsonObject object;
    object.insert(u"station"_s, Stations::number(state.station));
    for (const auto& [use, name] : UseNames) {
        if (use == state.use)
            object.insert(u"state"_s, QString(name));
    }
    // checkIn goes out empty when the station is not occupied, and readState reads it only for
    // in-use or time-up.
    object.insert(u"checkIn"_s, state.occupied() ? moment(state.checkIn) : QString());
    object.insert(u"bookedMinutes"_s, state.bookedMinutes);
    object.insert(u"minutesUsed"_s, state.minutesUsed);
    object.insert(u"charge"_s, state.charge.toPlainString());
    // The shop name is cut to MaxTextChars so that the reader's limit never rejects the service's
    // own message.
    object.insert(u"shop"_s, state.shop.left(StationProtocol::MaxTextChars));
    object.insert(u"atEnd"_s, state.atEnd == StationState::AtEnd::Lock ? u"lock"_s : u"warn"_s);
    object.insert(u"graceMinutes"_s, state.graceMinutes);
    object.insert(u"now"_s, moment(state.now));
    // Only when set: a station of an earlier build reads the state as before.
    if (state.unsettled && !state.occupied())
        object.insert(u"unsettled"_s, true);
    return write(object, "state"_L1);
}

QByteArray hello(const QString& program)
{
    return write({{u"program"_s, program.left(StationProtocol::MaxTextChars)}}, "hello"_L1);
}

QByteArray heartbeat(bool locked)
{
    return write({{u"locked"_s, locked}}, "heartbeat"_L1);
}

std::optional<StationState> readState(const QByteArray& frame)
{
    const auto object = read(frame);
    if (!object || object->value("type"_L1).toString() != "state"_L1)
        return std::nullopt;
    StationState state;

    const QString number = object->value("station"_L1).toString();
    bool ok = false;
    // Only two-digit numbers such as "07" are read; "7" or "007" leave ok false and the frame is
    // refused.
    state.station = number.size() == 2 ? number.toInt(&ok) : 0;
    if (!ok || state.station < 1 || state.station > Stations::MaxCount)
        return std::nullopt;

    const QString use = object->value("state"_L1).toString();
    bool known = false;
    for (const auto& [value, name] : UseNames) {
        if (use == name) {
            state.use = value;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;

    if (state.occupied()) {
        const auto checkIn = readMoment(object->value("checkIn"_L1));
        if (!checkIn)
            return std::nullopt;
        state.checkIn = *checkIn;
    }
    const auto booked = readWhole(object->value("bookedMinutes"_L1), 0, LongestMinutes);
    const auto used = readWhole(object->value("minutesUsed"_L1), 0, LongestMinutes);
    // Grace runs from one minute up to a day.
    const auto grace = readWhole(object->value("graceMinutes"_L1), 1, LongestGraceMinutes);
    const auto charge = readAmount(object->value("charge"_L1));
    const auto shop = readText(object->value("shop"_L1));
    const auto now = readMoment(object->value("now"_L1));
    const QString atEnd = object->value("atEnd"_L1).toString();
    // Every field must be present and valid even for a free station; checkIn alone may be missing
    // there.
    if (!booked || !used || !grace || !charge || !shop || !now || (atEnd != "lock"_L1 && atEnd != "warn"_L1))
        return std::nullopt;
    const QJsonValue unsettled = object->value("unsettled"_L1);
    // unsettled may be absent. When present it must be a boolean and the station must not be
    // occupied, matching what state writes.
    if (!unsettled.isUndefined() && (!unsettled.isBool() || state.occupied()))
        return std::nullopt;
    state.unsettled = unsettled.toBool();
    state.bookedMinutes = *booked;
    state.minutesUsed = *used;
    state.graceMinutes = *grace;
    // charge was checked above, so value_or never takes its fallback.
    state.charge = charge.value_or(Money());
    state.shop = *shop;
    state.now = *now;
    state.atEnd = atEnd == "lock"_L1 ? StationState::AtEnd::Lock : StationState::AtEnd::Warn;
    return state;
}

std::optional<StationReport> readReport(const QByteArray& frame)
{
    const auto object = read(frame);
    if (!object)
        return std::nullopt;
    const QString type = object->value("type"_L1).toString();
    StationReport report;
    // Only hello and heartbeat are reports, so a state frame or any other type gives nothing.
    if (type == "hello"_L1) {
        const auto program = readText(object->value("program"_L1));
        if (!program)
            return std::nullopt;
        report.kind = StationReport::Kind::Hello;
        report.program = *program;
        return report;
    }
    if (type == "heartbeat"_L1) {
        if (!object->value("locked"_L1).isBool())
            return std::nullopt;
        report.kind = StationReport::Kind::Heartbeat;
        report.locked = object->value("locked"_L1).toBool();
        return report;
    }
    return std::nullopt;
}

} // namespace StationMessages
