#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class BoardModel;
class StationLinks;
class QWidget;

// The alerts of a free station that is linked but does not hold its lock for longer than
// DisagreeSeconds: the books say nobody rents it, the station says its screen is open (another
// program may hold the keyboard, so the lock could not take it). A free station without a link
// is a PC switched off, and raises nothing. One alert per disagreement; once the two agree again
// (the station locks, is rented or goes) it may come again.
class LockAlerts : public QObject
{
    Q_OBJECT
public:
    static constexpr int DisagreeSeconds = 10;
    static inline const QString Title = QStringLiteral("แจ้งเตือนเครื่องว่างที่หน้าจอไม่ได้ล็อก");
    static QString message(int station);
    static QString whatNext();

    // The alerts are windows of owner's, closing with it.
    LockAlerts(BoardModel* board, StationLinks* links, QWidget* owner);

    // Raises the alerts that are due by the clock now.
    void check();
    void setBeeper(std::function<void()> beeper);

private:
    // Notes when a station was freed on the board.
    void seen(const QString& key);

    BoardModel* m_board;
    StationLinks* m_links;
    QWidget* m_owner;
    std::function<void()> m_beep;
    QHash<int, QDateTime> m_freeSince;
    QSet<int> m_alerted;
};
