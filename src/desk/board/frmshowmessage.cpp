/*
 * Shows the time-up alert of one station as its own top-level window, with a time picker for extra
 * play. setStation must run first: it fills the labels, keeps the station key as a property of the
 * big label and stores the check-in time. OK turns the picked hours and minutes into minutes and
 * emits extraTimeRequested only when the total is above zero. OK and cancel both close the window,
 * which deletes it.
 */
#include "desk/board/frmshowmessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace {
// The dynamic property that holds the station key, written by setStation and read back by
// stationKey.
const char* TagProperty = "tag";
}

frmShowMessage::frmShowMessage(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmShowMessage"));
    // Closing deletes the window, so no pointer to it may be used after confirm() or cancel().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("แจ้งเตือนเครื่องที่เล่นครบกำหนดเวลา"));

    m_lblComNo = new QLabel(this);
    m_lblComNo->setObjectName(QStringLiteral("LblComNO"));
    QFont big = m_lblComNo->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_lblComNo->setFont(big);
    m_lblMemId = new QLabel(this);
    m_lblMemId->setObjectName(QStringLiteral("lblMemID"));
    m_lblMemName = new QLabel(this);
    m_lblMemName->setObjectName(QStringLiteral("lblMemName"));
    // The picker starts at 00:00, so OK without a change books nothing.
    m_dtpTime = new QTimeEdit(QTime(0, 0), this);
    m_dtpTime->setObjectName(QStringLiteral("dtpTime"));
    // The hour and minute format keeps the extra time between 0 and 23:59, that is at most 1439
    // minutes.
    m_dtpTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_okButton = new QPushButton(QStringLiteral("ตกลง"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_cancelButton = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblComNo, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("เล่นครบกำหนดตามเวลาแล้ว"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("รหัส"), this), 2, 0);
    grid->addWidget(m_lblMemId, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("ชื่อ-สกุล"), this), 3, 0);
    grid->addWidget(m_lblMemName, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("เพิ่มเวลา"), this), 4, 0);
    grid->addWidget(m_dtpTime, 4, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(m_okButton, &QPushButton::clicked, this, &frmShowMessage::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &frmShowMessage::cancel);
}

void frmShowMessage::setStation(const QString& boardText, const QString& key, const QString& custId,
                                const QString& custName, const QDateTime& checkIn)
{
    m_lblComNo->setText(boardText);
    // Until this is set the property is missing, and stationKey() gives an empty string.
    m_lblComNo->setProperty(TagProperty, key);
    m_lblMemId->setText(custId);
    m_lblMemName->setText(custName);
    m_checkIn = checkIn;
}

QString frmShowMessage::stationKey() const
{
    return m_lblComNo->property(TagProperty).toString();
}

void frmShowMessage::confirm()
{
    const QTime extra = m_dtpTime->time();
    // For example, 01:30 in the picker gives 90 minutes.
    const int minutes = extra.hour() * 60 + extra.minute();
    if (minutes > 0)
        emit extraTimeRequested(stationKey(), m_checkIn, minutes);
    // It closes whether or not a signal was emitted.
    close();
}

void frmShowMessage::cancel()
{
    close();
}
