/*
 * Handles libpq connection strings in either keyword=value or URI form. parse passes the text to
 * PQconninfoParse and keeps only the options the text set. joined writes them back as
 * keyword='value' pairs. The public functions reparse on every call: connectOptions returns the
 * rewritten string, hasPassword and display check for a password or drop it, and answers pings the
 * server with the rewritten options.
 */
#include "data/serveraddress.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <libpq-fe.h>

namespace ServerAddress {

namespace {

using Settings = QList<QPair<QString, QString>>;

// The settings libpq reads from the address, in libpq's order; only those the address sets.
std::optional<Settings> parse(const QString& address, QString* problem)
{
    // PQconninfoParse fills in libpq's error text only when parsing fails. That text is copied
    // into `problem` when the caller asked for it, then released with PQfreemem. On success
    // `problem` is left untouched.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    if (!options) {
        if (problem)
            *problem = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return std::nullopt;
    }
    Settings settings;
    // The options array ends at the entry whose keyword is null. Options the text did not set have
    // a null val and are skipped.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val)
            settings.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    }
    PQconninfoFree(options);
    return settings;
}

// Backslashes are doubled before quotes are escaped, so the backslash added before a quote is not
// doubled again. For example, a'b becomes 'a\'b' and a\b becomes 'a\\b'.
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
        text.replace(QRegularExpression(QStringLiteral("password\\s*=\\s*('[^']*'|\\S*)")), QString());
        return text.simplified();
    }
    // Without a password the text comes back as written, so a URI is still shown as a URI and is
    // not rewritten into keyword pairs.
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
    // Only PQPING_OK counts as an answer. A server that rejects connections, gives no response, or
    // cannot be tried because of bad options all give false.
    const PGPing ping = PQping(options->toUtf8().constData());
    return ping == PQPING_OK;
}

} // namespace ServerAddress
