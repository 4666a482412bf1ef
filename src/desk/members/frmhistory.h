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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Prints the receipt of the selected rental again.
    void printSelectedReceipt();

    QTreeWidget* m_listView1;
};
