#pragma once

#include <QObject>

#include <memory>

class ScreenLock;
class StationClient;
class StationNotice;
class UsageStrip;

// Shows the client's decision: the lock while locked, else the strip, and the notices.
class StationDisplay : public QObject
{
    Q_OBJECT

public:
    StationDisplay(StationClient& client, ScreenLock& lock, QObject* parent = nullptr);
    ~StationDisplay() override;

private:
    void update();
    void onLocked(bool locked);

    StationClient& m_client;
    ScreenLock& m_lock;
    std::unique_ptr<UsageStrip> m_strip;
    std::unique_ptr<StationNotice> m_notice;
};
