/*
 * enter() keeps the source key and disables the held widgets and the button of every station the
 * board shows occupied, the source among them. leave() clears the key and enables them again.
 * Buttons of free stations are never touched, so they stay clickable as targets.
 */
#include "desk/board/movemode.h"

#include "desk/board/boardmodel.h"
#include "desk/board/stationbuttonbar.h"

#include <QToolButton>

MoveMode::MoveMode(const BoardModel* board, StationButtonBar* buttons, QList<QWidget*> held, QObject* parent)
    : QObject(parent), m_board(board), m_buttons(buttons), m_held(std::move(held))
{
}

void MoveMode::enter(const QString& sourceKey)
{
    m_source = sourceKey;
    m_active = true;
    hold(true);
}

void MoveMode::leave()
{
    m_active = false;
    m_source.clear();
    hold(false);
}

void MoveMode::hold(bool held)
{
    for (QWidget* widget : std::as_const(m_held))
        widget->setEnabled(!held);
    for (QToolButton* button : m_buttons->buttons()) {
        // Occupancy is read from the board at each call.
        if (m_board->isOccupied(button->objectName()))
            button->setEnabled(!held);
    }
}
