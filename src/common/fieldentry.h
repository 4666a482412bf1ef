#pragma once

#include <QObject>

class QLineEdit;
class QWidget;

// Keyboard conventions every entry field shares.

// Enter (13) or Down (40) moves the focus to the next control of the window's tab order, Up (38)
// to the previous one; other keys do nothing. The key code is Windows' virtual-key code.
void EnterToTab(QWidget* field, int keyCode);
// Selects the whole text so that typing replaces it.
void SelectAllText(QLineEdit* field);
// The character code when amount fields accept it (digits, Backspace, Enter, Escape, ",", ".",
// "&", "("), otherwise 0.
int NumericKeyFilter(int charCode);

// The Windows virtual-key code of a Qt key, for the handlers written in those terms (0 if none).
int VirtualKeyCode(int qtKey);

// Wires a line edit to the per-field pattern: select all on focus, Enter/Down/Up move the focus,
// optionally only the characters NumericKeyFilter accepts. With enterSignalsOwner, Enter is left
// to the window (it emits `enterPressed`) instead of moving on.
class FieldEntry : public QObject
{
    Q_OBJECT
public:
    enum Option { Standard = 0, Numeric = 1, EnterToOwner = 2 };
    Q_DECLARE_FLAGS(Options, Option)

    static FieldEntry* install(QLineEdit* field, Options options = Standard);

signals:
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FieldEntry(QLineEdit* field, Options options);
    QLineEdit* m_field;
    Options m_options;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(FieldEntry::Options)
