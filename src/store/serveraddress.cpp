/*
 * Turns an operator's PostgreSQL address into key=value connect options by letting libpq's own
 * parser read it, then writing the settings it found back out as text. parse is the one reader
 * behind every public function, and joined with quoted rebuilds text that libpq can read again.
 * withLinkTimeouts adds bounds the address leaves unset. display drops the password for showing,
 * and answers pings the server using the bounded options.
 */
#include "store/serveraddress.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <algorithm>
#include <libpq-fe.h>

namespace ServerAddress {

namespace {

using Settings = QList<QPair<QString, QString>>;

// The settings libpq reads from the address, in libpq's order; only those the address sets.
std::optional<Settings> parse(const QString& address, QString* problem)
{
    // On failure libpq hands back its reason in `error`; the reason is copied into `problem`
    // before being freed with PQfreemem.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    if (!options) {
        if (problem)
            *problem = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return std::nullopt;
    }
    Settings settings;
    // The option array ends at an entry with a null keyword and lists every keyword libpq knows,
    // so only entries with a value are kept: "host=db port=5433" yields exactly host and port.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val)
            settings.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    }
    PQconninfoFree(options);
    return settings;
}

// Backslashes are escaped before quotes, so the backslash added for a quote is not doubled again:
// it's becomes 'it\'s'.
QString quoted(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString joined(const Settings& settings)
{
    QStringList parts;
    for (const auto& [keyword, value] : settings)
        parts << keyword + QLatin1Char('=') + quoted(value);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString withLinkTimeouts(const QString& options)
{
    // Options libpq cannot read give an empty list, so the result then holds only the defaults.
    Settings settings = parse(options, nullptr).value_or(Settings());
    const auto has = [&settings](const QString& keyword) {
        return std::any_of(settings.cbegin(), settings.cend(),
                           [&keyword](const auto& setting) { return setting.first == keyword; });
    };
    // Each default is added only when its keyword is absent, so an address's own
    // connect_timeout=30 stays 30.
    const std::pair<const char*, const char*> defaults[] = {
        {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "5"},
        {"keepalives_interval", "2"}, {"keepalives_count", "5"}, {"tcp_user_timeout", "15000"}};
    for (const auto& [keyword, value] : defaults) {
        if (!has(QLatin1String(keyword)))
            settings.append({QLatin1String(keyword), QLatin1String(value)});
    }
    // The statement timeout rides in libpq's options as a server -c setting. An existing "-c
    // search_path=x" becomes "-c search_path=x -c statement_timeout=10000", unless it already
    // names statement_timeout.
    const QString statementTimeout = QStringLiteral("-c statement_timeout=10000");
    auto found = std::find_if(settings.begin(), settings.end(),
                              [](const auto& setting) { return setting.first == QLatin1String("options"); });
    if (found == settings.end())
        settings.append({QStringLiteral("options"), statementTimeout});
    else if (!found->second.contains(QLatin1String("statement_timeout")))
        found->second += QLatin1Char(' ') + statementTimeout;
    return joined(settings);
}

int statementTimeoutMs(const QString& options)
{
    // Takes the first statement_timeout=N with an optional unit, and no unit means milliseconds:
    // =10000 gives 10000, =10s gives 10000, =2min gives 120000.
    static const QRegularExpression setting(
        QStringLiteral("statement_timeout\\s*=\\s*(\\d+)\\s*(ms|s|min)?"));
    const QRegularExpressionMatch match = setting.match(options);
    if (!match.hasMatch())
        return 0;
    const int value = match.captured(1).toInt();
    const QString unit = match.captured(2);
    if (unit == QLatin1String("s"))
        return value * 1000;
    if (unit == QLatin1String("min"))
        return value * 60000;
    return value;
}

std::optional<QString> connectOptions(const QString& address, QString* problem)
{
    const std::optional<Settings> settings = parse(address, problem);
    if (!settings)
        return std::nullopt;
    return joined(*settings);
}

bool hasPassword(const QString& address)
{
    const std::optional<Settings> settings = parse(address, nullptr);
    if (!settings)
        return false;
    for (const auto& setting : *settings) {
        if (setting.first == QLatin1String("password"))
            return true;
    }
    return false;
}

QString display(const QString& address)
{
    const std::optional<Settings> settings = parse(address, nullptr);
    if (!settings) {
        // Unreadable for libpq, yet it may still hold a password: cut out anything that looks like one.
        QString text = address;
        text.replace(QRegularExpression(QStringLiteral("(://[^/@:]*):[^/@]*@")), QStringLiteral("\\1@"));
        // Removes a key=value password, whether quoted or bare.
        text.replace(QRegularExpression(QStringLiteral("password\\s*=\\s*('[^']*'|\\S*)")), QString());
        return text.simplified();
    }
    // An address without a password comes back exactly as given, not rebuilt.
    if (!hasPassword(address))
        return address;
    Settings shown;
    for (const auto& setting : *settings) {
        if (setting.first != QLatin1String("password"))
            shown.append(setting);
    }
    return joined(shown);
}

bool answers(const QString& address)
{
    const std::optional<QString> options = connectOptions(address);
    if (!options)
        return false;
    // Asked after a connection failed, in the thread that waits for it: a host that takes no
    // connection or never answers must not hold it longer than the connection attempt did.
    const PGPing ping = PQping(withLinkTimeouts(*options).toUtf8().constData());
    // Only PQPING_OK counts, so a server that rejects the connection or gives no response reads as
    // not answering.
    return ping == PQPING_OK;
}

} // namespace ServerAddress
