#pragma once

#include <QGroupBox>

class QComboBox;
class QLineEdit;

// The counter's part of the settings window: the PromptPay ID and the receipt choices. Loads the
// stored settings when it is built; the window checks and saves it with its own Save.
class CounterSettingsPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit CounterSettingsPanel(QWidget* parent = nullptr);

    // Whether the typed ID can be stored; otherwise tells the operator the accepted forms and puts
    // the focus back into the field.
    bool checkInput();
    // Stores the settings (after checkInput), the ID normalised.
    void save();

    QLineEdit* promptPayField() const { return m_txtPromptPay; }

private:
    QLineEdit* m_txtPromptPay;
    QComboBox* m_cboReceipt;
    QComboBox* m_cboPaper;
};
