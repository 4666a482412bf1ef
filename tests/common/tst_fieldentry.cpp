/*
 * Qt Test cases for FieldEntry, WindowKeys and BoxMessages. Each case builds a real, shown window,
 * installs the helpers on line edits, drives them with synthetic key presses and clipboard pastes,
 * then checks the resulting text and focus. ThreeFields gives most cases an active window of three
 * edits, where only the middle one is Numeric. After every case, cleanup waits until openWindows
 * reports nothing left open, so a case that leaves a window or box behind fails there.
 */
#include "support/openwindows.h"
#include "widgets/boxmessages.h"
#include "widgets/fieldentry.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// A window with three fields in tab order, the middle one an amount field.
struct ThreeFields
{
    // Declared first so it is constructed before the edits that take it as parent; the edits are
    // owned by it and deleted with it.
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* amount = new QLineEdit(&window);
    QLineEdit* last = new QLineEdit(&window);

    ThreeFields()
    {
        auto* layout = new QVBoxLayout(&window);
        // The edits' creation order (first, amount, last) gives their tab order; the layout only
        // places them on screen.
        for (QLineEdit* field : {first, amount, last}) {
            layout->addWidget(field);
            FieldEntry::install(field, field == amount ? FieldEntry::Numeric : FieldEntry::Standard);
        }
        window.show();
        // Activating the window directly lets focus and key events reach the fields without
        // waiting for a window manager.
        QApplication::setActiveWindow(&window);
        first->setFocus();
    }
};

// A key as the keyboard gives it: Delete carries the character 127 (as on X11), which QTest's own
// key clicks leave out.
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // All other keys go through keyClick unchanged.
    if (key == Qt::Key_Delete)
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(QChar(0x7f)), modifiers);
    else
        QTest::keyClick(widget, key, modifiers);
}

class TestFieldEntry : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void numericKeyFilter_data();
    void numericKeyFilter();
    void amountFieldTakesOnlyAcceptedCharacters();
    void editingKeysWorkInAmountFields_data();
    void editingKeysWorkInAmountFields();
    void pasteIntoAmountFieldKeepsAcceptedCharacters();
    void limitCountsCharacters_data();
    void limitCountsCharacters();
    void limitLeavesTextSetByTheProgramWhole();
    void enterDownAndUpMoveTheFocus_data();
    void enterDownAndUpMoveTheFocus();
    void focusSelectsTheWholeText();
    void enterToOwnerSignalsInsteadOfMoving();
    void windowSeesKeysBeforeTheField();
    void askYesNoDefaultButton_data();
    void askYesNoDefaultButton();
};

void TestFieldEntry::cleanup()
{
    // Polls rather than checking once, because windows and boxes may finish closing during later
    // turns of the event loop.
    QTRY_COMPARE(openWindows(), QStringList());
}

void TestFieldEntry::numericKeyFilter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("accepted");
    // One accepted row per digit, named "digit 0" through "digit 9".
    for (int digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("digit %c", char(digit)) << digit << true;
    // Codes 8, 13 and 27 are control keys that the numeric filter lets through; 3 and 22 below are
    // the control codes of the two clipboard shortcuts, which it refuses.
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("enter") << 13 << true;
    QTest::newRow("escape") << 27 << true;
    QTest::newRow("comma") << int(',') << true;
    QTest::newRow("point") << int('.') << true;
    QTest::newRow("ampersand") << int('&') << true;
    QTest::newRow("opening parenthesis") << int('(') << true;
    // The filter is not symmetric: '(' passes but ')' and '-' do not.
    QTest::newRow("minus") << int('-') << false;
    QTest::newRow("space") << int(' ') << false;
    QTest::newRow("letter") << int('a') << false;
    QTest::newRow("closing parenthesis") << int(')') << false;
    QTest::newRow("ctrl+c") << 3 << false;
    QTest::newRow("ctrl+v") << 22 << false;
    QTest::newRow("thai letter") << 0x0e01 << false;
}

void TestFieldEntry::numericKeyFilter()
{
    QFETCH(int, code);
    QFETCH(bool, accepted);
    // An accepted code comes back unchanged and a refused one comes back as 0, so the expected
    // value is either the code itself or 0.
    QCOMPARE(NumericKeyFilter(code), accepted ? code : 0);
}

void TestFieldEntry::amountFieldTakesOnlyAcceptedCharacters()
{
    ThreeFields form;
    form.amount->setFocus();
    // Worked through: 'a', the space and '-' are dropped, giving "12,5.0.0". Repeated points are
    // kept, since the filter judges each character alone.
    QTest::keyClicks(form.amount, QStringLiteral("1a2 -,5.0.0"));
    QCOMPARE(form.amount->text(), QStringLiteral("12,5.0.0"));
    // The Standard field next to it takes the same kind of characters unfiltered.
    QTest::keyClicks(form.first, QStringLiteral("a b-"));
    QCOMPARE(form.first->text(), QStringLiteral("a b-"));
}

void TestFieldEntry::editingKeysWorkInAmountFields_data()
{
    QTest::addColumn<QList<int>>("keys"); // key, modifiers, key, modifiers ...
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focused"); // index of the field that has the focus afterwards
    // Modifiers are stored as ints in the same list as the keys, in pairs.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // Tab leaves the amount field for the next field (index 2), and its selected text is not
    // replaced.
    QTest::newRow("tab") << QList<int>{Qt::Key_Tab, none} << QStringLiteral("1500") << 2;
    QTest::newRow("shift+tab") << QList<int>{Qt::Key_Backtab, int(Qt::ShiftModifier)} << QStringLiteral("1500") << 0;
    QTest::newRow("home, delete") << QList<int>{Qt::Key_Home, none, Qt::Key_Delete, none} << QStringLiteral("500") << 1;
    // The result "100" shows the cursor starts at the end of the selected text: two Lefts put it
    // after "15", and Backspace removes the 5.
    QTest::newRow("left, backspace") << QList<int>{Qt::Key_Left, none, Qt::Key_Left, none, Qt::Key_Backspace, none}
                                     << QStringLiteral("100") << 1;
    QTest::newRow("end, digit") << QList<int>{Qt::Key_End, none, Qt::Key_7, none} << QStringLiteral("15007") << 1;
    // Ctrl+X cuts the whole selection to the clipboard; two pastes then put it back twice.
    QTest::newRow("cut, paste") << QList<int>{Qt::Key_X, ctrl, Qt::Key_V, ctrl, Qt::Key_V, ctrl}
                                << QStringLiteral("15001500") << 1;
}

void TestFieldEntry::editingKeysWorkInAmountFields()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, text);
    QFETCH(int, focused);
    ThreeFields form;
    form.amount->setText(QStringLiteral("1500"));
    form.amount->setFocus();
    QTRY_VERIFY(form.amount->hasFocus());
    // Waits for the whole-text selection the fields make on focus, because each key row depends on
    // it.
    QTRY_COMPARE(form.amount->selectedText(), QStringLiteral("1500"));
    // Each key goes to whichever widget has focus at that moment, so a Tab redirects the keys
    // after it. A trailing unpaired element is ignored.
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2)
        pressKey(QApplication::focusWidget(), Qt::Key(keys.at(i)), Qt::KeyboardModifiers(keys.at(i + 1)));
    QCOMPARE(form.amount->text(), text);
    QLineEdit* fields[] = {form.first, form.amount, form.last};
    QTRY_VERIFY(fields[focused]->hasFocus());
}

void TestFieldEntry::pasteIntoAmountFieldKeepsAcceptedCharacters()
{
    ThreeFields form;
    form.amount->setFocus();
    QTRY_VERIFY(form.amount->hasFocus());
    // Mixed clipboard text: digits, a comma, spaces, a point, Thai letters, a minus sign and a
    // letter.
    QApplication::clipboard()->setText(QStringLiteral("1,2 50.5 บาท-x"));
    QTest::keyClick(form.amount, Qt::Key_V, Qt::ControlModifier);
    // Only digits, the comma and the point survive the paste into the amount field, giving
    // "1,250.5".
    QCOMPARE(form.amount->text(), QStringLiteral("1,250.5"));
    form.first->setFocus();
    QTRY_VERIFY(form.first->hasFocus());
    QTest::keyClick(form.first, Qt::Key_V, Qt::ControlModifier);
    // The Standard field pastes the clipboard whole.
    QCOMPARE(form.first->text(), QStringLiteral("1,2 50.5 บาท-x"));
}

void TestFieldEntry::limitCountsCharacters_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("typed"); // one key event each
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    // The limit counts characters as the operator sees them, not UTF-16 units: this emoji takes
    // two units but counts as one character.
    const QString twelve = QStringLiteral("ABCDEFGHIJKL");
    const QString smile = QStringLiteral("\U0001F600");
    // Twelve letters plus the emoji reach the limit of 13, so the "x" typed after it is refused.
    QTest::newRow("emoji typed as the last character")
        << 13 << twelve << QStringList{smile, QStringLiteral("x")} << QString() << twelve + smile;
    // With room for one more character, only the first of the two pasted emoji is kept.
    QTest::newRow("emoji pasted at the limit") << 13 << twelve << QStringList() << smile + smile << twelve + smile;
    // With the field already full, the whole paste is refused.
    QTest::newRow("emoji pasted with no room left")
        << 13 << twelve + QStringLiteral("M") << QStringList() << smile << twelve + QStringLiteral("M");
    // Each flag is a pair of regional-indicator code points; with a limit of 2, only the first two
    // of the three flags are kept.
    QTest::newRow("flags are one character each")
        << 2 << QString() << QStringList() << QStringLiteral("\U0001F1F9\U0001F1ED\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8")
        << QStringLiteral("\U0001F1F9\U0001F1ED\U0001F1EF\U0001F1F5");
    // น้ำ is one character of three code points; the marks typed after it still join it.
    QTest::newRow("thai marks typed at the limit")
        << 2 << QString()
        << QStringList{QStringLiteral("ใ"), QStringLiteral("น"), QStringLiteral("\u0E49"), QStringLiteral("\u0E33"),
                       QStringLiteral("จ")}
        << QString() << QStringLiteral("ใน\u0E49\u0E33");
    // The five characters kept are base letters together with their marks, ten code points in all.
    QTest::newRow("thai pasted at the limit")
        << 5 << QString() << QStringList() << QStringLiteral("ที่นี่เมืองไทย") << QStringLiteral("ที่นี่เมือ");
}

void TestFieldEntry::limitCountsCharacters()
{
    QFETCH(int, limit);
    QFETCH(QString, start);
    QFETCH(QStringList, typed);
    QFETCH(QString, pasted);
    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    // The third argument is the limit on characters.
    FieldEntry::install(field, FieldEntry::Standard, limit);
    // The text is set before focus, so the select-on-focus behaviour applies to it.
    field->setText(start);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // End clears the select-on-focus selection, so typed and pasted text is added after the start
    // text instead of replacing it.
    QTest::keyClick(field, Qt::Key_End);
    // Key_unknown carrying a text sends each string as a single key event, the way an input method
    // commits text.
    for (const QString& key : typed)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, key, Qt::NoModifier);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        // The paste goes through the field's own Ctrl+V, which is where the limit is applied.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    QTEST(field->text(), "text");
}

void TestFieldEntry::limitLeavesTextSetByTheProgramWhole()
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    FieldEntry::install(field, FieldEntry::Numeric, 5);
    // Six characters against a limit of five: text set by the program is kept as it is.
    field->setText(QStringLiteral("0.0005"));
    QCOMPARE(field->text(), QStringLiteral("0.0005"));
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_End);
    // The field is already over the limit, so nothing more is accepted.
    QTest::keyClick(field, Qt::Key_1); // no longer
    QCOMPARE(field->text(), QStringLiteral("0.0005"));
    QTest::keyClick(field, Qt::Key_Backspace); // shorter is fine
    // Backspace is allowed, and it leaves exactly five characters.
    QCOMPARE(field->text(), QStringLiteral("0.000"));
    QTest::keyClick(field, Qt::Key_2);
    // At the limit, another digit is refused.
    QCOMPARE(field->text(), QStringLiteral("0.000"));
    field->selectAll();
    // Typing over a full selection replaces it; only the first five digits fit.
    QTest::keyClicks(field, QStringLiteral("123456"));
    QCOMPARE(field->text(), QStringLiteral("12345"));
}

void TestFieldEntry::enterDownAndUpMoveTheFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // index of the field that has the focus afterwards
    // Return, keypad Enter and Down move forward to index 2, and Up moves back to index 0.
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << 2;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << 2;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 2;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 0;
    // Shift does not reverse Return: the focus still moves forward.
    QTest::newRow("enter with shift") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 2;
    QTest::newRow("other key stays") << int(Qt::Key_Right) << 0 << 1;
}

void TestFieldEntry::enterDownAndUpMoveTheFocus()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    ThreeFields form;
    form.amount->setFocus();
    QTRY_VERIFY(form.amount->hasFocus());
    QTest::keyClick(form.amount, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QLineEdit* fields[] = {form.first, form.amount, form.last};
    // Polls because the focus change may land after the key event has returned.
    QTRY_VERIFY(fields[expected]->hasFocus());
}

void TestFieldEntry::focusSelectsTheWholeText()
{
    ThreeFields form;
    form.amount->setText(QStringLiteral("1500"));
    form.amount->setFocus();
    QTRY_VERIFY(form.amount->hasFocus());
    QCOMPARE(form.amount->selectedText(), QStringLiteral("1500"));
    QTest::keyClicks(form.amount, QStringLiteral("20"));
    // The first typed digit replaces the selected "1500".
    QCOMPARE(form.amount->text(), QStringLiteral("20"));

    form.last->setFocus(); // empty field: nothing to select, no failure
    QTRY_VERIFY(form.last->hasFocus());
    // A selectionStart of -1 means nothing is selected.
    QCOMPARE(form.last->selectionStart(), -1);
}

void TestFieldEntry::enterToOwnerSignalsInsteadOfMoving()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* count = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(count);
    layout->addWidget(other);
    // The flags combine with |. EnterToOwner makes Return emit enterPressed and keep the focus in
    // place.
    FieldEntry* entry = FieldEntry::install(count, FieldEntry::Numeric | FieldEntry::EnterToOwner);
    int entered = 0;
    // The lambda holds `entered` by reference; the connection ends when either entry or this test
    // object goes.
    connect(entry, &FieldEntry::enterPressed, this, [&] { ++entered; });
    window.show();
    QApplication::setActiveWindow(&window);
    count->setFocus();
    QTRY_VERIFY(count->hasFocus());
    QTest::keyClick(count, Qt::Key_Return);
    QCOMPARE(entered, 1);
    QVERIFY(count->hasFocus());
    QTest::keyClick(count, Qt::Key_Down); // other keys still move on
    QTRY_VERIFY(other->hasFocus());
}

void TestFieldEntry::windowSeesKeysBeforeTheField()
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    QList<int> seen;
    // The filter object is parented to the window and goes with it. The handler consumes only F2;
    // returning false for every other key lets "ab" reach the field.
    WindowKeys::install(&window, [&](QKeyEvent* event) {
        if (event->key() != Qt::Key_F2)
            return false;
        seen << event->key();
        return true;
    });
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F2);
    QTest::keyClicks(field, QStringLiteral("ab"));
    // F2 was seen once and inserted nothing into the field.
    QCOMPARE(seen, QList<int>{Qt::Key_F2});
    QCOMPARE(field->text(), QStringLiteral("ab"));
}

void TestFieldEntry::askYesNoDefaultButton_data()
{
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes default") << true << int(Messages::Yes);
    QTest::newRow("No default") << false << int(Messages::No);
}

void TestFieldEntry::askYesNoDefaultButton()
{
    QFETCH(bool, defaultYes);
    BoxMessages boxes;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A zero-delay timer fires once askYesNo's box is running its own event loop. It reads the
    // box's title, text and icon, then presses Return to take the default button.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return); // the default button
    });
    // Blocks until the box closes. The answer is whatever the default button was: Yes when
    // defaultYes is true, No otherwise.
    const auto answer = boxes.askYesNo(QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่\nบรรทัดสอง"), defaultYes);
    QTEST(int(answer), "answer");
    // The title and the Question icon are set by askYesNo itself, not passed in.
    QCOMPARE(title, QStringLiteral("คำถาม"));
    QCOMPARE(text, QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่\nบรรทัดสอง"));
    QCOMPARE(icon, QMessageBox::Question);
}

// QTEST_MAIN creates a full QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestFieldEntry)
#include "tst_fieldentry.moc"
