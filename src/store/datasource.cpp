/*
 * Writes ODBC data source entries into the current user's odbc.ini through the ODBC installer API,
 * for a database file or for a PostgreSQL address, and reads single values back. Every installer
 * call runs inside a UserConfigMode scope that switches the installer to user-level sources and
 * restores the previous mode when the scope ends. New entries are created with their driver and
 * filled; existing entries are rewritten only where a stored value differs.
 */
#include "store/datasource.h"

#include <QByteArray>

#include <QList>
#include <QPair>
#include <QStringList>

#include <libpq-fe.h>
#include <odbcinst.h>

namespace {

constexpr const char* UserIni = "odbc.ini";

// Confines the installer to the user's own odbc.ini for the duration of one call.
class UserConfigMode
{
public:
    // m_ok stays false if reading or switching the mode fails, and the destructor then restores
    // nothing; callers check ok() before touching the ini.
    UserConfigMode() { m_ok = SQLGetConfigMode(&m_previous) && SQLSetConfigMode(ODBC_USER_DSN); }
    ~UserConfigMode()
    {
        if (m_ok)
            SQLSetConfigMode(m_previous);
    }
    bool ok() const { return m_ok; }

private:
    UWORD m_previous = ODBC_BOTH_DSN;
    bool m_ok = false;
};

bool entryExists(const QByteArray& dsn)
{
    char keys[4096] = {};
    // With no key name the installer lists the entry's keys: none means no entry.
    const int length = SQLGetPrivateProfileString(dsn.constData(), nullptr, "", keys, sizeof keys, UserIni);
    return length > 0 && keys[0] != '\0';
}

} // namespace

QString ReadRegistryString(const QString& dataSourceName, const QString& valueName)
{
    UserConfigMode mode;
    if (!mode.ok())
        return {};
    // An absent key yields the empty default and length 0, so a missing value, an empty value and
    // a failed mode switch all come back as an empty string.
    char value[4096] = {};
    const int length = SQLGetPrivateProfileString(dataSourceName.toLocal8Bit().constData(),
                                                  valueName.toLocal8Bit().constData(), "", value,
                                                  sizeof value, UserIni);
    if (length <= 0)
        return {};
    return QString::fromLocal8Bit(value);
}

void RegisterDataSource(const QString& databasePath, const QString& dataSourceName)
{
    const QByteArray dsn = dataSourceName.toLocal8Bit();
    const QByteArray path = databasePath.toLocal8Bit();
    const QByteArray key = DataSourcePathKey.toLocal8Bit();
    {
        UserConfigMode mode;
        if (!mode.ok())
            return;
        // A new entry gets its driver, path and a description equal to its own name, then the
        // function returns; a failed SQLWriteDSNToIni leaves nothing written.
        if (!entryExists(dsn)) {
            if (SQLWriteDSNToIni(dsn.constData(), DataSourceDriver.toLocal8Bit().constData())) {
                SQLWritePrivateProfileString(dsn.constData(), key.constData(), path.constData(), UserIni);
                SQLWritePrivateProfileString(dsn.constData(), "Description", dsn.constData(), UserIni);
            }
            return;
        }
    }
    // For an existing entry the stored path is compared and written only when it differs, under a
    // fresh mode scope because the first one has closed.
    if (ReadRegistryString(dataSourceName, DataSourcePathKey) != databasePath) {
        UserConfigMode mode;
        if (mode.ok())
            SQLWritePrivateProfileString(dsn.constData(), key.constData(), path.constData(), UserIni);
    }
}

namespace {

// libpq's options of an address, read by libpq itself so that every form it accepts is understood.
QList<QPair<QString, QString>> serverOptions(const QString& address)
{
    QList<QPair<QString, QString>> options;
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(address.toUtf8().constData(), &error);
    if (!parsed) {
        PQfreemem(error);
        return options;
    }
    for (PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (option->val && *option->val)
            options.append({QString::fromUtf8(option->keyword), QString::fromUtf8(option->val)});
    }
    PQconninfoFree(parsed);
    return options;
}

QString pqoptValue(const QString& value)
{
    // Values with no space, backslash or quote pass bare; others, including the empty value, are
    // quoted with backslashes and quotes escaped, so it's becomes 'it\'s' and the empty value
    // becomes ''.
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\\')) &&
        !value.contains(QLatin1Char('\'')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

void RegisterServerDataSource(const QString& address, const QString& dataSourceName)
{
    // The driver's own keys for libpq's connection options.
    static const QList<QPair<QString, QString>> ownKeys = {
        {QStringLiteral("host"), QStringLiteral("Servername")},
        {QStringLiteral("port"), QStringLiteral("Port")},
        {QStringLiteral("dbname"), QStringLiteral("Database")},
        {QStringLiteral("user"), QStringLiteral("Username")},
    };
    // Index 0 holds Driver and indexes 1 to 4 follow ownKeys in order, which is why a match at
    // ownKeys position n is stored at n + 1.
    QList<QPair<QString, QString>> wanted = {{QStringLiteral("Driver"), ServerDataSourceDriver}};
    for (const auto& [option, key] : ownKeys)
        wanted.append({key, QString()});
    QStringList rest;
    for (const auto& [option, value] : serverOptions(address)) {
        if (option == QLatin1String("password"))
            continue;
        const auto own = std::find_if(ownKeys.cbegin(), ownKeys.cend(), [&](const auto& pair) { return pair.first == option; });
        if (own != ownKeys.cend())
            wanted[int(own - ownKeys.cbegin()) + 1].second = value;
        else
            rest << option + QLatin1Char('=') + pqoptValue(value);
    }
    wanted.append({QStringLiteral("pqopt"), rest.join(QLatin1Char(' '))});

    const QByteArray dsn = dataSourceName.toLocal8Bit();
    bool exists = false;
    {
        UserConfigMode mode;
        if (!mode.ok())
            return;
        exists = entryExists(dsn);
        if (!exists && !SQLWriteDSNToIni(dsn.constData(), ServerDataSourceDriver.toLocal8Bit().constData()))
            return;
    }
    // An existing entry skips keys already holding the wanted value but writes the rest, empty
    // ones included, which clears a key the address no longer sets; a new entry skips empty
    // values.
    for (const auto& [key, value] : wanted) {
        if (exists && ReadRegistryString(dataSourceName, key) == value)
            continue;
        if (!exists && value.isEmpty())
            continue;
        UserConfigMode mode;
        if (mode.ok())
            SQLWritePrivateProfileString(dsn.constData(), key.toLocal8Bit().constData(), value.toLocal8Bit().constData(),
                                         UserIni);
    }
    if (!exists) {
        UserConfigMode mode;
        if (mode.ok())
            SQLWritePrivateProfileString(dsn.constData(), "Description", dsn.constData(), UserIni);
    }
}
