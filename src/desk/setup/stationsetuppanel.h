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
// enrolled stations, each with its link and a button to forget it. The settings are saved with the window's
// own.
class StationSetupPanel : public QGroupBox
{
    Q_OBJECT
public:
    static QString ForgetPrompt(const QString& stationText);

    explicit StationSetupPanel(QWidget* parent = nullptr);

    // The settings as the fields hold them.
    StationLinkSettings settings() const;
    // How a station's link is described in the list (as unknown until set).
    void setLinkText(std::function<QString(int station)> linkText);
    // Asks, then revokes the selected station's certificates: it can no longer link.
    void forgetSelected();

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
    std::function<QString(int)> m_linkText;
};
