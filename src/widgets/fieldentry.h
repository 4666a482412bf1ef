#pragma once

#include <QObject>
#include <QString>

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

// What a person sees as one character (a grapheme cluster: a Thai consonant with its marks, an
// emoji with its modifiers) counts once.
qsizetype CharacterCount(const QString& text);

// Typing and pasting may leave at most `limit` characters in the field (a text set by the program,
// such as a stored value, is shown whole); a character is never split. 0 lifts the limit. Replaces
// QLineEdit's own limit, which counts UTF-16 units and cuts stored values.
void LimitCharacters(QLineEdit* field, int limit);

// The Windows virtual-key code of a Qt key, for the handlers written in those terms (0 if none).
int VirtualKeyCode(int qtKey);

// Wires a line edit to the per-field pattern: select all on focus, Enter/Down/Up move the focus,
// optionally only the characters NumericKeyFilter accepts (typed or pasted; keys that type nothing,
// such as Tab, Delete or Ctrl+C, work as in any field). With EnterToOwner, Enter is left to the
// window (it emits `enterPressed`) instead of moving on. A `limit` is one in characters
// (LimitCharacters).
class FieldEntry : public QObject
{
    Q_OBJECT
public:
    enum Option { Standard = 0, Numeric = 1, EnterToOwner = 2 };
    Q_DECLARE_FLAGS(Options, Option)

    static FieldEntry* install(QLineEdit* field, Options options = Standard, int limit = 0);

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
