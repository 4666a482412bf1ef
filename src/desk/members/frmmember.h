/*
 * Declares the registered-member window as a MaintenanceWindow subclass. It fills in the same New,
 * Edit, Save and Delete hooks as the member-type window. It adds Find and History through
 * otherCommand and otherKey, and it watches widget events through an event filter. Its seven
 * fields are reachable through read-only accessors, so code outside the class can read or fill the
 * panel. It announces each opened history window through historyOpened before that window is shown
 * modally.
 */
#pragma once

#include "desk/members/maintenancewindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class frmHistory;
struct MemberEntry;

// The registered members (not the card members delivered with the database).
class frmMember : public MaintenanceWindow
{
    Q_OBJECT
public:
    static inline const QString ReservationNote = QStringLiteral("*** หมายเลข 1-100 สงวนไว้สำหรับเป็นหมายเลขบัตร");

    explicit frmMember(QWidget* parent = nullptr);

    // New, Edit, Delete, Find, Save, Cancel, History.
    void SetButtons(bool newOn, bool editOn, bool deleteOn, bool findOn, bool saveOn, bool cancelOn, bool historyOn);

    QLineEdit* txtMbNo() const { return m_txtMbNo; }
    QLineEdit* txtMbName() const { return m_txtMbName; }
    QLineEdit* txtMbAddr() const { return m_txtMbAddr; }
    QLineEdit* txtMbTel() const { return m_txtMbTel; }
    QComboBox* cboMemType() const { return m_cboMemType; }
    QDateEdit* dtpRegDate() const { return m_dtpRegDate; }
    QDateEdit* dtpLastDate() const { return m_dtpLastDate; }

signals:
    // The History command opened this history window, about to be shown modally.
    void historyOpened(frmHistory* history);

protected:
    void showButtonsFor(Mode mode) override;
    void clearForNew() override;
    QWidget* newFocus() const override;
    bool loadRecord(const QString& code) override;
    QString notFoundMessage() const override;
    QWidget* editFocus() const override;
    std::optional<Fault> validate() const override;
    void writeRecord() override;
    QStringList savedCells() const override;
    std::optional<QString> deleteRefusal(const QString& code) const override;
    bool deleteRecord(const QString& code) override;
    // False means that after a delete the base class only moves the current index to the row
    // taking the removed one's place, with the selection cleared. It does not call selectRow.
    bool selectsAfterDelete() const override { return false; }
    void otherCommand(const QString& key) override;
    bool otherKey(int key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void loadTypes();
    void loadList();
    void runFind();
    void runHistory();
    MemberEntry entry() const;

    QLineEdit* m_txtMbNo = nullptr;
    QLineEdit* m_txtMbName = nullptr;
    QLineEdit* m_txtMbAddr = nullptr;
    QLineEdit* m_txtMbTel = nullptr;
    QComboBox* m_cboMemType = nullptr;
    QDateEdit* m_dtpRegDate = nullptr;
    QDateEdit* m_dtpLastDate = nullptr;
};
