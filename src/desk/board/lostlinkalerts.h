#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>

class BoardModel;
class StationLinks;
class QWidget;

// The alerts of a station in use whose link to the counter has been lost for longer than
// LostSeconds: the usual way to escape its lock is to pull its cable. One alert per loss; a
// station that links again, or is freed, may raise another.
class LostLinkAlerts : public QObject
{
    Q_OBJECT
public:
    static constexpr int LostSeconds = 30;
    static inline const QString Title = QStringLiteral("แจ้งเตือนเครื่องที่ขาดการเชื่อมต่อ");
    static QString message(int station);
    // What happens next and what to check; locksAt null when it is not known.
    static QString whatNext(int station, const QDateTime& locksAt);
    // When a station in use that lost its link at `unlinked` locks by itself.
    static QDateTime locksAt(const QDateTime& checkIn, int bookedMinutes, const QDateTime& unlinked,
                             int graceMinutes);

    // The alerts are windows of owner's, closing with it.
    LostLinkAlerts(BoardModel* board, StationLinks* links, QWidget* owner);

    // Raises the alerts that are due by the clock now.
    void check();
    void setBeeper(std::function<void()> beeper);

private:
    BoardModel* m_board;
    StationLinks* m_links;
    QWidget* m_owner;
    std::function<void()> m_beep;
    QSet<int> m_alerted;
};
