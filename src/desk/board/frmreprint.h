#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

// Picks a receipt to print again: the day's paid rentals, newest first, narrowed as the operator
// types part of a station, a member number, a name or a statement number. Enter takes the
// highlighted one; a whole statement number of another day is taken as typed.
class FrmReprint : public QDialog
{
    Q_OBJECT
public:
    explicit FrmReprint(QDate day, QWidget* parent = nullptr);

    QString retStmId; // empty when cancelled

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);
    void take();

    QLineEdit* m_txtSearch;
    QTreeWidget* m_lstReceipts;
};
