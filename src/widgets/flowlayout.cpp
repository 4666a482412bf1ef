/*
 * Places items in equal cells, row by row. cellSize() takes the largest size hint among non-empty
 * items, and columnsFor() fits as many cells as the width holds. place() computes the needed
 * height and, when asked, positions each shown item. heightForWidth() and setGeometry() go through
 * the same place(), so the reported height matches the placement. Empty items, such as hidden
 * widgets, take no cell.
 */
#include "widgets/flowlayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // Deleting a layout item leaves its widget to the widget's parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // QList::value gives null for an out-of-range index, which is what QLayout expects from
    // itemAt.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Expands in neither direction: the height comes from heightForWidth.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::cellSize() const
{
    QSize cell(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            cell = cell.expandedTo(item->sizeHint());
    }
    return cell;
}

QSize FlowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // One cell plus margins, so the layout can shrink to a single column.
    return cellSize() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything is what it would like; heightForWidth says what it needs.
    const QMargins margins = contentsMargins();
    const QSize cell = cellSize();
    int shown = 0;
    for (const QLayoutItem* item : m_items)
        shown += item->isEmpty() ? 0 : 1;
    const int width = shown * cell.width() + std::max(0, shown - 1) * spacing();
    return QSize(width + margins.left() + margins.right(), cell.height() + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::columnsFor(int width) const
{
    const int cell = cellSize().width();
    if (cell <= 0)
        return 1;
    // Each column needs a cell plus spacing, and one spacing is added back for the last column.
    // With cells 80 wide, spacing 6 and width 250: 256 / 86 = 2 columns. At least one column, even
    // when the width is narrower than a cell.
    return std::max(1, (width + spacing()) / (cell + spacing()));
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QSize cell = cellSize();
    const int columns = columnsFor(area.width());
    int index = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        if (apply) {
            const QPoint at(area.x() + (index % columns) * (cell.width() + spacing()),
                            area.y() + (index / columns) * (cell.height() + spacing()));
            item->setGeometry(QRect(at, cell));
        }
        ++index;
    }
    // Ceiling division: 5 shown items in 2 columns give 3 lines. No shown items leave only the
    // margins.
    const int lines = index == 0 ? 0 : (index + columns - 1) / columns;
    const QMargins margins = contentsMargins();
    return lines * cell.height() + std::max(0, lines - 1) * spacing() + margins.top() + margins.bottom();
}
