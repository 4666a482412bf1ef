#pragma once

#include <QDialog>

class QKeyEvent;
class QTreeWidget;

// The paid rentals of one member, for reading only.
class frmHistory : public QDialog
{
    Q_OBJECT
public:
    explicit frmHistory(QWidget* parent = nullptr);

    // Adds the rentals paid under the member code to the list (which it does not clear first).
    void InitForm(const QString& xMemID);

signals:
    // The Receipt command asks for the statement's receipt to be printed again, as a copy; whoever
    // opened the window prints it over the window.
    void receiptRequested(const QString& stmId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void printSelectedReceipt();

    QTreeWidget* m_listView1;
    int m_columns = 0;
};
