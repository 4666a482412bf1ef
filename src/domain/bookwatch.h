#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

// The books' check (BookCheck) at start, on a thread and a connection of its own, while the
// counter works: a break is told once, nothing else stops.
class BookWatch : public QObject
{
    Q_OBJECT
public:
    explicit BookWatch(const QString& databaseName, QObject* parent = nullptr);
    // Stops the check where it stands and waits for its thread.
    ~BookWatch() override;

    void start();
    bool wait(int timeoutMs);

signals:
    // The first break, as BookCheck::Outcome::message says it.
    void broken(const QString& message);
    void checked(bool sound);

private:
    QString m_database;
    QThread* m_thread = nullptr;
    std::atomic_bool m_stop = false;
};
