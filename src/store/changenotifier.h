#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

class Connection;
class QSqlDriver;

// Tells the counters sharing a server database that the board or the statements changed. A write
// calls Notify() inside its transaction; the server delivers it at commit to every other
// connection listening, whose notifier emits changed(). On a SQLite file nothing is sent or heard:
// one program works on a file.
class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    static inline const QString Channel = QStringLiteral("brimvale_changes");

    // Listens on the shared connection.
    explicit ChangeNotifier(QObject* parent = nullptr);
    // Listens on this connection.
    explicit ChangeNotifier(const QSqlDatabase& db, QObject* parent = nullptr);
    ~ChangeNotifier() override;

    bool isListening() const;

    // Announces a change on the shared connection; sent when the surrounding transaction commits.
    static void Notify();
    // The same on `db`.
    static void Notify(Connection& db);

signals:
    void changed();

private:
    void listen(const QSqlDatabase& db);

    QPointer<QSqlDriver> m_driver;
};
