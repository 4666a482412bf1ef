#pragma once

#include "station/screenlock.h"

#include <QWidget>

class QLabel;

// One screen's lock: the shop's name, the station, the time and what to do, large and calm. It
// never closes by the customer's hand.
class LockWindow : public QWidget
{
    Q_OBJECT

public:
    explicit LockWindow(QWidget* parent = nullptr);
    void setTexts(const LockTexts& texts);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_shop;
    QLabel* m_station;
    QLabel* m_timeCaption;
    QLabel* m_time;
    QLabel* m_line;
    QLabel* m_figures;
};
