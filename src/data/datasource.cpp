/*
 * Keeps a per-user ODBC entry that points at the database, using the ODBC installer API. Every
 * read and write runs inside a UserConfigMode, so only the user's odbc.ini is touched.
 */
#include "data/datasource.h"

#include <QByteArray>

#include <odbcinst.h>

namespace {

constexpr const char* UserIni = "odbc.ini";

// Confines the installer to the user's own odbc.ini for the duration of one call.
class UserConfigMode
{
public:
    // The previous mode is restored only when both calls succeeded; otherwise ok() is false and
    // callers do nothing.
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
    // The key list is null-separated, so an empty first entry means there are no keys.
    return length > 0 && keys[0] != '\0';
}

} // namespace

QString ReadRegistryString(const QString& dataSourceName, const QString& valueName)
{
    UserConfigMode mode;
    if (!mode.ok())
        return {};
    char value[4096] = {};
    const int length = SQLGetPrivateProfileString(dataSourceName.toLocal8Bit().constData(),
                                                  valueName.toLocal8Bit().constData(), "", value,
                                                  sizeof value, UserIni);
    // Both a failure and an empty value give an empty QString.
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
        if (!entryExists(dsn)) {
            // A new entry gets the driver first, then the path and a description naming the
            // source. If the driver can't be written, nothing else is written, and either way the
            // call ends here.
            if (SQLWriteDSNToIni(dsn.constData(), DataSourceDriver.toLocal8Bit().constData())) {
                SQLWritePrivateProfileString(dsn.constData(), key.constData(), path.constData(), UserIni);
                SQLWritePrivateProfileString(dsn.constData(), "Description", dsn.constData(), UserIni);
            }
            return;
        }
    }
    // Only the path is rewritten, and only when it differs from the stored one.
    if (ReadRegistryString(dataSourceName, DataSourcePathKey) != databasePath) {
        UserConfigMode mode;
        if (mode.ok())
            SQLWritePrivateProfileString(dsn.constData(), key.constData(), path.constData(), UserIni);
    }
}
