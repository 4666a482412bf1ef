#pragma once

#include <QDialog>

#include <functional>

#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The check-in dialog: a member by code or a walk-in customer by name, and an optional booked time.
class frmComIn : public QDialog
{
    Q_OBJECT
public:
    static inline const QString NotFoundMessage = QStringLiteral("ไม่พบข้อมูล");
    static inline const QString DuplicateMessage = QStringLiteral("รหัสสมาชิกซ้ำ");

    explicit frmComIn(QWidget* parent = nullptr);

    void setStationCaption(const QString& caption);

    // Results, read after the dialog has closed.
    bool SelectedFlag = false;
    QString retMemID;
    QString retMemName;
    int retTime = 0;

    void save();
    void cancel();
    // The command the confirmation runs while the dialog is still open; when it answers false
    // (nothing written, say the server was out of reach) the dialog stays with what was typed.
    void setSubmit(std::function<bool()> submit) { m_submit = std::move(submit); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<bool()> m_submit;
    void memberCodeEntered();
    void clearCustomer();

    QLabel* m_lblComNo;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QTimeEdit* m_dtpTime;
    QPushButton* m_cmdOk;
    QPushButton* m_command1;
    // The code field's text when a member was looked up, and that member's code.
    std::pair<QString, QString> m_member;
};
