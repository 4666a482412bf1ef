#pragma once

#include <QList>
#include <QObject>
#include <QString>

class BoardModel;
class QWidget;
class StationButtonBar;

// Moving a rental to another station: from the command until a free station is clicked or the
// move is cancelled, the board stays on the source and only the free stations can be clicked.
class MoveMode : public QObject
{
    Q_OBJECT
public:
    // held: what can't be used while a rental is on its way (the board, the main menu).
    MoveMode(const BoardModel* board, StationButtonBar* buttons, QList<QWidget*> held, QObject* parent);

    bool active() const { return m_active; }
    QString source() const { return m_source; }

    void enter(const QString& sourceKey);
    void leave();

private:
    void hold(bool held);

    const BoardModel* m_board;
    StationButtonBar* m_buttons;
    QList<QWidget*> m_held;
    QString m_source;
    bool m_active = false;
};
