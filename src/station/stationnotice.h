#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// A notice over the customer's game or work that never takes the keyboard, and goes by itself.
class StationNotice : public QWidget
{
    Q_OBJECT

public:
    explicit StationNotice(QWidget* parent = nullptr);
    void showText(const QString& text);

private:
    QLabel* m_text;
    QTimer m_shown;
};
