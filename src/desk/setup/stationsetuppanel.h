#pragma once

#include "domain/stationlinksettings.h"

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// The stations' part of the settings window: what a station does at the end of its booked time,
// how long it runs on without a link, where the service listens (the address, or every network), and the
// enrolled stations, each with its link, a button to forget it and one to enrol a station. The settings are
// saved with the window's own.
class StationSetupPanel : public QGroupBox
{
    Q_OBJECT
public:
    static QString ForgetPrompt(const QString& stationText);
    static QString EnrolPrompt(int count);
    static inline const QString EnrolTitle = QStringLiteral("ลงทะเบียนเครื่อง");
    static inline const QString FolderCaption = QStringLiteral("เลือกที่เขียนชุดลงทะเบียน (เช่น แฟลชไดรฟ์)");

    // Where the bundle goes, as the operator picks it (empty: cancelled); tests answer it.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& caption)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    explicit StationSetupPanel(QWidget* parent = nullptr);

    // The settings as the fields hold them.
    StationLinkSettings settings() const;
    // How a station's link is described in the list (as unknown until set).
    void setLinkText(std::function<QString(int station)> linkText);
    // Asks, then revokes the selected station's certificates: it can no longer link.
    void forgetSelected();
    // Asks for the station and the folder (a USB stick), enrols the station, writes its bundle
    // into a folder com-NN there and says what to do next at the station.
    void enrolStation();

    QTreeWidget* stationList() const { return m_lstStations; }

private:
    void loadStations();

    QComboBox* m_cboAtEnd;
    QSpinBox* m_spnGrace;
    QSpinBox* m_spnPort;
    QLineEdit* m_txtAddress;
    QCheckBox* m_chkEveryNetwork;
    QTreeWidget* m_lstStations;
    QPushButton* m_cmdForget;
    QPushButton* m_cmdEnrol;
    FolderChooser m_chooseFolder;
    std::function<QString(int)> m_linkText;
};
