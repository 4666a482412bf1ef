/*
 * Connects StationClient to the screen lock, the usage strip and the notice. Client changes
 * refresh the texts; a lock decision engages or releases the lock and hides or shows the strip.
 * The lock's held state goes back to the client and on to the service.
 */
#include "station/stationdisplay.h"

#include "station/screenlock.h"
#include "station/stationclient.h"
#include "station/stationnotice.h"
#include "station/usagestrip.h"

#include "base/formatting.h"
#include "base/stations.h"

using namespace Qt::Literals::StringLiterals;

StationDisplay::StationDisplay(StationClient& client, ScreenLock& lock, QObject* parent)
    : QObject(parent), m_client(client), m_lock(lock), m_strip(std::make_unique<UsageStrip>()),
      m_notice(std::make_unique<StationNotice>())
{
    connect(&m_client, &StationClient::changed, this, &StationDisplay::update);
    connect(&m_client, &StationClient::lockedChanged, this, &StationDisplay::onLocked);
    connect(&m_client, &StationClient::minutesLeftNotice, this,
            [this](int minutes) { m_notice->showText(m_client.noticeText(minutes)); });
    connect(&m_lock, &ScreenLock::heldChanged, &m_client, &StationClient::setLockHeld);
    // The lock may be held already, engaged before the client was made.
    m_client.setLockHeld(m_lock.held());
    update();
    // Applied at once, since lockedChanged fires only on later flips.
    onLocked(m_client.locked());
}

StationDisplay::~StationDisplay() = default;

void StationDisplay::onLocked(bool locked)
{
    if (locked) {
        // Both the strip and any notice are hidden, so nothing is left over the lock.
        m_lock.engage();
        m_strip->hide();
        m_notice->hide();
        return;
    }
    m_lock.release();
    m_strip->placeInCorner();
    m_strip->show();
    m_strip->raise();
}

void StationDisplay::update()
{
    const int station = m_client.station();
    const QString number = station ? Stations::boardText(station) : QString();
    const auto now = m_client.serviceNow();
    // The lock's texts are refreshed even while unlocked, so they are current when the lock
    // engages.
    m_lock.setTexts({m_client.shop(), number, now ? TimeOfDayText(*now) : QString(), m_client.lockLine(),
                     m_client.lockFigures()});
    // The strip is only updated while it is shown.
    if (m_client.locked())
        return;
    const auto left = m_client.minutesLeft();
    m_strip->setFigures(number, u"ใช้ไป "_s + MinutesInWords(m_client.minutesUsed()),
                        left ? u"เหลือ "_s + MinutesInWords(*left) : QString(), m_client.chargeText(),
                        m_client.warning());
    m_strip->raise();
}
