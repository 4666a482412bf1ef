#pragma once

#include <QWidget>

class QLabel;

// The strip a customer sees while playing: the station, the time used, the time left when booked,
// the charge so far and any warning. Always on top and never takes the keyboard; a click moves it
// to the next corner, and it can't be closed or minimised.
class UsageStrip : public QWidget
{
    Q_OBJECT

public:
    enum class Corner { TopRight, BottomRight, BottomLeft, TopLeft };

    explicit UsageStrip(QWidget* parent = nullptr);

    void setFigures(const QString& station, const QString& used, const QString& left, const QString& charge,
                    const QString& warning);
    Corner corner() const { return m_corner; }
    void placeInCorner();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The screen's area less the margin; null without a screen.
    QRect area() const;
    // Moves the strip, as large as it is, into its corner and wholly within the area.
    void keepInCorner();

    QLabel* m_station;
    QLabel* m_used;
    QLabel* m_left;
    QLabel* m_charge;
    QLabel* m_warning;
    Corner m_corner = Corner::TopRight;
};
