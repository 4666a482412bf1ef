/*
 * Adds the live charge display to the station board. refresh asks ChargesSoFar for the current
 * moment and matches each charge to a row by "COM" plus the station code. It then writes time and
 * amount into two ValueCell columns, puts a rental line into the station button's tooltip, and
 * sets the status label for the selected row. m_refreshing stops the cell writes from requesting
 * another refresh through dataChanged. scheduleRefresh folds a burst of model signals into one
 * zero-delay call.
 */
#include "desk/board/boardcharges.h"

#include "base/clock.h"
#include "desk/board/boardmodel.h"
#include "desk/board/stationbuttonbar.h"
#include "domain/stationcharges.h"
#include "store/connection.h"
#include "store/database.h"
#include "widgets/twips.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// Holds the number a value cell sorts by. Blank cells store -1.
constexpr int SortValueRole = Qt::UserRole + 1;
const QString Blank = QStringLiteral(" ");

// A cell that sorts by the number behind its text; a blank one (a free station) below every value.
class ValueCell : public QStandardItem
{
public:
    explicit ValueCell(Qt::Alignment alignment)
    {
        setText(Blank);
        setTextAlignment(alignment | Qt::AlignVCenter);
    }
    // Text and sort value are written only when they differ, so a refresh that changes nothing
    // does not write to the model.
    void setValue(const QString& text, qint64 value)
    {
        if (this->text() != text)
            setText(text);
        if (data(SortValueRole).toLongLong() != value)
            setData(value, SortValueRole);
    }
    bool operator<(const QStandardItem& other) const override { return sortValue(*this) < sortValue(other); }

private:
    // A cell with no sort value counts as -1, the same as a blank cell. A blank therefore sorts
    // below a real value of 0: 0 minutes is greater than -1.
    static qint64 sortValue(const QStandardItem& item)
    {
        const QVariant value = item.data(SortValueRole);
        return value.isValid() ? value.toLongLong() : -1;
    }
};

// The row's cell of a value column, made when it is missing.
ValueCell* cellAt(QStandardItemModel* board, int row, int column)
{
    // An existing ValueCell is reused. Anything else in that place, or an empty place, gets a new
    // cell, centred in the time column and right-aligned in the charge column.
    if (auto* cell = dynamic_cast<ValueCell*>(board->item(row, column)))
        return cell;
    auto* cell = new ValueCell(column == BoardCharges::TimeColumn ? Qt::AlignHCenter : Qt::AlignRight);
    board->setItem(row, column, cell);
    return cell;
}

// Wide enough for the header and for the widest text a long rental brings.
void fitColumn(QTreeView* view, int column, int twips, const QString& widest)
{
    // 16 pixels of margin are added to the sample text. The column takes the widest of the twips
    // minimum, the header's size hint and that text.
    const int text = view->fontMetrics().horizontalAdvance(widest) + 16;
    view->setColumnWidth(
        column, std::max({twipsToPixels(twips, view), view->header()->sectionSizeHint(column), text}));
}

} // namespace

BoardCharges::BoardCharges(BoardModel* board, QTreeView* view, StationButtonBar* buttons, QWidget* parent)
    : QObject(parent), m_board(board), m_view(view), m_buttons(buttons)
{
    for (const auto& [column, text] :
         {std::pair{TimeColumn, TimeHeader}, std::pair{ChargeColumn, ChargeHeader}}) {
        auto* header = new QStandardItem(text);
        header->setTextAlignment(Qt::AlignCenter);
        board->setHorizontalHeaderItem(column, header);
    }
    fitColumn(view, TimeColumn, 1100, QStringLiteral("000.00"));
    fitColumn(view, ChargeColumn, 1600, QStringLiteral("00,000 บาท"));

    m_statusLine = new QLabel(parent);
    m_statusLine->setObjectName(QStringLiteral("lblChargeSoFar"));
    QFont font = m_statusLine->font();
    font.setPointSize(font.pointSize() + 2);
    font.setBold(true);
    m_statusLine->setFont(font);

    // Selection and current-index changes call refresh directly, without going through the timer.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BoardCharges::refresh);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &BoardCharges::refresh);
    // The commands change rows, buttons and tooltips one after the other; one refresh once they are done.
    connect(board, &QAbstractItemModel::rowsInserted, this,
            [this, board](const QModelIndex&, int first, int last) {
                // Every row has its cells from the start, one blank as the board's empty cells.
                const bool refreshing = std::exchange(m_refreshing, true);
                // The new cells are created while m_refreshing is set, so their dataChanged does
                // not schedule refreshes of its own. std::exchange restores the earlier flag in
                // case this runs inside a refresh, and one refresh is then scheduled for the whole
                // insertion.
                for (int row = first; row <= last; ++row) {
                    cellAt(board, row, TimeColumn);
                    cellAt(board, row, ChargeColumn);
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
    // While a call is pending, further requests are dropped. The flag is cleared before refresh
    // runs, so a change made during that refresh can schedule one more.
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
    BoardModel* board = m_board;
    // Nothing is done while the database is closed, the board is empty, or a refresh is already
    // writing cells.
    if (!IsDatabaseOpen() || board->rowCount() == 0 || m_refreshing)
        return;
    QList<StationCharge> charges;
    try {
        // An unreachable server leaves the cells as they were. Every other DatabaseError is
        // rethrown.
        charges = ChargesSoFar(CounterConnection(), Clock::now());
    } catch (const DatabaseError& error) {
        // The server out of reach: the charges wait for the board to be read again.
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
        return;
    }
    // Set while the cells are written, so the dataChanged signals they send do not schedule
    // another refresh.
    m_refreshing = true;
    QHash<QString, const StationCharge*> byKey;
    // The map holds pointers into `charges`, which lives until the end of this call.
    for (const StationCharge& charge : charges)
        byKey.insert(QStringLiteral("COM") + charge.comId, &charge);

    for (int row = 0; row < board->rowCount(); ++row) {
        const QStandardItem* station = board->item(row, BoardModel::ColStation);
        const QString key = board->keyAt(row);
        // A charge is shown only while the model still marks the station occupied. An occupied
        // station that has no charge shows blanks.
        const StationCharge* charge = board->isOccupied(key) ? byKey.value(key) : nullptr;

        ValueCell* time = cellAt(board, row, TimeColumn);
        ValueCell* amount = cellAt(board, row, ChargeColumn);
        // Empty cells hold one blank, as on the rest of the board.
        if (charge) {
            time->setValue(UsedTimeText(charge->minutes), charge->minutes);
            // The charge column sorts by the amount in money units, not by its formatted text.
            amount->setValue(ChargeAmountText(charge->charge), charge->charge.units());
            if (QToolButton* button = m_buttons->button(key))
                StationButtonBar::setTipLine(button, StationButtonBar::RentalLine,
                                             charge->custName + QLatin1Char('\n') + ChargeText(*charge));
        } else {
            time->setValue(Blank, -1);
            amount->setValue(Blank, -1);
        }
        // The value cells take the station cell's foreground, so a row coloured red by the alert
        // is red across every column.
        for (QStandardItem* cell : {static_cast<QStandardItem*>(time), static_cast<QStandardItem*>(amount)}) {
            if (cell->foreground() != station->foreground())
                cell->setForeground(station->foreground());
        }
    }

    const QString selected = board->selectedKey(m_view);
    const StationCharge* charge = selected.isEmpty() ? nullptr : byKey.value(selected);
    // The status line shows only an occupied, selected station that has a charge. In every other
    // case it is cleared.
    m_statusLine->setText(charge && board->isOccupied(selected) ? ChargeStatusText(*charge) : QString());
    m_refreshing = false;
}
