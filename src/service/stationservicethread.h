#pragma once

#include "service/stationservice.h"

#include <QObject>
#include <QThread>

// The station service of a shop on a file, run inside the counter program in a thread of its own
// with its own connection to the file, so that the stations are served while the counter waits on
// a dialog. Stopped and joined when this goes.
class StationServiceThread : public QObject
{
    Q_OBJECT
public:
    // Serves with the identity in `identityFolder`, as soon as there is one.
    StationServiceThread(const QString& database, const QString& identityFolder, QObject* parent = nullptr);
    ~StationServiceThread() override;

    // The service, living in the other thread: connect to its signals (queued), call nothing else.
    StationService* service() const { return m_service; }

    // Callable from any thread: a commit may have changed a station.
    void changesCommitted();

private:
    QThread m_thread;
    StationService* m_service = nullptr;
};
