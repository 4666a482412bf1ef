/*
 * Drives the frmFindMem member-search window against a TestDatabase built for each test. It types
 * keys, clicks its buttons and the result list, then reads the results model, SelectedFlag,
 * retMemID and retMemName. OPEN_WINDOW shows the window and waits until it is active, so the focus
 * checks that follow are reliable. cleanup requires that no window is left open, so every test
 * either closes the window or ends with it hidden by a pick.
 */
#include "desk/members/frmfindmem.h"
#include "domain/members.h"
#include "support/openwindows.h"
#include "support/testdatabase.h"
#include "widgets/recordlistmodel.h"
#include "windowtesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>

using namespace WindowTesting;

namespace {

// All four are in group "01", and only 00001 gets the extra argument. Three share the surname
// ใจดี, so searching it finds three, while มั่น finds only 00102.
void fillMembers(TestDatabase& db)
{
    db.addMember(QStringLiteral("00001"), QStringLiteral("มานี ใจดี"), QStringLiteral("01"), QStringLiteral("1"));
    db.addMember(QStringLiteral("00101"), QStringLiteral("กมล ใจดี"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00102"), QStringLiteral("ปิติ มั่นคง"), QStringLiteral("01"));
    db.addMember(QStringLiteral("00103"), QStringLiteral("ชูใจ ใจดี"), QStringLiteral("01"));
}

// A macro rather than a function, so that QVERIFY returns from the test itself and the window
// lives in the test's scope.
#define OPEN_WINDOW(window)                                                                                            \
    frmFindMem window;                                                                                                 \
    window.show();                                                                                                     \
    QVERIFY(QTest::qWaitForWindowActive(&window))

} // namespace

class TestFindMemWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opensEmptyWithTheSearchFieldFocused();
    void tabOrderStartsWithTheSearchField();
    void enterFindsAndOkPicksTheCurrentRow();
    void doubleClickPicksThatRow();
    void leavingWithoutAPick_data();
    void leavingWithoutAPick();
    void manyHitsComeAsTheListScrolls();
};

void TestFindMemWindow::cleanup()
{
    // Runs after every test function, so a window left open fails the test that left it.
    QCOMPARE(openWindows(), QStringList());
}

void TestFindMemWindow::opensEmptyWithTheSearchFieldFocused()
{
    TestDatabase db;
    fillMembers(db);
    OPEN_WINDOW(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("ค้นหารหัสลูกค้า"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("ค้นหา"));
    QVERIFY(window.findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
    // Nothing is listed until a search runs.
    QCOMPARE(window.results()->rowCount(), 0);
    QCOMPARE(window.results()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ชื่อ-สกุล"));
    QVERIFY(!window.SelectedFlag);
    QCOMPARE(QApplication::focusWidget(), window.Text1());
    window.close();
}

void TestFindMemWindow::tabOrderStartsWithTheSearchField()
{
    TestDatabase db;
    fillMembers(db);
    OPEN_WINDOW(window);
    QWidget* option = window.findChild<QRadioButton*>(QStringLiteral("Option1"));
    QCOMPARE(QApplication::focusWidget(), window.Text1());
    // First in the order: Shift+Tab goes round to the last control, not to the option.
    QTest::keyClick(window.Text1(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window.ListView1());
    QTest::keyClick(window.ListView1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.Text1());
    QTest::keyClick(window.Text1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), option);
    QTest::keyClick(option, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.ListView1());
    window.close();
}

void TestFindMemWindow::enterFindsAndOkPicksTheCurrentRow()
{
    TestDatabase db;
    fillMembers(db);
    OPEN_WINDOW(window);
    // The spaces around the term must not stop the three ใจดี members being found.
    typeText(window.Text1(), QStringLiteral(" ใจดี "));
    QTest::keyClick(window.Text1(), Qt::Key_Return);

    // Card members are found too, in name order; the field keeps its text and the focus.
    QCOMPARE(codes(window.results()),
             (QStringList{QStringLiteral("00101"), QStringLiteral("00103"), QStringLiteral("00001")}));
    QCOMPARE(row(window.results(), 0), (QStringList{QStringLiteral("00101"), QStringLiteral("กมล ใจดี")}));
    QCOMPARE(window.Text1()->text(), QStringLiteral(" ใจดี "));
    QCOMPARE(QApplication::focusWidget(), window.Text1());

    // Each Find replaces the list.
    window.Text1()->setText(QStringLiteral("มั่น"));
    window.buttonClick(QStringLiteral("Find"));
    QCOMPARE(codes(window.results()), QStringList{QStringLiteral("00102")});

    // After the second Find, the only and current row is 00102, so OK picks it.
    window.buttonClick(QStringLiteral("OK"));
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(window.SelectedFlag);
    QCOMPARE(window.retMemID, QStringLiteral("00102"));
    QCOMPARE(window.retMemName, QStringLiteral("ปิติ มั่นคง"));
}

void TestFindMemWindow::doubleClickPicksThatRow()
{
    TestDatabase db;
    fillMembers(db);
    OPEN_WINDOW(window);
    // With an empty search field, Find lists all four members.
    window.buttonClick(QStringLiteral("Find"));
    QCOMPARE(window.results()->rowCount(), 4);
    QTreeView* view = window.ListView1();
    // Double-clicks the middle of row 2's name cell. The checks below compare with that row's
    // cells, so they do not depend on which member sorts there.
    doubleClick(view->viewport(), view->visualRect(window.results()->index(2, 1)).center());
    QVERIFY(!window.isVisible());
    QVERIFY(window.SelectedFlag);
    QCOMPARE(window.retMemID, window.results()->text(2, 0));
    QCOMPARE(window.retMemName, window.results()->text(2, 1));
}

void TestFindMemWindow::leavingWithoutAPick_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
    QTest::newRow("window frame") << QStringLiteral("close");
}

void TestFindMemWindow::leavingWithoutAPick()
{
    QFETCH(QString, how);
    TestDatabase db;
    fillMembers(db);
    OPEN_WINDOW(window);

    // OK on an empty result, and Escape, leave the window open.
    window.Text1()->setText(QStringLiteral("ไม่มีใคร"));
    window.buttonClick(QStringLiteral("Find"));
    window.buttonClick(QStringLiteral("OK"));
    QTest::keyClick(window.Text1(), Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(!window.SelectedFlag);

    // Clearing the field and finding again puts four rows in the list, so leaving is tested with
    // rows present to pick from.
    window.Text1()->clear();
    window.buttonClick(QStringLiteral("Find"));
    QCOMPARE(window.results()->rowCount(), 4);
    if (how == QLatin1String("Cancel"))
        window.buttonClick(how);
    else
        window.close();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.SelectedFlag);
}

void TestFindMemWindow::manyHitsComeAsTheListScrolls()
{
    TestDatabase db;
    // Written in an order that is neither Thai nor code-point order.
    const QStringList first = {QStringLiteral("ไก่"), QStringLiteral("Somchai"), QStringLiteral("กมล"),
                               QStringLiteral("เจน"), QStringLiteral("ใจ"), QStringLiteral("alice")};
    QList<FoundMember> expected;
    // Codes run from 1000 to 1299, and the first names cycle through the six above. The suffix
    // counts down, zero-padded, so i = 0 gives code 1000 named "ไก่ ชื่อ 299".
    for (int i = 0; i < 300; ++i) {
        const QString code = QStringLiteral("%1").arg(1000 + i);
        const QString name = first.at(i % first.size()) + QStringLiteral(" ชื่อ %1").arg(299 - i, 3, 10, QLatin1Char('0'));
        db.addMember(code, name, QStringLiteral("01"));
        expected.append({code, name});
    }
    // The order the window must show is whatever Members::sortByName gives.
    Members::sortByName(expected);
    OPEN_WINDOW(window);
    window.Text1()->setText(QStringLiteral("ชื่อ"));
    QTest::keyClick(window.Text1(), Qt::Key_Return);
    // A screen or two, not every hit.
    QVERIFY(window.results()->rowCount() > 0);
    QVERIFY(window.results()->rowCount() < 300);
    QCOMPARE(window.results()->text(0, 0), expected.first().id);

    // End in the list, as long as the list grows: every hit, in Thai dictionary order.
    QTreeView* view = window.ListView1();
    view->setFocus();
    // rows starts at -1, so there is at least one pass. The loop stops once End no longer makes
    // the model grow, and processEvents lets the list fetch more rows between presses.
    for (int rows = -1; rows != window.results()->rowCount();) {
        rows = window.results()->rowCount();
        QTest::keyClick(view, Qt::Key_End);
        QCoreApplication::processEvents();
    }
    QStringList shown;
    QStringList wanted;
    for (int row = 0; row < window.results()->rowCount(); ++row)
        shown << window.results()->text(row, 0);
    for (const FoundMember& member : expected)
        wanted << member.id;
    // Compares the whole sequence, so a missing, repeated or misplaced member fails the test.
    QCOMPARE(shown, wanted);
    window.close();
}

// A full application, unlike the link tests, because these tests show widgets.
QTEST_MAIN(TestFindMemWindow)
#include "tst_findmemwindow.moc"
