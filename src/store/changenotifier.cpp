#include "store/changenotifier.h"

#include "store/connection.h"
#include "store/database.h"
#include "store/engine.h"
#include "store/serverlink.h"

#include <QSqlDriver>

ChangeNotifier::ChangeNotifier(QObject* parent) : QObject(parent)
{
    listen(SharedConnection());
    // A new session after an outage listens afresh; the driver, and so our connection to its
    // signal, stays the same.
    connect(ServerLink::instance(), &ServerLink::restored, this, [this] {
        if (m_driver && IsDatabaseOpen())
            m_driver->subscribeToNotification(Channel);
    });
}

ChangeNotifier::ChangeNotifier(const QSqlDatabase& db, QObject* parent) : QObject(parent)
{
    listen(db);
}

ChangeNotifier::~ChangeNotifier()
{
    if (m_driver)
        m_driver->unsubscribeFromNotification(Channel);
}

void ChangeNotifier::listen(const QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    if (EngineOf(db) != Engine::PostgreSQL || !driver || !driver->subscribeToNotification(Channel))
        return;
    m_driver = driver;
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source, const QVariant&) {
                // Our own writes are already on this counter's board.
                if (name == Channel && source != QSqlDriver::SelfSource)
                    emit changed();
            });
}

bool ChangeNotifier::isListening() const
{
    return !m_driver.isNull();
}

void ChangeNotifier::Notify()
{
    Notify(CounterConnection());
}

void ChangeNotifier::Notify(Connection& db)
{
    db.notifyAtCommit(Channel);
}
