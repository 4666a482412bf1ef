#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// The turns of the installed clock's minute, just after each: the moments a rental's minutes and
// charge change. The counter's board, the station service and the stations all count on them, so
// that the board and a station's strip show the same minute.
class MinuteTurns : public QObject
{
    Q_OBJECT

public:
    // How long after the turn: the minute has turned whatever the timer's grain.
    static constexpr int AfterMsecs = 50;

    explicit MinuteTurns(QObject* parent = nullptr);

    void start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

    // From `now` to just after the turn of its minute.
    static qint64 msecsToTurn(const QDateTime& now);

signals:
    void turned();

private:
    QTimer m_timer;
};
