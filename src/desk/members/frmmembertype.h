/*
 * Declares the member-type window, a MaintenanceWindow subclass that fills in the base's New,
 * Edit, Save and Delete hooks for type codes, descriptions and rent amounts. Its four line edits
 * are reachable through accessors, so outside code can read or fill the panel.
 */
#pragma once

#include "desk/members/maintenancewindow.h"

class QLineEdit;
struct MemberTypeEntry;

// The member types and their rates.
class frmMemberType : public MaintenanceWindow
{
    Q_OBJECT
public:
    explicit frmMemberType(QWidget* parent = nullptr);

    // New, Edit, Delete, Save, Cancel.
    void SetButtons(bool newOn, bool editOn, bool deleteOn, bool saveOn, bool cancelOn);

    QLineEdit* txtID() const { return m_txtID; }
    QLineEdit* txtDesc() const { return m_txtDesc; }
    QLineEdit* txtRentAmt() const { return m_txtRentAmt; }
    QLineEdit* txtMinAmt() const { return m_txtMinAmt; }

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
    // True means that after a delete, the row moving into the removed one's place is made current,
    // selected and scrolled into view.
    bool selectsAfterDelete() const override { return true; }

private:
    void buildPanel();
    void loadList();
    MemberTypeEntry entry() const;

    QLineEdit* m_txtID = nullptr;
    QLineEdit* m_txtDesc = nullptr;
    QLineEdit* m_txtRentAmt = nullptr;
    QLineEdit* m_txtMinAmt = nullptr;
};
