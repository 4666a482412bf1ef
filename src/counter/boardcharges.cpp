/*
 * Adds a charge column and a bold status line to the rental window's board, and keeps them filled
 * with each occupied station's charge so far. Refreshes come from the window's minute timer and
 * from selection changes. Changes to board rows and data also cause refreshes, which
 * scheduleRefresh batches into one queued call. m_refreshing stops the filter's own cell writes
 * from scheduling another refresh, and m_pending keeps at most one refresh queued.
 */
#include "counter/boardcharges.h"

#include "common/clock.h"
#include "common/twips.h"
#include "console/frmrent.h"
#include "console/stationbuttonbar.h"
#include "counter/stationcharges.h"
#include "data/database.h"

#include <QHash>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <utility>

BoardCharges::BoardCharges(FrmRent* window) : QObject(window), m_window(window)
{
    QStandardItemModel* board = window->board();
    auto* header = new QStandardItem(Header);
    header->setTextAlignment(Qt::AlignCenter);
    board->setHorizontalHeaderItem(ChargeColumn, header);
    window->boardView()->setColumnWidth(ChargeColumn, twipsToPixels(2000, window->boardView()));

    m_statusLine = new QLabel(window);
    m_statusLine->setObjectName(QStringLiteral("lblChargeSoFar"));
    QFont font = m_statusLine->font();
    font.setPointSize(font.pointSize() + 2);
    font.setBold(true);
    m_statusLine->setFont(font);

    connect(window->minuteTimer(), &QTimer::timeout, this, &BoardCharges::refresh);
    connect(window->boardView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BoardCharges::refresh);
    connect(window->boardView()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BoardCharges::refresh);
    // The commands change rows, buttons and tooltips one after the other; one refresh once they are done.
    connect(board, &QAbstractItemModel::rowsInserted, this,
            [this, board](const QModelIndex&, int first, int last) {
                // Every row has its cell from the start, one blank as the board's empty cells.
                const bool refreshing = std::exchange(m_refreshing, true);
                for (int row = first; row <= last; ++row) {
                    if (!board->item(row, ChargeColumn)) {
                        auto* cell = new QStandardItem(QStringLiteral(" "));
                        cell->setTextAlignment(Qt::AlignCenter);
                        board->setItem(row, ChargeColumn, cell);
                    }
                }
                m_refreshing = refreshing;
                scheduleRefresh();
            });
    connect(board, &QAbstractItemModel::layoutChanged, this, &BoardCharges::scheduleRefresh);
    connect(board, &QAbstractItemModel::dataChanged, this, [this] {
        if (!m_refreshing)
            scheduleRefresh();
    });
}

void BoardCharges::scheduleRefresh()
{
    // Several changes in one pass of the event loop cost one refresh, run after they have all
    // finished.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        refresh();
    });
}

void BoardCharges::refresh()
{
    QStandardItemModel* board = m_window->board();
    // The m_refreshing check stops re-entry, since the cell and tooltip writes below raise model
    // signals.
    if (!IsDatabaseOpen() || board->rowCount() == 0 || m_refreshing)
        return;
    QList<StationCharge> charges;
    try {
        charges = ChargesSoFar(Clock::now());
    } catch (const DatabaseError& error) {
        // The server out of reach: the charges wait for the board to be read again.
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
        return;
    }
    m_refreshing = true;
    QHash<QString, const StationCharge*> byKey;
    for (const StationCharge& charge : charges)
        byKey.insert(QStringLiteral("COM") + charge.comId, &charge);

    for (int row = 0; row < board->rowCount(); ++row) {
        const QStandardItem* station = board->item(row, FrmRent::ColStation);
        const QString key = station->data(Qt::UserRole).toString();
        QToolButton* button = m_window->stationButtons()->button(key);
        // A station shows a charge only while its button shows the occupied image, even when
        // ChargesSoFar lists it.
        const bool occupied = button && StationButtonBar::image(button) == StationButtonBar::Occupied;
        const StationCharge* charge = occupied ? byKey.value(key) : nullptr;

        QStandardItem* cell = board->item(row, ChargeColumn);
        if (!cell) {
            cell = new QStandardItem;
            cell->setTextAlignment(Qt::AlignCenter);
            board->setItem(row, ChargeColumn, cell);
        }
        // Empty cells hold one blank, as on the rest of the board.
        const QString text = charge ? ChargeText(*charge) : QStringLiteral(" ");
        // Writing only on change means an unchanged board raises no dataChanged.
        if (cell->text() != text)
            cell->setText(text);
        // The charge cell takes the station cell's colour, so the whole row reads in one colour.
        if (cell->foreground() != station->foreground())
            cell->setForeground(station->foreground());
        // charge is non-null only for an occupied station, and that needs a button, so button is
        // never null here.
        if (charge)
            button->setToolTip(charge->custName + QLatin1Char('\n') + text);
    }

    const QString selected = m_window->selectedKey();
    const StationCharge* charge = selected.isEmpty() ? nullptr : byKey.value(selected);
    const QToolButton* button = selected.isEmpty() ? nullptr : m_window->stationButtons()->button(selected);
    // The status line goes empty with no selection, with an unoccupied selected station, or when
    // no charge is listed for it.
    m_statusLine->setText(charge && button && StationButtonBar::image(button) == StationButtonBar::Occupied
                              ? ChargeStatusText(*charge)
                              : QString());
    m_refreshing = false;
}
