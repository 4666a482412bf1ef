#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimeEdit;

// The time-up alert of one station: a window of its own, not modal, from which more play time can
// be booked. It closes itself and is released on closing.
class frmShowMessage : public QWidget
{
    Q_OBJECT
public:
    explicit frmShowMessage(QWidget* parent = nullptr);

    // The station's board text and key, and the rental it alerts for.
    void setStation(const QString& boardText, const QString& key, const QString& custId, const QString& custName,
                    const QDateTime& checkIn);
    QString stationKey() const;

    void confirm();
    void cancel();

signals:
    // OK with more than 00:00 in the picker: book these minutes more for the rental that began at checkIn.
    void extraTimeRequested(const QString& key, const QDateTime& checkIn, int minutes);

private:
    QDateTime m_checkIn;
    QLabel* m_lblComNo;
    QLabel* m_lblMemId;
    QLabel* m_lblMemName;
    QTimeEdit* m_dtpTime;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
