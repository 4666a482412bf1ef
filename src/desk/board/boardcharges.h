#pragma once

#include <QObject>

class FrmRent;
class QLabel;

// Shows on the main window what each running rental would cost if paid now: the time used and
// the charge in two columns at the right end of the board (each sorting by its value), a line in
// each occupied station button's tooltip under the customer's name, and a status line under the
// board for the selected station. Reads only; refreshed every minute, on every selection and
// whenever the board changes.
class BoardCharges : public QObject
{
    Q_OBJECT
public:
    // After the board's five columns.
    static constexpr int TimeColumn = 5;
    static constexpr int ChargeColumn = 6;
    static inline const QString TimeHeader = QStringLiteral("เวลาที่ใช้");
    static inline const QString ChargeHeader = QStringLiteral("ค่าเช่าถึงขณะนี้");

    explicit BoardCharges(FrmRent* window);

    // The line to place under the board.
    QLabel* statusLine() const { return m_statusLine; }

    void refresh();

private:
    void scheduleRefresh();

    FrmRent* m_window;
    QLabel* m_statusLine;
    bool m_refreshing = false;
    bool m_pending = false;
};
