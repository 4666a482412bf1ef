#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QRadioButton;
class QToolBar;
class QTreeView;
class RecordListModel;

// Finds members by a part of their name; the caller reads the pick after the window has closed.
class frmFindMem : public QDialog
{
    Q_OBJECT
public:
    explicit frmFindMem(QWidget* parent = nullptr);

    // True only when the operator confirmed a member.
    bool SelectedFlag = false;
    QString retMemID;
    QString retMemName;

    // The toolbar's dispatcher: "Find", "OK", "Cancel".
    void buttonClick(const QString& key);

    QLineEdit* Text1() const { return m_text1; }
    QTreeView* ListView1() const { return m_listView1; }
    RecordListModel* results() const { return m_results; }
    QToolBar* Toolbar1() const { return m_toolbar1; }

protected:
    // The window has no keys of its own: Escape does not close it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void find();
    void pick();

    QLineEdit* m_text1 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QTreeView* m_listView1 = nullptr;
    RecordListModel* m_results = nullptr;
    QToolBar* m_toolbar1 = nullptr;
};
