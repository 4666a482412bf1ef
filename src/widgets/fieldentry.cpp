#include "widgets/fieldentry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QValidator>

namespace {
constexpr int VkEnter = 13;
constexpr int VkUp = 38;
constexpr int VkDown = 40;
constexpr int NoLimit = 32767; // QLineEdit's own default

// A character an amount field takes when it is typed or pasted.
bool isAmountCharacter(QChar c)
{
    return c.category() != QChar::Other_Control && NumericKeyFilter(c.unicode()) != 0;
}

// The end of the first `count` characters of `text`, in UTF-16 units.
qsizetype endOfCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return end;
}

// Looks at each change the operator makes to a field (typing, pasting, dropping, an input method)
// and cuts what it inserts to fit: amount characters only in an amount field, and no more
// characters than the limit. A text the program sets is left whole.
class EditGuard : public QValidator
{
public:
    explicit EditGuard(QLineEdit* field) : QValidator(field), m_field(field), m_before(field->text())
    {
        setObjectName(QStringLiteral("EditGuard"));
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
    }

    int limit = 0;
    bool amountsOnly = false;

    State validate(QString& input, int& pos) const override
    {
        // Setting a text clears the field's undo history; an edit of the operator's has just
        // added to it. So only the operator's changes are looked at.
        if (input == m_before || !m_field->isUndoAvailable())
            return Acceptable;

        // The changed span: what is left of the old text before and after it.
        const qsizetype common = qMin(m_before.size(), input.size());
        qsizetype head = 0;
        while (head < common && m_before.at(head) == input.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < common - head && m_before.at(m_before.size() - 1 - tail) == input.at(input.size() - 1 - tail))
            ++tail;
        if (head > 0 && input.at(head - 1).isHighSurrogate())
            --head;
        if (tail > 0 && input.at(input.size() - tail).isLowSurrogate())
            --tail;
        const QString before = input.left(head);
        const QString after = input.right(tail);
        QString inserted = input.mid(head, input.size() - head - tail);

        if (amountsOnly)
            inserted.removeIf([](QChar c) { return !isAmountCharacter(c); });
        if (limit > 0) {
            // A stored text longer than the limit may be shortened, never lengthened.
            const qsizetype allowed = qMax(qsizetype(limit), CharacterCount(m_before));
            // More never fits (a large paste is cut at once); then the longest start that fits.
            inserted.truncate(endOfCharacters(inserted, allowed));
            const auto fits = [&](qsizetype keep) {
                return CharacterCount(before + inserted.left(endOfCharacters(inserted, keep)) + after) <= allowed;
            };
            qsizetype keep = CharacterCount(inserted);
            while (keep > 0 && !fits(keep))
                --keep;
            inserted.truncate(endOfCharacters(inserted, keep));
        }
        const QString result = before + inserted + after;
        if (result != input) {
            input = result;
            pos = int(head + inserted.size());
        }
        return Acceptable;
    }

private:
    QLineEdit* m_field;
    QString m_before;
};

EditGuard* guardOf(QLineEdit* field)
{
    if (auto* guard = field->findChild<EditGuard*>(QStringLiteral("EditGuard"), Qt::FindDirectChildrenOnly))
        return guard;
    auto* guard = new EditGuard(field);
    field->setValidator(guard);
    return guard;
}

} // namespace

qsizetype CharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

void LimitCharacters(QLineEdit* field, int limit)
{
    field->setMaxLength(NoLimit);
    guardOf(field)->limit = limit;
}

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

FieldEntry* FieldEntry::install(QLineEdit* field, Options options, int limit)
{
    if (limit > 0)
        LimitCharacters(field, limit);
    if (options & Numeric)
        guardOf(field)->amountsOnly = true;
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
    if (vk == VkEnter && (m_options & EnterToOwner)) {
        emit enterPressed();
        return true;
    }
    if (vk == VkEnter || vk == VkUp || vk == VkDown) {
        EnterToTab(m_field, vk);
        return true;
    }
    // Only typed characters are filtered: Tab, Delete, Backspace and shortcuts such as Ctrl+C carry
    // control characters, nothing or the Ctrl key (AltGr, which some systems give as Ctrl+Alt, types).
    const bool shortcut = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                          !(key->modifiers() & Qt::AltModifier);
    if ((m_options & Numeric) && !shortcut) {
        const QString text = key->text();
        for (const QChar c : text) {
            if (c.category() != QChar::Other_Control && NumericKeyFilter(c.unicode()) == 0)
                return true; // swallowed
        }
    }
    return false;
}
