#include "common/boxmessages.h"
#include "common/fieldentry.h"
#include "common/windowkeys.h"
#include "support/openwindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// A window with three fields in tab order, the middle one an amount field.
struct ThreeFields
{
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* amount = new QLineEdit(&window);
    QLineEdit* last = new QLineEdit(&window);

    ThreeFields()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QLineEdit* field : {first, amount, last}) {
            layout->addWidget(field);
            FieldEntry::install(field, field == amount ? FieldEntry::Numeric : FieldEntry::Standard);
        }
        window.show();
        QApplication::setActiveWindow(&window);
        first->setFocus();
    }
};

class TestFieldEntry : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void numericKeyFilter_data();
    void numericKeyFilter();
    void amountFieldTakesOnlyAcceptedCharacters();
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
    QTRY_COMPARE(openWindows(), QStringList());
}

void TestFieldEntry::numericKeyFilter_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("accepted");
    for (int digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("digit %c", char(digit)) << digit << true;
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("enter") << 13 << true;
    QTest::newRow("escape") << 27 << true;
    QTest::newRow("comma") << int(',') << true;
    QTest::newRow("point") << int('.') << true;
    QTest::newRow("ampersand") << int('&') << true;
    QTest::newRow("opening parenthesis") << int('(') << true;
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
    QCOMPARE(NumericKeyFilter(code), accepted ? code : 0);
}

void TestFieldEntry::amountFieldTakesOnlyAcceptedCharacters()
{
    ThreeFields form;
    form.amount->setFocus();
    QTest::keyClicks(form.amount, QStringLiteral("1a2 -,5.0.0"));
    QCOMPARE(form.amount->text(), QStringLiteral("12,5.0.0"));
    QTest::keyClicks(form.first, QStringLiteral("a b-"));
    QCOMPARE(form.first->text(), QStringLiteral("a b-"));
}

void TestFieldEntry::enterDownAndUpMoveTheFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // index of the field that has the focus afterwards
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << 2;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << 2;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 2;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 0;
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
    QCOMPARE(form.amount->text(), QStringLiteral("20"));

    form.last->setFocus(); // empty field: nothing to select, no failure
    QTRY_VERIFY(form.last->hasFocus());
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
    FieldEntry* entry = FieldEntry::install(count, FieldEntry::Numeric | FieldEntry::EnterToOwner);
    int entered = 0;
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
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return); // the default button
    });
    const auto answer = boxes.askYesNo(QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่\nบรรทัดสอง"), defaultYes);
    QTEST(int(answer), "answer");
    QCOMPARE(title, QStringLiteral("คำถาม"));
    QCOMPARE(text, QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่\nบรรทัดสอง"));
    QCOMPARE(icon, QMessageBox::Question);
}

QTEST_MAIN(TestFieldEntry)
#include "tst_fieldentry.moc"
