#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class BoardModel;
class QWidget;

// The alerts of booked play time running out: each minute the rentals whose booked minutes are used
// up turn their row red, beep and open a window of their own asking for more time. A red row has
// had its alert: one per booked amount, until more minutes are booked.
class TimeUpAlerts : public QObject
{
    Q_OBJECT
public:
    // The alerts are windows of owner's, closing with it.
    TimeUpAlerts(BoardModel* board, QWidget* owner);

    // Raises the alerts that are due now; a server out of reach throws as the database does.
    void check();
    // The sound of an alert (the platform's beep by default).
    void setBeeper(std::function<void()> beeper);
    // Shows an alert window of the counter above every other window, a dialog open or not.
    static void raiseAlert(QWidget* alert);

signals:
    // An alert's OK with extra minutes for the rental that began at checkIn.
    void extraTimeRequested(const QString& key, const QDateTime& checkIn, int minutes);

private:
    BoardModel* m_board;
    QWidget* m_owner;
    std::function<void()> m_beep;
};
