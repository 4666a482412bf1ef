#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QVBoxLayout;
class StationSetupPanel;

// The shop's settings and the station count; its check box asks for the full data reset.
class frmSetup : public QDialog
{
    Q_OBJECT
public:
    static inline const QString NameMissing = QStringLiteral("ชื่อร้าน ว่างไม่ได้");
    static inline const QString CountTooLow = QStringLiteral("จำนวนเครื่องต้องไม่น้อยกว่า 1 เครื่อง");
    static inline const QString CountTooHigh = QStringLiteral("จำนวนเครื่องสูงสุด ไม่เกิน 54 เครื่อง");
    static inline const QString SavePrompt = QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่");
    static inline const QString ResetTitle = QStringLiteral("ล้างข้อมูลทั้งระบบ");
    static inline const QString ResetPrompt = QStringLiteral(
        "ต้องการล้างข้อมูลระบบทั้งหมด เพื่อเริ่มต้นใช้ระบบใหม่ หรือไม่\r\nคีย์รหัส 41209  เพื่อยืนยันการล้างข้อมูล");
    static inline const QString ResetDone = QStringLiteral("เสร็จสิ้นการล้างข้อมูล");
    static inline const QString ResetWrongCode =
        QStringLiteral("ไม่สามารถล้างข้อมูลได้  เนื่องจากคีย์รหัส ไม่ถูกต้อง ");

    explicit frmSetup(QWidget* parent = nullptr);

    // Adds a part that belongs to another side of the program below the shop's own fields: Save
    // checks it (checkInput false stops the saving) before asking, and saves it after the shop's
    // settings.
    void addPanel(QWidget* panel, std::function<bool()> checkInput, std::function<void()> save);

    // How the stations' part describes a station's link.
    void setLinkText(std::function<QString(int station)> linkText);

    // The toolbar's commands by key: "Save" and "Cancel".
    void toolbarClick(const QString& key);

signals:
    // The station count or the whole data changed: the board must be built afresh.
    void stationBoardChanged();

private:
    struct Panel {
        std::function<bool()> checkInput;
        std::function<void()> save;
    };

    void buildWindow();
    void loadSettings();
    void save();
    void runFullReset();
    bool handleKey(int key);

    QToolBar* m_toolbar1 = nullptr;
    QLineEdit* m_txtCafe = nullptr;
    QLineEdit* m_txtAddr = nullptr;
    QLineEdit* m_txtRentRate = nullptr;
    QLineEdit* m_txtMinAmt = nullptr;
    QLineEdit* m_txtComNum = nullptr;
    QCheckBox* m_check1 = nullptr;
    StationSetupPanel* m_stations = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<Panel> m_panels;
};
