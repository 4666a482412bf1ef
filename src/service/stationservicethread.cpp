/*
 * Runs a StationService in a low-priority thread of its own. The service is built without a
 * parent, moved to the thread, started there, and deleted there once the thread finishes.
 */
#include "service/stationservicethread.h"

StationServiceThread::StationServiceThread(const QString& database, const QString& identityFolder,
                                           QObject* parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("brimvale-stations"));
    m_service = new StationService(database, identityFolder);
    m_service->moveToThread(&m_thread);
    // Starting inside the thread opens the service's connection and timers in that thread.
    connect(&m_thread, &QThread::started, m_service, [this] { m_service->start(); });
    connect(&m_thread, &QThread::finished, m_service, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

StationServiceThread::~StationServiceThread()
{
    m_thread.quit();
    // Quitting before deleting lets the finished signal schedule the service's deletion.
    m_thread.wait();
}

void StationServiceThread::changesCommitted()
{
    QMetaObject::invokeMethod(m_service, &StationService::changesCommitted, Qt::QueuedConnection);
}
