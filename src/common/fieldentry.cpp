/*
 * Maps Qt keys onto Windows virtual-key codes and applies the shared field behaviour through an
 * event filter. FieldEntry installs the filter on one line edit, which is also its parent. The
 * filter selects the text on focus and turns Enter, Down and Up into Tab or Backtab through
 * EnterToTab. With EnterToOwner it emits enterPressed for Enter instead. For numeric fields it
 * drops any key press whose text holds a character that NumericKeyFilter refuses.
 */
#include "common/fieldentry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {
constexpr int VkEnter = 13;
constexpr int VkUp = 38;
constexpr int VkDown = 40;
} // namespace

int VirtualKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VkEnter;
    case Qt::Key_Up:
        return VkUp;
    case Qt::Key_Down:
        return VkDown;
    case Qt::Key_Escape:
        return 27;
    default:
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
            return 112 + (qtKey - Qt::Key_F1);
        return 0;
    }
}

void EnterToTab(QWidget* field, int keyCode)
{
    if (!field)
        return;
    // A synthetic Tab goes through the window's own focus chain, as the keyboard would.
    if (keyCode == VkEnter || keyCode == VkDown) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(field, &tab);
    } else if (keyCode == VkUp) {
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::sendEvent(field, &backtab);
    }
}

void SelectAllText(QLineEdit* field)
{
    if (field)
        field->selectAll();
}

int NumericKeyFilter(int charCode)
{
    const bool accepted = (charCode >= '0' && charCode <= '9') || charCode == 8 || charCode == 13 ||
                          charCode == 27 || charCode == ',' || charCode == '.' || charCode == '&' ||
                          charCode == '(';
    return accepted ? charCode : 0;
}

FieldEntry::FieldEntry(QLineEdit* field, Options options) : QObject(field), m_field(field), m_options(options)
{
    field->installEventFilter(this);
}

FieldEntry* FieldEntry::install(QLineEdit* field, Options options)
{
    // The line edit is the filter's parent, so the filter is deleted with the field and needs no
    // other owner.
    return new FieldEntry(field, options);
}

bool FieldEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    if (event->type() == QEvent::FocusIn) {
        SelectAllText(m_field);
        // A mouse click places the cursor after focus-in; select again once it has.
        QTimer::singleShot(0, m_field, [field = m_field] {
            if (field->hasFocus())
                SelectAllText(field);
        });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int vk = VirtualKeyCode(key->key());
    // EnterToOwner is checked first, so with it Enter never moves the focus, while Down and Up
    // still do.
    if (vk == VkEnter && (m_options & EnterToOwner)) {
        emit enterPressed();
        return true;
    }
    if (vk == VkEnter || vk == VkUp || vk == VkDown) {
        EnterToTab(m_field, vk);
        return true;
    }
    if (m_options & Numeric) {
        const QString text = key->text();
        for (const QChar c : text) {
            // One refused character swallows the whole key press; a key with no text passes
            // through untouched.
            if (NumericKeyFilter(c.unicode()) == 0)
                return true; // swallowed
        }
    }
    return false;
}
