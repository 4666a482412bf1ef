#pragma once

#include <QObject>

class BoardModel;
class QLabel;
class QTreeView;
class QWidget;
class StationButtonBar;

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

    // The status line is parent's; the tooltips are those of the buttons.
    BoardCharges(BoardModel* board, QTreeView* view, StationButtonBar* buttons, QWidget* parent);

    // The line to place under the board.
    QLabel* statusLine() const { return m_statusLine; }

    void refresh();

private:
    void scheduleRefresh();

    BoardModel* m_board;
    QTreeView* m_view;
    StationButtonBar* m_buttons;
    QLabel* m_statusLine;
    bool m_refreshing = false;
    bool m_pending = false;
};
